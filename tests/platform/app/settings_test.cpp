/*
 * Runs LoadAppSettings on the shipped file and on inline JSON that WriteTemp puts on disk. The
 * tests cover explicit values, defaults for missing keys, and errors that name both the file and
 * the JSON path at fault.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/settings.h"

namespace {
std::filesystem::path WriteTemp(const std::string& text) {
  // Together with the process id, the counter keeps names distinct across calls and across test
  // processes running at once.
  static int n = 0;
  auto p =
      std::filesystem::temp_directory_path() /
      ("stuntline-settings-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + ".json");
  // The temporary stream flushes and closes when this statement ends, so the loader sees the whole
  // text.
  std::ofstream(p) << text;
  return p;
}
}  // namespace

TEST(AppSettings, TheShippedFileLoads) {
  SettingsResult r =
      LoadAppSettings(std::filesystem::path(STUNTLINE_SOURCE_ASSETS) / "settings.json");
  ASSERT_TRUE(r.settings) << r.error;
  EXPECT_FALSE(r.settings->applicationIdentifier.empty());
  // Searching from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(r.settings->storeUrlAndroid.rfind("https://", 0), 0u);
  EXPECT_TRUE(r.settings->analyticsAvailable);
}

TEST(AppSettings, ValuesAndDefaults) {
  SettingsResult r = LoadAppSettings(
      WriteTemp(R"({"applicationIdentifier": "org.example.x", "network": {"reachable": false},
                    "analytics": {"available": false}})"));
  ASSERT_TRUE(r.settings) << r.error;
  EXPECT_EQ(r.settings->applicationIdentifier, "org.example.x");
  // Both flags are given as false because they default to true, so a loader that ignored the keys
  // would fail here.
  EXPECT_FALSE(r.settings->networkReachable);
  EXPECT_FALSE(r.settings->analyticsAvailable);
  SettingsResult empty = LoadAppSettings(WriteTemp("{}"));
  ASSERT_TRUE(empty.settings);
  EXPECT_TRUE(empty.settings->networkReachable);
  EXPECT_TRUE(empty.settings->analyticsAvailable);
}

TEST(AppSettings, BadFilesNameThePathAndTheProblem) {
  struct Case {
    const char* text;
    // Fragment the error must contain: a JSON path such as /network/reachable, then the problem; a
    // lone / is the root.
    const char* path;
  } cases[] = {
      {"[1, 2]", ": /: expected an object"},
      {"{", ": /: not valid JSON"},
      {R"({"applicationIdentifier": ""})", "/applicationIdentifier: expected a non-empty string"},
      {R"({"storeUrlAndroid": "http://example.com"})",
       "/storeUrlAndroid: expected an https:// address"},
      {R"({"gameStoreUrl": 5})", "/gameStoreUrl: expected a string"},
      {R"({"network": {"reachable": "yes"}})", "/network/reachable: expected true or false"},
      {R"({"analytics": []})", "/analytics: expected an object"},
      {R"({"analytics": {"available": 1}})", "/analytics/available: expected true or false"},
  };
  for (const Case& c : cases) {
    auto file = WriteTemp(c.text);
    SettingsResult r = LoadAppSettings(file);
    EXPECT_FALSE(r.settings) << c.text;
    EXPECT_NE(r.error.find(file.string()), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.path), std::string::npos) << r.error;
    std::filesystem::remove(file);
  }
  EXPECT_FALSE(LoadAppSettings("/nonexistent/settings.json").settings);
}
