#pragma once
// The save record in its stored form: an MS-NRBF object graph rooted at PlayerModel, each class
// with its members in declaration order, Base64-encoded into one line of text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/player_model.h"
#include "platform/nrbf/nrbf.h"

// The library our record classes are recorded in. Ours; nothing reads it back.
inline constexpr std::string_view kSaveLibraryName =
    "Stuntline.Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// ---- record <-> graph ------------------------------------------------------------------------
nrbf::Graph PlayerModelToGraph(const PlayerModel& player);
// Members are matched by name; a missing one reads as zero. Throws nrbf::Error when the root is
// not a PlayerModel or a member holds the wrong kind of value.
PlayerModel PlayerModelFromGraph(const nrbf::Graph& graph);

// ---- record <-> bytes and text ---------------------------------------------------------------
std::vector<uint8_t> EncodePlayerModel(const PlayerModel& player);  // throws nrbf::Error
PlayerModel DecodePlayerModel(std::span<const uint8_t> bytes);      // throws nrbf::Error
std::string EncodeSaveText(const PlayerModel& player);              // Base64 of the bytes

struct SaveTextDecode {
  std::optional<PlayerModel> record;  // none when the text is not a save record
  std::string error;                  // why not, for the log and the save tools
};
SaveTextDecode DecodeSaveText(std::string_view text);  // Base64 -> NRBF -> PlayerModel
