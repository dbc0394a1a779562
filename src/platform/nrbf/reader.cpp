// Stream -> Graph. Inline records (nested classes, strings, arrays inside members) are handled
// with an explicit stack of open objects, so a deeply nested stream costs heap, not C++ stack.
#include <algorithm>
#include <bit>
#include <limits>

#include "platform/nrbf/nrbf.h"
#include "platform/nrbf/wire.h"

namespace nrbf {
namespace {

// Bounds-checked reader over the input bytes. Each fixed-size read passes through Need before it
// touches data_, and Text checks its length itself, so pos_ moves forward and never passes the
// end.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}

  size_t pos() const { return pos_; }
  // The subtraction cannot wrap because pos_ never exceeds the size.
  size_t remaining() const { return data_.size() - pos_; }
  // Reports the current position. Callers that have already read past the bad field save its
  // offset first and use FailAt instead.
  [[noreturn]] void Fail(const std::string& problem) const { throw FormatError(pos_, problem); }
  [[noreturn]] void FailAt(size_t at, const std::string& problem) const {
    throw FormatError(at, problem);
  }

  void Need(size_t n, const char* what) const {
    // Comparing n with what is left, rather than pos_ + n with the size, keeps a huge n from
    // overflowing the sum.
    if (remaining() < n) Fail(std::string("stream ends inside ") + what);
  }
  uint8_t U8(const char* what) {
    Need(1, what);
    return data_[pos_++];
  }
  uint64_t UInt(int bytes, const char* what) {  // little-endian
    Need(bytes, what);
    uint64_t v = 0;
    // Each byte is widened to 64 bits before the shift, which reaches 56 for an eight-byte value.
    // The bytes 2C 01 give 0x2C + (0x01 << 8) = 300.
    for (int i = 0; i < bytes; ++i) v |= uint64_t{data_[pos_ + i]} << (8 * i);
    pos_ += bytes;
    return v;
  }
  int32_t I32(const char* what) { return static_cast<int32_t>(UInt(4, what)); }

  // LengthPrefixedString: a 7-bit-encoded byte count (1 to 5 bytes) and that many UTF-8 bytes.
  std::string Text(const char* what) {
    size_t start = pos_;
    uint32_t length = 0;
    for (int i = 0;; ++i) {
      uint8_t b = U8(what);
      // The fifth byte lands at bit 28, so 0x07 limits the length to 0x7FFFFFFF. The test also
      // refuses a continuation bit here, which is what ends the loop after five bytes at the
      // latest.
      if (i == 4 && b > 0x07) FailAt(start, std::string("bad string length in ") + what);
      // Low groups come first: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
      length |= uint32_t{b & 0x7Fu} << (7 * i);
      if ((b & 0x80) == 0) break;
    }
    // Checked before the string is built, so a false length cannot cause a large allocation.
    if (length > remaining())
      FailAt(start, std::string("string length ") + std::to_string(length) + " in " + what +
                        " passes the end of the stream");
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), length);
    pos_ += length;
    return s;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// An object whose members or items are still being read.
struct Frame {
  // An index stays valid when g_.objects grows while this frame is open; a pointer might not.
  uint32_t object;            // index into Graph::objects
  // Counts held-back nulls too: for arrays next equals the stored values plus pending_nulls, for
  // class objects it equals the stored values alone.
  int64_t next = 0;           // next slot to fill
  int64_t count = 0;          // slots in all
  int64_t pending_nulls = 0;  // arrays: nulls seen but not stored (trailing ones never are)
};

// Nulls in the middle of arrays and class members are stored one by one, so a run record of
// a few bytes could otherwise stand for gigabytes. Each input byte pays for 16 of them, and
// every stream gets this many on top; trailing nulls of arrays are never stored and cost none.
constexpr int64_t kFreeNulls = 65536;

// Builds the graph one step at a time. With no open frame it takes a top-level record; otherwise
// it fills the next slot of the innermost frame, which may open a further frame on top. Objects
// are registered before their contents are read, so members can refer back to them, while
// references are checked once the whole stream is known.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes)
      : in_(bytes), null_budget_(16 * static_cast<int64_t>(bytes.size()) + kFreeNulls) {}

