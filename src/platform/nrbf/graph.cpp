// The graph's own operations: value factories, lookups, typed reads, the builder.
#include <algorithm>
#include <bit>
#include <deque>
#include <limits>
#include <unordered_set>

#include "platform/nrbf/nrbf.h"

namespace nrbf {

// The offset is put in the message for people and kept as a number for code that catches the
// error.
FormatError::FormatError(size_t offset, const std::string& problem)
    : Error("offset " + std::to_string(offset) + ": " + problem), offset_(offset) {}

//--------------------------------------------------------------------------------------------
// Values and types
//--------------------------------------------------------------------------------------------
namespace {

// Every non-decimal factory passes its bits zero-extended to 64, so equal values of one type have
// equal bits. SameGraph depends on that when it compares bits directly.
Value Prim(PrimitiveType type, uint64_t bits) {
  return {ValueKind::Primitive, type, 0, bits};
}

bool IsSignedInt(PrimitiveType t) {
  return t == PrimitiveType::SByte || t == PrimitiveType::Int16 || t == PrimitiveType::Int32 ||
         t == PrimitiveType::Int64;
}

bool IsUnsignedInt(PrimitiveType t) {
  return t == PrimitiveType::Byte || t == PrimitiveType::UInt16 || t == PrimitiveType::UInt32 ||
         t == PrimitiveType::UInt64;
}

// Bits in an integer type. The default stands for the two 64-bit integers; IntegerOf asks only
// after checking that the type is a signed integer.
int Width(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::SByte:
    case PrimitiveType::Byte:
      return 8;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
      return 16;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
      return 32;
    default:
      return 64;
  }
}

// The integer a value holds, widened; `negative` tells the sign when it matters.
struct WideInt {
  uint64_t magnitude_bits;  // two's complement bits of the signed value, or the unsigned value
  bool negative;
};

// The common first step of the integer reads: null counts as 0, integers of any width are
// accepted, and everything else, including Boolean and Char, throws. The callers then check the
// range they need.
WideInt IntegerOf(const Value& v, const char* wanted) {
  if (v.kind == ValueKind::Null) return {0, false};
  if (v.kind == ValueKind::Primitive && IsUnsignedInt(v.type)) return {v.bits, false};
  if (v.kind == ValueKind::Primitive && IsSignedInt(v.type)) {
    int width = Width(v.type);
    uint64_t bits = v.bits;
    // Copies the sign bit into the unused upper bits. An SByte stored as 0xFE has bit 7 set, so
    // the bits from 8 up become ones and the result is -2. The width test also avoids a shift by
    // 64, which is undefined.
    if (width < 64 && (bits >> (width - 1)) & 1) bits |= ~uint64_t{0} << width;
    return {bits, static_cast<int64_t>(bits) < 0};
  }
  throw Error(std::string("expected an integer for ") + wanted);
}

// Words for the "found" half of a type error. It is reached only after a mismatch, so a primitive
// here is one of the wrong type.
const char* KindName(const Value& v) {
  switch (v.kind) {
    case ValueKind::Null:
      return "null";
    case ValueKind::Reference:
      return "a reference";
    default:
      return "another primitive";
  }
}

void ExpectPrimitive(const Value& v, PrimitiveType type, const char* name) {
  if (v.kind != ValueKind::Primitive || v.type != type)
    throw Error(std::string("expected ") + name + ", found " + KindName(v));
}

}  // namespace

Value Value::Bool(bool v) {
  return Prim(PrimitiveType::Boolean, v ? 1 : 0);
}
Value Value::Byte(uint8_t v) {
  return Prim(PrimitiveType::Byte, v);
}
Value Value::SByte(int8_t v) {
  // The step through uint8_t keeps the upper bits zero: -2 is stored as 0xFE, not as 64 bits of
  // sign. Int16 and Int32 do the same with their own widths.
  return Prim(PrimitiveType::SByte, static_cast<uint8_t>(v));
}
Value Value::Char(char32_t v) {
  return Prim(PrimitiveType::Char, v);
}
Value Value::Int16(int16_t v) {
  return Prim(PrimitiveType::Int16, static_cast<uint16_t>(v));
}
Value Value::UInt16(uint16_t v) {
  return Prim(PrimitiveType::UInt16, v);
}
Value Value::Int32(int32_t v) {
  return Prim(PrimitiveType::Int32, static_cast<uint32_t>(v));
}
Value Value::UInt32(uint32_t v) {
  return Prim(PrimitiveType::UInt32, v);
}
Value Value::Int64(int64_t v) {
  return Prim(PrimitiveType::Int64, static_cast<uint64_t>(v));
}
Value Value::UInt64(uint64_t v) {
  return Prim(PrimitiveType::UInt64, v);
}
Value Value::Single(float v) {
  return Prim(PrimitiveType::Single, std::bit_cast<uint32_t>(v));
}
Value Value::Double(double v) {
  return Prim(PrimitiveType::Double, std::bit_cast<uint64_t>(v));
}
Value Value::DateTime(Timestamp v) {
  // Ticks take the low 62 bits and the kind the top two, so one 64-bit word holds both. ToDateTime
  // splits them with the same mask and shift.
  uint64_t ticks = static_cast<uint64_t>(v.ticks) & ((uint64_t{1} << 62) - 1);
  return Prim(PrimitiveType::DateTime, ticks | (uint64_t{static_cast<uint8_t>(v.kind)} << 62));
}
Value Value::TimeSpan(int64_t ticks) {
  return Prim(PrimitiveType::TimeSpan, static_cast<uint64_t>(ticks));
}

