#pragma once
// `stuntline [--headless] --autoplay [--levels N] [--seed S] [--data-dir D]`: the game played by
// the player bot, through its real screens (in the window too, for a person to watch). One line
// per level taken, flushed as it is printed:
//
//   level 3: mode 1 level 3 complete time 31.2 s stars 3 earned 540 coins 1620 rss 74.1 MB record
//   ok
//
// then a summary: levels played, completed, coins, time. "record ok" says the save record in the
// data folder decoded right after the result screen paid, with the same coin balance. Exit 0
// when every level asked for was played, 1 when the bot got stuck or the game failed to start.

#include <cstdint>
#include <iosfwd>

#include "app/cli.h"

namespace CLI {
class App;
}

struct AutoplayOptions {
  bool enabled = false;  // --autoplay
  int levels = 5;        // --levels: result screens to take
  uint32_t seed = 1;     // --seed: the bot's pauses, choices and driving
};

// ==== The command ================================================================================

void AddAutoplayOptions(CLI::App& app, AutoplayOptions& options);  // --autoplay, --levels, --seed
int RunAutoplay(const GlobalOptions& global, const AutoplayOptions& options, std::ostream& out,
                std::ostream& err);

// ---- pieces (tests) -----------------------------------------------------------------------------
double ResidentMegabytes();  // this process's resident memory, from /proc/self/statm; 0 if unknown