  Graph Run() {
    ReadHeader();
    for (;;) {
      // MessageEnd is accepted only in this branch, so a stream cannot end normally while an
      // object still has slots to fill.
      if (frames_.empty()) {
        size_t start = in_.pos();
        uint8_t type = in_.U8("record type");
        if (type == static_cast<uint8_t>(RecordType::MessageEnd)) break;
        if (type == static_cast<uint8_t>(RecordType::BinaryLibrary)) {
          ReadLibrary();
          continue;
        }
        if (!IsObjectRecord(type)) FailRecord(start, type, "outside any object");
        // The false says there is no open object whose slot this record would fill.
        ReadObjectRecord(static_cast<RecordType>(type), start, false);
      } else {
        ReadSlot();
      }
    }
    // References may point forward, so they can be resolved only after the last record.
    Finish();
    // A member is not moved implicitly on return. The move empties g_, so a Reader serves for one
    // Run.
    return std::move(g_);
  }

 private:
  // Accepts the records that create an Object. They may stand at top level or inside a slot;
  // nulls, references and boxed primitives need a slot to go into.
  static bool IsObjectRecord(uint8_t type) {
    switch (static_cast<RecordType>(type)) {
      case RecordType::ClassWithId:
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes:
      case RecordType::BinaryObjectString:
      case RecordType::BinaryArray:
      case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString:
        return true;
      default:
        return false;
    }
  }

  [[noreturn]] void FailRecord(size_t at, uint8_t type, const std::string& where) const {
    // A known record in the wrong place is reported by name with the caller's description of the
    // place; other codes are reported by number.
    if (type <= static_cast<uint8_t>(RecordType::ArraySingleString))
      in_.FailAt(at, std::string(RecordName(static_cast<RecordType>(type))) + " " + where);
    if (type == 21 || type == 22) in_.FailAt(at, "remoting method records are not supported");
    in_.FailAt(at, "unknown record type " + std::to_string(type));
  }

