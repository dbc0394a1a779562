/*
 * Builds graphs with the nrbf Add functions, serializes them with nrbf::Write and checks the
 * outcome in three ways. Some tests compare the bytes with a stream spelled out by hand through
 * Stream, which pins down record order and id numbering. Others read the bytes back and compare
 * graphs with SameGraph, and one expects Write to throw on graphs the format cannot hold. In the
 * Add calls an object's id is known once it has been added, so children come before parents, and
 * root_id has to be set before Write.
 */
#include <gtest/gtest.h>

#include "platform/nrbf/nrbf.h"
#include "vectors.h"

namespace {

using namespace nrbf_test;
using nrbf::Graph;
using nrbf::PrimitiveType;
using nrbf::TypeInfo;
using nrbf::Value;

const TypeInfo kInt32Type = TypeInfo::Primitive(PrimitiveType::Int32);

// Formats bytes for failure messages.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Also true for i = 0, so the dump starts on a fresh line below its "got" or "want" label.
    if (i % 16 == 0) s += '\n';
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
    s += ' ';
  }
  return s;
}

// A class with an int, a bool, a DateTime, a string, a nested class, a null and a List<int>.
Graph SampleGraph() {
  Graph g;
  int32_t lib = nrbf::AddLibrary(g, "TestLib");
  int32_t child = nrbf::AddClass(g, "Child", lib, {{"value", Value::Int32(9)}});
  int32_t numbers = nrbf::AddList(
      g, kInt32Type, {Value::Int32(1), Value::Int32(2), Value::Int32(3)}, nrbf::ListCapacity(3), 3);
  // Entries with just a name and a value take their declared type from the value. References and
  // nulls name their type, since a null alone could not tell the writer what to declare.
  g.root_id = nrbf::AddClass(g, "Sample", lib,
                             {{"count", Value::Int32(5)},
                              {"flag", Value::Bool(true)},
                              {"when", Value::DateTime({kY2kTicks, nrbf::DateTimeKind::Utc})},
                              {"label", TypeInfo::String(), Value::Ref(nrbf::AddString(g, "abc"))},
                              {"child", TypeInfo::Class("Child", lib), Value::Ref(child)},
                              {"nothing", TypeInfo::Class("Child", lib), Value::Null()},
                              {"numbers", nrbf::ListType(g, kInt32Type), Value::Ref(numbers)}});
  return g;
}

// Ids in the output follow the order in which the writer first needs them, not the order of the
// Add calls: the root was added last but gets 1, followed by library 2, string 3, child 4, list 5
// and backing array 6.
TEST(NrbfWriter, SmallGraphMatchesTheReferenceBytes) {
  Stream want;
  want.Header(1, -1).Library(2, "TestLib");
  want.ClassTyped(
      1, "Sample",
      {PrimM("count", kInt32), PrimM("flag", kBoolean), PrimM("when", kDateTime), StrM("label"),
       ClsM("child", "Child", 2), ClsM("nothing", "Child", 2), SysM("numbers", ListOfInt32())},
      2);
  // The string is written in place, while the child and the list are just referenced here and
  // follow as records of their own after the root.
  want.I32(5).U8(1).DateTime(kY2kTicks, 1).String(3, "abc").Ref(4).Null().Ref(5);
  want.ClassTyped(4, "Child", {PrimM("value", kInt32)}, 2).I32(9);
  want.SystemClassTyped(
      5, ListOfInt32(),
      {PrimArrM("_items", kInt32), PrimM("_size", kInt32), PrimM("_version", kInt32)});
  want.Ref(6).I32(3).I32(3);
  // ListCapacity(3) gives 4 slots for 3 items. A primitive array has no null records, so the spare
  // slot is written as a zero.
  want.PrimitiveArray(6, 4, kInt32).I32(1).I32(2).I32(3).I32(0);
  want.End();

  std::vector<uint8_t> got = nrbf::Write(SampleGraph());
  EXPECT_EQ(got, want.bytes()) << "got" << Hex(got) << "\nwant" << Hex(want.bytes());
  // The record helpers themselves are checked against literal bytes here.
  std::vector<uint8_t> prefix = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x02, 0x00,
                                 0x00, 0x00, 0x07, 'T',  'e',  's',  't',  'L',  'i',  'b',
                                 0x05, 0x01, 0x00, 0x00, 0x00, 0x06, 'S',  'a',  'm',  'p',
                                 'l',  'e',  0x07, 0x00, 0x00, 0x00};
  // Stops the test if the output is too short; the iterator arithmetic below would otherwise run
  // past its end.
  ASSERT_GE(got.size(), prefix.size());
  // These 46 bytes cover the header, the library record and the Sample class up to its member
  // count of 7.
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + prefix.size()), prefix);
}