TypeInfo TypeInfo::SystemClass(std::string name) {
  return {BinaryType::SystemClass, PrimitiveType::None, std::move(name), 0};
}

TypeInfo TypeInfo::Class(std::string name, int32_t library_id) {
  // Library id 0 means that the class belongs to no listed library, so such a type is always
  // described as a system class and the two forms never mix.
  if (library_id == 0) return SystemClass(std::move(name));
  return {BinaryType::Class, PrimitiveType::None, std::move(name), library_id};
}

MemberSpec::MemberSpec(std::string member, Value primitive)
    : name(std::move(member)), value(primitive) {
  // A null or a reference does not say what the member is declared as, so those need the form that
  // takes an explicit type. The message uses name because member has already been moved from.
  if (primitive.kind != ValueKind::Primitive)
    throw Error("member " + name + ": only a primitive value implies its type");
  type = TypeInfo::Primitive(primitive.type);
}

//--------------------------------------------------------------------------------------------
// Lookup
//--------------------------------------------------------------------------------------------
const Object* Find(const Graph& g, int32_t id) {
  // The index maps an id to a position in g.objects, so code that removes or reorders objects must
  // rebuild it.
  auto it = g.index.find(id);
  return it == g.index.end() ? nullptr : &g.objects[it->second];
}

const Object& Root(const Graph& g) {
  const Object* root = Find(g, g.root_id);
  if (!root) throw Error("the root object " + std::to_string(g.root_id) + " is missing");
  return *root;
}

const Library* FindLibrary(const Graph& g, int32_t id) {
  for (const Library& lib : g.libraries)
    if (lib.id == id) return &lib;
  return nullptr;
}

const ClassInfo& ClassOf(const Graph& g, const Object& obj) {
  // The bounds check turns a bad class index into an error naming the object instead of a read
  // past the end.
  if (obj.kind != ObjectKind::Class || obj.class_index >= g.classes.size())
    throw Error("object " + std::to_string(obj.id) + " is not a class object");
  return g.classes[obj.class_index];
}

// A test that does not throw: a string, an array or a class object with a bad index simply gives
// false.
bool IsClass(const Graph& g, const Object& obj, std::string_view name) {
  return obj.kind == ObjectKind::Class && obj.class_index < g.classes.size() &&
         g.classes[obj.class_index].name == name;
}

// Null gives nullptr, a reference gives its object, and a primitive or a dangling reference
// throws. A caller therefore has only null left to handle.
const Object* Follow(const Graph& g, const Value& v) {
  if (v.kind == ValueKind::Null) return nullptr;
  if (v.kind != ValueKind::Reference) throw Error("expected an object, found a primitive");
  const Object* obj = Find(g, v.ref);
  if (!obj) throw Error("reference to missing object " + std::to_string(v.ref));
  return obj;
}

const Value* FindMember(const Graph& g, const Object& obj, std::string_view name) {
  if (obj.kind != ObjectKind::Class) return nullptr;
  const ClassInfo& info = ClassOf(g, obj);
  // Values lie in the same order as the class's member names, so the position of the name is the
  // position of the value. If a name occurs twice, the first one wins.
  for (size_t i = 0; i < info.member_names.size() && i < obj.values.size(); ++i)
    if (info.member_names[i] == name) return &obj.values[i];
  return nullptr;
}

// Walks breadth first from one object and returns ids in the order they are found, the start
// included. An unknown start gives an empty list.
std::vector<int32_t> Reachable(const Graph& g, int32_t from) {
  std::vector<int32_t> order;
  if (!Find(g, from)) return order;
  std::unordered_set<int32_t> seen{from};
  order.push_back(from);
  // The result doubles as the queue. The loop uses an index because order grows while it runs,
  // which would invalidate iterators.
  for (size_t next = 0; next < order.size(); ++next) {
    for (const Value& v : Find(g, order[next])->values) {
      // Dangling references are skipped, so every id in order can be found and the dereference
      // above holds. The seen set ends cycles: if 1 refers to 2 and 3, and 3 back to 1, the result
      // is 1, 2, 3.
      if (v.kind != ValueKind::Reference || !Find(g, v.ref)) continue;
      if (seen.insert(v.ref).second) order.push_back(v.ref);
    }
  }
  return order;
}

