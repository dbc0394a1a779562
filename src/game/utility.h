#pragma once
// Turns the save record into one text value in the preference store and back.
// The start-up (and each test) binds the store, the application identifier and the data folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/player_model.h"

class PreferenceStore;

class Utility {
 public:
  // ---- binding ---------------------------------------------------------------------------------
  // store: not owned. appId: the key of the record. dataDir: where a record that cannot be read
  // is copied before anything replaces it (empty: nowhere, so such a record is never replaced).
  static void Bind(PreferenceStore* store, std::string appId, std::filesystem::path dataDir = {});
  static void Unbind();  // back to nothing bound; clears the notice and any pending backup

  // ---- the save record -------------------------------------------------------------------------
  static PlayerModel LoadGameData();  // stored record after the version rule, or a new one
  // Writes the record under the application identifier; false (logged) when it could not, and
  // then the previously stored value is still there.
  static bool SaveGameData(const PlayerModel& saveData);
  static std::vector<uint8_t> ToByteArray(const PlayerModel& data);  // throws nrbf::Error
  // The record in the bytes; none (and "exception: " with the reason in the log) when the bytes
  // are not one.
  static std::optional<PlayerModel> FromByteArray(std::span<const uint8_t> array);
  static PlayerModel CheckVersion(const PlayerModel& player);  // version 0: defaults + coins

  // ---- telling the player ----------------------------------------------------------------------
  // True once after a load found a stored record it could not read (and kept a copy of it).
  static bool TakeUnreadableSaveNotice();
  // The copy of that record, once written; empty before.
  static std::filesystem::path UnreadableSaveBackup();
};

// Writes `text` to <dir>/<prefix><UTC time>.txt (a new file; "-2", "-3"... when taken) and syncs
// it. The path written, or empty (logged) when it could not be written.
std::filesystem::path WriteBackupFile(const std::filesystem::path& dir, const std::string& prefix,
                                      const std::string& text);