// Enumerations inline with negative ids, metadata reuse, a List of a class with a longer
// backing array, two empty lists sharing .NET's one empty array, a string mentioned twice.
TEST(NrbfWriter, ValueTypesListsAndSharingMatchTheReferenceBytes) {
  Graph g;
  int32_t lib = nrbf::AddLibrary(g, "TestLib");
  TypeInfo car = TypeInfo::Class("Car", lib);
  // Gives each car an enumeration object of its own; the AddEnum call is evaluated first, so its
  // id exists when AddClass stores it.
  auto make_car = [&](int32_t id, int32_t paint) {
    return nrbf::AddClass(g, "Car", lib,
                          {{"id", Value::Int32(id)},
                           {"paint", TypeInfo::Class("Car+Paint", lib),
                            Value::Ref(nrbf::AddEnum(g, "Car+Paint", lib, paint))}});
  };
  int32_t first = make_car(7, 0);
  int32_t second = make_car(8, 2);
  // Four slots for two cars at version 2: the two spare slots must come out as a run of nulls.
  int32_t cars = nrbf::AddList(g, car, {Value::Ref(first), Value::Ref(second)}, 4, 2);
  // Both lists below are built over this one array id, so the output must hold a single array that
  // is referenced twice.
  int32_t empty = nrbf::AddListArray(g, kInt32Type, {}, 0);
  int32_t wheels = nrbf::AddListOver(g, kInt32Type, empty, 0, 0);
  int32_t colors = nrbf::AddListOver(g, kInt32Type, empty, 0, 0);
  int32_t title = nrbf::AddString(g, "Hi");
  g.root_id = nrbf::AddClass(g, "Garage", lib,
                             {{"mode", TypeInfo::Class("Garage+Mode", lib),
                               Value::Ref(nrbf::AddEnum(g, "Garage+Mode", lib, 1))},
                              {"cars", nrbf::ListType(g, car), Value::Ref(cars)},
                              {"wheels", nrbf::ListType(g, kInt32Type), Value::Ref(wheels)},
                              {"colors", nrbf::ListType(g, kInt32Type), Value::Ref(colors)},
                              {"title", TypeInfo::String(), Value::Ref(title)},
                              {"subtitle", TypeInfo::String(), Value::Ref(title)}});

  const std::string list_of_car = ListOf("Car, TestLib");
  Stream want;
  want.Header(1, -1).Library(2, "TestLib");
  want.ClassTyped(
      1, "Garage",
      {ClsM("mode", "Garage+Mode", 2), SysM("cars", list_of_car), SysM("wheels", ListOfInt32()),
       SysM("colors", ListOfInt32()), StrM("title"), StrM("subtitle")},
      2);
  // An enumeration is written inline, with its id negated. It draws on the same counter as
  // everything else: root 1, library 2, so this one is -3 and the next object is 4.
  want.ClassTyped(-3, "Garage+Mode", {PrimM("value__", kInt32)}, 2).I32(1);
  // A repeat of the very last id request takes no new number: "subtitle" is 7 and so is next.
  want.Ref(4).Ref(5).Ref(6).String(7, "Hi").Ref(7);
  want.SystemClassTyped(
      4, list_of_car,
      {ClsM("_items", "Car[]", 2), PrimM("_size", kInt32), PrimM("_version", kInt32)});
  // The array takes 8, the first number left after the root's members have used up to 7.
  want.Ref(8).I32(2).I32(2);
  want.SystemClassTyped(
      5, ListOfInt32(),
      {PrimArrM("_items", kInt32), PrimM("_size", kInt32), PrimM("_version", kInt32)});
  want.Ref(9).I32(0).I32(0);
  // The second list of ints names the first as its metadata and points to the same array 9.
  want.ClassWithId(6, 5).Ref(9).I32(0).I32(0);
  // Objects waiting to be written come out in the order they were first referenced: lists 4, 5 and
  // 6, then arrays 8 and 9, then cars 10 and 11.
  want.BinaryArray(8, 0, {4}, {}, ClsM("", "Car", 2)).Ref(10).Ref(11).Nulls256(2);
  want.PrimitiveArray(9, 0, kInt32);
  want.ClassTyped(10, "Car", {PrimM("id", kInt32), ClsM("paint", "Car+Paint", 2)}, 2).I32(7);
  // Cars 10 and 11 got their numbers when the array was written, so the first paint value is 12,
  // negated.
  want.ClassTyped(-12, "Car+Paint", {PrimM("value__", kInt32)}, 2).I32(0);
  // Metadata is reused on both levels: car 11 names car 10, and the inline enumeration -13 names
  // -12.
  want.ClassWithId(11, 10).I32(8).ClassWithId(-13, -12).I32(2);
  want.End();

  std::vector<uint8_t> got = nrbf::Write(g);
  EXPECT_EQ(got, want.bytes()) << "got" << Hex(got) << "\nwant" << Hex(want.bytes());
}