  void ReadHeader() {
    if (in_.U8("header") != static_cast<uint8_t>(RecordType::SerializedStreamHeader))
      in_.FailAt(0, "not a binary serialisation stream (no header record)");
    // Only noted here, since the root's own record comes later; Finish checks that it arrived.
    g_.root_id = in_.I32("header");
    in_.I32("header");  // header id: remoting headers, unused by plain object graphs
    int32_t major = in_.I32("header");
    int32_t minor = in_.I32("header");
    // The reported offset 9 is where the major version starts: one byte of record type, then four
    // each for the root id and the header id.
    if (major != 1 || minor != 0)
      in_.FailAt(
          9, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
  }

  void ReadLibrary() {
    size_t start = in_.pos();
    int32_t id = in_.I32("BinaryLibrary");
    std::string name = in_.Text("BinaryLibrary");
    // Zero is kept free because TypeInfo uses library id 0 for types that have no library.
    if (id == 0) in_.FailAt(start, "library id 0 is reserved");
    if (FindLibrary(g_, id)) in_.FailAt(start, "duplicate library id " + std::to_string(id));
    g_.libraries.push_back({id, std::move(name)});
  }

  int32_t ReadLibraryRef(const char* what) {
    size_t start = in_.pos();
    int32_t id = in_.I32(what);
    // A library record must come before the first record that names it, so an unknown id is an
    // error at once and is not deferred as object references are.
    if (!FindLibrary(g_, id))
      in_.FailAt(start, std::string(what) + " names unknown library " + std::to_string(id));
    return id;
  }

  PrimitiveType ReadPrimitiveType(const char* what) {
    size_t start = in_.pos();
    uint8_t code = in_.U8(what);
    // The code is checked before the cast, so later switches on PrimitiveType see only values that
    // can be read.
    if (!IsPrimitiveType(code))
      in_.FailAt(start, std::string("bad primitive type ") + std::to_string(code) + " in " + what);
    return static_cast<PrimitiveType>(code);
  }

  // Reads the extra data that follows a type code: a primitive code, a class name, or a class name
  // and then a library id. The remaining kinds have none, so the default case consumes nothing.
  TypeInfo ReadTypeInfo(BinaryType kind, const char* what) {
    switch (kind) {
      case BinaryType::Primitive:
        return TypeInfo::Primitive(ReadPrimitiveType(what));
      case BinaryType::PrimitiveArray:
        return TypeInfo::PrimitiveArray(ReadPrimitiveType(what));
      case BinaryType::SystemClass:
        return TypeInfo::SystemClass(in_.Text(what));
      case BinaryType::Class: {
        std::string name = in_.Text(what);
        return {BinaryType::Class, PrimitiveType::None, std::move(name), ReadLibraryRef(what)};
      }
      default:
        return {kind, PrimitiveType::None, {}, 0};
    }
  }

  BinaryType ReadBinaryType(const char* what) {
    size_t start = in_.pos();
    uint8_t code = in_.U8(what);
    // PrimitiveArray is taken as the highest code, so this one comparison covers the range.
    if (code > static_cast<uint8_t>(BinaryType::PrimitiveArray))
      in_.FailAt(start, std::string("bad member type ") + std::to_string(code) + " in " + what);
    return static_cast<BinaryType>(code);
  }

  // Reads one primitive value as it appears raw on the wire.
  Value ReadPrimitive(PrimitiveType type) {
    size_t start = in_.pos();
    const char* what = PrimitiveName(type);
    // bits keeps the wire pattern without sign extension: an Int16 of -1 is held as 0xFFFF and an
    // SByte of -1 as 0xFF. Whoever interprets the value must use its type.
    Value v{ValueKind::Primitive, type, 0, 0};
    switch (type) {
      case PrimitiveType::Boolean:
        // Any non-zero byte becomes 1, so equal booleans have equal bits.
        v.bits = in_.U8(what) != 0 ? 1 : 0;
        break;
      case PrimitiveType::Byte:
      case PrimitiveType::SByte:
        v.bits = in_.U8(what);
        break;
      case PrimitiveType::Int16:
      case PrimitiveType::UInt16:
        v.bits = in_.UInt(2, what);
        break;
      case PrimitiveType::Int32:
      case PrimitiveType::UInt32:
      case PrimitiveType::Single:
        v.bits = in_.UInt(4, what);
        break;
      case PrimitiveType::Int64:
      case PrimitiveType::UInt64:
      case PrimitiveType::Double:
      case PrimitiveType::TimeSpan:
        v.bits = in_.UInt(8, what);
        break;
      case PrimitiveType::DateTime:
        v.bits = in_.UInt(8, what);
        // The mask drops the top two bits, which hold the DateTime kind, so that only the ticks
        // are compared. v.bits itself keeps all 64 bits.
        if ((v.bits & kTicksMask) > static_cast<uint64_t>(kMaxDateTimeTicks))
          in_.FailAt(start, "DateTime past the year 9999");
        break;
      case PrimitiveType::Char:
        v.bits = ReadChar();
        break;
      case PrimitiveType::Decimal: {
        std::string text = in_.Text(what);
        if (!IsDecimalText(text)) in_.FailAt(start, "bad Decimal text");
        g_.decimals.push_back(std::move(text));
        // A decimal does not fit in bits, so its text goes into g_.decimals and bits holds the
        // index there: the first decimal read gets 0.
        v.bits = g_.decimals.size() - 1;
        break;
      }
      case PrimitiveType::None:
        in_.FailAt(start, "bad primitive type");
    }
    return v;
  }

  // One UTF-16 unit encoded as UTF-8, as .NET writes a char.
  char32_t ReadChar() {
    size_t start = in_.pos();
    uint8_t b0 = in_.U8("Char");
    if (b0 < 0x80) return b0;
    // The lead byte sets how many bytes follow: C2 to DF one, E0 to EF two. C0 and C1 could only
    // encode values below 0x80 the long way, and F0 upwards would need two UTF-16 units, so these
    // are refused along with stray continuation bytes.
    int extra = b0 >= 0xE0 && b0 < 0xF0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : -1;
    if (extra < 0) in_.FailAt(start, "bad UTF-8 in Char");
    char32_t c = b0 & (extra == 1 ? 0x1F : 0x0F);
    for (int i = 0; i < extra; ++i) {
      uint8_t b = in_.U8("Char");
      if ((b & 0xC0) != 0x80) in_.FailAt(start, "bad UTF-8 in Char");
      // Each continuation byte adds six bits. E2 82 AC goes 0x02, then 0x82, then 0x20AC.
      c = (c << 6) | (b & 0x3F);
    }
    // Refuses three-byte forms of values that fit in fewer bytes, such as E0 80 80, and
    // surrogates, which have no valid UTF-8 form.
    if ((extra == 2 && c < 0x800) || (c >= 0xD800 && c <= 0xDFFF))
      in_.FailAt(start, "bad UTF-8 in Char");
    return c;
  }

  // Accepts an optional minus, digits, and at most one dot with digits on both sides. "-12.50"
  // passes; "-", ".5", "5.", "+1" and "1e5" do not.
  static bool IsDecimalText(const std::string& s) {
    size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
    size_t digits = 0, dots = 0;
    for (; i < s.size(); ++i) {
      if (s[i] == '.' && dots == 0 && digits > 0) {
        ++dots;
        if (i + 1 == s.size()) return false;
      } else if (s[i] >= '0' && s[i] <= '9') {
        ++digits;
      } else {
        return false;
      }
    }
    return digits > 0;
  }

  uint32_t NewObject(int32_t id, ObjectKind kind, RecordType record, size_t start) {
    if (id == 0) in_.FailAt(start, "object id 0 is reserved");
    uint32_t index = static_cast<uint32_t>(g_.objects.size());
    // The index is taken before the object is appended, so the map entry matches the position the
    // new object will get. emplace leaves an existing entry alone, which is how a duplicate shows
    // up.
    if (!g_.index.emplace(id, index).second)
      in_.FailAt(start, "duplicate object id " + std::to_string(id));
    Object& obj = g_.objects.emplace_back();
    obj.id = id;
    obj.kind = kind;
    obj.record = record;
    return index;
  }

  // Member count and names; the counts are checked against what the stream can still hold.
  ClassInfo ReadClassInfo(const char* what, int32_t& id) {
    // The id comes before the class name on the wire, so it is handed back through the parameter;
    // the object itself is registered later, in OpenClass.
    id = in_.I32(what);
    ClassInfo info;
    info.name = in_.Text(what);
    size_t at = in_.pos();
    int32_t count = in_.I32(what);
    // Every member name takes at least its length byte, so a count above the bytes left cannot be
    // true. This also bounds the reserve below.
    if (count < 0 || static_cast<size_t>(count) > in_.remaining())
      in_.FailAt(at, std::string("bad member count ") + std::to_string(count) + " in " + what);
    info.member_names.reserve(count);
    for (int32_t i = 0; i < count; ++i) info.member_names.push_back(in_.Text(what));
    return info;
  }

  void ReadMemberTypes(ClassInfo& info, const char* what) {
    std::vector<BinaryType> kinds;
    kinds.reserve(info.member_names.size());
    // The wire lists the type codes of all members first and then their extra data in the same
    // order. Reading code and extra data member by member would misread any class with more than
    // one member.
    for (size_t i = 0; i < info.member_names.size(); ++i) kinds.push_back(ReadBinaryType(what));
    info.member_types.reserve(kinds.size());
    for (BinaryType kind : kinds) info.member_types.push_back(ReadTypeInfo(kind, what));
  }

  // Reads the rest of a record whose type byte is already consumed. start is the offset of that
  // byte, for messages; in_slot tells whether the new object fills a slot of the innermost open
  // frame.
  void ReadObjectRecord(RecordType type, size_t start, bool in_slot) {
    switch (type) {
      case RecordType::ClassWithId: {
        int32_t id = in_.I32("ClassWithId");
        size_t at = in_.pos();
        int32_t metadata = in_.I32("ClassWithId");
        // The metadata id is the id of an earlier class object, not an index into g_.classes.
        // OpenClass enters each class object in this map, so an object that itself came from
        // ClassWithId can be named too.
        auto it = class_of_id_.find(metadata);
        if (it == class_of_id_.end())
          in_.FailAt(at,
                     "ClassWithId refers to unknown class metadata " + std::to_string(metadata));
        OpenClass(id, it->second, type, start, in_slot);
        return;
      }
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes: {
        const char* what = RecordName(type);
        int32_t id = 0;
        ClassInfo info = ReadClassInfo(what, id);
        bool typed = type == RecordType::SystemClassWithMembersAndTypes ||
                     type == RecordType::ClassWithMembersAndTypes;
        // Without type information each member is treated as Object, so ReadSlot expects a full
        // record for every value, primitives included.
        info.typed = typed;
        if (typed)
          ReadMemberTypes(info, what);
        else
          info.member_types.assign(info.member_names.size(), TypeInfo::Object());
        if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes)
          info.library_id = ReadLibraryRef(what);
        // The class must be in g_.classes before OpenClass runs, because that looks up the member
        // count by index.
        g_.classes.push_back(std::move(info));
        OpenClass(id, static_cast<uint32_t>(g_.classes.size() - 1), type, start, in_slot);
        return;
      }
      case RecordType::BinaryObjectString: {
        int32_t id = in_.I32("BinaryObjectString");
        std::string text = in_.Text("BinaryObjectString");
        // A string is complete as soon as it is read, so it gets no frame.
        uint32_t index = NewObject(id, ObjectKind::String, type, start);
        g_.objects[index].text = std::move(text);
        StoreInSlot(in_slot, Value::Ref(id));
        return;
      }
      case RecordType::ArraySinglePrimitive:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString: {
        const char* what = RecordName(type);
        int32_t id = in_.I32(what);
        size_t at = in_.pos();
        int32_t length = in_.I32(what);
        if (length < 0) in_.FailAt(at, std::string("negative length in ") + what);
        // For a primitive array the element type byte follows the length, so it has to be read
        // here, after the length.
        TypeInfo element = type == RecordType::ArraySingleObject ? TypeInfo::Object()
                           : type == RecordType::ArraySingleString
                               ? TypeInfo::String()
                               : TypeInfo::Primitive(ReadPrimitiveType(what));
        OpenArray(id, type, ArrayShape::Single, std::move(element), {length}, {0}, start, in_slot);
        return;
      }
      case RecordType::BinaryArray: {
        ReadBinaryArray(start, in_slot);
        return;
      }
      default:
        FailRecord(start, static_cast<uint8_t>(type), "is not an object");
    }
  }

