#include "app/cli.h"

#include <cmath>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/game_runner.h"
#include "platform/app/utc_time.h"
#include "platform/core/log.h"

namespace {
// One readable line for a bad number, instead of the parser's range dump.
template <class T>
std::string CheckPositive(const std::string& v, const char* what) {
  T parsed{};
  if (!CLI::detail::lexical_cast(v, parsed) || !(parsed > 0) || !std::isfinite(static_cast<double>(parsed)))
    return "'" + v + "' is not " + what;
  return {};
}

// CLI11 throws for help and version too; those are successes with their own output.
int Report(const CLI::App& app, const CLI::ParseError& e, std::ostream& out, std::ostream& err) {
  if (e.get_name() == "CallForHelp" || e.get_name() == "CallForAllHelp") {
    out << app.help();
    return 0;
  }
  if (e.get_name() == "CallForVersion") {
    out << "stuntline " << STUNTLINE_VERSION << "\n";
    return 0;
  }
  err << "stuntline: " << e.what() << " (see stuntline --help)\n";
  return 2;
}
}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"Stuntline: a car-stunt driving game", "stuntline"};
  app.set_version_flag("--version", std::string("stuntline ") + STUNTLINE_VERSION);
  GlobalOptions opt;
  app.add_flag("--headless", opt.headless, "Run without a window, on the simulated clock");
  app.add_option("--data-dir", opt.dataDir, "Folder of the save data (default: $XDG_DATA_HOME/stuntline)");
  auto* seconds = app.add_option("--seconds", opt.seconds, "Simulated seconds to run, then exit")
                      ->check([](const std::string& v) { return CheckPositive<float>(v, "a number of seconds above 0"); });
  auto* frames = app.add_option("--frames", opt.frames, "Frames to run, then exit")
                     ->check([](const std::string& v) { return CheckPositive<long>(v, "a whole number of frames above 0"); });
  seconds->excludes(frames);
  app.add_flag("--offline", opt.offline, "Start with no internet connection");
  app.add_option("--utc-now", opt.utcNow, "Starting instant of the wall clock (ISO-8601, e.g. 2026-12-23T08:00:00Z)")
      ->check([](const std::string& v) {
        return ParseIso8601Utc(v) ? std::string() : std::string("not an ISO-8601 instant: ") + v;
      });
  app.add_option("--log", opt.logFile, "Also write the log to this file");

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return Report(app, e, out, err);
  }

  if (!InitLogging(opt.logFile)) return 2;
  return RunGame(opt, out, err);
}