// A member type from a second library: its record comes before the class that needs it and
// takes the next id, ahead of the members' own ids.
TEST(NrbfWriter, SecondLibraryIsWrittenBeforeItsFirstUser) {
  Graph g;
  int32_t game = nrbf::AddLibrary(g, "Game");
  int32_t vehicle = nrbf::AddLibrary(g, "Vehicle");
  g.root_id = nrbf::AddClass(g, "Root", game,
                             {{"kind", TypeInfo::Class("Drive.Kind", vehicle),
                               Value::Ref(nrbf::AddEnum(g, "Drive.Kind", vehicle, 2))},
                              {"n", Value::Int32(5)}});
  Stream want;
  want.Header(1, -1).Library(2, "Game").Library(3, "Vehicle");
  want.ClassTyped(1, "Root", {ClsM("kind", "Drive.Kind", 3), PrimM("n", kInt32)}, 2);
  // The 5 at the end is the root's own "n": the enumeration stands inline between the root's
  // members, so the root's values resume after it.
  want.ClassTyped(-4, "Drive.Kind", {PrimM("value__", kInt32)}, 3).I32(2).I32(5).End();
  std::vector<uint8_t> got = nrbf::Write(g);
  EXPECT_EQ(got, want.bytes()) << "got" << Hex(got) << "\nwant" << Hex(want.bytes());
}

