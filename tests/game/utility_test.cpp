#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/save_tool.h"
#include "game/save_codec.h"
#include "platform/core/log.h"
#include "platform/nrbf/nrbf.h"
#include "platform/prefs/preference_store.h"
#include "save_test_support.h"

namespace {

constexpr const char* kAppId = "com.stuntline.test";
const DateTime kNow = *DateTime::FromCivil(2024, 5, 17, 9, 30, 0);

std::string Json(const PlayerModel& p) {
  return SaveRecordToJson(p).dump();
}

TEST(Utility, FirstStartCreatesAndStoresTheDefaultRecord) {
  FixedClock clock(kNow);
  MemoryPreferenceStore store;
  UtilityBinding bind(&store, kAppId);
  PlayerModel p = Utility::LoadGameData();
  EXPECT_EQ(Json(p), Json(PlayerModel()));
  ASSERT_EQ(store.values.count(kAppId), 1u);
  EXPECT_EQ(store.values.size(), 1u);  // the game stores nothing else
  EXPECT_EQ(store.values[kAppId], EncodeSaveText(p));
  EXPECT_FALSE(Utility::TakeUnreadableSaveNotice());
}

TEST(Utility, SaveThenLoadGivesTheRecordBack) {
  MemoryPreferenceStore store;
  UtilityBinding bind(&store, kAppId);
  PlayerModel p;
  p.currentGold = 321;
  p.listCar.emplace_back(8);
  p.lastClaim = kNow;
  ASSERT_TRUE(Utility::SaveGameData(p));
  PlayerModel back = Utility::LoadGameData();
  EXPECT_EQ(Json(back), Json(p));
  EXPECT_EQ(back.lastClaim.kind, DateTimeKind::Utc);
  EXPECT_EQ(store.writes, 1);  // loading an existing record writes nothing
}

TEST(Utility, ByteArrayRoundTripAndFailure) {
  PlayerModel p;
  p.currentGold = 77;
  auto back = Utility::FromByteArray(Utility::ToByteArray(p));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->currentGold, 77);
  LogCapture log;
  std::vector<uint8_t> junk = {0, 1, 2, 3};
  EXPECT_FALSE(Utility::FromByteArray(junk));
  EXPECT_TRUE(log.Contains("exception: "));
}

// The version rule: a record from before `version` existed starts over, keeping only its coins
// and the answers to the first-run questions.
TEST(Utility, VersionZeroRecordKeepsOnlyItsCoins) {
  FixedClock clock(kNow);
  TempDir dir;
  MemoryPreferenceStore store;
  UtilityBinding bind(&store, kAppId, dir.path());

  PlayerModel old;
  old.currentGold = 1234;
  old.listCar.emplace_back(5);
  old.currentCar = 5;
  old.unlockLevel = 9;
  old.sound = false;
  nrbf::Graph g = PlayerModelToGraph(old);
  {
    nrbf::Object& root = g.objects[g.index.at(g.root_id)];
    nrbf::ClassInfo& info = g.classes[root.class_index];
    ASSERT_EQ(info.member_names.back(), "version");
    info.member_names.pop_back();
    info.member_types.pop_back();
    root.values.pop_back();
  }
  std::string stored = nrbf::Base64Encode(nrbf::Write(g));
  store.values[kAppId] = stored;

  PlayerModel p = Utility::LoadGameData();
  PlayerModel expect;
  expect.chooseLang = true;
  expect.chooseAge = true;
  expect.currentGold = 1234;
  EXPECT_EQ(Json(p), Json(expect));
  EXPECT_EQ(store.values[kAppId], stored);  // the start-up stores the replacement, not the load
  // What the rule drops stays on disk.
  auto copies = FilesStartingWith(dir.path(), "save-backup-");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadText(copies[0]), stored);

  // A record with a version is left alone; a negative one starts over too.
  PlayerModel v5 = old;
  v5.version = 5;
  EXPECT_EQ(Json(Utility::CheckVersion(v5)), Json(v5));
  PlayerModel negative = old;
  negative.version = -1;
  EXPECT_EQ(Json(Utility::CheckVersion(negative)), Json(expect));
}

std::string OtherClassText() {
  nrbf::Graph other;
  int32_t lib = nrbf::AddLibrary(other, kSaveLibraryName);
  other.root_id = nrbf::AddClass(other, "PlayerCar", lib, {{"carId", nrbf::Value::Int32(3)}});
  return nrbf::Base64Encode(nrbf::Write(other));
}

