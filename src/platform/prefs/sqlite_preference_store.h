#pragma once
// The preference store on disk: one SQLite database file with one table of keys and values.
// Every write is one statement in its own transaction, in WAL mode with synchronous=FULL, so a
// crash, a kill or a full disk in the middle of a write leaves the previous value whole.

#include <filesystem>
#include <string>

#include "platform/prefs/preference_store.h"

struct sqlite3;
struct sqlite3_stmt;

class SqlitePreferenceStore : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite3";  // its name in the data folder

  // Opens (creating) the file. A failure is logged, not thrown; it is retried on the next call,
  // and until then reads answer Failed and writes answer false.
  explicit SqlitePreferenceStore(std::filesystem::path file);
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  // ---- PreferenceStore -----------------------------------------------------------------------
  PrefRead Read(const std::string& key) override;
  bool SetString(const std::string& key, const std::string& value) override;
  bool DeleteKey(const std::string& key) override;

  // ---- state ---------------------------------------------------------------------------------
  bool IsOpen() const { return db_ != nullptr; }  // the last open attempt worked
  bool IsReadOnly() const { return readOnly_; }   // open for reading only (an unwritable file)
  const std::filesystem::path& path() const { return path_; }  // the database file

 private:
  bool EnsureOpen(bool forWrite);  // opens when needed; false (logged) when it cannot
  bool Open(bool readOnly);
  void Close();
  bool RunWrite(sqlite3_stmt* stmt, const char* what);  // steps a bound write, logs a failure

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;               // null while not open
  bool readOnly_ = false;               // db_ was opened read-only
  sqlite3_stmt* selectStmt_ = nullptr;  // prepared once per open; parameters bound per call
  sqlite3_stmt* upsertStmt_ = nullptr;
  sqlite3_stmt* deleteStmt_ = nullptr;
};
