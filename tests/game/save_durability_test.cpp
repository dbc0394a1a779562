#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "game/save_codec.h"
#include "platform/core/log.h"
#include "platform/prefs/sqlite_preference_store.h"
#include "save_test_support.h"

namespace {

constexpr const char* kAppId = "com.stuntline.test";

// Reads one int from the pipe; false at its end.
bool ReadInt(int fd, int32_t& value) {
  size_t got = 0;
  auto* p = reinterpret_cast<char*>(&value);
  while (got < sizeof value) {
    ssize_t n = ::read(fd, p + got, sizeof value - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// A child saves in a loop, telling the parent each coin count it saved; the parent kills it at
// a random moment. The store must then hold a whole record: the last one reported, or the one
// after it when the kill fell between the commit and the report.
TEST(SaveDurability, KilledInTheMiddleOfSavesLeavesTheLastRecordWhole) {
  std::random_device rd;
  const unsigned seed = rd();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int round = 0; round < 3; ++round) {
    TempDir dir;
    auto file = dir.path() / SqlitePreferenceStore::kFileName;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      SqlitePreferenceStore store(file);
      Utility::Bind(&store, kAppId, dir.path());
      PlayerModel p;
      for (int32_t gold = 1;; ++gold) {
        p.currentGold = gold;
        if (gold % 7 == 0) p.listCar.emplace_back(gold);  // records of changing size
        if (!Utility::SaveGameData(p)) ::_exit(2);
        if (::write(fds[1], &gold, sizeof gold) != sizeof gold) ::_exit(3);
      }
    }
    ::close(fds[1]);
    const int32_t target = std::uniform_int_distribution<int32_t>(5, 120)(rng);
    int32_t last = 0, value = 0;
    while (last < target && ReadInt(fds[0], value)) last = value;
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (ReadInt(fds[0], value)) last = value;  // reports already in the pipe
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped on its own: " << status;
    ASSERT_GE(last, target);

    SqlitePreferenceStore store(file);
    auto text = store.GetString(kAppId);
    ASSERT_TRUE(text);
    SaveTextDecode decoded = DecodeSaveText(*text);
    ASSERT_TRUE(decoded.record) << decoded.error;
    const int32_t coins = decoded.record->currentGold;
    EXPECT_TRUE(coins == last || coins == last + 1) << "coins " << coins << ", last " << last;
    EXPECT_EQ(decoded.record->listCar.size(), 1u + static_cast<size_t>(coins / 7));
  }
}

bool ChmodBinds(const std::filesystem::path& dir) {
  std::filesystem::path probe = dir / "probe";
  ::chmod(dir.c_str(), 0500);
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
  if (fd >= 0) ::close(fd);
  ::unlink(probe.c_str());
  ::chmod(dir.c_str(), 0700);
  return fd < 0;
}

// A save into a folder that cannot be written fails, is logged, and the game goes on; once the
// folder can be written again the next save works.
TEST(SaveDurability, UnwritableDataFolder) {
  TempDir dir;
  LogCapture log;
  PlayerModel p;
  if (ChmodBinds(dir.path())) {
    auto file = dir.path() / SqlitePreferenceStore::kFileName;
    {
      SqlitePreferenceStore store(file);
      UtilityBinding bind(&store, kAppId, dir.path());
      p.currentGold = 1;
      ASSERT_TRUE(Utility::SaveGameData(p));
    }
    ::chmod(file.c_str(), 0400);
    ::chmod(dir.path().c_str(), 0500);
    {
      SqlitePreferenceStore store(file);
      UtilityBinding bind(&store, kAppId, dir.path());
      EXPECT_EQ(Utility::LoadGameData().currentGold, 1);  // the record still loads
      p.currentGold = 2;
      EXPECT_FALSE(Utility::SaveGameData(p));
    }
    ::chmod(dir.path().c_str(), 0700);
    ::chmod(file.c_str(), 0600);
    SqlitePreferenceStore store(file);
    UtilityBinding bind(&store, kAppId, dir.path());
    EXPECT_EQ(Utility::LoadGameData().currentGold, 1);
    p.currentGold = 3;
    EXPECT_TRUE(Utility::SaveGameData(p));
    EXPECT_EQ(Utility::LoadGameData().currentGold, 3);
  } else {
    // Root ignores permissions: a folder where the database file should be fails as surely.
    auto file = dir.path() / "blocked.sqlite3";
    std::filesystem::create_directory(file);
    SqlitePreferenceStore store(file);
    UtilityBinding bind(&store, kAppId, dir.path());
    p.currentGold = 2;
    EXPECT_FALSE(Utility::SaveGameData(p));
    std::filesystem::remove(file);
    p.currentGold = 3;
    EXPECT_TRUE(Utility::SaveGameData(p));
    EXPECT_EQ(Utility::LoadGameData().currentGold, 3);
  }
  EXPECT_TRUE(log.Contains("could not be written"));
}

}  // namespace
