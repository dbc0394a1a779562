/*
 * Calls the show, export and import functions directly, without the command line, against a real
 * SQLite preference store in a temporary folder. A test seeds the record with Store, runs one tool
 * function, then checks its return code, the two streams and what Stored reads back. Both helpers
 * open a store object of their own for just one call, so the tool opens the file afresh. Imported
 * and exported files live in a second folder, apart from the data folder where the backups appear.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/save_tool.h"
#include "game/save_codec.h"
#include "game/save_test_support.h"
#include "platform/nrbf/nrbf.h"
#include "platform/prefs/sqlite_preference_store.h"

namespace {

constexpr const char* kAppId = "com.stuntline.test";

class SaveTool : public ::testing::Test {
 protected:
  SaveToolContext ctx() const { return {dir_.path(), kAppId}; }
  std::filesystem::path StoreFile() const { return dir_.path() / SqlitePreferenceStore::kFileName; }
  // The ASSERT leaves only this helper, not the calling test, which carries on with whatever the
  // store then holds.
  void Store(const std::string& text) {
    SqlitePreferenceStore store(StoreFile());
    ASSERT_TRUE(store.SetString(kAppId, text));
  }
  // An absent record comes back as an empty optional, which equals no string, so comparing the
  // result with expected text also proves that a record exists.
  std::optional<std::string> Stored() {
    SqlitePreferenceStore store(StoreFile());
    return store.GetString(kAppId);
  }
  std::filesystem::path File(const std::string& name, const std::string& content) {
    auto path = files_.path() / name;
    WriteText(path, content);
    return path;
  }

  TempDir dir_;    // the data folder
  TempDir files_;  // where the player keeps exported files
  std::ostringstream out_, err_;
};

TEST_F(SaveTool, ShowPrintsTheRecordAsJson) {
  PlayerModel p;
  p.currentGold = 4321;
  // Lands at index 1, behind the one car that a new PlayerModel already holds; the checks below
  // rely on that.
  p.listCar.emplace_back(6);
  p.lastLogin = *DateTime::FromCivil(2024, 5, 17, 9, 30, 0);
  Store(EncodeSaveText(p));
  ASSERT_EQ(RunSaveShow(ctx(), out_, err_), 0) << err_.str();
  // ordered_json keeps the keys as printed. The plain json type would sort them, and the first and
  // last key checks below would say nothing about field order.
  auto j = nlohmann::ordered_json::parse(out_.str());
  EXPECT_EQ(j["currentGold"], 4321);
  EXPECT_EQ(j["listCar"][1]["carId"], 6);
  EXPECT_EQ(j["listCar"][1]["carCusom"], 0);
  EXPECT_EQ(j["levels"][0]["Unlock"], true);
  EXPECT_EQ(j["remoteConfig"]["MaxRevive"], 3);
  EXPECT_EQ(j["lastLogin"], "2024-05-17T09:30:00.0000000Z");
  EXPECT_TRUE(j["levelData"].is_null());
  EXPECT_EQ(j["listDecal"], nlohmann::ordered_json::array());
  // Adding or removing a record field changes this count, and a new field at either end also
  // breaks the two key checks that follow.
  EXPECT_EQ(j.size(), 46u);
  EXPECT_EQ(j.begin().key(), "sound");
  EXPECT_EQ((--j.end()).key(), "version");
}

TEST_F(SaveTool, ShowAndExportWithoutARecord) {
  EXPECT_EQ(RunSaveShow(ctx(), out_, err_), 1);
  EXPECT_NE(err_.str().find("no save record"), std::string::npos) << err_.str();
  EXPECT_FALSE(std::filesystem::exists(StoreFile()));  // looking creates nothing
  // Storing and then deleting leaves a store file without the key, a different case from the
  // missing file above.
  Store("x");
  SqlitePreferenceStore(StoreFile()).DeleteKey(kAppId);
  // Drops the first message, which could otherwise satisfy the next search.
  err_.str("");
  EXPECT_EQ(RunSaveExport(ctx(), files_.path() / "out.txt", out_, err_), 1);
  EXPECT_NE(err_.str().find("no save record under com.stuntline.test"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(files_.path() / "out.txt"));
}

TEST_F(SaveTool, ShowRefusesAnUnreadableRecord) {
  Store("@@@ damaged @@@");
  EXPECT_EQ(RunSaveShow(ctx(), out_, err_), 1);
  EXPECT_NE(err_.str().find("unreadable"), std::string::npos) << err_.str();
  EXPECT_TRUE(out_.str().empty());
}

TEST_F(SaveTool, ExportWritesTheStoredText) {
  const std::string text = EncodeSaveText(PlayerModel());
  Store(text);
  auto file = files_.path() / "my save.txt";
  ASSERT_EQ(RunSaveExport(ctx(), file, out_, err_), 0) << err_.str();
  EXPECT_EQ(ReadText(file), text);
  // The parent folder does not exist, and the export reports failure instead of creating it.
  EXPECT_EQ(RunSaveExport(ctx(), files_.path() / "missing-folder" / "x.txt", out_, err_), 1);
}

TEST_F(SaveTool, ImportKeepsTheReplacedRecordAndStoresCanonicalText) {
  PlayerModel old;
  old.currentGold = 10;
  const std::string oldText = EncodeSaveText(old);
  Store(oldText);
  PlayerModel incoming;
  incoming.currentGold = 999;
  incoming.UnlockColor(3);
  // Exported files may have gained a line break.
  auto file = File("incoming.txt", "\n" + EncodeSaveText(incoming) + "\r\n");

  ASSERT_EQ(RunSaveImport(ctx(), file, out_, err_), 0) << err_.str();
  auto backups = FilesStartingWith(dir_.path(), "save-backup-");
  // Guards the backups[0] accesses below, which would be out of range if no backup had been
  // written.
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(ReadText(backups[0]), oldText);
  EXPECT_NE(out_.str().find(backups[0].string()), std::string::npos) << out_.str();
  // The line breaks added to the file are gone: the store holds the same text as a fresh encoding
  // of the model.
  EXPECT_EQ(Stored(), EncodeSaveText(incoming));
}

TEST_F(SaveTool, ImportAcceptsRawNrbf) {
  PlayerModel incoming;
  incoming.currentGold = 55;
  auto bytes = EncodePlayerModel(incoming);
  auto file = File("raw.bin", std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(RunSaveImport(ctx(), file, out_, err_), 0) << err_.str();
  // The input was binary, yet the record is stored as Base64 text like any other.
  EXPECT_EQ(Stored(), nrbf::Base64Encode(bytes));
  EXPECT_TRUE(FilesStartingWith(dir_.path(), "save-backup-").empty());  // nothing was replaced
}

TEST_F(SaveTool, ImportRefusesWhatIsNotASaveRecord) {
  const std::string current = EncodeSaveText(PlayerModel());
  Store(current);
  // A well-formed graph with the save library's name but PlayerCar as its root, so a check of
  // format or library alone would let it through.
  nrbf::Graph other;
  int32_t lib = nrbf::AddLibrary(other, kSaveLibraryName);
  other.root_id = nrbf::AddClass(other, "PlayerCar", lib, {{"carId", nrbf::Value::Int32(3)}});
  auto otherBytes = nrbf::Write(other);
  // The raw junk passes its length of 4 explicitly; without it the string would end at the leading
  // zero byte and the file would be empty.
  struct Case {
    const char* name;
    std::filesystem::path file;
  } cases[] = {
      {"text", File("notes.txt", "dear diary")},
      {"base64 junk", File("junk.txt", "aGVsbG8gd29ybGQ=")},
      {"raw junk", File("junk.bin", std::string("\0\1\2\3", 4))},
      {"another class", File("car.txt", nrbf::Base64Encode(otherBytes))},
      {"missing file", files_.path() / "nope.txt"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that an earlier message cannot hide a refusal that printed
    // nothing.
    err_.str("");
    EXPECT_EQ(RunSaveImport(ctx(), c.file, out_, err_), 1) << c.name;
    EXPECT_FALSE(err_.str().empty()) << c.name;
    EXPECT_EQ(Stored(), current) << c.name;
  }
  // Refused input must be detected before the backup step, or the five attempts would have left
  // files here.
  EXPECT_TRUE(FilesStartingWith(dir_.path(), "save-backup-").empty());
}

}  // namespace
