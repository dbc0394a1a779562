/*
 * Turns the format's enum codes into names and answers small questions about them for the code
 * that reads and writes streams. The functions keep no state and can be called in any order. The
 * name functions serve mainly error messages, while the others guide parsing: a raw byte is
 * checked before it is cast to a primitive type, a minimum size bounds array lengths, and the
 * shape helpers decide which dimension rules apply and whether lower bounds are present.
 */
#include "platform/nrbf/wire.h"

namespace nrbf {

// Returns a string literal, so the pointer stays valid for the whole run and is never null. The
// switch has no default, which lets a compiler that checks enum switches point out a missing case.
const char* RecordName(RecordType type) {
  switch (type) {
    case RecordType::SerializedStreamHeader:
      return "SerializedStreamHeader";
    case RecordType::ClassWithId:
      return "ClassWithId";
    case RecordType::SystemClassWithMembers:
      return "SystemClassWithMembers";
    case RecordType::ClassWithMembers:
      return "ClassWithMembers";
    case RecordType::SystemClassWithMembersAndTypes:
      return "SystemClassWithMembersAndTypes";
    case RecordType::ClassWithMembersAndTypes:
      return "ClassWithMembersAndTypes";
    case RecordType::BinaryObjectString:
      return "BinaryObjectString";
    case RecordType::BinaryArray:
      return "BinaryArray";
    case RecordType::MemberPrimitiveTyped:
      return "MemberPrimitiveTyped";
    case RecordType::MemberReference:
      return "MemberReference";
    case RecordType::ObjectNull:
      return "ObjectNull";
    case RecordType::MessageEnd:
      return "MessageEnd";
    case RecordType::BinaryLibrary:
      return "BinaryLibrary";
    case RecordType::ObjectNullMultiple256:
      return "ObjectNullMultiple256";
    case RecordType::ObjectNullMultiple:
      return "ObjectNullMultiple";
    case RecordType::ArraySinglePrimitive:
      return "ArraySinglePrimitive";
    case RecordType::ArraySingleObject:
      return "ArraySingleObject";
    case RecordType::ArraySingleString:
      return "ArraySingleString";
  }
  // Reached by values outside the enum. The number is not part of the text, so a caller that wants
  // it must add it, as the reader does for unknown records.
  return "unknown record";
}

const char* PrimitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::None:
      return "None";
    case PrimitiveType::Boolean:
      return "Boolean";
    case PrimitiveType::Byte:
      return "Byte";
    case PrimitiveType::Char:
      return "Char";
    case PrimitiveType::Decimal:
      return "Decimal";
    case PrimitiveType::Double:
      return "Double";
    case PrimitiveType::Int16:
      return "Int16";
    case PrimitiveType::Int32:
      return "Int32";
    case PrimitiveType::Int64:
      return "Int64";
    case PrimitiveType::SByte:
      return "SByte";
    case PrimitiveType::Single:
      return "Single";
    case PrimitiveType::TimeSpan:
      return "TimeSpan";
    case PrimitiveType::DateTime:
      return "DateTime";
    case PrimitiveType::UInt16:
      return "UInt16";
    case PrimitiveType::UInt32:
      return "UInt32";
    case PrimitiveType::UInt64:
      return "UInt64";
  }
  return "unknown primitive";
}

const char* BinaryTypeName(BinaryType type) {
  switch (type) {
    case BinaryType::Primitive:
      return "Primitive";
    case BinaryType::String:
      return "String";
    case BinaryType::Object:
      return "Object";
    case BinaryType::SystemClass:
      return "SystemClass";
    case BinaryType::Class:
      return "Class";
    case BinaryType::ObjectArray:
      return "ObjectArray";
    case BinaryType::StringArray:
      return "StringArray";
    case BinaryType::PrimitiveArray:
      return "PrimitiveArray";
  }
  return "unknown type";
}

const char* ShapeName(ArrayShape shape) {
  switch (shape) {
    case ArrayShape::Single:
      return "Single";
    case ArrayShape::Jagged:
      return "Jagged";
    case ArrayShape::Rectangular:
      return "Rectangular";
    case ArrayShape::SingleOffset:
      return "SingleOffset";
    case ArrayShape::JaggedOffset:
      return "JaggedOffset";
    case ArrayShape::RectangularOffset:
      return "RectangularOffset";
  }
  return "unknown shape";
}

// Takes the raw byte so that it can be tested before the cast. Codes 1 to 16 pass except 4; 0 and
// everything from 17 up fail.
bool IsPrimitiveType(uint8_t code) {
  return code >= 1 && code <= 16 && code != 4;
}

// Gives a lower bound, not the exact size: ten Decimals pass a length check with ten bytes left
// although they may need more. Reading each value must still check the end of the stream.
size_t MinPrimitiveSize(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
      return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
      return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::DateTime:
    case PrimitiveType::TimeSpan:
      return 8;
    default:
      return 1;  // Boolean, Byte, SByte, Char (UTF-8), Decimal (length-prefixed)
  }
}

// Decides whether one lower bound per dimension follows the lengths in a BinaryArray record.
bool IsOffsetShape(ArrayShape shape) {
  return shape == ArrayShape::SingleOffset || shape == ArrayShape::JaggedOffset ||
         shape == ArrayShape::RectangularOffset;
}

// Lets callers apply one rank rule to both variants: RectangularOffset may have several dimensions
// just like Rectangular, and the other shapes must have exactly one.
ArrayShape BaseShape(ArrayShape shape) {
  switch (shape) {
    case ArrayShape::SingleOffset:
      return ArrayShape::Single;
    case ArrayShape::JaggedOffset:
      return ArrayShape::Jagged;
    case ArrayShape::RectangularOffset:
      return ArrayShape::Rectangular;
    default:
      return shape;
  }
}

}  // namespace nrbf