  void ReadBinaryArray(size_t start, bool in_slot) {
    const char* what = "BinaryArray";
    int32_t id = in_.I32(what);
    size_t at = in_.pos();
    uint8_t shape_code = in_.U8(what);
    if (shape_code > static_cast<uint8_t>(ArrayShape::RectangularOffset))
      in_.FailAt(at, "bad array shape " + std::to_string(shape_code));
    ArrayShape shape = static_cast<ArrayShape>(shape_code);
    at = in_.pos();
    int32_t rank = in_.I32(what);
    bool rectangular = BaseShape(shape) == ArrayShape::Rectangular;
    // Only rectangular shapes may have several dimensions: a Jagged array of rank 2 fails, a
    // Rectangular one passes up to kMaxRank.
    if (rank < 1 || rank > kMaxRank || (!rectangular && rank != 1))
      in_.FailAt(
          at, "bad array rank " + std::to_string(rank) + " for a " + ShapeName(shape) + " array");
    std::vector<int32_t> lengths(rank), lower_bounds(rank, 0);
    for (int32_t& n : lengths) {
      at = in_.pos();
      n = in_.I32(what);
      if (n < 0) in_.FailAt(at, "negative array length");
    }
    // Lower bounds are on the wire only for the offset shapes; for the others they stay 0.
    if (IsOffsetShape(shape)) {
      for (int32_t& n : lower_bounds) n = in_.I32(what);
      for (int32_t d = 0; d < rank; ++d)
        if (int64_t{lower_bounds[d]} + lengths[d] - 1 > std::numeric_limits<int32_t>::max())
          in_.FailAt(at, "array bounds overflow");
    }
    BinaryType kind = ReadBinaryType(what);
    TypeInfo element = ReadTypeInfo(kind, what);
    OpenArray(id, RecordType::BinaryArray, shape, std::move(element), std::move(lengths),
              std::move(lower_bounds), start, in_slot);
  }

