/*
 * Runs the shared Localization object through lookup with its fallbacks, language switching, the
 * remembered choice and loading tables from a folder. SetUp supplies two small tables, and Deutsch
 * has no hello entry, so one lookup has to fall through to English. Log output is caught with
 * LogCapture where a message is part of the behaviour.
 */
#include "platform/i18n/i18n.h"

#include <gtest/gtest.h>

#include "platform/app/settings.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "support/scratch_files.h"

namespace {

// The facility is process-wide: each test starts from its own tables and leaves the shipped
// ones behind for the rest of the suite.
class I18n : public ::testing::Test {
 protected:
  void SetUp() override {
    loc.Clear();
    loc.SetTable("English", {{"a", "Apple"}, {"hello", "Hello {0}, {1} and {0}"}});
    loc.SetTable("Deutsch", {{"a", "Apfel"}});
  }
  void TearDown() override {
    // A store bound by a test is a local of its body and gone by now. SetLanguage writes to the
    // bound store, so it has to be let go before the reset below.
    loc.BindStore(nullptr);
    loc.Clear();
    loc.LoadFolder(FindAssetsDir() / "strings");
    loc.SetLanguage("English");
  }
  Localization& loc = Localization::Instance();
};

TEST_F(I18n, LooksUpTheCurrentLanguageThenEnglishThenTheKeyLoggedOnce) {
  ASSERT_TRUE(loc.SetLanguage("Deutsch"));
  EXPECT_EQ(Tr("a"), "Apfel");
  EXPECT_EQ(TrFormat("hello", {"Ann", "Bo"}), "Hello Ann, Bo and Ann");  // from English
  // Capture starts before the first lookup, so the count of 1 shows that the second one stayed
  // silent.
  LogCapture log;
  EXPECT_EQ(Tr("nowhere.key"), "nowhere.key");
  EXPECT_EQ(Tr("nowhere.key"), "nowhere.key");
  EXPECT_EQ(log.Count("nowhere.key"), 1u);
}

TEST_F(I18n, AnUnknownLanguageLeavesTheCurrentOne) {
  ASSERT_TRUE(loc.SetLanguage("Deutsch"));
  EXPECT_FALSE(loc.SetLanguage("Klingon"));
  EXPECT_EQ(loc.CurrentLanguage(), "Deutsch");
  EXPECT_TRUE(loc.HasLanguage("English"));
  EXPECT_FALSE(loc.HasLanguage("Klingon"));
}

TEST_F(I18n, TheChoiceIsKeptInTheBoundStoreAndRestoredNextRun) {
  MemoryPreferenceStore store;
  loc.BindStore(&store);
  ASSERT_TRUE(loc.SetLanguage("Deutsch"));
  EXPECT_EQ(store.values[Localization::kPrefKey], "Deutsch");

  // Unbinding first keeps the switch to English out of the store, which still holds Deutsch for
  // the next bind.
  loc.BindStore(nullptr);
  loc.SetLanguage("English");
  loc.BindStore(&store);  // the next run binds the same store
  EXPECT_EQ(loc.CurrentLanguage(), "Deutsch");

  store.values[Localization::kPrefKey] = "Klingon";  // no longer shipped
  loc.SetTable("English", {});
  loc.SetLanguage("English");
  loc.BindStore(&store);
  EXPECT_EQ(loc.CurrentLanguage(), "English");
}

TEST_F(I18n, ABrokenTableFileIsSkippedAndTheOthersLoad) {
  testfiles::ScratchDir dir;
  testfiles::WriteText(dir.path() / "English.json", R"({"a": "Apple"})");
  testfiles::WriteText(dir.path() / "Deutsch.json", R"({"a": )");
  // Well-formed JSON, but the value is a number, so it takes a different failure path from the
  // cut-off Deutsch file.
  testfiles::WriteText(dir.path() / "Español.json", R"({"a": 3})");
  LogCapture log;
  EXPECT_TRUE(loc.LoadFolder(dir.path()));
  EXPECT_EQ(loc.Languages(), std::vector<std::string>{"English"});
  EXPECT_TRUE(log.Contains("Deutsch.json"));
  EXPECT_TRUE(log.Contains("is not a text"));

  testfiles::ScratchDir empty;
  EXPECT_FALSE(loc.LoadFolder(empty.path()));  // no English: every key shows as itself
  EXPECT_EQ(Tr("a"), "a");
}

}  // namespace