// A graph with every kind of value the format has, for round trips.
Graph EverythingGraph() {
  Graph g;
  int32_t lib = nrbf::AddLibrary(g, "TestLib");
  int32_t other_lib = nrbf::AddLibrary(g, "Other, Version=1.0.0.0");
  int32_t node = nrbf::AddClass(g, "Node", other_lib, {{"v", Value::Int32(-1)}});
  int32_t strings = nrbf::AddArray(
      g, TypeInfo::String(),
      {Value::Ref(nrbf::AddString(g, "a")), Value::Null(), Value::Ref(nrbf::AddString(g, "ü€"))},
      6);
  // The length of 300 leaves 294 nulls after the six given values, more than a one-byte run count
  // can hold.
  int32_t objects =
      nrbf::AddArray(g, TypeInfo::Object(),
                     {Value::Int64(-9), Value::Null(), Value::Null(), Value::Ref(node),
                      Value::Double(0.5), Value::Ref(nrbf::AddEnum(g, "Boxed", lib, 4))},
                     300);
  // The lengths 2 and 2 need exactly four values; the first dimension starts at 1 and the second
  // at 0.
  int32_t grid = nrbf::AddArray(g, nrbf::ArrayShape::Rectangular,
                                TypeInfo::Primitive(PrimitiveType::Byte), {2, 2}, {1, 0},
                                {Value::Byte(1), Value::Byte(2), Value::Byte(3), Value::Byte(4)});
  int32_t jagged = nrbf::AddArray(
      g, nrbf::ArrayShape::Jagged, TypeInfo::PrimitiveArray(PrimitiveType::Int32), {2}, {0},
      {Value::Ref(nrbf::AddArray(g, kInt32Type, {Value::Int32(3)})), Value::Null()});
  // The final true marks a value type, which the writer places inline in its owner under a
  // negative id.
  int32_t point = nrbf::AddClass(g, "Point", lib, {{"x", Value::Single(1.5f)}}, true);
  // Reads the id that the AddClass call below will take. No other object may be added in between,
  // or "self" would refer to the wrong one.
  int32_t root_id = g.next_id;  // the root refers to itself
  // Values lie near the limits or need exact handling: u32 and u64 exceed the signed ranges, the
  // decimal is the largest that .NET can hold, and the extra tick would vanish if times were
  // rounded.
  g.root_id = nrbf::AddClass(g, "Everything", lib,
                             {{"b", Value::Bool(false)},
                              {"u8", Value::Byte(200)},
                              {"i8", Value::SByte(-100)},
                              {"c", Value::Char(U'\u00df')},
                              {"i16", Value::Int16(-300)},
                              {"u16", Value::UInt16(60000)},
                              {"i32", Value::Int32(-70000)},
                              {"u32", Value::UInt32(3000000000u)},
                              {"i64", Value::Int64(-5000000000)},
                              {"u64", Value::UInt64(18000000000000000000u)},
                              {"f32", Value::Single(-2.25f)},
                              {"f64", Value::Double(1e300)},
                              {"dec", nrbf::AddDecimal(g, "79228162514264337593543950335")},
                              {"dt", Value::DateTime({kY2kTicks + 1, nrbf::DateTimeKind::Local})},
                              {"ts", Value::TimeSpan(-10)},
                              {"point", TypeInfo::Class("Point", lib), Value::Ref(point)},
                              {"strings", TypeInfo::StringArray(), Value::Ref(strings)},
                              {"objects", TypeInfo::ObjectArray(), Value::Ref(objects)},
                              {"grid", TypeInfo::Object(), Value::Ref(grid)},
                              {"jagged", TypeInfo::Object(), Value::Ref(jagged)},
                              {"boxed", TypeInfo::Object(), Value::Int32(12)},
                              {"self", TypeInfo::Class("Everything", lib), Value::Ref(root_id)}});
  return g;
}

TEST(NrbfWriter, RoundTripKeepsTheGraph) {
  Graph g = EverythingGraph();
  std::vector<uint8_t> bytes = nrbf::Write(g);
  Graph back = nrbf::Read(bytes);
  // The writer numbers the objects afresh, so the comparison has to pair them up by their place in
  // the graph, not by id.
  EXPECT_TRUE(nrbf::SameGraph(g, back));
  EXPECT_EQ(nrbf::Write(back), bytes);  // and writing what was read changes nothing

  const nrbf::Object& root = nrbf::Root(back);
  EXPECT_EQ(nrbf::GetDateTime(back, root, "dt").kind, nrbf::DateTimeKind::Local);
  // Pointer equality shows that the cycle closes on the root itself and not on a second copy.
  EXPECT_EQ(nrbf::GetObject(back, root, "self"), &root);
  const nrbf::Object* point = nrbf::GetObject(back, root, "point");
  ASSERT_NE(point, nullptr);
  EXPECT_TRUE(point->nested);
  EXPECT_LT(point->id, 0);
}

