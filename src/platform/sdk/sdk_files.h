#pragma once
// The small state files the stand-in services keep in the data folder (remote-config.json,
// consent.json): written whole through a temporary file and a rename, so a crash or a full disk
// leaves the previous file intact.

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Writes text to file atomically, creating the folder. false (with error) when it fails; the
// previous file is then unchanged.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text,
                         std::string* error);

// The JSON object in file. None when the file is absent (error empty) or unreadable, not JSON or
// not an object (error says which).
std::optional<nlohmann::json> ReadJsonObjectFile(const std::filesystem::path& file,
                                                 std::string* error);
