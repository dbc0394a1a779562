/*
 * Decodes binary streams with nrbf::Read and checks the resulting Graph through nrbf's lookup and
 * conversion functions. The streams come from the builders in vectors.h or are put together on the
 * spot with Stream, so the ids, counts and values expected here have to change along with those
 * builders. Control runs from Read to Root, then by member name or array slot to a Value, which is
 * converted or followed to another Object. The last test skips the reader and fills its Graph with
 * the Add functions.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "platform/nrbf/nrbf.h"
#include "vectors.h"

namespace {

using namespace nrbf_test;
using nrbf::Graph;
using nrbf::Object;
using nrbf::Value;

// Looks an object up by its stream id. ASSERT macros need a function that returns void, so a
// missing object is recorded with EXPECT_NE and the throw then ends the test before a null pointer
// is dereferenced.
const Object& At(const Graph& g, int32_t id) {
  const Object* obj = nrbf::Find(g, id);
  EXPECT_NE(obj, nullptr) << "object " << id;
  if (!obj) throw std::runtime_error("missing object");
  return *obj;
}

TEST(NrbfReader, ReadsEveryPrimitiveType) {
  Graph g = nrbf::Read(AllPrimitivesVector());
  const Object& root = nrbf::Root(g);
  EXPECT_EQ(nrbf::ClassOf(g, root).name, "Prims");
  ASSERT_EQ(g.libraries.size(), 1u);
  EXPECT_EQ(g.libraries[0].name, "TestLib");

  // Dereferences the lookup result unchecked, so it may be used only with names that the Prims
  // class has. The Value is returned as a copy.
  auto member = [&](const char* name) { return *nrbf::FindMember(g, root, name); };
  EXPECT_TRUE(nrbf::GetBool(g, root, "b"));
  EXPECT_EQ(nrbf::ToInt32(member("u8")), 254);
  // The stream holds this Char as the two UTF-8 bytes C3 A9, which decode to the single code point
  // U+00E9.
  EXPECT_EQ(nrbf::ToChar(member("c")), U'\u00e9');
  // A decimal is stored as text, so the trailing zero of -1.50 has to survive; a detour through a
  // double would lose it.
  EXPECT_EQ(nrbf::ToDecimalText(g, member("d")), "-1.50");
  EXPECT_EQ(nrbf::GetDouble(g, root, "f64"), 2.5);
  EXPECT_EQ(nrbf::GetInt32(g, root, "i16"), -2);
  EXPECT_EQ(nrbf::GetInt32(g, root, "i32"), -3);
  EXPECT_EQ(nrbf::GetInt64(g, root, "i64"), -4);
  // Stored as the byte 0xFB: 251 read as a signed byte is 251 - 256 = -5.
  EXPECT_EQ(nrbf::GetInt32(g, root, "i8"), -5);
  EXPECT_EQ(nrbf::GetFloat(g, root, "f32"), 0.25f);
  EXPECT_EQ(nrbf::ToTimeSpan(member("ts")), 1234567);
  nrbf::Timestamp dt = nrbf::GetDateTime(g, root, "dt");
  EXPECT_EQ(dt.ticks, kY2kTicks);
  EXPECT_EQ(dt.kind, nrbf::DateTimeKind::Utc);
  EXPECT_EQ(nrbf::GetInt32(g, root, "u16"), 65535);
  // 4000000000 is above the Int32 maximum of 2147483647, so the 64-bit getter has to be used.
  EXPECT_EQ(nrbf::GetInt64(g, root, "u32"), 4000000000);
  EXPECT_EQ(nrbf::ToUInt64(member("u64")), ~uint64_t{0});
  // Integers convert only when they fit.
  EXPECT_THROW(nrbf::GetInt32(g, root, "u32"), nrbf::Error);
  // All 64 bits are set, which is above the Int64 maximum; wrapping would give -1 instead of an
  // error.
  EXPECT_THROW(nrbf::GetInt64(g, root, "u64"), nrbf::Error);
  // The value is -5, and a negative number has no unsigned counterpart.
  EXPECT_THROW(nrbf::ToUInt64(member("i8")), nrbf::Error);
  // Other types do not convert at all.
  EXPECT_THROW(nrbf::GetBool(g, root, "i32"), nrbf::Error);
  EXPECT_THROW(nrbf::GetInt32(g, root, "f32"), nrbf::Error);
  EXPECT_THROW(nrbf::GetString(g, root, "i32"), nrbf::Error);
}

// An absent member gives a zero, empty or null result, whereas a present member of the wrong type
// throws, as the test above shows. Callers that must tell absent from zero need FindMember.
TEST(NrbfReader, MissingMembersReadAsZero) {
  Graph g = nrbf::Read(AllPrimitivesVector());
  const Object& root = nrbf::Root(g);
  EXPECT_EQ(nrbf::FindMember(g, root, "absent"), nullptr);
  EXPECT_FALSE(nrbf::GetBool(g, root, "absent"));
  EXPECT_EQ(nrbf::GetInt32(g, root, "absent"), 0);
  EXPECT_EQ(nrbf::GetInt64(g, root, "absent"), 0);
  EXPECT_EQ(nrbf::GetFloat(g, root, "absent"), 0.0f);
  EXPECT_EQ(nrbf::GetString(g, root, "absent"), "");
  EXPECT_EQ(nrbf::GetDateTime(g, root, "absent").ticks, 0);
  EXPECT_EQ(nrbf::GetEnum(g, root, "absent"), 0);
  EXPECT_EQ(nrbf::GetObject(g, root, "absent"), nullptr);
  EXPECT_TRUE(nrbf::ListItems(g, root).empty());  // no _size: an empty list
}

// The backing array has four slots but _size is 2, so the raw array and the list view must give
// different lengths.
TEST(NrbfReader, ListOfClassCountsOnlySizeItemsAndReusesMetadata) {
  Graph g = nrbf::Read(ListOfClassVector());
  const Object& root = nrbf::Root(g);
  EXPECT_EQ(nrbf::GetEnum(g, root, "mode"), 1);

  const Object* list = nrbf::GetObject(g, root, "cars");
  ASSERT_NE(list, nullptr);
  const Object& items = *nrbf::GetObject(g, *list, "_items");
  EXPECT_EQ(nrbf::ArrayLength(items), 4);
  // Slots 2 and 3 come from one record for a run of two nulls. Slot 3 is the last valid index and
  // slot 4 is already out of range.
  EXPECT_EQ(nrbf::ArrayItem(items, 3).kind, nrbf::ValueKind::Null);
  EXPECT_THROW(nrbf::ArrayItem(items, 4), nrbf::Error);

  std::vector<Value> cars = nrbf::ListItems(g, *list);
  ASSERT_EQ(cars.size(), 2u);
  const Object* first = nrbf::Follow(g, cars[0]);
  const Object* second = nrbf::Follow(g, cars[1]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(nrbf::GetInt32(g, *first, "id"), 10);
  EXPECT_EQ(nrbf::GetInt32(g, *second, "id"), 11);
  EXPECT_EQ(nrbf::GetEnum(g, *first, "paint"), 2);
  EXPECT_EQ(nrbf::GetEnum(g, *second, "paint"), 3);
  // ClassWithId objects share the metadata of the object they name.
  EXPECT_EQ(first->class_index, second->class_index);
  EXPECT_EQ(second->record, nrbf::RecordType::ClassWithId);
  // These are the two paint values. Object -9 is a ClassWithId record naming -8, so metadata reuse
  // has to work for inline objects with negative ids too.
  EXPECT_EQ(At(g, -8).class_index, At(g, -9).class_index);
  // Value types written inline are marked as such.
  EXPECT_TRUE(At(g, -4).nested);
  EXPECT_TRUE(At(g, -9).nested);
  // The cars sit in the array as references and are written later as records of their own, so they
  // do not count as nested.
  EXPECT_FALSE(first->nested);
}

TEST(NrbfReader, ForwardReferencesNullRunsAndSharedStrings) {
  Graph g = nrbf::Read(ForwardReferencesVector());
  const Object& root = nrbf::Root(g);
  EXPECT_EQ(nrbf::GetString(g, root, "name"), "hello");
  // The string is written inline under "name" and referenced by id under "again"; equal refs show
  // that it stayed one object and was not duplicated.
  EXPECT_EQ(nrbf::FindMember(g, root, "again")->ref, nrbf::FindMember(g, root, "name")->ref);
  const Object* later = nrbf::GetObject(g, root, "later");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(nrbf::GetInt32(g, *later, "v"), 42);
  // Compares addresses, so the self-reference must lead to the root object itself and not to an
  // equal copy.
  EXPECT_EQ(nrbf::GetObject(g, root, "self"), &root);

  const Object& items = *nrbf::GetObject(g, root, "items");
  // The records fill the slots as 1 boxed int + 3 nulls + 1 reference + 2 nulls + 1 string = 8.
  ASSERT_EQ(nrbf::ArrayLength(items), 8);
  EXPECT_EQ(nrbf::ToInt32(nrbf::ArrayItem(items, 0)), 7);
  for (int i : {1, 2, 3, 5, 6}) EXPECT_EQ(nrbf::ArrayItem(items, i).kind, nrbf::ValueKind::Null);
  EXPECT_EQ(nrbf::Follow(g, nrbf::ArrayItem(items, 4)), later);
  EXPECT_EQ(nrbf::ToText(g, nrbf::ArrayItem(items, 7)), "x");

  // A walk over the cyclic graph visits each object once.
  std::vector<int32_t> reach = nrbf::Reachable(g, root.id);
  EXPECT_EQ(reach.size(), 5u);  // holder, array, "hello", node, "x"
}

TEST(NrbfReader, StringArrayAsRoot) {
  Graph g = nrbf::Read(StringArrayVector());
  const Object& root = nrbf::Root(g);
  ASSERT_EQ(root.kind, nrbf::ObjectKind::Array);
  std::vector<std::string> texts;
  for (int i = 0; i < nrbf::ArrayLength(root); ++i)
    texts.push_back(nrbf::ToText(g, nrbf::ArrayItem(root, i)));
  // The null slots 1 and 3 read as empty text, and slot 2 is a reference back to the string of
  // slot 0.
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "", "a", "", "b"}));
}

TEST(NrbfReader, PrimitiveArrays) {
  Graph g = nrbf::Read(PrimitiveArraysVector());
  const Object& root = nrbf::Root(g);
  auto items = [&](const char* member) {
    const Object* a = nrbf::GetObject(g, root, member);
    EXPECT_NE(a, nullptr);
    return a->values;
  };
  std::vector<Value> ints = items("ints");
  ASSERT_EQ(ints.size(), 3u);
  EXPECT_EQ(nrbf::ToInt32(ints[1]), -2);
  // Byte is unsigned: 0xFF must read as 255, not -1.
  EXPECT_EQ(nrbf::ToInt32(items("bytes")[1]), 255);
  EXPECT_EQ(nrbf::ToDouble(items("doubles")[0]), -0.5);
  // The array length counts characters, not bytes: this second Char takes the three bytes E2 82
  // AC.
  EXPECT_EQ(nrbf::ToChar(items("chars")[1]), U'\u20ac');
}

TEST(NrbfReader, BinaryArrayShapes) {
  Graph g = nrbf::Read(BinaryArraysVector());
  const Object& root = nrbf::Root(g);

  const Object& offset = *nrbf::GetObject(g, root, "offset");
  EXPECT_EQ(offset.shape, nrbf::ArrayShape::SingleOffset);
  EXPECT_EQ(offset.lower_bounds, std::vector<int32_t>{5});
  // ArrayItem counts slots from zero whatever the lower bound is, so slot 1 is the element that
  // .NET code would index as 6.
  EXPECT_EQ(nrbf::ToInt32(nrbf::ArrayItem(offset, 1)), 60);

  const Object& jagged = *nrbf::GetObject(g, root, "jagged");
  EXPECT_EQ(jagged.element.kind, nrbf::BinaryType::PrimitiveArray);
  const Object* inner = nrbf::Follow(g, nrbf::ArrayItem(jagged, 0));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(nrbf::ToInt32(nrbf::ArrayItem(*inner, 0)), 9);
  EXPECT_EQ(nrbf::ArrayItem(jagged, 1).kind, nrbf::ValueKind::Null);

  const Object& grid = *nrbf::GetObject(g, root, "grid");
  // Lengths 2 and 3 give six values, 1 to 6. The flat slot of [1][2] is 1 * 3 + 2 = 5, which holds
  // 6.
  EXPECT_EQ(grid.lengths, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(nrbf::ToInt32(nrbf::ArrayItem(grid, 5)), 6);  // row-major: [1][2]

  const Object& grid_offset = *nrbf::GetObject(g, root, "gridOffset");
  EXPECT_EQ(grid_offset.lower_bounds, (std::vector<int32_t>{1, 1}));
  // With both lower bounds at 1, flat slot 0 is the element indexed [1,1].
  EXPECT_EQ(nrbf::ToText(g, nrbf::ArrayItem(grid_offset, 0)), "p");
}

TEST(NrbfReader, UntypedClassesHoldRecords) {
  Graph g = nrbf::Read(UntypedClassesVector());
  const Object& root = nrbf::Root(g);
  EXPECT_FALSE(nrbf::ClassOf(g, root).typed);
  EXPECT_EQ(nrbf::GetInt32(g, root, "n"), 5);
  EXPECT_EQ(nrbf::GetString(g, root, "s"), "s");
  // An explicit null record gives the same result as an absent member.
  EXPECT_EQ(nrbf::GetObject(g, root, "nothing"), nullptr);
  const Object* other = nrbf::GetObject(g, root, "other");
  ASSERT_NE(other, nullptr);
  // System class records carry no library id, which shows up as 0.
  EXPECT_EQ(nrbf::ClassOf(g, *other).library_id, 0);
  EXPECT_TRUE(nrbf::GetBool(g, *other, "flag"));
}

TEST(NrbfReader, BoxedPrimitiveRoot) {
  Graph g = nrbf::Read(BoxedInt32Vector());
  EXPECT_TRUE(nrbf::IsClass(g, nrbf::Root(g), "System.Int32"));
  EXPECT_EQ(nrbf::GetInt32(g, nrbf::Root(g), "m_value"), 5);
}

TEST(NrbfReader, LibraryRecordInsideAnObject) {
  Graph g = nrbf::Read(LibraryInsideObjectVector());
  const Object* inner = nrbf::GetObject(g, nrbf::Root(g), "inner");
  ASSERT_NE(inner, nullptr);
  // The library record stands where the value of "inner" is expected. The reader must register it
  // and then go on to take the next record as the member value.
  EXPECT_EQ(nrbf::FindLibrary(g, nrbf::ClassOf(g, *inner).library_id)->name, "B");
  EXPECT_EQ(nrbf::GetInt32(g, *inner, "v"), 1);
}

// Spending a call frame on each nesting level could exhaust the stack at this depth. The objects
// are 1 and -2 down to -200000, so their count equals the depth.
TEST(NrbfReader, DeepNestingNeedsNoStack) {
  constexpr int kDepth = 200000;
  Graph g = nrbf::Read(DeepNestingVector(kDepth));
  EXPECT_EQ(g.objects.size(), static_cast<size_t>(kDepth));
  EXPECT_EQ(nrbf::GetObject(g, At(g, -kDepth), "next"), nullptr);
  // The writer walks it without recursion too, and gives the same chain back.
  Graph again = nrbf::Read(nrbf::Write(g));
  EXPECT_TRUE(nrbf::SameGraph(g, again));
}

TEST(NrbfReader, LongStringsUseMultiByteLengths) {
  std::string text(300, 'q');
  // The length starts at offset 22: 17 header bytes, 1 record type byte and 4 id bytes come before
  // it.
  Stream s;
  s.Header(1).String(1, text).End();
  EXPECT_EQ(s.bytes()[22], 0xAC);  // 300 = 0b10'0101100: 0xAC 0x02 after header, type, id
  EXPECT_EQ(s.bytes()[23], 0x02);
  EXPECT_EQ(nrbf::Root(nrbf::Read(s)).text, text);
}

TEST(NrbfReader, IgnoresBytesAfterMessageEnd) {
  Stream s = BoxedInt32Vector();
  s.Raw({0xDE, 0xAD});
  // The two Read calls give two graphs from the same bytes, so the object of one fits the class
  // data of the other. Both temporaries live until the end of the full expression.
  EXPECT_EQ(nrbf::GetInt32(nrbf::Read(s), nrbf::Root(nrbf::Read(s)), "m_value"), 5);
}

TEST(NrbfReader, TrailingNullsCostNothing) {
  // A List after Clear() keeps its capacity: a huge array of nulls in a handful of bytes.
  Stream s;
  s.Header(1).ObjectArray(1, 0x7FFFFFFF).Nulls(0x7FFFFFFF).End();
  Graph g = nrbf::Read(s);
  EXPECT_EQ(nrbf::ArrayLength(nrbf::Root(g)), 0x7FFFFFFF);
  // Trailing nulls are not stored: the length comes from the array record, and a slot beyond the
  // stored values reads as null.
  EXPECT_TRUE(nrbf::Root(g).values.empty());
  EXPECT_EQ(nrbf::ArrayItem(nrbf::Root(g), 0x7FFFFFFE).kind, nrbf::ValueKind::Null);
}

TEST(NrbfGraph, ListItemsRejectsASizeItsArrayCannotHold) {
  Graph g;
  int32_t array = nrbf::AddArray(g, nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Int32),
                                 {Value::Int32(1), Value::Int32(2)});
  nrbf::TypeInfo element = nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Int32);
  // Adding a list does not check its size against the array; ListItems does so when the list is
  // read. The array here has two slots, so 3 and -1 must throw while 1 yields just the first item.
  int32_t too_big = nrbf::AddListOver(g, element, array, 3, 1);
  int32_t negative = nrbf::AddListOver(g, element, array, -1, 1);
  int32_t fits = nrbf::AddListOver(g, element, array, 1, 1);
  EXPECT_THROW(nrbf::ListItems(g, At(g, too_big)), nrbf::Error);
  EXPECT_THROW(nrbf::ListItems(g, At(g, negative)), nrbf::Error);
  ASSERT_EQ(nrbf::ListItems(g, At(g, fits)).size(), 1u);
  EXPECT_EQ(nrbf::ToInt32(nrbf::ListItems(g, At(g, fits))[0]), 1);
}

}  // namespace