//--------------------------------------------------------------------------------------------
// Typed reads
//--------------------------------------------------------------------------------------------
bool ToBool(const Value& v) {
  // The typed reads treat null as the type's zero value, which also gives absent members a default
  // in ReadMember.
  if (v.kind == ValueKind::Null) return false;
  ExpectPrimitive(v, PrimitiveType::Boolean, "a Boolean");
  return v.bits != 0;
}

int64_t ToInt64(const Value& v) {
  WideInt w = IntegerOf(v, "Int64");
  // Only an unsigned 64-bit value can be too large. Negative values must skip the test, since
  // their two's complement bits look huge when read as unsigned.
  if (!w.negative && w.magnitude_bits > uint64_t{std::numeric_limits<int64_t>::max()})
    throw Error("integer does not fit Int64");
  return static_cast<int64_t>(w.magnitude_bits);
}

int32_t ToInt32(const Value& v) {
  WideInt w = IntegerOf(v, "Int32");
  int64_t wide = static_cast<int64_t>(w.magnitude_bits);
  // The sign picks the limit to test: a UInt32 of 3000000000 fails the upper one, an Int64 of
  // -3000000000 the lower one, and an SByte of -2 passes.
  if ((!w.negative && w.magnitude_bits > uint64_t{std::numeric_limits<int32_t>::max()}) ||
      (w.negative && wide < std::numeric_limits<int32_t>::min()))
    throw Error("integer does not fit Int32");
  return static_cast<int32_t>(wide);
}

uint64_t ToUInt64(const Value& v) {
  WideInt w = IntegerOf(v, "UInt64");
  if (w.negative) throw Error("negative integer where UInt64 was expected");
  return w.magnitude_bits;
}

float ToFloat(const Value& v) {
  // A Double is accepted too and loses precision here. Integers are not converted; they throw
  // below.
  if (v.kind == ValueKind::Primitive && v.type == PrimitiveType::Double)
    return static_cast<float>(std::bit_cast<double>(v.bits));
  if (v.kind == ValueKind::Null) return 0.0f;
  ExpectPrimitive(v, PrimitiveType::Single, "a Single");
  return std::bit_cast<float>(static_cast<uint32_t>(v.bits));
}

double ToDouble(const Value& v) {
  // Widening a Single is exact, so this direction loses nothing.
  if (v.kind == ValueKind::Primitive && v.type == PrimitiveType::Single)
    return std::bit_cast<float>(static_cast<uint32_t>(v.bits));
  if (v.kind == ValueKind::Null) return 0.0;
  ExpectPrimitive(v, PrimitiveType::Double, "a Double");
  return std::bit_cast<double>(v.bits);
}

Timestamp ToDateTime(const Value& v) {
  if (v.kind == ValueKind::Null) return {};
  ExpectPrimitive(v, PrimitiveType::DateTime, "a DateTime");
  // The mask removes the kind from the ticks, and the shift leaves just the two kind bits, 0 to 3.
  return {static_cast<int64_t>(v.bits & ((uint64_t{1} << 62) - 1)),
          static_cast<DateTimeKind>(v.bits >> 62)};
}

int64_t ToTimeSpan(const Value& v) {
  if (v.kind == ValueKind::Null) return 0;
  ExpectPrimitive(v, PrimitiveType::TimeSpan, "a TimeSpan");
  return static_cast<int64_t>(v.bits);
}

char32_t ToChar(const Value& v) {
  if (v.kind == ValueKind::Null) return 0;
  ExpectPrimitive(v, PrimitiveType::Char, "a Char");
  return static_cast<char32_t>(v.bits);
}

std::string ToDecimalText(const Graph& g, const Value& v) {
  if (v.kind == ValueKind::Null) return "0";
  ExpectPrimitive(v, PrimitiveType::Decimal, "a Decimal");
  // The bits are a position in g.decimals, so a Decimal value has meaning only together with the
  // graph that made it.
  if (v.bits >= g.decimals.size()) throw Error("Decimal value without text");
  return g.decimals[v.bits];
}

std::string ToText(const Graph& g, const Value& v) {
  // Null reads as an empty text, so a caller that must tell null from an empty string has to look
  // at the value itself.
  const Object* obj = Follow(g, v);
  if (!obj) return {};
  if (obj->kind != ObjectKind::String)
    throw Error("object " + std::to_string(obj->id) + " is not a string");
  return obj->text;
}

