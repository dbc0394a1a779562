#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "game/save_test_support.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/sqlite_preference_store.h"

namespace {

// Both stores answer the same way to the same calls.
class PreferenceStoreContract : public ::testing::TestWithParam<const char*> {
 protected:
  std::unique_ptr<PreferenceStore> Make() {
    if (std::string(GetParam()) == "memory") return std::make_unique<MemoryPreferenceStore>();
    return std::make_unique<SqlitePreferenceStore>(dir_.path() / SqlitePreferenceStore::kFileName);
  }
  TempDir dir_;
};

TEST_P(PreferenceStoreContract, SetGetHasDelete) {
  auto store = Make();
  EXPECT_EQ(store->Read("a").status, PrefRead::Status::Missing);
  EXPECT_FALSE(store->GetString("a"));
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_TRUE(store->SetString("a", "one"));
  EXPECT_TRUE(store->SetString("b", ""));
  EXPECT_EQ(store->GetString("a"), "one");
  EXPECT_EQ(store->GetString("b"), "");  // an empty value is still a value
  EXPECT_TRUE(store->HasKey("b"));
  EXPECT_TRUE(store->SetString("a", "two"));
  EXPECT_EQ(store->GetString("a"), "two");
  EXPECT_TRUE(store->DeleteKey("a"));
  EXPECT_TRUE(store->DeleteKey("a"));  // nothing left to delete is not a failure
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_EQ(store->GetString("b"), "");
}

// Keys and values are data, never SQL; any bytes survive.
TEST_P(PreferenceStoreContract, KeysAndValuesAreOpaque) {
  auto store = Make();
  const std::string key = "x'); DROP TABLE prefs; --";
  const std::string value = std::string("line\nquote' \"dq\" nul:") + '\0' + "end \xc3\xa9";
  const std::string big(1 << 20, 'Q');
  EXPECT_TRUE(store->SetString(key, value));
  EXPECT_TRUE(store->SetString("big", big));
  EXPECT_EQ(store->GetString(key), value);
  EXPECT_EQ(store->GetString("big"), big);
  EXPECT_FALSE(store->HasKey("x"));
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferenceStoreContract, ::testing::Values("memory", "sqlite"));

TEST(SqlitePreferenceStore, ValuesLastAcrossReopenInWalMode) {
  TempDir dir;
  auto file = dir.path() / SqlitePreferenceStore::kFileName;
  {
    SqlitePreferenceStore store(file);
    ASSERT_TRUE(store.IsOpen());
    ASSERT_TRUE(store.SetString("com.app", "saved"));
  }
  SqlitePreferenceStore again(file);
  EXPECT_EQ(again.GetString("com.app"), "saved");

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// A store that cannot open answers Failed and false, logs, and tries again on the next call.
TEST(SqlitePreferenceStore, OpenFailureIsReportedAndRetried) {
  TempDir dir;
  auto file = dir.path() / "prefs.sqlite3";
  std::filesystem::create_directory(file);  // a folder where the database should be
  LogCapture log;
  SqlitePreferenceStore store(file);
  EXPECT_FALSE(store.IsOpen());
  EXPECT_EQ(store.Read("k").status, PrefRead::Status::Failed);
  EXPECT_FALSE(store.SetString("k", "v"));
  EXPECT_FALSE(store.DeleteKey("k"));
  EXPECT_TRUE(log.Contains("cannot open"));

  std::filesystem::remove(file);
  EXPECT_TRUE(store.SetString("k", "v"));
  EXPECT_EQ(store.GetString("k"), "v");
}

// A file that is not a database is reported, and left exactly as it was.
TEST(SqlitePreferenceStore, ForeignFileIsNotTouched) {
  TempDir dir;
  auto file = dir.path() / "prefs.sqlite3";
  const std::string junk(4096, 'j');
  WriteText(file, junk);
  LogCapture log;
  SqlitePreferenceStore store(file);
  EXPECT_EQ(store.Read("k").status, PrefRead::Status::Failed);
  EXPECT_FALSE(store.SetString("k", "v"));
  EXPECT_EQ(ReadText(file), junk);
  EXPECT_TRUE(log.Contains("preference store"));
}

// chmod does not stop root; then the test uses a store whose file is a folder instead.
bool ChmodBinds(const std::filesystem::path& dir) {
  std::filesystem::path probe = dir / "probe";
  ::chmod(dir.c_str(), 0500);
  bool blocked = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0600) < 0;
  ::unlink(probe.c_str());
  ::chmod(dir.c_str(), 0700);
  return blocked;
}

TEST(SqlitePreferenceStore, ReadOnlyFolderKeepsTheOldValue) {
  TempDir dir;
  auto file = dir.path() / SqlitePreferenceStore::kFileName;
  {
    SqlitePreferenceStore store(file);
    ASSERT_TRUE(store.SetString("k", "old"));
  }
  if (!ChmodBinds(dir.path())) GTEST_SKIP() << "running as root: chmod does not bind";
  ::chmod(file.c_str(), 0400);
  ::chmod(dir.path().c_str(), 0500);
  {
    LogCapture log;
    SqlitePreferenceStore store(file);
    EXPECT_EQ(store.GetString("k"), "old");  // still readable
    EXPECT_FALSE(store.SetString("k", "new"));
  }
  ::chmod(dir.path().c_str(), 0700);
  ::chmod(file.c_str(), 0600);
  SqlitePreferenceStore store(file);
  EXPECT_EQ(store.GetString("k"), "old");
}

// A full disk in the middle of a write: the file-size limit makes the write fail the way a
// full disk does. It runs in a child so the limit binds nothing else.
TEST(SqlitePreferenceStore, FullDiskKeepsThePreviousValue) {
  TempDir dir;
  auto file = dir.path() / SqlitePreferenceStore::kFileName;
  const std::string old(2000, 'o');
  {
    SqlitePreferenceStore store(file);
    ASSERT_TRUE(store.SetString("k", old));
  }
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    SqlitePreferenceStore store(file);
    std::error_code ec;
    auto limit = static_cast<rlim_t>(std::filesystem::file_size(file, ec) + 64 * 1024);
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    bool wrote = store.SetString("k", std::string(4 << 20, 'n'));
    ::_exit(wrote ? 3 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the oversized write was reported as done";
  SqlitePreferenceStore store(file);
  EXPECT_EQ(store.GetString("k"), old);
  EXPECT_TRUE(store.SetString("k", "after"));
  EXPECT_EQ(store.GetString("k"), "after");
}

}  // namespace
