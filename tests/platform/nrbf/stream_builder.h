// Appends MS-NRBF records to a byte vector, one call per record, so that a test vector reads
// like the stream it stands for.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nrbf_test {

// Record type bytes.
enum Rec : uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  // Holds its count in one byte, so a run is at most 255; kObjectNullMultiple has a four-byte
  // count for longer runs.
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
};

// Primitive type bytes.
enum Prim : uint8_t {
  kBoolean = 1,
  kByte = 2,
  // Written as UTF-8, so one value takes a varying number of bytes.
  kChar = 3,
  // The format leaves 4 unused, hence the gap. The value is written as length-prefixed text.
  kDecimal = 5,
  kDouble = 6,
  kInt16 = 7,
  kInt32 = 8,
  kInt64 = 9,
  kSByte = 10,
  kSingle = 11,
  kTimeSpan = 12,
  kDateTime = 13,
  kUInt16 = 14,
  kUInt32 = 15,
  kUInt64 = 16,
};

// Becomes part of the List<int> class name that the writer tests compare byte for byte, so it has
// to match the writer's spelling exactly.
constexpr std::string_view kMscorlibName =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// One member's name and declared type, as ClassInfo and MemberTypeInfo spell them.
struct Member {
  std::string name;
  // Decides which of the fields below reach the stream: 0 and 7 write primitive, 3 writes
  // class_name, 4 writes class_name and library, and the rest write nothing more.
  uint8_t binary_type;     // BinaryTypeEnumeration
  uint8_t primitive = 0;   // Primitive, PrimitiveArray
  std::string class_name;  // SystemClass, Class
  int32_t library = 0;     // Class
};

inline Member PrimM(std::string name, Prim p) {
  return {std::move(name), 0, p, {}, 0};
}
inline Member StrM(std::string name) {
  return {std::move(name), 1, 0, {}, 0};
}
inline Member ObjM(std::string name) {
  return {std::move(name), 2, 0, {}, 0};
}
inline Member SysM(std::string name, std::string cls) {
  return {std::move(name), 3, 0, std::move(cls), 0};
}
// lib is the id given to a Library record in the same stream, not an index.
inline Member ClsM(std::string name, std::string cls, int32_t lib) {
  return {std::move(name), 4, 0, std::move(cls), lib};
}
inline Member ObjArrM(std::string name) {
  return {std::move(name), 5, 0, {}, 0};
}
inline Member StrArrM(std::string name) {
  return {std::move(name), 6, 0, {}, 0};
}
inline Member PrimArrM(std::string name, Prim p) {
  return {std::move(name), 7, p, {}, 0};
}

// The outer brackets enclose the list of type arguments and the inner pair one assembly-qualified
// argument, so "Car, TestLib" ends up as [[Car, TestLib]].
inline std::string ListOf(std::string_view qualified_element) {
  return "System.Collections.Generic.List`1[[" + std::string(qualified_element) + "]]";
}
inline std::string ListOfInt32() {
  return ListOf("System.Int32, " + std::string(kMscorlibName));
}

// Appends to one buffer and returns itself, so chained calls read in stream order. Nothing is
// checked: ids, counts and the values that must follow a record are up to the caller.
class Stream {
 public:
  const std::vector<uint8_t>& bytes() const { return b_; }
  // Lets a Stream be passed straight to nrbf::Read. This reference and the span below look into
  // the buffer; appending can reallocate it and leave an earlier span dangling.
  operator const std::vector<uint8_t>&() const { return b_; }
  operator std::span<const uint8_t>() const { return b_; }

