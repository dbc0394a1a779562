// The .NET binary serialisation format (MS-NRBF): an object graph of records, a reader that
// accepts every valid way .NET's BinaryFormatter writes a graph, and a writer that produces the
// bytes BinaryFormatter itself would produce for it.
//
// The graph is flat: objects live in one table and point at each other by id, so a cycle in the
// data is just two ids and nothing here recurses on the input. Value-type objects (enumerations,
// structs) are written inline where they are used and get negative ids; everything else is
// written once, breadth-first, and referenced by id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/nrbf/base64.h"

namespace nrbf {

//--------------------------------------------------------------------------------------------
// Wire enumerations (the values are the format's own)
//--------------------------------------------------------------------------------------------
enum class RecordType : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
};

enum class BinaryType : uint8_t {
  Primitive = 0,  // extra info: a PrimitiveType
  String = 1,
  Object = 2,       // any object; values carry their own type
  SystemClass = 3,  // extra info: class name (a class of mscorlib)
  Class = 4,        // extra info: class name and library id
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,  // extra info: a PrimitiveType
};

enum class PrimitiveType : uint8_t {
  None = 0,  // not a primitive (placeholder in TypeInfo and Value)
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
};

enum class ArrayShape : uint8_t {
  Single = 0,
  Jagged = 1,
  Rectangular = 2,
  SingleOffset = 3,
  JaggedOffset = 4,
  RectangularOffset = 5,
};

enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2, LocalAmbiguous = 3 };

//--------------------------------------------------------------------------------------------
// Errors
//--------------------------------------------------------------------------------------------
// Any failure of this module: a graph that cannot be written, a member of the wrong type.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A malformed stream. what() reads "offset N: problem".
class FormatError : public Error {
 public:
  FormatError(size_t offset, const std::string& problem);
  size_t offset() const { return offset_; }  // byte position in the stream where it went wrong

 private:
  size_t offset_;
};

//--------------------------------------------------------------------------------------------
// Graph
//--------------------------------------------------------------------------------------------
struct Timestamp {
  int64_t ticks = 0;  // 100-nanosecond steps since 0001-01-01 00:00, at most 62 bits
  DateTimeKind kind = DateTimeKind::Unspecified;
};

enum class ValueKind : uint8_t { Null, Primitive, Reference };

// One member value or array item. Strings, arrays and classes are objects: a value refers to
// them by id.
struct Value {
  ValueKind kind = ValueKind::Null;
  PrimitiveType type = PrimitiveType::None;  // which primitive, when kind is Primitive
  int32_t ref = 0;                           // target object id, when kind is Reference
  // The primitive's value: integers zero-extended from their width, floats as their IEEE bits,
  // Boolean 0 or 1, Char a Unicode code point, DateTime ticks | kind << 62, TimeSpan ticks,
  // Decimal an index into Graph::decimals.
  uint64_t bits = 0;

  static Value Null() { return {}; }
  static Value Ref(int32_t id) { return {ValueKind::Reference, PrimitiveType::None, id, 0}; }
  static Value Bool(bool v);
  static Value Byte(uint8_t v);
  static Value SByte(int8_t v);
  static Value Char(char32_t v);  // a code point of the Basic Multilingual Plane
  static Value Int16(int16_t v);
  static Value UInt16(uint16_t v);
  static Value Int32(int32_t v);
  static Value UInt32(uint32_t v);
  static Value Int64(int64_t v);
  static Value UInt64(uint64_t v);
  static Value Single(float v);
  static Value Double(double v);
  static Value DateTime(Timestamp v);
  static Value TimeSpan(int64_t ticks);
};

// The declared type of a member or of an array's elements.
struct TypeInfo {
  BinaryType kind = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::None;  // Primitive, PrimitiveArray: which primitive
  std::string class_name;                         // SystemClass, Class: full type name
  int32_t library_id = 0;                         // Class: id of the library holding the type

  static TypeInfo Primitive(PrimitiveType p) { return {BinaryType::Primitive, p, {}, 0}; }
  static TypeInfo String() { return {BinaryType::String, PrimitiveType::None, {}, 0}; }
  static TypeInfo Object() { return {BinaryType::Object, PrimitiveType::None, {}, 0}; }
  static TypeInfo SystemClass(std::string name);
  // A class of a library; library 0 means mscorlib and gives a SystemClass.
  static TypeInfo Class(std::string name, int32_t library_id);
  static TypeInfo ObjectArray() { return {BinaryType::ObjectArray, PrimitiveType::None, {}, 0}; }
  static TypeInfo StringArray() { return {BinaryType::StringArray, PrimitiveType::None, {}, 0}; }
  static TypeInfo PrimitiveArray(PrimitiveType p) { return {BinaryType::PrimitiveArray, p, {}, 0}; }
};