int32_t ToEnum(const Graph& g, const Value& v) {
  // An enumeration may be a plain integer or an object with its number in value__, which is what
  // AddEnum builds. Follow cannot return null past this line, because the value is known to be a
  // reference.
  if (v.kind != ValueKind::Reference) return ToInt32(v);
  const Object* obj = Follow(g, v);
  const Value* inner = FindMember(g, *obj, "value__");
  if (!inner) throw Error("object " + std::to_string(obj->id) + " is not an enumeration");
  return ToInt32(*inner);
}

namespace {

// Every member read names the member when it fails, so a bad save says what is bad.
template <typename Read>
auto ReadMember(const Graph& g, const Object& obj, std::string_view member, Read read)
    -> decltype(read(Value{})) {
  const Value* v = FindMember(g, obj, member);
  // An absent member goes through the same read as a default Value, so each getter has one place
  // that decides its default.
  if (!v) return read(Value{});
  try {
    return read(*v);
  } catch (const FormatError&) {
    // FormatError is itself an Error, so it has to be caught first. It is passed on unchanged
    // because wrapping it would drop its offset.
    throw;
  } catch (const Error& e) {
    throw Error("member " + std::string(member) + ": " + e.what());
  }
}

}  // namespace

// The getters differ only in the read they hand to ReadMember. An absent member does not throw, so
// a misspelled name goes unnoticed and yields the default.
bool GetBool(const Graph& g, const Object& obj, std::string_view member) {
  return ReadMember(g, obj, member, [](const Value& v) { return ToBool(v); });
}
int32_t GetInt32(const Graph& g, const Object& obj, std::string_view member) {
  return ReadMember(g, obj, member, [](const Value& v) { return ToInt32(v); });
}
int64_t GetInt64(const Graph& g, const Object& obj, std::string_view member) {
  return ReadMember(g, obj, member, [](const Value& v) { return ToInt64(v); });
}
float GetFloat(const Graph& g, const Object& obj, std::string_view member) {
  return ReadMember(g, obj, member, [](const Value& v) { return ToFloat(v); });
}
double GetDouble(const Graph& g, const Object& obj, std::string_view member) {
  return ReadMember(g, obj, member, [](const Value& v) { return ToDouble(v); });
}
std::string GetString(const Graph& g, const Object& obj, std::string_view member) {
  // The lambda captures the graph because a string is held by reference and has to be looked up
  // there. GetEnum and GetObject do so for the same reason.
  return ReadMember(g, obj, member, [&g](const Value& v) { return ToText(g, v); });
}
Timestamp GetDateTime(const Graph& g, const Object& obj, std::string_view member) {
  return ReadMember(g, obj, member, [](const Value& v) { return ToDateTime(v); });
}
int32_t GetEnum(const Graph& g, const Object& obj, std::string_view member) {
  return ReadMember(g, obj, member, [&g](const Value& v) { return ToEnum(g, v); });
}
// Gives nullptr for an absent or null member but throws for a primitive or a dangling reference.
const Object* GetObject(const Graph& g, const Object& obj, std::string_view member) {
  return ReadMember(g, obj, member, [&g](const Value& v) { return Follow(g, v); });
}

//--------------------------------------------------------------------------------------------
// Arrays and lists
//--------------------------------------------------------------------------------------------
int64_t ArrayLength(const Object& array) {
  if (array.kind != ObjectKind::Array) return 0;
  int64_t total = 1;
  for (int32_t n : array.lengths) {
    // A negative length counts as 0. The total is checked after each factor, so it is at most 2^31
    // - 1 before the next multiplication and the 64-bit product cannot overflow. Lengths 3 and 4
    // give 12.
    total *= std::max(n, 0);
    if (total > std::numeric_limits<int32_t>::max()) return 0;  // never built by the reader
  }
  return total;
}

const Value& ArrayItem(const Object& array, int64_t index) {
  // Static because the function returns a reference, which must stay valid after the call.
  static const Value kNull{};
  if (index < 0 || index >= ArrayLength(array))
    throw Error("index " + std::to_string(index) + " outside array " + std::to_string(array.id));
  // The index is flat over all dimensions. Slots inside the array's length but past its stored
  // values are null: with length 8 and 3 values, index 2 is stored, 3 to 7 are null and 8 throws.
  if (static_cast<uint64_t>(index) < array.values.size()) return array.values[index];
  return kNull;
}

