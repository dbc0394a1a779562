// Facts about the wire format shared by the reader, the writer and the JSON dump.
#pragma once

#include <cstdint>

#include "platform/nrbf/nrbf.h"

namespace nrbf {

constexpr int64_t kMaxDateTimeTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999
constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;
constexpr int32_t kMaxRank = 32;  // .NET arrays have at most 32 dimensions

const char* RecordName(RecordType type);        // "ClassWithId", or "record N" when unknown
const char* PrimitiveName(PrimitiveType type);  // "Int32", or "primitive N" when unknown
const char* BinaryTypeName(BinaryType type);    // "Primitive", "SystemClass", ...
const char* ShapeName(ArrayShape shape);        // "Single", "Jagged", ...
bool IsPrimitiveType(uint8_t code);             // a primitive a member, array or value can have
size_t MinPrimitiveSize(PrimitiveType type);    // fewest bytes one value takes on the wire
bool IsOffsetShape(ArrayShape shape);
ArrayShape BaseShape(ArrayShape shape);  // the shape without its Offset variant

}  // namespace nrbf
