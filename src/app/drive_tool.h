#pragma once
// `stuntline drive --level N [--mode M] [--data-dir D] [--seed S]`: plays one level headless with
// the autopilot at the wheel and prints one JSON line with what came of it:
//
//   {"mode":1,"level":1,"result":"complete","time":31.25,"stars":3,"coinsPickedUp":18,
//    "coinsPaid":540,"coinsBefore":0,"coinsAfter":540}
//
// The game starts as usual (splash, main scene, garage) on the simulated clock, offline, with the
// save record of the data folder; then the road to the level is the level select's (the record's
// currentLevel and currentMode, GameController::StartLevel). A crash's revive offer is declined
// and the result pop-up is answered as a player who takes the coins without watching
// advertisements. "result" is "complete", "fail" or "time_up". Exit 0 when the run ended either
// way, 1 on an error (no such level, a level that cannot be built, a run that never ends).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

struct DriveOptions {
  int32_t level = 1;       // level id within the mode
  int32_t mode = 1;        // level mode id (1 GT_STUNT, 2 TORVOLT)
  uint32_t seed = 1;       // the autopilot's
  float leaveRoadAt = -1;  // metres along the line where the autopilot steers off (tests); < 0:
                           // never
};

// ==== The command ================================================================================

CLI::App* AddDriveCommand(CLI::App& app, DriveOptions& options);  // registers `drive`
int RunDrive(const DriveOptions& options, const std::optional<std::string>& dataDir,
             std::ostream& out, std::ostream& err);
