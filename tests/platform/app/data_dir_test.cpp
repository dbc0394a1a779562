/*
 * Checks which directory ResolveDataDir picks, a flag before an absolute XDG_DATA_HOME before
 * HOME, and that the chosen one exists afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/save_test_support.h"
#include "platform/app/data_dir.h"

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, since the setenv below may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  // Empty when the variable was unset, so the destructor unsets it again instead of leaving an
  // empty string.
  std::optional<std::string> old_;
};

TEST(DataDir, FlagThenXdgThenHome) {
  TempDir tmp;
  auto flag = tmp.path() / "flag" / "deep";
  auto xdg = tmp.path() / "xdg";
  auto home = tmp.path() / "home";
  ScopedEnv x("XDG_DATA_HOME", xdg.c_str());
  ScopedEnv h("HOME", home.c_str());

  EXPECT_EQ(ResolveDataDir(flag.string()), flag);
  EXPECT_TRUE(std::filesystem::is_directory(flag));
  EXPECT_EQ(ResolveDataDir(std::nullopt), xdg / "stuntline");
  EXPECT_TRUE(std::filesystem::is_directory(xdg / "stuntline"));
  {
    ScopedEnv relative("XDG_DATA_HOME", "relative/path");  // ignored, as the XDG rules say
    EXPECT_EQ(ResolveDataDir(std::nullopt), home / ".local" / "share" / "stuntline");
  }
  // Null unsets the variable; scopes unwind in reverse, so this puts xdg back before x restores
  // the original.
  ScopedEnv none("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(ResolveDataDir(std::nullopt), home / ".local" / "share" / "stuntline");
  EXPECT_TRUE(std::filesystem::is_directory(home / ".local" / "share" / "stuntline"));
}

}  // namespace
