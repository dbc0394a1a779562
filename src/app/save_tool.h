#pragma once
// `stuntline save show | export FILE | import FILE`: look at, copy out and replace the stored
// save record. Each answers an exit code and writes its messages to the given streams.

#include <filesystem>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/player_model.h"

struct SaveToolContext {
  std::filesystem::path dataDir;  // the folder holding the preference database
  std::string appId;              // the key of the save record
};

int RunSaveShow(const SaveToolContext& ctx, std::ostream& out, std::ostream& err);  // JSON
int RunSaveExport(const SaveToolContext& ctx, const std::filesystem::path& file, std::ostream& out,
                  std::ostream& err);  // the stored Base64 text into FILE
// Base64 text or raw NRBF; refused unless it is a PlayerModel. The replaced value is kept first
// in save-backup-<UTC time>.txt in the data folder.
int RunSaveImport(const SaveToolContext& ctx, const std::filesystem::path& file, std::ostream& out,
                  std::ostream& err);

// The record as JSON with its own field names, in stored order; date-times as ISO-8601 text.
nlohmann::ordered_json SaveRecordToJson(const PlayerModel& player);