  void OpenClass(int32_t id, uint32_t class_index, RecordType type, size_t start, bool in_slot) {
    uint32_t index = NewObject(id, ObjectKind::Class, type, start);
    Object& obj = g_.objects[index];
    obj.class_index = class_index;
    // .NET writes value types inline with negative ids; an inline object with a positive id
    // is a reference type some other writer chose to inline.
    obj.nested = in_slot && id < 0;
    size_t members = g_.classes[class_index].member_names.size();
    // ClassWithId can reuse a class with many members in a few bytes, so the advance allocation is
    // capped by the bytes left.
    obj.values.reserve(std::min(members, in_.remaining()));
    class_of_id_[id] = class_index;
    // Must come before the push below: Store writes to the innermost frame, which is still the
    // parent here. After the push the object would be stored in itself.
    StoreInSlot(in_slot, Value::Ref(id));
    // A class without members is finished already and needs no frame.
    if (members > 0) frames_.push_back({index, 0, static_cast<int64_t>(members), 0});
  }

  void OpenArray(int32_t id, RecordType type, ArrayShape shape, TypeInfo element,
                 std::vector<int32_t> lengths, std::vector<int32_t> lower_bounds, size_t start,
                 bool in_slot) {
    int64_t total = 1;
    for (int32_t n : lengths) {
      // The limit is checked after each factor, so both operands stay below 2^31 and the 64-bit
      // product cannot overflow.
      total *= n;
      if (total > std::numeric_limits<int32_t>::max()) in_.FailAt(start, "array too large");
    }
    uint32_t index = NewObject(id, ObjectKind::Array, type, start);
    {
      Object& obj = g_.objects[index];
      obj.shape = shape;
      obj.element = std::move(element);
      obj.lengths = std::move(lengths);
      obj.lower_bounds = std::move(lower_bounds);
    }
    // As in OpenClass, the parent's slot is filled while the parent is still the innermost frame.
    StoreInSlot(in_slot, Value::Ref(id));
    Object& obj = g_.objects[index];
    if (obj.element.kind == BinaryType::Primitive) {
      // Raw values: the count is bounded by what the stream can still hold.
      PrimitiveType p = obj.element.primitive;
      // 1000 Int32 values need 4000 bytes, so a shorter remainder is refused before anything is
      // reserved.
      if (static_cast<uint64_t>(total) * MinPrimitiveSize(p) > in_.remaining())
        in_.FailAt(start, "array of " + std::to_string(total) + " " + PrimitiveName(p) +
                              " values passes the end of the stream");
      obj.values.reserve(total);
      // Primitive items have no record headers and cannot contain objects, so the array is read to
      // its end here without a frame.
      for (int64_t i = 0; i < total; ++i) {
        Value v = ReadPrimitive(p);
        g_.objects[index].values.push_back(v);
      }
      return;
    }
    // Here total may rightly exceed the bytes left, because null runs are compact. It is therefore
    // no error and only the advance allocation is capped.
    obj.values.reserve(std::min<size_t>(total, in_.remaining()));
    if (total > 0) frames_.push_back({index, 0, total, 0});
  }

