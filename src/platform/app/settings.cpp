/*
 * Loads the settings file into a checked structure and locates the assets folder. LoadAppSettings
 * parses the file, then checks one key after another and stops at the first problem, so a result
 * carries either settings or an error. Absent keys keep the defaults of AppSettings, and keys it
 * does not know are left in the raw copy without complaint.
 */
#include "platform/app/settings.h"

#include <unistd.h>
#include <fstream>
#include <system_error>

#include "platform/app/application.h"

namespace {
std::string Describe(const std::filesystem::path& f, const std::string& path,
                     const std::string& what) {
  return f.string() + ": " + path + ": " + what;
}

// Reads an optional string member that must be an https: address.
bool ReadUrl(const nlohmann::json& j, const char* key, std::string& out,
             const std::filesystem::path& f, std::string& err) {
  // A missing key succeeds and leaves out untouched. This test must come before the lookup,
  // because operator[] on a const json requires the key to exist.
  if (!j.contains(key)) return true;
  const auto& v = j[key];
  std::string path = std::string("/") + key;
  if (!v.is_string()) {
    err = Describe(f, path, "expected a string");
    return false;
  }
  // An empty string fails too, so a page is left out by omitting its key, not by blanking it.
  if (!IsHttpsUrl(v.get<std::string>())) {
    err = Describe(f, path, "expected an https:// address");
    return false;
  }
  out = v.get<std::string>();
  return true;
}
}  // namespace

SettingsResult LoadAppSettings(const std::filesystem::path& file) {
  SettingsResult r;
  std::ifstream in(file);
  if (!in) {
    r.error = Describe(file, "/", "cannot be read");
    return r;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error& e) {
    r.error = Describe(file, "/", std::string("not valid JSON (") + e.what() + ")");
    return r;
  }
  // Valid JSON can also be an array or a number. contains() is false for every key of those, so
  // without this check such a file would load as all defaults.
  if (!j.is_object()) {
    r.error = Describe(file, "/", "expected an object");
    return r;
  }
  AppSettings s;
  if (j.contains("applicationIdentifier")) {
    const auto& v = j["applicationIdentifier"];
    if (!v.is_string() || v.get<std::string>().empty()) {
      r.error = Describe(file, "/applicationIdentifier", "expected a non-empty string");
      return r;
    }
    s.applicationIdentifier = v.get<std::string>();
  }
  if (!ReadUrl(j, "storeUrlAndroid", s.storeUrlAndroid, file, r.error)) return r;
  if (!ReadUrl(j, "gameStoreUrl", s.gameStoreUrl, file, r.error)) return r;
  if (j.contains("network")) {
    const auto& n = j["network"];
    if (!n.is_object()) {
      r.error = Describe(file, "/network", "expected an object");
      return r;
    }
    if (n.contains("reachable")) {
      if (!n["reachable"].is_boolean()) {
        r.error = Describe(file, "/network/reachable", "expected true or false");
        return r;
      }
      s.networkReachable = n["reachable"].get<bool>();
    }
  }
  if (j.contains("analytics")) {
    const auto& a = j["analytics"];
    if (!a.is_object()) {
      r.error = Describe(file, "/analytics", "expected an object");
      return r;
    }
    if (a.contains("available")) {
      if (!a["available"].is_boolean()) {
        r.error = Describe(file, "/analytics/available", "expected true or false");
        return r;
      }
      s.analyticsAvailable = a["available"].get<bool>();
    }
  }
  // Moved only after the last lookup, since the checks above read from j.
  s.raw = std::move(j);
  r.settings = std::move(s);
  return r;
}

std::filesystem::path FindAssetsDir() {
  namespace fs = std::filesystem;
  // The override is returned as given, with no check that it holds a settings file.
  if (const char* env = std::getenv("STUNTLINE_ASSETS"); env && *env) return fs::path(env);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // The settings file marks a real assets folder. For /opt/game/bin/app this tries
    // /opt/game/bin/assets, then /opt/game/assets; if neither has the file, the fallback below is
    // returned unchecked.
    for (fs::path dir : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets"})
      if (fs::is_regular_file(dir / "settings.json", ec)) return dir;
  }
#ifdef STUNTLINE_SOURCE_ASSETS
  return fs::path(STUNTLINE_SOURCE_ASSETS);
#else
  return fs::path("assets");
#endif
}
