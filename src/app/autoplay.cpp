/*
 * Runs the game with a bot at the controls and reports how it went. RunAutoplay hands RunGame a
 * start callback that adds the bot to the engine; the bot's own callbacks then print a line per
 * level and add to a local totals struct. Once RunGame has returned, those totals become the
 * summary and decide the exit code. The callbacks hold references to RunAutoplay's locals, so they
 * must not be called after it returns.
 */
#include "app/autoplay.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/game_runner.h"
#include "bot/player_bot.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  // statm counts in pages, so 18970 resident pages of 4096 bytes come to 74.1 MB.
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

void AddAutoplayOptions(CLI::App& app, AutoplayOptions& options) {
  app.add_flag(
      "--autoplay", options.enabled,
      "The bot plays the game through its screens (with --headless: on the simulated clock)");
  app.add_option("--levels", options.levels, "With --autoplay: levels to play (default 5)")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--seed", options.seed, "With --autoplay: the bot's seed (default 1)");
}

int RunAutoplay(const GlobalOptions& global, const AutoplayOptions& options, std::ostream& out,
                std::ostream& err) {
  GlobalOptions run = global;
  // The bot ends the run; a time limit given on the command line still holds.
  if (!run.seconds && !run.frames) run.seconds = 1e7f;

  struct Totals {
    int played = 0, completed = 0, earned = 0, coins = 0;
    double seconds = 0;  // of play, unscaled
    bool finished = false;
    std::string stuck;
  } totals;

  auto onStart = [&](Engine& engine, PreferenceStore& store) {
    PlayerBotSettings settings;
    settings.levels = options.levels;
    settings.seed = options.seed;
    settings.store = &store;
    settings.recordKey = engine.application().identifier;
    settings.quitWhenDone = true;
    PlayerBot& bot = engine.AddSystem<PlayerBot>(engine, settings);
    bot.onLevel = [&totals, &out, &engine](const PlayedLevel& l) {
      ++totals.played;
      totals.completed += l.result == "complete";
      totals.earned += l.earned;
      // A balance, not a sum: it replaces the last value, while earned adds up. Two levels earning
      // 540 and 300 give 840 earned, and coins is what the second one reported.
      totals.coins = l.coins;
      totals.seconds = engine.time().unscaledTimeAsDouble;
      std::ostringstream line;
      line << std::fixed << std::setprecision(1) << "level " << l.number << ": mode " << l.mode
           << " level " << l.level << " " << l.result << " time " << l.seconds << " s stars "
           << l.stars << " earned " << l.earned << " coins " << l.coins << " rss "
           << ResidentMegabytes() << " MB record " << l.record << "\n";
      out << line.str() << std::flush;  // the kill test reads what was printed before the kill
    };
    // The outcome is kept in totals because it is judged after RunGame has returned.
    bot.onDone = [&totals, &bot] {
      totals.finished = !bot.stuck();
      totals.stuck = bot.stuckReason();
    };
  };
  const int code = RunGame(run, out, err, onStart);
  std::ostringstream summary;
  summary << std::fixed << std::setprecision(1) << "autoplay: " << totals.played
          << " levels played, " << totals.completed << " completed, " << totals.earned
          << " coins earned, " << totals.coins << " coins held, " << totals.seconds
          << " s played\n";
  out << summary.str() << std::flush;
  // A failure of the run itself decides the exit code before the bot's outcome is looked at; the
  // summary is printed in either case.
  if (code != 0) return code;
  if (!totals.stuck.empty()) {
    err << "stuntline: autoplay stuck: " << totals.stuck << "\n";
    return 1;
  }
  // A run cut short by --seconds or --frames gets here without a stuck bot: 3 levels of 5 is still
  // exit code 1.
  if (totals.played < options.levels) {
    err << "stuntline: autoplay ended after " << totals.played << " of " << options.levels
        << " levels\n";
    return 1;
  }
  return 0;
}