// Returns the items in use, not the whole backing array. A list of 3 items with capacity 4 has
// _size 3 and a 4-slot _items, and gives 3 values.
std::vector<Value> ListItems(const Graph& g, const Object& list) {
  int32_t size = GetInt32(g, list, "_size");
  const Object* items = GetObject(g, list, "_items");
  if (size < 0) throw Error("list " + std::to_string(list.id) + " has a negative _size");
  // Decided before _items is looked at, so an empty list may have a null or absent array.
  if (size == 0) return {};
  if (!items || items->kind != ObjectKind::Array)
    throw Error("list " + std::to_string(list.id) + " has no _items array");
  // Checked before reserving, so the claimed size is never larger than what the array can hold.
  if (size > ArrayLength(*items))
    throw Error("list " + std::to_string(list.id) + " claims more items than _items holds");
  std::vector<Value> out;
  out.reserve(size);
  for (int32_t i = 0; i < size; ++i) out.push_back(ArrayItem(*items, i));
  return out;
}

//--------------------------------------------------------------------------------------------
// Structural comparison
//--------------------------------------------------------------------------------------------
namespace {

// Library ids are local to a graph, so types are compared by library name. Id 0 and unknown ids
// both give an empty name.
std::string LibraryName(const Graph& g, int32_t id) {
  const Library* lib = FindLibrary(g, id);
  return lib ? lib->name : std::string();
}

bool SameType(const Graph& ga, const TypeInfo& a, const Graph& gb, const TypeInfo& b) {
  if (a.kind != b.kind || a.primitive != b.primitive || a.class_name != b.class_name) return false;
  // Only the Class kind carries a library that matters; for the other kinds the first line has
  // compared everything.
  return a.kind != BinaryType::Class ||
         LibraryName(ga, a.library_id) == LibraryName(gb, b.library_id);
}

bool SameClass(const Graph& ga, const ClassInfo& a, const Graph& gb, const ClassInfo& b) {
  // Members must agree in order as well as in name. The size test also keeps the loop below inside
  // both type lists.
  if (a.name != b.name || a.member_names != b.member_names ||
      a.member_types.size() != b.member_types.size() ||
      LibraryName(ga, a.library_id) != LibraryName(gb, b.library_id))
    return false;
  for (size_t i = 0; i < a.member_types.size(); ++i)
    if (!SameType(ga, a.member_types[i], gb, b.member_types[i])) return false;
  return true;
}

}  // namespace

// Compares what can be reached from the two roots, side by side, and ignores the ids themselves.
// Objects that the roots do not lead to play no part.
bool SameGraph(const Graph& a, const Graph& b) {
  // Pairs of ids known to correspond; each side maps one to one.
  std::unordered_map<int32_t, int32_t> a_to_b, b_to_a;
  std::deque<std::pair<int32_t, int32_t>> todo;
  // Records that two objects must match and queues them for comparison. A pair seen before returns
  // true without being queued again, which ends cycles. Either id already matched elsewhere is a
  // difference: if a shares object 5 between two members while b has separate copies 7 and 9,
  // pairing 5 with 9 fails because 5 belongs to 7.
  auto pair_up = [&](int32_t ia, int32_t ib) {
    auto fa = a_to_b.find(ia);
    auto fb = b_to_a.find(ib);
    if (fa != a_to_b.end() || fb != b_to_a.end())
      return fa != a_to_b.end() && fb != b_to_a.end() && fa->second == ib && fb->second == ia;
    a_to_b[ia] = ib;
    b_to_a[ib] = ia;
    todo.emplace_back(ia, ib);
    return true;
  };
  if (!pair_up(a.root_id, b.root_id)) return false;
  while (!todo.empty()) {
    auto [ia, ib] = todo.front();
    todo.pop_front();
    const Object* oa = Find(a, ia);
    const Object* ob = Find(b, ib);
    if (!oa || !ob) return oa == ob;
    // `nested` is left out: a value type boxed where Object is declared travels by id and
    // reads back as an ordinary object, which is the same data.
    if (oa->kind != ob->kind) return false;
    switch (oa->kind) {
      case ObjectKind::String:
        if (oa->text != ob->text) return false;
        // Continues the outer while loop: a string is compared by its text alone and its values
        // are not looked at.
        continue;
      case ObjectKind::Class:
        if (!SameClass(a, ClassOf(a, *oa), b, ClassOf(b, *ob))) return false;
        break;
      case ObjectKind::Array:
        if (oa->lengths != ob->lengths || oa->lower_bounds != ob->lower_bounds ||
            !SameType(a, oa->element, b, ob->element))
          return false;
        break;
    }
    // Slots that one side does not store count as null below, so an array with explicit nulls at
    // its end equals one that leaves them out.
    size_t count = oa->kind == ObjectKind::Array ? static_cast<size_t>(ArrayLength(*oa))
                                                 : std::max(oa->values.size(), ob->values.size());
    static const Value kNull{};
    for (size_t i = 0; i < count; ++i) {
      const Value& va = i < oa->values.size() ? oa->values[i] : kNull;
      const Value& vb = i < ob->values.size() ? ob->values[i] : kNull;
      if (va.kind != vb.kind) return false;
      if (va.kind == ValueKind::Reference) {
        if (!pair_up(va.ref, vb.ref)) return false;
      } else if (va.kind == ValueKind::Primitive) {
        if (va.type != vb.type) return false;
        // The bits of a Decimal index each graph's own list and may differ for the same number, so
        // the texts are compared. The match is literal: "1.0" and "1.00" differ.
        if (va.type == PrimitiveType::Decimal) {
          if (ToDecimalText(a, va) != ToDecimalText(b, vb)) return false;
        } else if (va.bits != vb.bits) {
          // Floating-point values are compared by bits too, so a NaN equals the same NaN while 0.0
          // and -0.0 differ.
          return false;
        }
      }
    }
  }
  return true;
}