  // Hands a freshly read object to the open object whose slot it fills, if any.
  void StoreInSlot(bool in_slot, Value v) {
    if (in_slot) Store(v);
  }

  void Store(Value v) {
    Frame& f = frames_.back();
    Object& obj = g_.objects[f.object];
    // Nulls held back by StoreNulls must go in ahead of the value to keep its position. After a
    // run of 3 nulls, a string becomes the fourth value and next goes from 3 to 4.
    if (f.pending_nulls > 0) {
      // Charged before the insert, so a run over the budget fails before it takes memory.
      Spend(f.pending_nulls);
      obj.values.insert(obj.values.end(), f.pending_nulls, Value{});
      f.pending_nulls = 0;
    }
    obj.values.push_back(v);
    ++f.next;
  }

  void StoreNulls(int64_t count, size_t start) {
    Frame& f = frames_.back();
    Object& obj = g_.objects[f.object];
    // With 10 slots and 4 filled, a run of 6 fits and 7 fails. A run of 0 or a negative count is
    // refused as well.
    if (count < 1 || count > f.count - f.next)
      in_.FailAt(start, "run of " + std::to_string(count) + " nulls does not fit the " +
                            std::to_string(f.count - f.next) + " slots left in object " +
                            std::to_string(obj.id));
    if (obj.kind == ObjectKind::Array) {
      // Only counted. If no later value comes, the nulls are never stored and the array ends up
      // with fewer values than its lengths say, so users of the graph must treat the missing tail
      // as null.
      f.pending_nulls += count;
    } else {
      // A run may stretch over several members, but a primitive member cannot be null.
      const ClassInfo& info = g_.classes[obj.class_index];
      // The whole run is checked before any null is stored.
      for (int64_t k = f.next; k < f.next + count; ++k)
        if (info.member_types[k].kind == BinaryType::Primitive)
          in_.FailAt(start, "null run covers primitive member " + info.member_names[k]);
      Spend(count);
      obj.values.insert(obj.values.end(), count, Value{});
    }
    f.next += count;
  }

