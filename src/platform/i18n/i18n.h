#pragma once
// The game's texts by key, in the player's language. String tables live in
// assets/strings/<language name>.json (a flat object of "key": "text"), one file per language
// the language list offers. A key missing from the current language falls back to English, and
// a key English lacks shows as the key itself (logged once per key).

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class PreferenceStore;

using StringTable = std::map<std::string, std::string, std::less<>>;

// Reads one table file; on failure returns false with "<file>: <problem>" in error.
bool LoadStringTable(const std::filesystem::path& file, StringTable& out, std::string& error);

class Localization {
 public:
  static constexpr const char* kEnglish = "English";  // the fallback language

  static Localization& Instance();  // process-wide; loads assets/strings on first use

  // Loading
  bool LoadFolder(const std::filesystem::path& dir);  // every *.json; false when English is missing
  void SetTable(const std::string& language, StringTable table);  // tests and tools
  void Clear();                                                   // no tables, English current

  // Current language
  bool HasLanguage(std::string_view name) const;  // a table of that name is loaded
  bool SetLanguage(std::string_view name);        // false (and unchanged) for an unknown name
  std::string CurrentLanguage() const;
  std::vector<std::string> Languages() const;  // loaded names, sorted

  // The player's choice across runs: with a store bound, SetLanguage keeps the name under
  // kPrefKey and binding restores a stored name that is still offered. Not owned; null unbinds.
  static constexpr const char* kPrefKey = "language";
  void BindStore(PreferenceStore* store);

  // Lookup
  std::string Tr(std::string_view key) const;  // current, then English, then the key itself
  bool HasKey(std::string_view key) const;     // English has a text for it
  uint64_t version() const;                    // changes whenever the texts may have changed

 private:
  void EnsureLoaded() const;

  mutable std::mutex mutex_;
  mutable bool loaded_ = false;  // LoadFolder ran (or tables were set by hand)
  std::map<std::string, StringTable, std::less<>> tables_;
  std::string current_ = kEnglish;
  uint64_t version_ = 1;
  PreferenceStore* store_ = nullptr;
  mutable std::set<std::string, std::less<>> reported_;  // missing keys already logged
};

// Shorthands for screens.
std::string Tr(std::string_view key);
// Tr(key) with "{0}", "{1}", ... replaced by args in order.
std::string TrFormat(std::string_view key, const std::vector<std::string>& args);