//--------------------------------------------------------------------------------------------
// Builder
//--------------------------------------------------------------------------------------------
namespace {

Object& NewObject(Graph& g, ObjectKind kind, RecordType record) {
  // Finds a free positive id, since a graph may already use ids at or past next_id. With next_id 3
  // and ids 3 and 4 taken, the new object gets 5; a zero or negative next_id starts over at 1.
  while (g.index.count(g.next_id) != 0 || g.next_id <= 0) {
    if (g.next_id == std::numeric_limits<int32_t>::max()) throw Error("object ids exhausted");
    g.next_id = g.next_id <= 0 ? 1 : g.next_id + 1;
  }
  Object& obj = g.objects.emplace_back();
  obj.id = g.next_id++;
  obj.kind = kind;
  obj.record = record;
  // The object was just appended, so its position is the last one. Without this entry Find would
  // not see it.
  g.index[obj.id] = static_cast<uint32_t>(g.objects.size() - 1);
  return obj;
}

// Returns the position of an equal class description, or appends this one, so that objects of the
// same class and layout share an entry. Objects keep these positions, so entries must not be
// moved.
uint32_t ClassIndex(Graph& g, ClassInfo info) {
  for (size_t i = 0; i < g.classes.size(); ++i) {
    const ClassInfo& c = g.classes[i];
    // Library ids can be compared directly here because both descriptions belong to one graph. The
    // loop below indexes both type lists by the length of c's, so each description needs one type
    // per member name.
    if (c.name != info.name || c.library_id != info.library_id ||
        c.member_names != info.member_names || c.typed != info.typed)
      continue;
    bool same = true;
    for (size_t m = 0; m < c.member_types.size() && same; ++m)
      same = SameType(g, c.member_types[m], g, info.member_types[m]);
    if (same) return static_cast<uint32_t>(i);
  }
  g.classes.push_back(std::move(info));
  return static_cast<uint32_t>(g.classes.size() - 1);
}

// The full .NET name of a primitive, as it appears inside type names. None has no such name and
// throws.
const char* PrimitiveTypeName(PrimitiveType p) {
  switch (p) {
    case PrimitiveType::Boolean:
      return "System.Boolean";
    case PrimitiveType::Byte:
      return "System.Byte";
    case PrimitiveType::Char:
      return "System.Char";
    case PrimitiveType::Decimal:
      return "System.Decimal";
    case PrimitiveType::Double:
      return "System.Double";
    case PrimitiveType::Int16:
      return "System.Int16";
    case PrimitiveType::Int32:
      return "System.Int32";
    case PrimitiveType::Int64:
      return "System.Int64";
    case PrimitiveType::SByte:
      return "System.SByte";
    case PrimitiveType::Single:
      return "System.Single";
    case PrimitiveType::TimeSpan:
      return "System.TimeSpan";
    case PrimitiveType::DateTime:
      return "System.DateTime";
    case PrimitiveType::UInt16:
      return "System.UInt16";
    case PrimitiveType::UInt32:
      return "System.UInt32";
    case PrimitiveType::UInt64:
      return "System.UInt64";
    default:
      throw Error("not a primitive type");
  }
}

// The type of List<element>._items, i.e. element[].
TypeInfo ArrayTypeOf(const TypeInfo& element) {
  // Primitive, String and Object elements have array kinds of their own; classes only get "[]"
  // added to the name and keep their library. An element that is itself an array throws.
  switch (element.kind) {
    case BinaryType::Primitive:
      return TypeInfo::PrimitiveArray(element.primitive);
    case BinaryType::String:
      return TypeInfo::StringArray();
    case BinaryType::Object:
      return TypeInfo::ObjectArray();
    case BinaryType::SystemClass:
      return TypeInfo::SystemClass(element.class_name + "[]");
    case BinaryType::Class:
      return TypeInfo::Class(element.class_name + "[]", element.library_id);
    default:
      throw Error("lists of arrays are not supported");
  }
}

}  // namespace

