// Valid streams built by hand from the format's record layouts, one per way of writing a graph
// that the reader must accept. They also seed the fuzzer's corpus.
#pragma once

#include <utility>

#include "stream_builder.h"

namespace nrbf_test {

constexpr int64_t kY2kTicks = 630822816000000000;  // 2000-01-01 00:00 UTC

// A class with one member of every primitive type.
inline Stream AllPrimitivesVector() {
  Stream s;
  s.Header(1).Library(2, "TestLib");
  s.ClassTyped(
      1, "Prims",
      {PrimM("b", kBoolean), PrimM("u8", kByte), PrimM("c", kChar), PrimM("d", kDecimal),
       PrimM("f64", kDouble), PrimM("i16", kInt16), PrimM("i32", kInt32), PrimM("i64", kInt64),
       PrimM("i8", kSByte), PrimM("f32", kSingle), PrimM("ts", kTimeSpan), PrimM("dt", kDateTime),
       PrimM("u16", kUInt16), PrimM("u32", kUInt32), PrimM("u64", kUInt64)},
      2);
  s.U8(1).U8(0xFE).Raw({0xC3, 0xA9}).Text("-1.50").F64(2.5).I16(-2).I32(-3).I64(-4).U8(0xFB);
  s.F32(0.25f).I64(1234567).DateTime(kY2kTicks, 1).UInt(65535, 2).UInt(4000000000u, 4);
  s.UInt(~uint64_t{0}, 8);
  return std::move(s.End());
}

// A generic list of a class whose backing array is longer than _size, the second element and
// the nested enumerations reusing metadata through ClassWithId.
inline Stream ListOfClassVector() {
  Stream s;
  s.Header(1).Library(2, "TestLib");
  s.ClassTyped(1, "Garage", {SysM("cars", ListOf("Car, TestLib")), ClsM("mode", "Garage+Mode", 2)},
               2);
  s.Ref(3);
  s.ClassTyped(-4, "Garage+Mode", {PrimM("value__", kInt32)}, 2).I32(1);
  s.SystemClassTyped(
      3, ListOf("Car, TestLib"),
      {ClsM("_items", "Car[]", 2), PrimM("_size", kInt32), PrimM("_version", kInt32)});
  s.Ref(5).I32(2).I32(2);
  s.BinaryArray(5, 0, {4}, {}, ClsM("", "Car", 2)).Ref(6).Ref(7).Nulls256(2);
  s.ClassTyped(6, "Car", {PrimM("id", kInt32), ClsM("paint", "Car+Paint", 2)}, 2).I32(10);
  s.ClassTyped(-8, "Car+Paint", {PrimM("value__", kInt32)}, 2).I32(2);
  s.ClassWithId(7, 6).I32(11).ClassWithId(-9, -8).I32(3);
  return std::move(s.End());
}

// References to objects that come later, a self-reference, a string shared by reference, and
// an object array mixing boxed primitives, null runs, references and strings.
inline Stream ForwardReferencesVector() {
  Stream s;
  s.Header(1).Library(2, "TestLib");
  s.ClassTyped(1, "Holder",
               {ObjArrM("items"), StrM("name"), StrM("again"), ClsM("later", "Node", 2),
                ClsM("self", "Holder", 2)},
               2);
  s.Ref(3).String(4, "hello").Ref(4).Ref(5).Ref(1);
  s.ObjectArray(3, 8).Typed(kInt32).I32(7).Nulls256(3).Ref(5).Nulls(2).String(6, "x");
  s.ClassTyped(5, "Node", {PrimM("v", kInt32)}, 2).I32(42);
  return std::move(s.End());
}

// A string array as the root: strings, a repeated string by reference, nulls.
inline Stream StringArrayVector() {
  Stream s;
  s.Header(1).StringArray(1, 5).String(2, "a").Null().Ref(2).Nulls256(1).String(3, "b");
  return std::move(s.End());
}

// ArraySinglePrimitive of several element types, Char ones multi-byte.
inline Stream PrimitiveArraysVector() {
  Stream s;
  s.Header(1).Library(2, "TestLib");
  s.ClassTyped(1, "Arrays",
               {PrimArrM("ints", kInt32), PrimArrM("bytes", kByte), PrimArrM("doubles", kDouble),
                PrimArrM("chars", kChar)},
               2);
  s.Ref(2).Ref(3).Ref(4).Ref(5);
  s.PrimitiveArray(2, 3, kInt32).I32(1).I32(-2).I32(3);
  s.PrimitiveArray(3, 2, kByte).U8(0).U8(255);
  s.PrimitiveArray(4, 1, kDouble).F64(-0.5);
  s.PrimitiveArray(5, 2, kChar).U8('a').Raw({0xE2, 0x82, 0xAC});
  return std::move(s.End());
}

// BinaryArray in its other shapes: with a lower bound, jagged, rectangular, rectangular with
// lower bounds.
inline Stream BinaryArraysVector() {
  Stream s;
  s.Header(1).Library(2, "TestLib");
  s.ClassTyped(1, "Shapes", {ObjM("offset"), ObjM("jagged"), ObjM("grid"), ObjM("gridOffset")}, 2);
  s.Ref(2).Ref(3).Ref(4).Ref(5);
  s.BinaryArray(2, 3, {2}, {5}, PrimM("", kInt32)).I32(50).I32(60);
  s.BinaryArray(3, 1, {2}, {}, PrimArrM("", kInt32)).Ref(6).Null();
  s.BinaryArray(4, 2, {2, 3}, {}, PrimM("", kInt16));
  for (int16_t v = 1; v <= 6; ++v) s.I16(v);
  s.BinaryArray(5, 5, {1, 2}, {1, 1}, StrM("")).String(7, "p").Null();
  s.PrimitiveArray(6, 1, kInt32).I32(9);
  return std::move(s.End());
}

// Classes without member types: every member value is a record of its own.
inline Stream UntypedClassesVector() {
  Stream s;
  s.Header(1).Library(2, "TestLib");
  s.ClassUntyped(1, "Loose", {"n", "s", "nothing", "other"}, 2);
  s.Typed(kInt32).I32(5).String(2, "s").Null().Ref(3);
  s.SystemClassUntyped(3, "System.Thing", {"flag"}).Typed(kBoolean).U8(1);
  return std::move(s.End());
}

// What .NET writes for a boxed Int32 as the root.
inline Stream BoxedInt32Vector() {
  Stream s;
  s.Header(1).SystemClassTyped(1, "System.Int32", {PrimM("m_value", kInt32)}).I32(5);
  return std::move(s.End());
}

// A library record in the middle of an object, just before a nested class that needs it.
inline Stream LibraryInsideObjectVector() {
  Stream s;
  s.Header(1).Library(2, "A");
  s.ClassTyped(1, "Outer", {ObjM("inner")}, 2);
  s.Library(3, "B").ClassTyped(2, "Inner", {PrimM("v", kInt32)}, 3).I32(1);
  return std::move(s.End());
}

// A chain of value types nested `depth` deep, each inline inside the one before.
inline Stream DeepNestingVector(int depth) {
  Stream s;
  s.Header(1).Library(2, "TestLib");
  s.ClassTyped(1, "Chain", {ClsM("next", "Chain", 2)}, 2);
  for (int i = 2; i <= depth; ++i) s.ClassWithId(-i, 1);
  s.Null();
  return std::move(s.End());
}

inline std::vector<std::pair<const char*, Stream>> ValidVectors() {
  return {{"all_primitives", AllPrimitivesVector()},
          {"list_of_class", ListOfClassVector()},
          {"forward_references", ForwardReferencesVector()},
          {"string_array", StringArrayVector()},
          {"primitive_arrays", PrimitiveArraysVector()},
          {"binary_arrays", BinaryArraysVector()},
          {"untyped_classes", UntypedClassesVector()},
          {"boxed_int32", BoxedInt32Vector()},
          {"library_inside_object", LibraryInsideObjectVector()},
          {"deep_nesting", DeepNestingVector(50)}};
}

}  // namespace nrbf_test
