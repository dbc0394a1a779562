/*
 * Checks the translation table checker twice: on the shipped assets, which must pass, and on a
 * scratch folder whose small tables each carry a known defect. English is the reference for both
 * keys and placeholders.
 */
#include "app/strings_tool.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/app/settings.h"
#include "support/scratch_files.h"

namespace {

TEST(StringsCheck, EveryShippedLanguageHasEveryEnglishKey) {
  std::ostringstream out, err;
  EXPECT_EQ(RunStringsCheck(FindAssetsDir(), out, err), 0) << err.str();
  EXPECT_NE(out.str().find("4 languages"), std::string::npos) << out.str();
}

TEST(StringsCheck, NamesEachMissingUnknownOrBrokenEntryWithItsFile) {
  testfiles::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "strings");
  // Only the tables are made up; the catalog is the shipped one.
  std::filesystem::copy_file(FindAssetsDir() / "catalog.json", dir.path() / "catalog.json");
  auto write = [&](const char* name, const char* text) {
    testfiles::WriteText(dir.path() / "strings" / name, text);
  };
  write("English.json", R"({"a": "Apple", "n": "{0} coins"})");
  // Two defects in one table: "n" has lost {0}, and "extra" is not an English key.
  write("Deutsch.json", R"({"a": "Apfel", "n": "Münzen", "extra": "x"})");
  write("Español.json", R"({"a": "Manzana"})");
  // Français is in the language list but has no table.
  std::ostringstream out, err;
  EXPECT_EQ(RunStringsCheck(dir.path(), out, err), 1);
  const std::string e = err.str();
  EXPECT_NE(e.find("Deutsch.json: key \"n\" does not keep the placeholders"), std::string::npos)
      << e;
  EXPECT_NE(e.find("Deutsch.json: unknown key \"extra\""), std::string::npos) << e;
  EXPECT_NE(e.find("Español.json: missing key \"n\""), std::string::npos) << e;
  EXPECT_NE(e.find("Français.json: cannot be opened"), std::string::npos) << e;
  // Two for Deutsch, one for Español and one for Français: a table that cannot be opened counts
  // once, not once per key.
  EXPECT_NE(out.str().find("4 problems"), std::string::npos) << out.str();
}

}  // namespace
