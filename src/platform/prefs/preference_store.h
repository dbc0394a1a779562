#pragma once
// The engine's key-value preference store: string keys to string values.

#include <map>
#include <optional>
#include <string>

// What a read found. Failed means the store could not answer (not the same as Missing): callers
// that would otherwise write a fresh value over an unread one must tell the two apart.
struct PrefRead {
  enum class Status { Found, Missing, Failed };
  Status status = Status::Missing;
  std::string value;  // the stored text when Found, else empty
};

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  // ---- reads ---------------------------------------------------------------------------------
  virtual PrefRead Read(const std::string& key) = 0;  // found / missing / failed (logged)
  std::optional<std::string> GetString(const std::string& key);  // the value; none when absent
  bool HasKey(const std::string& key);                           // a value is stored under key

  // ---- writes (each whole or not at all) -----------------------------------------------------
  virtual bool SetString(const std::string& key, const std::string& value) = 0;  // false: failed
  virtual bool DeleteKey(const std::string& key) = 0;  // true also when there was nothing to delete
};

// Lives only in memory; for unit tests. Writes can be made to fail to test the callers.
class MemoryPreferenceStore : public PreferenceStore {
 public:
  PrefRead Read(const std::string& key) override;
  bool SetString(const std::string& key, const std::string& value) override;
  bool DeleteKey(const std::string& key) override;

  bool failWrites = false;  // every write answers false and changes nothing
  bool failReads = false;   // every read answers Failed
  int writes = 0;           // successful writes so far
  std::map<std::string, std::string> values;
};
