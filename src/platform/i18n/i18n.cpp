/*
 * Keeps the string tables in one process-wide object and answers text lookups from them. Lookups
 * and language changes first make sure tables are loaded, reading the strings folder on first need
 * unless tables were set or cleared by hand. One mutex guards the tables, the current name, the
 * store pointer and the version; it is not recursive, so the folder loader and the store are
 * called with it released. Each change of tables or language raises the version, which is how
 * LocalizedText notices that its text is stale.
 */
#include "platform/i18n/i18n.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/app/settings.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

bool LoadStringTable(const std::filesystem::path& file, StringTable& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be opened";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad syntax gives a discarded value, which the next check turns
  // into an error message.
  nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file.string() + ": not a JSON object of \"key\": \"text\"";
    return false;
  }
  // Filled aside and moved out only at the end, so a failure halfway leaves the caller's table as
  // it was.
  StringTable table;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it.value().is_string()) {
      error = file.string() + ": key \"" + it.key() + "\" is not a text";
      return false;
    }
    table[it.key()] = it.value().get<std::string>();
  }
  out = std::move(table);
  return true;
}

Localization& Localization::Instance() {
  static Localization instance;
  return instance;
}

bool Localization::LoadFolder(const std::filesystem::path& dir) {
  // Built without the lock, so other threads can still look texts up in the old tables while files
  // are read.
  std::map<std::string, StringTable, std::less<>> tables;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    StringTable table;
    std::string error;
    // A broken table is skipped so that the game still starts; its keys fall back to English.
    if (!LoadStringTable(entry.path(), table, error)) {
      spdlog::error("strings: {}", error);
      continue;
    }
    // The file name without its extension is the language name: English.json becomes "English".
    tables[entry.path().stem().string()] = std::move(table);
  }
  if (ec) spdlog::error("strings: {}: {}", dir.string(), ec.message());
  std::lock_guard lock(mutex_);
  tables_ = std::move(tables);
  loaded_ = true;
  ++version_;
  // The new set may lack the language in use; SetLanguage's rule that the current name has a table
  // is restored by going back to English.
  if (!tables_.count(current_)) current_ = kEnglish;
  return tables_.count(kEnglish) > 0;
}

void Localization::SetTable(const std::string& language, StringTable table) {
  std::lock_guard lock(mutex_);
  loaded_ = true;
  tables_[language] = std::move(table);
  ++version_;
}

void Localization::Clear() {
  std::lock_guard lock(mutex_);
  tables_.clear();
  reported_.clear();
  current_ = kEnglish;
  // An emptied object counts as loaded, otherwise the next lookup would read the folder and fill
  // it again.
  loaded_ = true;
  ++version_;
}

void Localization::EnsureLoaded() const {
  {
    std::lock_guard lock(mutex_);
    if (loaded_) return;
  }
  // LoadFolder takes the mutex itself, so the check above has to release it first or this call
  // would deadlock. The cast is needed because const lookups trigger the load.
  const_cast<Localization*>(this)->LoadFolder(FindAssetsDir() / "strings");
}

bool Localization::HasLanguage(std::string_view name) const {
  EnsureLoaded();
  std::lock_guard lock(mutex_);
  return tables_.find(name) != tables_.end();
}

bool Localization::SetLanguage(std::string_view name) {
  EnsureLoaded();
  PreferenceStore* store = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (tables_.find(name) == tables_.end()) return false;
    current_ = std::string(name);
    ++version_;
    store = store_;
  }
  // The store is called on a copied pointer after the lock is released. A failed write is only
  // logged: the language has already changed for this run.
  if (store && !store->SetString(kPrefKey, std::string(name)))
    spdlog::warn("strings: the language choice could not be stored");
  return true;
}

void Localization::BindStore(PreferenceStore* store) {
  {
    std::lock_guard lock(mutex_);
    store_ = store;
  }
  if (!store) return;
  PrefRead read = store->Read(kPrefKey);
  if (read.status != PrefRead::Status::Found) return;
  EnsureLoaded();
  std::lock_guard lock(mutex_);
  // A name no longer shipped leaves the current language as it is.
  if (tables_.find(read.value) != tables_.end()) {
    current_ = read.value;
    ++version_;
  }
}

bool Localization::HasKey(std::string_view key) const {
  EnsureLoaded();
  std::lock_guard lock(mutex_);
  auto english = tables_.find(std::string_view(kEnglish));
  return english != tables_.end() && english->second.find(key) != english->second.end();
}

uint64_t Localization::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

std::string Localization::CurrentLanguage() const {
  std::lock_guard lock(mutex_);
  return current_;
}

std::vector<std::string> Localization::Languages() const {
  EnsureLoaded();
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, table] : tables_) names.push_back(name);
  return names;
}

std::string Localization::Tr(std::string_view key) const {
  EnsureLoaded();
  std::lock_guard lock(mutex_);
  // The views point into current_, so the lock must be held for the whole loop.
  for (const std::string_view language : {std::string_view(current_), std::string_view(kEnglish)}) {
    auto table = tables_.find(language);
    if (table == tables_.end()) continue;
    auto text = table->second.find(key);
    if (text != table->second.end()) return text->second;
  }
  if (reported_.insert(std::string(key)).second) spdlog::warn("strings: no text for \"{}\"", key);
  return std::string(key);
}

std::string Tr(std::string_view key) {
  return Localization::Instance().Tr(key);
}

std::string TrFormat(std::string_view key, const std::vector<std::string>& args) {
  std::string text = Tr(key);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string mark = "{" + std::to_string(i) + "}";
    // The search resumes after the inserted text, so an argument that contains its own mark, such
    // as "{0}" as the first one, does not loop forever.
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + args[i].size()))
      text.replace(at, mark.size(), args[i]);
  }
  return text;
}