  // Null runs are the one way a few bytes stand for many values; cap what they may cost.
  void Spend(int64_t nulls) {
    null_budget_ -= nulls;
    if (null_budget_ < 0) in_.Fail("too many nulls for the size of the stream");
  }

  const TypeInfo& SlotType(const Frame& f) const {
    const Object& obj = g_.objects[f.object];
    if (obj.kind == ObjectKind::Array) return obj.element;
    // Valid only while f.next is below f.count, which ReadSlot checks first.
    return g_.classes[obj.class_index].member_types[f.next];
  }

  // Does one step for the innermost frame: closes it if it is full, or else reads one record or
  // raw primitive.
  void ReadSlot() {
    Frame& f = frames_.back();
    if (f.next >= f.count) {
      frames_.pop_back();
      return;
    }
    const TypeInfo& type = SlotType(f);
    // A primitive slot holds the bare value with no record code, so the declared type alone
    // decides how many bytes to take.
    if (type.kind == BinaryType::Primitive) {
      Store(ReadPrimitive(type.primitive));
      return;
    }
    size_t start = in_.pos();
    uint8_t code = in_.U8("member value");
    switch (static_cast<RecordType>(code)) {
      case RecordType::BinaryLibrary:
        // A library record may stand in front of a value but fills no slot; next is unchanged and
        // the following call tries the same slot again.
        ReadLibrary();
        return;
      case RecordType::ObjectNull:
        StoreNulls(1, start);
        return;
      case RecordType::ObjectNullMultiple256:
        StoreNulls(in_.U8("ObjectNullMultiple256"), start);
        return;
      case RecordType::ObjectNullMultiple:
        StoreNulls(in_.I32("ObjectNullMultiple"), start);
        return;
      case RecordType::MemberReference: {
        int32_t id = in_.I32("MemberReference");
        // The target may not have been read yet, so the id is kept with its offset and Finish can
        // report exactly where a broken reference stands.
        references_.emplace_back(id, start);
        Store(Value::Ref(id));
        return;
      }
      case RecordType::MemberPrimitiveTyped: {
        PrimitiveType p = ReadPrimitiveType("MemberPrimitiveTyped");
        // A boxed primitive brings its own type code, as the slot's declared type does not give
        // one.
        Store(ReadPrimitive(p));
        return;
      }
      default:
        if (!IsObjectRecord(code)) {
          const Object& obj = g_.objects[f.object];
          FailRecord(start, code,
                     "where a value of object " + std::to_string(obj.id) + " was expected");
        }
        // This may push a frame, after which f must not be used. The parent's next has already
        // moved on, so it resumes at the following slot once the nested object is closed.
        ReadObjectRecord(static_cast<RecordType>(code), start, true);
    }
  }

  void Finish() {
    for (auto [id, at] : references_) {
      auto it = g_.index.find(id);
      if (it == g_.index.end()) in_.FailAt(at, "reference to missing object " + std::to_string(id));
      // Whatever is shared by id is no value type, whatever its id says.
      g_.objects[it->second].nested = false;
    }
    if (!Find(g_, g_.root_id))
      in_.FailAt(1, "root object " + std::to_string(g_.root_id) + " is missing");
    // Starting from 0 means negative ids do not count: ids 1, 5 and -3 give a next_id of 6. At the
    // largest int32 adding one would overflow, so it falls back to 1.
    int32_t top = 0;
    for (const Object& obj : g_.objects) top = std::max(top, obj.id);
    g_.next_id = top == std::numeric_limits<int32_t>::max() ? 1 : top + 1;
  }

  Cursor in_;
  Graph g_;
  // The innermost open object is at the back.
  std::vector<Frame> frames_;
  std::unordered_map<int32_t, uint32_t> class_of_id_;   // class object id -> its metadata
  std::vector<std::pair<int32_t, size_t>> references_;  // MemberReference targets, to check
  int64_t null_budget_;
};

}  // namespace

// Throws FormatError with an offset when the stream breaks a rule. Strings are copied into the
// graph, so the bytes need to last only for the call.
Graph Read(std::span<const uint8_t> bytes) {
  return Reader(bytes).Run();
}

}  // namespace nrbf
