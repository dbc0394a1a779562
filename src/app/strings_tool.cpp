/*
 * Compares the other languages' text tables with the English one and counts what differs. Names
 * come from the catalog's list and from the folder's .json files, merged in a set, so a listed
 * language without a table and a table without a listing are both looked at. English must load
 * first, as the rest is measured against it; later problems are counted and the run goes on.
 */
#include "app/strings_tool.h"

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "game/catalog_loader.h"
#include "platform/i18n/i18n.h"

namespace {

// The "{0}", "{1}", ... marks of a text.
std::set<std::string> Placeholders(const std::string& text) {
  // A set, so order and repeats do not matter: "{1} of {0}" matches "{0} of {1}, {0}".
  std::set<std::string> found;
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    size_t end = open + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // Needs at least one digit and then the closing brace. For "{12}", open is 0 and end stops at
    // 3, so 3 - 0 + 1 = 4 characters are kept; "{}" and "{a}" are passed over.
    if (end > open + 1 && end < text.size() && text[end] == '}')
      found.insert(text.substr(open, end - open + 1));
  }
  return found;
}

}  // namespace

int RunStringsCheck(const std::filesystem::path& assetsDir, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  const fs::path dir = assetsDir / "strings";
  int problems = 0;
  auto problem = [&](const fs::path& file, const std::string& what) {
    err << file.string() << ": " << what << "\n";
    ++problems;
  };

  // The languages the player can choose, plus any other table in the folder.
  std::set<std::string> languages;
  CatalogLoad catalog = LoadCatalog(assetsDir / "catalog.json");
  if (!catalog.catalog) {
    err << catalog.error << "\n";
    // Counted but not fatal: the tables found in the folder can still be checked.
    ++problems;
  } else {
    for (const LanguageModel& l : catalog.catalog->languages.listLanguage) languages.insert(l.name);
  }
  std::error_code ec;
  // With an error_code, a folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      languages.insert(entry.path().stem().string());
  if (ec) problem(dir, ec.message());

  const fs::path englishFile = dir / (std::string(Localization::kEnglish) + ".json");
  StringTable english;
  std::string error;
  if (!LoadStringTable(englishFile, english, error)) {
    err << error << "\n";
    err << "strings: no English table to check the others against\n";
    return 1;
  }
  for (const auto& [key, text] : english)
    if (text.empty()) problem(englishFile, "key \"" + key + "\" has an empty text");

  for (const std::string& language : languages) {
    if (language == Localization::kEnglish) continue;
    const fs::path file = dir / (language + ".json");
    StringTable table;
    if (!LoadStringTable(file, table, error)) {
      err << error << "\n";
      ++problems;
      continue;
    }
    for (const auto& [key, text] : english) {
      auto found = table.find(key);
      if (found == table.end()) {
        problem(file, "missing key \"" + key + "\"");
        continue;
      }
      if (found->second.empty()) problem(file, "key \"" + key + "\" has an empty text");
      if (Placeholders(found->second) != Placeholders(text))
        problem(file, "key \"" + key + "\" does not keep the placeholders of English");
    }
    // The reverse pass, for keys the loop over English cannot meet.
    for (const auto& [key, text] : table)
      if (!english.count(key)) problem(file, "unknown key \"" + key + "\" (not in English)");
  }

  out << "strings: " << languages.size() << " languages, " << english.size() << " keys, "
      << problems << (problems == 1 ? " problem" : " problems") << "\n";
  return problems == 0 ? 0 : 1;
}
