/*
 * Feeds the NRBF reader malformed streams and checks that it refuses them with a FormatError that
 * says what is wrong and where. The table in kCases pairs a stream builder with part of the
 * expected message, and NrbfHostile runs once per row. The remaining tests check exact offsets,
 * cut every valid vector at every length, and replay saved inputs from a fixture folder. Many rows
 * stop right after the faulty bytes, so a reader that misses the fault would report a truncation
 * instead and fail the row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/nrbf/nrbf.h"
#include "vectors.h"

namespace {

using namespace nrbf_test;

// One row of the table. The stream comes from a function, so it is built when its test runs and
// not while the table is set up.
struct HostileCase {
  // Also becomes the test name, so names must stay distinct once other characters turn into
  // underscores.
  const char* name;
  std::function<Stream()> build;
  const char* problem;  // part of the error message
};

// The header names object 1 as the root, so a row that is read to its end needs an object with
// that id.
Stream WithHeader() {
  Stream s;
  s.Header(1);
  return s;
}

// Adds library 2, which class records must be able to name before they can be read.
Stream WithLibrary() {
  Stream s;
  s.Header(1).Library(2, "L");
  return s;
}

// The builder calls are chained on a temporary, so each lambda moves the finished Stream out
// before that temporary ends with the statement.
const HostileCase kCases[] = {
    {"empty", [] { return Stream(); }, "stream ends inside header"},
    {"no header", [] { return std::move(Stream().U8(5).I32(1).I32(-1).I32(1).I32(0)); },
     "no header record"},
    {"truncated header", [] { return std::move(Stream().U8(0).I32(1)); },
     "stream ends inside header"},
    {"other version", [] { return std::move(Stream().U8(0).I32(1).I32(-1).I32(2).I32(0).End()); },
     "unsupported format version 2.0"},
    {"no MessageEnd", [] { return std::move(WithHeader().String(1, "a")); },
     "stream ends inside record type"},
    {"truncated primitive",
     [] { return std::move(WithHeader().SystemClassTyped(1, "S", {PrimM("v", kInt32)}).U8(5)); },
     "stream ends inside Int32"},
    {"unknown record type", [] { return std::move(WithHeader().U8(19)); },
     "unknown record type 19"},
    {"record type 255", [] { return std::move(WithHeader().U8(255)); }, "unknown record type 255"},
    {"method call", [] { return std::move(WithHeader().U8(21)); }, "remoting method records"},
    {"null at top level", [] { return std::move(WithHeader().Null().End()); },
     "ObjectNull outside any object"},
    {"reference at top level", [] { return std::move(WithHeader().Ref(1).End()); },
     "MemberReference outside any object"},
    {"second header", [] { return std::move(WithHeader().Header()); },
     "SerializedStreamHeader outside any object"},
    {"negative member count", [] { return std::move(WithHeader().U8(4).I32(1).Text("S").I32(-1)); },
     "bad member count -1"},
    {"member count beyond the input",
     [] { return std::move(WithHeader().U8(4).I32(1).Text("S").I32(1000000).Text("a")); },
     "bad member count 1000000"},
    {"string past the end", [] { return std::move(WithHeader().U8(6).I32(1).U8(50).U8('a')); },
     "string length 50 in BinaryObjectString passes the end"},
    {"string length of six bytes",
     [] {
       // Each byte carries 7 bits, and a set high bit means another byte follows. Four times 0xFF
       // gives 28 one bits and 0x0F adds four above them, which makes 0xFFFFFFFF, more than a
       // signed 32-bit length can hold.
       return std::move(WithHeader().U8(6).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
     },
     "bad string length"},
    {"negative array length", [] { return std::move(WithHeader().ObjectArray(1, -1)); },
     "negative length in ArraySingleObject"},
    {"primitive array beyond the input",
     [] { return std::move(WithHeader().PrimitiveArray(1, 0x7FFFFFFF, kInt32).I32(0).End()); },
     "passes the end of the stream"},
    {"rectangular array too large",
     [] {
       // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the product has to be checked in a
       // wider type or before multiplying.
       return std::move(WithHeader().BinaryArray(1, 2, {65536, 65536}, {}, ObjM("")).End());
     },
     "array too large"},
    {"rank zero", [] { return std::move(WithHeader().U8(7).I32(1).U8(2).I32(0)); },
     "bad array rank 0"},
    {"rank 33", [] { return std::move(WithHeader().U8(7).I32(1).U8(2).I32(33)); },
     "bad array rank 33"},
    {"single array of rank 2",
     [] {
       // Shape 0 is Single, yet two lengths are given, so the rank written is 2.
       return std::move(WithHeader().BinaryArray(1, 0, {1, 1}, {}, ObjM("")).Null().End());
     },
     "bad array rank 2 for a Single array"},
    {"bad array shape", [] { return std::move(WithHeader().U8(7).I32(1).U8(6)); },
     "bad array shape 6"},
    {"negative dimension",
     [] {
       // The first length is valid, so checking only that one would miss the -1.
       return std::move(WithHeader().BinaryArray(1, 2, {2, -1}, {}, ObjM("")).End());
     },
     "negative array length"},
    {"bounds overflow",
     [] {
       // Length and lower bound are each valid alone, but two items starting at 0x7FFFFFFF put the
       // last index at 0x80000000, past the signed 32-bit range.
       return std::move(WithHeader()
                            .BinaryArray(1, 3, {2}, {0x7FFFFFFF}, PrimM("", kInt32))
                            .I32(0)
                            .I32(0)
                            .End());
     },
     "array bounds overflow"},
    {"dangling reference",
     [] {
       // References may point forward, so object 9 can only be called missing once the whole
       // stream has been read. That is why this row needs its End.
       return std::move(WithLibrary().ClassTyped(1, "A", {ClsM("x", "A", 2)}, 2).Ref(9).End());
     },
     "reference to missing object 9"},
    {"duplicate object id",
     [] { return std::move(WithHeader().StringArray(1, 1).String(1, "d").End()); },
     "duplicate object id 1"},
    {"object id 0", [] { return std::move(Stream().Header(0).String(0, "a").End()); },
     "object id 0 is reserved"},
    {"duplicate library", [] { return std::move(WithLibrary().Library(2, "M")); },
     "duplicate library id 2"},
    {"library id 0", [] { return std::move(WithHeader().Library(0, "M")); }, "library id 0"},
    {"class of unknown library", [] { return std::move(WithHeader().ClassTyped(1, "A", {}, 7)); },
     "names unknown library 7"},
    {"member of unknown library",
     [] { return std::move(WithHeader().SystemClassTyped(1, "S", {ClsM("x", "C", 9)})); },
     "names unknown library 9"},
    {"metadata never seen", [] { return std::move(WithHeader().ClassWithId(1, 5).End()); },
     "unknown class metadata 5"},
    {"metadata seen only later",
     [] {
       // Object 3 borrows the layout of class 4, which comes one record later. Unlike an object
       // reference, a layout must already be known, because the reader needs it to tell how many
       // bytes follow.
       return std::move(
           WithLibrary().ObjectArray(1, 2).ClassWithId(3, 4).ClassTyped(4, "A", {}, 2).End());
     },
     "unknown class metadata 4"},
    {"metadata naming itself",
     [] {
       // The nested object names its own id as the source of its layout, so the id must not count
       // as known metadata before the record is resolved.
       return std::move(
           WithLibrary().ClassTyped(1, "A", {ClsM("x", "A", 2)}, 2).ClassWithId(-2, -2));
     },
     "unknown class metadata -2"},
    {"null run past the end", [] { return std::move(WithHeader().ObjectArray(1, 2).Nulls256(3)); },
     "run of 3 nulls does not fit the 2 slots"},
    {"null run of zero", [] { return std::move(WithHeader().ObjectArray(1, 2).Nulls(0)); },
     "run of 0 nulls"},
    {"negative null run", [] { return std::move(WithHeader().ObjectArray(1, 2).Nulls(-5)); },
     "run of -5 nulls"},
    {"null run past the members",
     [] {
       // A run of nulls may cover several members, but it must end within the object: 3 nulls do
       // not fit 2 members.
       return std::move(WithHeader().SystemClassTyped(1, "S", {ObjM("a"), ObjM("b")}).Nulls256(3));
     },
     "run of 3 nulls does not fit"},
    {"null run over a primitive member",
     [] {
       // By count the run fits, 2 nulls for 2 members, but the second is a primitive and cannot be
       // null. The kind of each covered member matters too.
       return std::move(
           WithHeader().SystemClassTyped(1, "S", {ObjM("a"), PrimM("n", kSingle)}).Nulls256(2));
     },
     "null run covers primitive member n"},
    {"too many nulls for the input",
     [] {
       // The run is shorter than the array, 0x7FFFFFF0 against 0x7FFFFFFF, so the slot check
       // passes. A separate limit has to stop a few bytes from asking for over two billion
       // entries.
       return std::move(WithHeader().ObjectArray(1, 0x7FFFFFFF).Nulls(0x7FFFFFF0).Ref(1).End());
     },
     "too many nulls"},
    {"unused primitive type 4",
     [] {
       // Nothing follows the class record, so the type code must be refused while the member list
       // is read, before any value is wanted.
       return std::move(WithHeader().SystemClassTyped(1, "S", {PrimM("x", static_cast<Prim>(4))}));
     },
     "bad primitive type 4"},
    {"primitive type Null",
     [] {
       return std::move(WithHeader().SystemClassTyped(1, "S", {PrimM("x", static_cast<Prim>(17))}));
     },
     "bad primitive type 17"},
    {"primitive type String in a typed value",
     [] { return std::move(WithHeader().ObjectArray(1, 1).U8(8).U8(18)); },
     "bad primitive type 18 in MemberPrimitiveTyped"},
    {"primitive array of type 0",
     [] { return std::move(WithHeader().PrimitiveArray(1, 1, static_cast<Prim>(0))); },
     "bad primitive type 0"},
    {"member type 8",
     [] {
       // Filled in by hand because the member type itself is the bad value here.
       return std::move(WithHeader().SystemClassTyped(1, "S", {Member{"x", 8, 0, {}, 0}}));
     },
     "bad member type 8"},
    {"DateTime past 9999",
     [] {
       // The number before the + 1 is the last tick of the year 9999, so this is the first value
       // out of range.
       return std::move(WithHeader()
                            .SystemClassTyped(1, "S", {PrimM("t", kDateTime)})
                            .DateTime(3155378975999999999 + 1, 1)
                            .End());
     },
     "DateTime past the year 9999"},
    {"broken UTF-8 char",
     [] {
       // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
       return std::move(WithHeader().PrimitiveArray(1, 1, kChar).Raw({0xC3, 0x28}).End());
     },
     "bad UTF-8 in Char"},
    {"surrogate char",
     [] {
       // These bytes spell U+D800, a surrogate, which UTF-8 does not allow.
       return std::move(WithHeader().PrimitiveArray(1, 1, kChar).Raw({0xED, 0xA0, 0x80}).End());
     },
     "bad UTF-8 in Char"},
    {"char beyond one UTF-16 unit",
     [] {
       // Valid UTF-8 for U+1F600, but that needs two UTF-16 units and a Char holds one.
       return std::move(
           WithHeader().PrimitiveArray(1, 1, kChar).Raw({0xF0, 0x9F, 0x98, 0x80}).End());
     },
     "bad UTF-8 in Char"},
    {"overlong char",
     [] {
       // A two-byte spelling of U+0000; UTF-8 accepts only the shortest form, a single zero byte.
       return std::move(WithHeader().PrimitiveArray(1, 1, kChar).Raw({0xC0, 0x80}).End());
     },
     "bad UTF-8 in Char"},
    {"Decimal that is no number",
     [] { return std::move(WithHeader().PrimitiveArray(1, 1, kDecimal).Text("1e5").End()); },
     "bad Decimal text"},
    {"root missing", [] { return std::move(Stream().Header(7).String(1, "a").End()); },
     "root object 7 is missing"},
    {"MessageEnd inside an object", [] { return std::move(WithHeader().ObjectArray(1, 2).End()); },
     "MessageEnd where a value of object 1 was expected"},
    {"truncated deep nesting",
     [] {
       // With 100000 levels and the last 3 bytes gone, the reader must report the end of input as
       // an ordinary error. Spending call stack on every level would risk a crash here.
       Stream s = DeepNestingVector(100000);
       std::vector<uint8_t> cut(s.bytes().begin(), s.bytes().end() - 3);
       Stream t;
       for (uint8_t b : cut) t.U8(b);
       return t;
     },
     "stream ends inside"},
};

class NrbfHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(NrbfHostile, FailsWithAClearMessage) {
  const HostileCase& c = GetParam();
  Stream s = c.build();
  // Only FormatError is caught, so an exception of another type escapes the body and GoogleTest
  // reports it as a failure.
  try {
    nrbf::Read(s);
    FAIL() << c.name << ": accepted";
  } catch (const nrbf::FormatError& e) {
    std::string what = e.what();
    EXPECT_NE(what.find(c.problem), std::string::npos) << c.name << ": " << what;
    // The offset in the text and the one from offset() must agree, and the text must begin with
    // it.
    EXPECT_EQ(what.rfind("offset " + std::to_string(e.offset()) + ": ", 0), 0u) << what;
    // Equality is allowed because a fault can lie right at the end; the empty stream has no offset
    // but 0.
    EXPECT_LE(e.offset(), s.bytes().size());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NrbfHostile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           // GoogleTest names may not hold spaces or dashes, so "broken UTF-8
                           // char" becomes broken_UTF_8_char.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(NrbfHostileOffsets, NameTheRecordAtFault) {
  Stream s = WithLibrary();
  s.ClassTyped(1, "A", {ClsM("x", "A", 2)}, 2);
  // Taken before the reference is written, so it is the position of that record's first byte. The
  // error must point back there, although the missing object only shows at the end of the stream.
  size_t ref_at = s.bytes().size();
  s.Ref(9).End();
  try {
    nrbf::Read(s);
    FAIL() << "accepted";
  } catch (const nrbf::FormatError& e) {
    EXPECT_EQ(e.offset(), ref_at);
  }

  Stream t = WithHeader();
  // The header is complete at this point, so the expected offset is that of the record type byte
  // itself.
  size_t record_at = t.bytes().size();
  t.U8(19);
  try {
    nrbf::Read(t);
    FAIL() << "accepted";
  } catch (const nrbf::FormatError& e) {
    EXPECT_EQ(e.offset(), record_at);
  }
}

// Every prefix of every valid vector is a truncated stream and must fail cleanly.
TEST(NrbfHostileOffsets, EveryTruncationFails) {
  for (const auto& [name, stream] : ValidVectors()) {
    const std::vector<uint8_t>& full = stream.bytes();
    // Starts at 0 to include the empty stream and stops short of the full size, which is the one
    // length that must be accepted.
    for (size_t n = 0; n < full.size(); ++n) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + n);
      EXPECT_THROW(nrbf::Read(cut), nrbf::FormatError) << name << " cut at " << n;
    }
  }
}

// Inputs the fuzzer once found faults with. Each must be refused cleanly or, if accepted,
// survive a write and a second read unchanged.
TEST(NrbfHostileOffsets, FuzzerFindingsStayFixed) {
  std::filesystem::path dir = std::filesystem::path(STUNTLINE_TEST_FIXTURES) / "nrbf-regressions";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream file(entry.path(), std::ios::binary);
    // The empty braces become a default iterator, which marks the end of the stream, so the whole
    // file is read.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    ++seen;
    try {
      nrbf::Graph g = nrbf::Read(bytes);
      nrbf::Graph again = nrbf::Read(nrbf::Write(g));
      EXPECT_TRUE(nrbf::SameGraph(g, again)) << entry.path();
    } catch (const nrbf::FormatError&) {
      // refused cleanly
    } catch (const nrbf::Error& e) {
      // Any other nrbf::Error counts as a failure, but the loop goes on, so one run reports every
      // bad file.
      ADD_FAILURE() << entry.path() << ": " << e.what();
    }
  }
  // Without this an empty folder would pass with nothing tested.
  EXPECT_GT(seen, 0);
}

}  // namespace