  // Raw fields.
  Stream& U8(uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  // Writes the low n bytes, lowest first, whatever the byte order of the host: 300 with n = 4
  // gives 2C 01 00 00. n may be at most 8, the width of v.
  Stream& UInt(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Stream& I16(int16_t v) { return UInt(static_cast<uint16_t>(v), 2); }
  Stream& I32(int32_t v) { return UInt(static_cast<uint32_t>(v), 4); }
  Stream& I64(int64_t v) { return UInt(static_cast<uint64_t>(v), 8); }
  // Copies the bit pattern; a plain conversion to an integer would turn 0.25 into 0.
  Stream& F32(float v) { return UInt(std::bit_cast<uint32_t>(v), 4); }
  Stream& F64(double v) { return UInt(std::bit_cast<uint64_t>(v), 8); }
  Stream& DateTime(int64_t ticks, int kind) {
    // The kind takes the top two bits and the ticks the lower 62, so ticks must be non-negative
    // and below 2^62 or the two would overlap.
    return UInt(static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kind) << 62), 8);
  }
  Stream& Text(std::string_view s) {  // LengthPrefixedString
    // The prefix counts bytes, not characters, which matters for non-ASCII text.
    uint32_t n = static_cast<uint32_t>(s.size());
    // Emits seven bits at a time, lowest first, with the high bit set while more follow: 128
    // becomes 80 01. The test at the end makes an empty string still write one zero byte.
    do {
      uint8_t low = n & 0x7F;
      n >>= 7;
      U8(n ? low | 0x80 : low);
    } while (n);
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  Stream& Raw(std::initializer_list<uint8_t> bytes) {
    b_.insert(b_.end(), bytes);
    return *this;
  }

  // Records.
  Stream& Header(int32_t root = 1, int32_t header = -1) {
    // Root id, header id, then major version 1 and minor version 0: 17 bytes with the type byte.
    return U8(kHeader).I32(root).I32(header).I32(1).I32(0);
  }
  Stream& End() { return U8(kMessageEnd); }
  Stream& Library(int32_t id, std::string_view name) {
    return U8(kBinaryLibrary).I32(id).Text(name);
  }
  Stream& ClassTyped(int32_t id, std::string_view name, const std::vector<Member>& members,
                     int32_t library) {
    U8(kClassWithMembersAndTypes);
    ClassInfo(id, name, members);
    MemberTypes(members);
    // The library id follows the member types. After it the caller writes the member values in the
    // order of members.
    return I32(library);
  }
  Stream& SystemClassTyped(int32_t id, std::string_view name, const std::vector<Member>& members) {
    U8(kSystemClassWithMembersAndTypes);
    ClassInfo(id, name, members);
    return MemberTypes(members);
  }
  Stream& ClassUntyped(int32_t id, std::string_view name, const std::vector<std::string>& names,
                       int32_t library) {
    // No types are written, so each member value that follows must be a full record, a primitive
    // included.
    U8(kClassWithMembers).I32(id).Text(name).I32(static_cast<int32_t>(names.size()));
    for (const auto& n : names) Text(n);
    return I32(library);
  }
  Stream& SystemClassUntyped(int32_t id, std::string_view name,
                             const std::vector<std::string>& names) {
    U8(kSystemClassWithMembers).I32(id).Text(name).I32(static_cast<int32_t>(names.size()));
    for (const auto& n : names) Text(n);
    return *this;
  }
  // metadata is the object id of an earlier class record whose names and types apply again; just
  // the values follow.
  Stream& ClassWithId(int32_t id, int32_t metadata) {
    return U8(kClassWithId).I32(id).I32(metadata);
  }
  Stream& String(int32_t id, std::string_view s) { return U8(kBinaryObjectString).I32(id).Text(s); }
  Stream& Ref(int32_t id) { return U8(kMemberReference).I32(id); }
  Stream& Null() { return U8(kObjectNull); }
  Stream& Nulls256(uint8_t n) { return U8(kObjectNullMultiple256).U8(n); }
  Stream& Nulls(int32_t n) { return U8(kObjectNullMultiple).I32(n); }
  Stream& Typed(Prim p) { return U8(kMemberPrimitiveTyped).U8(p); }  // the value follows
  Stream& PrimitiveArray(int32_t id, int32_t length, Prim p) {
    return U8(kArraySinglePrimitive).I32(id).I32(length).U8(p);  // the values follow
  }
  Stream& ObjectArray(int32_t id, int32_t length) {
    return U8(kArraySingleObject).I32(id).I32(length);
  }
  Stream& StringArray(int32_t id, int32_t length) {
    return U8(kArraySingleString).I32(id).I32(length);
  }
  // BinaryArray; lower_bounds only for the Offset shapes; element as a Member without name.
  Stream& BinaryArray(int32_t id, uint8_t shape, const std::vector<int32_t>& lengths,
                      const std::vector<int32_t>& lower_bounds, const Member& element) {
    U8(kBinaryArray).I32(id).U8(shape).I32(static_cast<int32_t>(lengths.size()));
    for (int32_t n : lengths) I32(n);
    // Nothing matches this count to the shape byte: an Offset shape needs as many bounds as
    // lengths, and the other shapes need an empty vector.
    for (int32_t n : lower_bounds) I32(n);
    U8(element.binary_type);
    return TypeExtra(element);
  }

 private:
  void ClassInfo(int32_t id, std::string_view name, const std::vector<Member>& members) {
    I32(id).Text(name).I32(static_cast<int32_t>(members.size()));
    for (const Member& m : members) Text(m.name);
  }
  Stream& MemberTypes(const std::vector<Member>& members) {
    // Two loops because the format puts all type bytes before all the extra data. For an Int32 and
    // a class member that is 00 04, then 08, then the class name and library id.
    for (const Member& m : members) U8(m.binary_type);
    for (const Member& m : members) TypeExtra(m);
    return *this;
  }
  Stream& TypeExtra(const Member& m) {
    if (m.binary_type == 0 || m.binary_type == 7) U8(m.primitive);
    if (m.binary_type == 3) Text(m.class_name);
    if (m.binary_type == 4) Text(m.class_name).I32(m.library);
    return *this;
  }

  std::vector<uint8_t> b_;
};

}  // namespace nrbf_test
