/*
 * Builds the optional and yes/no reads on the virtual Read, so a concrete store supplies only that
 * one, and implements the in-memory store over a map with switches that force failures.
 */
#include "platform/prefs/preference_store.h"

std::optional<std::string> PreferenceStore::GetString(const std::string& key) {
  PrefRead r = Read(key);
  // A failed read looks like a missing key here; callers that must tell them apart use Read.
  if (r.status != PrefRead::Status::Found) return std::nullopt;
  return std::move(r.value);
}

bool PreferenceStore::HasKey(const std::string& key) {
  return Read(key).status == PrefRead::Status::Found;
}

PrefRead MemoryPreferenceStore::Read(const std::string& key) {
  if (failReads) return {PrefRead::Status::Failed, {}};
  auto it = values.find(key);
  if (it == values.end()) return {PrefRead::Status::Missing, {}};
  return {PrefRead::Status::Found, it->second};
}

bool MemoryPreferenceStore::SetString(const std::string& key, const std::string& value) {
  if (failWrites) return false;
  values[key] = value;
  ++writes;
  return true;
}

bool MemoryPreferenceStore::DeleteKey(const std::string& key) {
  if (failWrites) return false;
  values.erase(key);
  // Deleting an absent key counts as a write too.
  ++writes;
  return true;
}