// Shared by every object of one class, so that ClassWithId reuse costs no copy.
struct ClassInfo {
  std::string name;                       // full type name, e.g. "PlayerModel+DriveDirect"
  int32_t library_id = 0;                 // 0: a class of mscorlib (no library record)
  std::vector<std::string> member_names;  // in stream order; lookups take the first match
  std::vector<TypeInfo> member_types;     // parallel to member_names
  bool typed = true;  // the record carried member types (false: every member reads as Object)
};

enum class ObjectKind : uint8_t { Class, Array, String };

struct Object {
  int32_t id = 0;  // stream object id; negative for value-type objects written inline
  ObjectKind kind = ObjectKind::Class;
  RecordType record = RecordType::ClassWithMembersAndTypes;  // as read; the writer picks its own
  bool nested = false;       // value type (enum, struct): written inline at each use, never shared
  uint32_t class_index = 0;  // Class: index into Graph::classes
  // Class: one per member. Array: the items in row-major order; trailing nulls may be left out
  // (ArrayItem answers null for them).
  std::vector<Value> values;
  std::string text;                       // String: the text, UTF-8
  ArrayShape shape = ArrayShape::Single;  // Array: as read; Offset variants imply lower_bounds
  TypeInfo element;                       // Array: declared element type
  std::vector<int32_t> lengths;           // Array: one per dimension
  std::vector<int32_t> lower_bounds;      // Array: one per dimension, 0 for ordinary arrays
};

struct Library {
  int32_t id = 0;    // library id as used by ClassInfo and TypeInfo
  std::string name;  // assembly name, e.g. "Assembly-CSharp, Version=0.0.0.0, ..."
};

struct Graph {
  int32_t root_id = 0;                          // the object the stream is about
  std::vector<Library> libraries;               // in stream order
  std::vector<ClassInfo> classes;               // metadata, shared by objects
  std::vector<Object> objects;                  // in stream order (builder: in creation order)
  std::vector<std::string> decimals;            // Decimal texts, indexed by a Decimal value's bits
  std::unordered_map<int32_t, uint32_t> index;  // object id -> position in objects
  int32_t next_id = 1;                          // the builder's next free object id
};

constexpr std::string_view kMscorlib =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

//--------------------------------------------------------------------------------------------
// Reading and writing
//--------------------------------------------------------------------------------------------
// Parses a whole stream. Throws FormatError on anything malformed: truncation, unknown records,
// bad lengths or counts, dangling or duplicate ids. Memory stays within a small multiple of
// the input size (nulls in the middle of arrays: at most 16 per input byte plus 65536; trailing
// nulls are free); bytes after MessageEnd are ignored, as .NET does.
Graph Read(std::span<const uint8_t> bytes);
// Serialises the graph from root_id the way BinaryFormatter does: same records, same order,
// same ids (so the graph's own ids are not kept). Throws Error for a graph it cannot express.
std::vector<uint8_t> Write(const Graph& graph);
nlohmann::json DumpJson(const Graph& graph);  // every library and object as JSON, refs by id

//--------------------------------------------------------------------------------------------
// Lookup (none of these follows more than one reference)
//--------------------------------------------------------------------------------------------
const Object* Find(const Graph& g, int32_t id);          // nullptr when there is no such object
const Object& Root(const Graph& g);                      // throws Error when the root is missing
const Library* FindLibrary(const Graph& g, int32_t id);  // nullptr when unknown
const ClassInfo& ClassOf(const Graph& g, const Object& obj);  // throws Error for non-classes
bool IsClass(const Graph& g, const Object& obj, std::string_view name);  // a class of that name
const Object* Follow(const Graph& g, const Value& v);  // nullptr for null; Error if dangling
const Value* FindMember(const Graph& g, const Object& obj, std::string_view name);  // or nullptr
std::vector<int32_t> Reachable(const Graph& g, int32_t from);  // breadth-first, each id once
bool SameGraph(const Graph& a, const Graph& b);  // equal shapes and values from the roots

//--------------------------------------------------------------------------------------------
// Reading values. Null reads as the zero of the type; a value of another type throws Error,
// except integers, which convert when they fit.
//--------------------------------------------------------------------------------------------
bool ToBool(const Value& v);
int32_t ToInt32(const Value& v);
int64_t ToInt64(const Value& v);
uint64_t ToUInt64(const Value& v);
float ToFloat(const Value& v);    // Single, or Double narrowed
double ToDouble(const Value& v);  // Double or Single
Timestamp ToDateTime(const Value& v);
int64_t ToTimeSpan(const Value& v);  // ticks
char32_t ToChar(const Value& v);
std::string ToDecimalText(const Graph& g, const Value& v);  // "0" for null
std::string ToText(const Graph& g, const Value& v);         // a string object's text; "" for null
int32_t ToEnum(const Graph& g, const Value& v);  // an enum object's value__, or an integer

