/*
 * Picks the folder for stored data and creates it. ResolveDataDir prefers a non-empty flag and
 * otherwise asks DefaultDataDir, which falls back from the XDG variable to the home folder, and to
 * a relative folder when no home is known.
 */
#include "platform/app/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include <spdlog/spdlog.h>

namespace {

std::filesystem::path HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // No HOME (a service or a stripped environment): the password database still knows.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry still gives a zero result, so found is tested as well. pw_dir points
  // into buf, and the returned path copies the text before buf is destroyed.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

std::filesystem::path DefaultDataDir() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return std::filesystem::path(xdg) / "stuntline";
  std::filesystem::path home = HomeDir();
  if (home.empty()) {
    spdlog::warn("no home folder known; keeping data in the current folder");
    return std::filesystem::path("stuntline-data");
  }
  return home / ".local" / "share" / "stuntline";
}

}  // namespace

std::filesystem::path ResolveDataDir(const std::optional<std::string>& flag) {
  std::filesystem::path dir =
      flag && !flag->empty() ? std::filesystem::path(*flag) : DefaultDataDir();
  std::error_code ec;
  // A folder that already exists is no error. The path is returned even when creation fails.
  std::filesystem::create_directories(dir, ec);
  if (ec) spdlog::error("cannot create the data folder {}: {}", dir.string(), ec.message());
  return dir;
}