// A stored value that is not a save record is copied aside byte for byte, the player is told
// once, and the game goes on with a new record that may then be saved over it.
TEST(Utility, UnreadableRecordIsCopiedAsideThenReplaced) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"not base64", "%%% this is not a save %%%\n"},
      {"not nrbf", nrbf::Base64Encode(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8})},
      {"not a PlayerModel", OtherClassText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedClock clock(kNow);
    TempDir dir;
    MemoryPreferenceStore store;
    store.values[kAppId] = c.text;
    UtilityBinding bind(&store, kAppId, dir.path());
    LogCapture log;

    PlayerModel p = Utility::LoadGameData();
    EXPECT_EQ(Json(p), Json(PlayerModel()));
    EXPECT_TRUE(log.Contains("exception: "));
    auto copies = FilesStartingWith(dir.path(), "unreadable-save-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename(), "unreadable-save-20240517T093000Z.txt");
    EXPECT_EQ(ReadText(copies[0]), c.text);
    EXPECT_EQ(Utility::UnreadableSaveBackup(), copies[0]);
    EXPECT_TRUE(Utility::TakeUnreadableSaveNotice());
    EXPECT_FALSE(Utility::TakeUnreadableSaveNotice());

    EXPECT_TRUE(Utility::SaveGameData(p));
    EXPECT_EQ(store.values[kAppId], EncodeSaveText(p));
  }
}

// With nowhere to copy it, the unreadable value is not written over until a copy succeeds.
TEST(Utility, UnreadableRecordIsNotReplacedBeforeItIsCopied) {
  TempDir dir;
  std::filesystem::path folder = dir.path() / "data";
  WriteText(folder, "a file where the data folder should be");
  MemoryPreferenceStore store;
  store.values[kAppId] = "damaged!";
  UtilityBinding bind(&store, kAppId, folder);

  PlayerModel p = Utility::LoadGameData();
  EXPECT_TRUE(Utility::TakeUnreadableSaveNotice());
  EXPECT_FALSE(Utility::SaveGameData(p));
  EXPECT_EQ(store.values[kAppId], "damaged!");

  std::filesystem::remove(folder);
  std::filesystem::create_directory(folder);
  EXPECT_TRUE(Utility::SaveGameData(p));
  auto copies = FilesStartingWith(folder, "unreadable-save-");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadText(copies[0]), "damaged!");
  EXPECT_EQ(store.values[kAppId], EncodeSaveText(p));
}

// Two unreadable records in the same second do not overwrite each other's copy.
TEST(Utility, BackupFilesNeverOverwrite) {
  FixedClock clock(kNow);
  TempDir dir;
  auto a = WriteBackupFile(dir.path(), "unreadable-save-", "first");
  auto b = WriteBackupFile(dir.path(), "unreadable-save-", "second");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(ReadText(a), "first");
  EXPECT_EQ(ReadText(b), "second");
  EXPECT_EQ(b.filename(), "unreadable-save-20240517T093000Z-2.txt");
  EXPECT_TRUE(WriteBackupFile({}, "x-", "y").empty());
}

// A store that cannot be read at start: the game runs on a new record, and whatever is stored
// is read and copied before the first save replaces it.
TEST(Utility, UnreadStoreIsNotReplacedUnseen) {
  TempDir dir;
  MemoryPreferenceStore store;
  PlayerModel real;
  real.currentGold = 5000;
  store.values[kAppId] = EncodeSaveText(real);
  store.failReads = true;
  UtilityBinding bind(&store, kAppId, dir.path());

  PlayerModel p = Utility::LoadGameData();
  EXPECT_EQ(p.currentGold, 0);
  EXPECT_EQ(store.writes, 0);
  EXPECT_FALSE(Utility::SaveGameData(p));
  EXPECT_EQ(store.values[kAppId], EncodeSaveText(real));

  store.failReads = false;
  EXPECT_TRUE(Utility::SaveGameData(p));
  auto copies = FilesStartingWith(dir.path(), "unreadable-save-");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadText(copies[0]), EncodeSaveText(real));
  EXPECT_TRUE(Utility::TakeUnreadableSaveNotice());
}

TEST(Utility, FailedSaveKeepsThePreviousValueAndTheNextSaveWorks) {
  MemoryPreferenceStore store;
  UtilityBinding bind(&store, kAppId);
  LogCapture log;
  PlayerModel p;
  p.currentGold = 10;
  ASSERT_TRUE(Utility::SaveGameData(p));
  const std::string first = store.values[kAppId];

  store.failWrites = true;
  p.currentGold = 20;
  EXPECT_FALSE(Utility::SaveGameData(p));
  EXPECT_EQ(store.values[kAppId], first);
  EXPECT_TRUE(log.Contains("could not be written"));

  store.failWrites = false;
  p.currentGold = 30;
  EXPECT_TRUE(Utility::SaveGameData(p));
  EXPECT_EQ(Utility::LoadGameData().currentGold, 30);
}

TEST(Utility, NothingBound) {
  FixedClock clock(kNow);
  Utility::Unbind();
  LogCapture log;
  EXPECT_EQ(Json(Utility::LoadGameData()), Json(PlayerModel()));
  EXPECT_FALSE(Utility::SaveGameData(PlayerModel()));
  EXPECT_TRUE(log.Contains("no preference store is bound"));
}

}  // namespace