int32_t AddLibrary(Graph& g, std::string_view name) {
  // A name already listed gives back its id. A new one gets the highest id plus one: with ids 2
  // and 5 it is 6, and the first in an empty graph is 1, which leaves 0 free to mean no library.
  int32_t top = 0;
  for (const Library& lib : g.libraries) {
    if (lib.name == name) return lib.id;
    top = std::max(top, lib.id);
  }
  g.libraries.push_back({top + 1, std::string(name)});
  return top + 1;
}

// Adds a class object and returns its id, which other values use to refer to it. The library must
// have been added first; this is checked before the graph is changed.
int32_t AddClass(Graph& g, std::string_view class_name, int32_t library_id,
                 std::vector<MemberSpec> members, bool nested) {
  if (library_id != 0 && !FindLibrary(g, library_id))
    throw Error("class " + std::string(class_name) + " names unknown library " +
                std::to_string(library_id));
  ClassInfo info;
  info.name = class_name;
  info.library_id = library_id;
  std::vector<Value> values;
  // Names, types and values are filled in step, so position i means the same member in all three,
  // as FindMember requires.
  for (MemberSpec& m : members) {
    info.member_names.push_back(std::move(m.name));
    info.member_types.push_back(std::move(m.type));
    values.push_back(m.value);
  }
  uint32_t index = ClassIndex(g, std::move(info));
  // The record type follows from the library id, because only the form for library classes belongs
  // to a listed library.
  Object& obj = NewObject(g, ObjectKind::Class,
                          library_id == 0 ? RecordType::SystemClassWithMembersAndTypes
                                          : RecordType::ClassWithMembersAndTypes);
  obj.class_index = index;
  obj.nested = nested;
  obj.values = std::move(values);
  return obj.id;
}

// Builds the one-member object that ToEnum reads back. It is marked nested, and the caller places
// it by a reference to the returned id.
int32_t AddEnum(Graph& g, std::string_view type_name, int32_t library_id, int32_t value) {
  return AddClass(g, type_name, library_id, {{"value__", Value::Int32(value)}}, true);
}

// Each call makes a new object even for a text already present. To share a string, refer to the
// same id twice; SameGraph tells the two cases apart.
int32_t AddString(Graph& g, std::string_view text) {
  Object& obj = NewObject(g, ObjectKind::String, RecordType::BinaryObjectString);
  obj.text = text;
  return obj.id;
}

Value AddDecimal(Graph& g, std::string_view text) {
  // The text is stored as given, without a check that it is a number, and the returned value holds
  // its position. It must not be used in another graph.
  g.decimals.emplace_back(text);
  return Prim(PrimitiveType::Decimal, g.decimals.size() - 1);
}

int32_t AddArray(Graph& g, TypeInfo element, std::vector<Value> items, int32_t length) {
  // A negative length means as many slots as items. A larger length leaves null slots at the end.
  // The count is taken here, before the items are moved.
  if (length < 0) length = static_cast<int32_t>(items.size());
  return AddArray(g, ArrayShape::Single, std::move(element), {length}, {0}, std::move(items));
}

// The general form, with one length and one lower bound per dimension and the items in one flat
// list. Fewer items than slots are allowed; the rest read as null.
int32_t AddArray(Graph& g, ArrayShape shape, TypeInfo element, std::vector<int32_t> lengths,
                 std::vector<int32_t> lower_bounds, std::vector<Value> items) {
  if (lengths.empty() || lengths.size() != lower_bounds.size())
    throw Error("an array needs one length and one lower bound per dimension");
  if (shape != ArrayShape::Rectangular && shape != ArrayShape::RectangularOffset &&
      lengths.size() != 1)
    throw Error("only rectangular arrays have more than one dimension");
  Object& obj = NewObject(g, ObjectKind::Array, RecordType::BinaryArray);
  obj.shape = shape;
  obj.element = std::move(element);
  obj.lengths = std::move(lengths);
  obj.lower_bounds = std::move(lower_bounds);
  // The lengths must already be in obj, since ArrayLength reads them there. Lengths 2 and 3 hold 6
  // items, so a seventh throws.
  if (static_cast<int64_t>(items.size()) > ArrayLength(obj))
    throw Error("more items than the array's lengths hold");
  obj.values = std::move(items);
  return obj.id;
}

