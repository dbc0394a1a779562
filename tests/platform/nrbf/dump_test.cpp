/*
 * Checks the JSON form of an NRBF graph and the command that prints it. The NrbfDump tests pass
 * ready-made streams through nrbf::Read and DumpJson, then look objects up by id with FindObject.
 * The NrbfDumpTool tests write bytes into a temporary folder with Save and hand the path to
 * RunNrbfDump through Run, which keeps output and errors in separate streams. Success means exit
 * code 0 with JSON on the output; failure means 1 with a single line on the error stream.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/nrbf_tool.h"
#include "platform/nrbf/nrbf.h"
#include "vectors.h"

namespace {

using namespace nrbf_test;
using nlohmann::json;

// The result points into dump, so dump has to outlive it; an unknown id gives null.
const json* FindObject(const json& dump, int id) {
  for (const json& obj : dump["objects"])
    if (obj["id"] == id) return &obj;
  return nullptr;
}

TEST(NrbfDump, ShowsRecordsMembersAndReferences) {
  json dump = nrbf::DumpJson(nrbf::Read(ListOfClassVector()));
  EXPECT_EQ(dump["rootId"], 1);
  EXPECT_EQ(dump["libraries"][0]["name"], "TestLib");

  const json* root = FindObject(dump, 1);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ((*root)["record"], "ClassWithMembersAndTypes");
  EXPECT_EQ((*root)["class"], "Garage");
  EXPECT_EQ((*root)["library"], 2);
  EXPECT_EQ((*root)["members"][0]["name"], "cars");
  // A member that refers to an object shows only its id, and the object itself has its own entry
  // in the list.
  EXPECT_EQ((*root)["members"][0]["value"], json({{"ref", 3}}));
  EXPECT_EQ((*root)["members"][1]["type"], json({{"class", "Garage+Mode"}, {"library", 2}}));

  // A nested object is still listed beside the others, under its negative id.
  const json* mode = FindObject(dump, -4);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ((*mode)["nested"], true);
  EXPECT_EQ((*mode)["members"][0]["type"], "Int32");
  EXPECT_EQ((*mode)["members"][0]["value"], 1);

  const json* items = FindObject(dump, 5);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ((*items)["kind"], "array");
  EXPECT_EQ((*items)["lengths"], json({4}));
  // Nulls at the end are counted, not listed: 2 items and 2 trailing nulls make up the length of
  // 4.
  EXPECT_EQ((*items)["items"].size(), 2u);
  EXPECT_EQ((*items)["trailingNulls"], 2);
  EXPECT_EQ(FindObject(dump, 7)->at("record"), "ClassWithId");
}

TEST(NrbfDump, PrimitivesReadNaturally) {
  json dump = nrbf::DumpJson(nrbf::Read(AllPrimitivesVector()));
  json members = (*FindObject(dump, 1))["members"];
  auto value = [&](const char* name) {
    for (const json& m : members)
      if (m["name"] == name) return m["value"];
    // A missing member comes back as JSON null, so the comparison fails instead of the lookup.
    return json();
  };
  EXPECT_EQ(value("b"), true);
  EXPECT_EQ(value("c"), "\u00e9");
  // Decimal is shown as text, which keeps the final zero that a JSON number would lose.
  EXPECT_EQ(value("d"), "-1.50");
  EXPECT_EQ(value("f32"), 0.25);
  EXPECT_EQ(value("i8"), -5);
  // The largest 64-bit value has to come through whole; a double could not hold it exactly.
  EXPECT_EQ(value("u64"), ~uint64_t{0});
  EXPECT_EQ(value("dt"), json({{"ticks", kY2kTicks}, {"kind", "Utc"}}));

  // Where the declared type is Object the value says its own type.
  json forward = nrbf::DumpJson(nrbf::Read(ForwardReferencesVector()));
  EXPECT_EQ((*FindObject(forward, 3))["items"][0], json({{"type", "Int32"}, {"value", 7}}));
}

class NrbfDumpTool : public testing::Test {
 protected:
  void SetUp() override {
    // The test name in the path keeps the folders of different tests apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("nrbf_dump_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Save(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir_ / name).string();
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Save(const std::string& name, const std::string& text) {
    return Save(name, std::vector<uint8_t>(text.begin(), text.end()));
  }

  int Run(const std::string& path) {
    // One test may run several files, and each check must see only the text of the last run.
    out_.str("");
    err_.str("");
    return RunNrbfDump(path, out_, err_);
  }

  std::filesystem::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(NrbfDumpTool, ReadsRawAndBase64Alike) {
  std::vector<uint8_t> bytes = ListOfClassVector();
  ASSERT_EQ(Run(Save("raw.bin", bytes)), 0) << err_.str();
  std::string raw_out = out_.str();
  EXPECT_EQ(json::parse(raw_out)["rootId"], 1);
  EXPECT_TRUE(err_.str().empty());

  // The line break at the end is part of the check: Base64 text must be accepted with it and give
  // the same output as the raw bytes.
  ASSERT_EQ(Run(Save("save.txt", nrbf::Base64Encode(bytes) + "\n")), 0) << err_.str();
  EXPECT_EQ(out_.str(), raw_out);
}

TEST_F(NrbfDumpTool, FailuresGiveOneLine) {
  std::vector<uint8_t> cut = ListOfClassVector();
  // Losing the last 5 bytes leaves a stream that starts properly and fails midway. It is used raw
  // and as Base64, where the message must also say that the offset belongs to the decoded bytes.
  cut.resize(cut.size() - 5);
  struct Case {
    std::string path;
    const char* problem;
  } cases[] = {
      {(dir_ / "absent").string(), "cannot open"},
      {Save("empty", std::string()), "empty"},
      {Save("text", std::string("hello, world")), "neither an NRBF stream nor Base64"},
      {Save("cut.bin", cut), "offset "},
      {Save("cut.txt", nrbf::Base64Encode(cut)), "(decoded from Base64) offset "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.path), 1) << c.path;
    std::string err = err_.str();
    EXPECT_TRUE(out_.str().empty());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind("nrbf dump: " + c.path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.problem), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(NrbfDumpTool, BrokenUtf8InStringsStillPrints) {
  Stream s;
  // Neither byte can occur in UTF-8, and each one becomes its own U+FFFD in the JSON.
  s.Header(1).String(1, "\xff\xfe").End();
  ASSERT_EQ(Run(Save("bad_utf8.bin", s.bytes())), 0) << err_.str();
  EXPECT_EQ(json::parse(out_.str())["objects"][0]["value"], "\ufffd\ufffd");
}

}  // namespace