//--------------------------------------------------------------------------------------------
// Reading members by name. A missing member reads as the zero of its type.
//--------------------------------------------------------------------------------------------
bool GetBool(const Graph& g, const Object& obj, std::string_view member);
int32_t GetInt32(const Graph& g, const Object& obj, std::string_view member);
int64_t GetInt64(const Graph& g, const Object& obj, std::string_view member);
float GetFloat(const Graph& g, const Object& obj, std::string_view member);
double GetDouble(const Graph& g, const Object& obj, std::string_view member);
std::string GetString(const Graph& g, const Object& obj, std::string_view member);  // "" if null
Timestamp GetDateTime(const Graph& g, const Object& obj, std::string_view member);
int32_t GetEnum(const Graph& g, const Object& obj, std::string_view member);          // value__
const Object* GetObject(const Graph& g, const Object& obj, std::string_view member);  // or null

//--------------------------------------------------------------------------------------------
// Arrays and generic lists
//--------------------------------------------------------------------------------------------
int64_t ArrayLength(const Object& array);                    // product of the lengths
const Value& ArrayItem(const Object& array, int64_t index);  // row-major; Error when out of range
// The first _size entries of a System.Collections.Generic.List`1 (members _items, _size,
// _version); the backing array may be longer. Throws Error when _size does not fit _items.
std::vector<Value> ListItems(const Graph& g, const Object& list);

//--------------------------------------------------------------------------------------------
// Building a graph for the writer. Ids come from Graph::next_id; the writer renumbers anyway.
//--------------------------------------------------------------------------------------------
struct MemberSpec {
  std::string name;
  TypeInfo type;
  Value value;

  MemberSpec(std::string member, Value primitive);  // type taken from the primitive value
  MemberSpec(std::string member, TypeInfo declared, Value v)
      : name(std::move(member)), type(std::move(declared)), value(v) {}
};

int32_t AddLibrary(Graph& g, std::string_view name);  // library id; the same name, the same id
// A class object. Objects of the same class name and member layout share one ClassInfo.
// nested: a value type (struct) written inline wherever it is used.
int32_t AddClass(Graph& g, std::string_view class_name, int32_t library_id,
                 std::vector<MemberSpec> members, bool nested = false);
// An enumeration value: a nested object of the enum type with the single Int32 member value__.
int32_t AddEnum(Graph& g, std::string_view type_name, int32_t library_id, int32_t value);
int32_t AddString(Graph& g, std::string_view text);  // a string object (its own identity)
Value AddDecimal(Graph& g, std::string_view text);   // a Decimal value, invariant text ("-1.50")
// A one-dimensional, zero-based array. Items past items.size() up to length are null/zero.
int32_t AddArray(Graph& g, TypeInfo element, std::vector<Value> items, int32_t length = -1);
// Any array: shape Single, Jagged or Rectangular (offset variants follow from lower_bounds).
int32_t AddArray(Graph& g, ArrayShape shape, TypeInfo element, std::vector<int32_t> lengths,
                 std::vector<int32_t> lower_bounds, std::vector<Value> items);

// "System.Int32, mscorlib, ..." or "PlayerCar, Assembly-CSharp, ...": the form generic
// arguments take in type names.
std::string AssemblyQualifiedName(const Graph& g, const TypeInfo& type);
std::string ListTypeName(const Graph& g, const TypeInfo& element);  // List`1[[...]] full name
TypeInfo ListType(const Graph& g, const TypeInfo& element);  // member type of a List<element>
int32_t ListCapacity(int32_t count);  // the capacity List<T> reaches by count single Adds
// A List<element> with the given items, a backing array of `capacity` slots (at least the item
// count) and the given _version. .NET shares one empty array among all empty lists of one
// element type; pass items_array from AddListArray to mimic that.
int32_t AddList(Graph& g, const TypeInfo& element, std::vector<Value> items, int32_t capacity,
                int32_t version);
int32_t AddListOver(Graph& g, const TypeInfo& element, int32_t items_array, int32_t size,
                    int32_t version);  // a List<element> over an existing backing array
int32_t AddListArray(Graph& g, const TypeInfo& element, std::vector<Value> items,
                     int32_t capacity);  // the backing array alone, for AddListOver

}  // namespace nrbf
