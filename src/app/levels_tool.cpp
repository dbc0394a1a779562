/*
 * Gathers track files from the arguments or from the catalog, loads each one and turns the
 * loader's answers into messages and an exit code. An invalid track does not stop the loop, so one
 * run reports on them all.
 */
#include "app/levels_tool.h"

#include <set>

#include "game/catalog_loader.h"
#include "level/track_format.h"

int RunLevelsValidate(const std::vector<std::string>& files, const std::filesystem::path& assetsDir,
                      std::ostream& out, std::ostream& err) {
  // (file to read, name shown in messages)
  std::vector<std::pair<std::filesystem::path, std::string>> tracks;
  if (files.empty()) {
    CatalogLoad catalog = LoadCatalog(assetsDir / "catalog.json");
    if (!catalog.catalog) {
      err << catalog.error << "\n";
      out << "levels validate: the catalog cannot be read, so no track was checked\n";
      return 1;
    }
    std::set<std::string> seen;  // two levels may share a track; check it once
    for (const LevelMode& mode : catalog.catalog->levelData.modes)
      for (const LevelModel& level : mode.listLevels)
        if (seen.insert(level.trackFile).second)
          tracks.emplace_back(assetsDir / level.trackFile, level.trackFile);
  } else {
    // Given files are read as typed, not under assetsDir, and a file named twice is checked twice.
    for (const std::string& f : files) tracks.emplace_back(f, f);
  }

  size_t bad = 0, problems = 0;
  for (const auto& [path, shown] : tracks) {
    TrackLoad load = LoadTrack(path, shown);
    for (const std::string& p : load.problems) err << p << "\n";
    // Validity rests on whether a track came back. Three files, one failing with two problems, end
    // as "1 of 3 invalid (2 problems)" and exit code 1.
    if (!load.track) {
      ++bad;
      problems += load.problems.size();
    }
  }
  if (bad == 0) {
    out << "levels validate: " << tracks.size() << (tracks.size() == 1 ? " track" : " tracks")
        << " checked, all valid\n";
    return 0;
  }
  out << "levels validate: " << bad << " of " << tracks.size() << " invalid (" << problems
      << (problems == 1 ? " problem" : " problems") << ")\n";
  return 1;
}