// The type's full name, a comma and the library it comes from. Built-in and system types use
// kMscorlib, while a class uses the name of its library in this graph, which must exist.
std::string AssemblyQualifiedName(const Graph& g, const TypeInfo& type) {
  switch (type.kind) {
    case BinaryType::Primitive:
      return std::string(PrimitiveTypeName(type.primitive)) + ", " + std::string(kMscorlib);
    case BinaryType::String:
      return "System.String, " + std::string(kMscorlib);
    case BinaryType::Object:
      return "System.Object, " + std::string(kMscorlib);
    case BinaryType::SystemClass:
      return type.class_name + ", " + std::string(kMscorlib);
    case BinaryType::Class: {
      const Library* lib = FindLibrary(g, type.library_id);
      if (!lib) throw Error("type " + type.class_name + " names an unknown library");
      return type.class_name + ", " + lib->name;
    }
    case BinaryType::ObjectArray:
      return "System.Object[], " + std::string(kMscorlib);
    case BinaryType::StringArray:
      return "System.String[], " + std::string(kMscorlib);
    case BinaryType::PrimitiveArray:
      return std::string(PrimitiveTypeName(type.primitive)) + "[], " + std::string(kMscorlib);
  }
  throw Error("unknown type kind");
}

std::string ListTypeName(const Graph& g, const TypeInfo& element) {
  // In .NET type names the outer brackets hold the list of type arguments and the inner pair holds
  // one assembly-qualified name, whose commas would otherwise be ambiguous.
  return "System.Collections.Generic.List`1[[" + AssemblyQualifiedName(g, element) + "]]";
}

TypeInfo ListType(const Graph& g, const TypeInfo& element) {
  // The list is a system class even when its element is not: the element's library appears only
  // inside the name.
  return TypeInfo::SystemClass(ListTypeName(g, element));
}

// The smallest capacity that doubling from 4 reaches, as a .NET list grows when items are added
// one at a time: 3 gives 4, 5 gives 8 and 9 gives 16. An empty list has 0.
int32_t ListCapacity(int32_t count) {
  if (count <= 0) return 0;
  int64_t capacity = 4;
  while (capacity < count) capacity *= 2;
  // A count above 2^30 doubles to 2^31, which fits the 64-bit variable but not the result, so it
  // is cut to 2147483647.
  return static_cast<int32_t>(std::min<int64_t>(capacity, std::numeric_limits<int32_t>::max()));
}

// Makes only the backing array and returns its id; AddListOver wraps it. Splitting the two steps
// lets a caller refer to the array from elsewhere as well.
int32_t AddListArray(Graph& g, const TypeInfo& element, std::vector<Value> items,
                     int32_t capacity) {
  int32_t count = static_cast<int32_t>(items.size());
  if (capacity < count) throw Error("a list's capacity must hold its items");
  TypeInfo array_type = ArrayTypeOf(element);
  TypeInfo item_type = array_type.kind == BinaryType::PrimitiveArray
                           ? TypeInfo::Primitive(array_type.primitive)
                           : element;
  // Primitive slots past the items hold zeros, not nulls, so they are stored explicitly.
  if (item_type.kind == BinaryType::Primitive) {
    // Zero bits are the zero of the other primitives, but for a Decimal they would mean the first
    // text in g.decimals. It therefore gets an entry of its own, shared by all padding slots.
    Value zero = item_type.primitive == PrimitiveType::Decimal ? AddDecimal(g, "0")
                                                               : Prim(item_type.primitive, 0);
    // Three Int32 items with capacity 4 are stored as four values. For strings or objects the
    // array keeps three values and a length of 4, and the last slot reads as null.
    items.resize(capacity, zero);
  }
  return AddArray(g, item_type, std::move(items), capacity);
}

// Wraps an array that is already in the graph. size is not compared with the array here; ListItems
// throws if it claims more than the array holds.
int32_t AddListOver(Graph& g, const TypeInfo& element, int32_t items_array, int32_t size,
                    int32_t version) {
  TypeInfo array_type = ArrayTypeOf(element);
  return AddClass(g, ListTypeName(g, element), 0,
                  {{"_items", array_type, Value::Ref(items_array)},
                   {"_size", Value::Int32(size)},
                   {"_version", Value::Int32(version)}});
}

int32_t AddList(Graph& g, const TypeInfo& element, std::vector<Value> items, int32_t capacity,
                int32_t version) {
  // Taken before the items are moved away, and it must be the item count, not the capacity, since
  // padding slots are not part of the list.
  int32_t size = static_cast<int32_t>(items.size());
  int32_t array = AddListArray(g, element, std::move(items), capacity);
  return AddListOver(g, element, array, size, version);
}

}  // namespace nrbf