TEST(NrbfWriter, SameGraphSeesDifferences) {
  Graph a = EverythingGraph();
  Graph b = EverythingGraph();
  EXPECT_TRUE(nrbf::SameGraph(a, b));
  // Values are stored in member order, and slot 6 is "i32", so this turns -70000 into 1. Adding a
  // member ahead of it in EverythingGraph shifts the slot.
  b.objects[b.index.at(b.root_id)].values[6] = Value::Int32(1);
  EXPECT_FALSE(nrbf::SameGraph(a, b));
}

TEST(NrbfWriter, EveryValidVectorSurvivesReadWriteRead) {
  for (const auto& [name, stream] : ValidVectors()) {
    Graph g = nrbf::Read(stream);
    // Graphs are compared instead of bytes because a stream can spell the same graph in several
    // ways, for example a run of two nulls with either a one-byte or a four-byte count.
    Graph again = nrbf::Read(nrbf::Write(g));
    EXPECT_TRUE(nrbf::SameGraph(g, again)) << name;
  }
}

TEST(NrbfWriter, RefusesGraphsItCannotExpress) {
  {
    Graph g;
    g.root_id = 5;
    EXPECT_THROW(nrbf::Write(g), nrbf::Error);  // no root
  }
  {
    Graph g;
    // Library 0 stands for a system class, so no library has to be added. AddClass accepts the
    // unknown id 99, and the error comes from Write.
    g.root_id = nrbf::AddClass(g, "System.Thing", 0, {{"x", TypeInfo::Object(), Value::Ref(99)}});
    EXPECT_THROW(nrbf::Write(g), nrbf::Error);  // dangling reference
  }
  {
    Graph g;
    g.root_id = nrbf::AddClass(g, "System.Thing", 0, {{"x", kInt32Type, Value::Bool(true)}});
    EXPECT_THROW(nrbf::Write(g), nrbf::Error);  // value of another type than declared
  }
  {
    Graph g;
    // U+1F600 lies beyond U+FFFF and needs the surrogate pair D83D DE00, while a .NET Char holds
    // one 16-bit unit.
    g.root_id = nrbf::AddClass(g, "System.Thing", 0, {{"c", Value::Char(0x1F600)}});
    EXPECT_THROW(nrbf::Write(g), nrbf::Error);  // no single UTF-16 unit
  }
}

TEST(NrbfWriter, ValueTypeCycleIsWrittenByReference) {
  // A value type cannot contain itself in .NET, but a graph can say so; it must not loop.
  Graph g;
  int32_t lib = nrbf::AddLibrary(g, "TestLib");
  // Taken before the object exists, so that Loop can hold its own id in "me"; the AddClass call
  // must come directly after.
  int32_t id = g.next_id;
  nrbf::AddClass(g, "Loop", lib, {{"me", TypeInfo::Class("Loop", lib), Value::Ref(id)}}, true);
  g.root_id =
      nrbf::AddClass(g, "Holder", lib, {{"loop", TypeInfo::Class("Loop", lib), Value::Ref(id)}});
  // Writing "me" inline inside itself would never end, so Write has to break the cycle with a
  // reference for the stream to be finite.
  Graph back = nrbf::Read(nrbf::Write(g));
  const nrbf::Object* loop = nrbf::GetObject(back, nrbf::Root(back), "loop");
  ASSERT_NE(loop, nullptr);
  const nrbf::Object* me = nrbf::GetObject(back, *loop, "me");
  ASSERT_NE(me, nullptr);
  EXPECT_TRUE(nrbf::IsClass(back, *me, "Loop"));
  // An upper bound, not an exact count: Holder and Loop make two objects, and the test leaves room
  // for Loop to appear more than once as long as the cycle is not unrolled further.
  EXPECT_LE(nrbf::Reachable(back, back.root_id).size(), 4u);
}

}  // namespace
