#include "platform/prefs/sqlite_preference_store.h"

#include <sqlite3.h>

#include <cctype>

#include <spdlog/spdlog.h>

namespace {

// Waits this long for another connection (the save tool beside a running game) to let go.
constexpr int kBusyTimeoutMs = 2000;

std::string ErrorText(sqlite3* db, int rc) {
  return db ? std::string(sqlite3_errmsg(db)) + " (" + std::to_string(rc) + ")"
            : std::string(sqlite3_errstr(rc));
}

// Resets a statement after use so it holds no read lock and no stale binding.
struct StatementReset {
  sqlite3_stmt* stmt;
  ~StatementReset() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

// The path as a file: URI path, every byte outside the unreserved set percent-encoded.
std::string UriPath(const std::filesystem::path& path) {
  std::string absolute = std::filesystem::absolute(path).string();
  std::string out;
  static const char* kHex = "0123456789ABCDEF";
  for (unsigned char c : absolute) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(std::filesystem::path file) : path_(std::move(file)) {
  EnsureOpen(false);
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  Close();
}

void SqlitePreferenceStore::Close() {
  sqlite3_finalize(selectStmt_);
  sqlite3_finalize(upsertStmt_);
  sqlite3_finalize(deleteStmt_);
  selectStmt_ = upsertStmt_ = deleteStmt_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  readOnly_ = false;
}

bool SqlitePreferenceStore::EnsureOpen(bool forWrite) {
  if (db_ && !(forWrite && readOnly_)) return true;
  Close();
  if (Open(false)) return true;
  // A read-only file or folder: the saved record can still be loaded; each write then tries
  // the read-write open again, so a folder that becomes writable is used at the next save.
  if (!forWrite && std::filesystem::is_regular_file(path_) && Open(true)) {
    spdlog::warn("preference store {}: opened read-only; saves will fail", path_.string());
    return true;
  }
  return false;
}

bool SqlitePreferenceStore::Open(bool readOnly) {
  sqlite3* db = nullptr;
  int rc;
  if (readOnly) {
    // A WAL database in a folder we cannot write cannot make its shared-memory file, so it is
    // read as immutable: no locks, no -shm. Only used when writing is impossible anyway.
    std::string uri = "file:" + UriPath(path_) + "?immutable=1";
    rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  } else {
    rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  }
  auto fail = [&](const char* step) {
    spdlog::error("preference store {}: cannot {}: {}", path_.string(), step, ErrorText(db, rc));
    db_ = db;  // so Close releases whatever was made
    Close();
    return false;
  };
  if (rc != SQLITE_OK) return fail("open");
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  if (!readOnly) {
    // WAL: a write appends to the log and commits atomically; a torn append is ignored on the
    // next open. FULL: the commit is on disk before the write call returns.
    sqlite3_stmt* mode = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(mode);
    const unsigned char* text = rc == SQLITE_ROW ? sqlite3_column_text(mode, 0) : nullptr;
    std::string journal = text ? reinterpret_cast<const char*>(text) : "";
    sqlite3_finalize(mode);
    if (rc != SQLITE_ROW) return fail("set the journal mode");
    if (journal != "wal")
      spdlog::warn("preference store {}: journal mode is {}, not wal", path_.string(), journal);
    rc = sqlite3_exec(db,
                      "PRAGMA synchronous=FULL;"
                      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, "
                      "value TEXT NOT NULL)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail("create the table");
  }

  db_ = db;
  readOnly_ = readOnly;
  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } statements[] = {
      {&selectStmt_, "SELECT value FROM prefs WHERE key = ?1"},
      {&upsertStmt_,
       "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
       "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
      {&deleteStmt_, "DELETE FROM prefs WHERE key = ?1"},
  };
  for (auto& st : statements) {
    rc = sqlite3_prepare_v3(db_, st.sql, -1, SQLITE_PREPARE_PERSISTENT, st.stmt, nullptr);
    if (rc != SQLITE_OK) return fail("prepare a statement");
  }
  return true;
}

PrefRead SqlitePreferenceStore::Read(const std::string& key) {
  if (!EnsureOpen(false)) return {PrefRead::Status::Failed, {}};
  StatementReset reset{selectStmt_};
  sqlite3_bind_text(selectStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  int rc = sqlite3_step(selectStmt_);
  if (rc == SQLITE_DONE) return {PrefRead::Status::Missing, {}};
  if (rc != SQLITE_ROW) {
    spdlog::error("preference store {}: cannot read {}: {}", path_.string(), key,
                  ErrorText(db_, rc));
    return {PrefRead::Status::Failed, {}};
  }
  const auto* text = static_cast<const char*>(sqlite3_column_blob(selectStmt_, 0));
  int size = sqlite3_column_bytes(selectStmt_, 0);
  return {PrefRead::Status::Found, text ? std::string(text, static_cast<size_t>(size)) : ""};
}

bool SqlitePreferenceStore::RunWrite(sqlite3_stmt* stmt, const char* what) {
  StatementReset reset{stmt};
  // One statement in autocommit mode is one transaction: on any failure (full disk, read-only
  // file, lock timeout) SQLite rolls it back and the stored value stays as it was.
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) return true;
  spdlog::error("preference store {}: cannot {}: {}", path_.string(), what, ErrorText(db_, rc));
  return false;
}

bool SqlitePreferenceStore::SetString(const std::string& key, const std::string& value) {
  if (!EnsureOpen(true)) return false;
  sqlite3_bind_text(upsertStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_text64(upsertStmt_, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
  return RunWrite(upsertStmt_, "write");
}

bool SqlitePreferenceStore::DeleteKey(const std::string& key) {
  if (!EnsureOpen(true)) return false;
  sqlite3_bind_text(deleteStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  return RunWrite(deleteStmt_, "delete");
}
