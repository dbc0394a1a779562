#pragma once
// Where the game keeps what it stores (the preference database, save backups).

#include <filesystem>
#include <optional>
#include <string>

// The --data-dir flag when given, else $XDG_DATA_HOME/stuntline, else ~/.local/share/stuntline.
// Creates the folder; a failure to create it is logged (the store then reports its own failure).
std::filesystem::path ResolveDataDir(const std::optional<std::string>& flag);
