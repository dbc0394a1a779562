/*
 * Turns the command line into one run of the game or of a tool. RunCommandLine declares the
 * options and subcommands, binding them to local structs and strings, and app.parse fills these or
 * throws; Report turns the throw into output and an exit code. After a clean parse, logging starts
 * and the first matching branch picks the runner, whose return value becomes the exit code.
 * Subcommands are tested before --autoplay, and the plain game is what remains.
 */
#include "app/cli.h"

#include <cmath>
#include <iostream>

#include <CLI/CLI.hpp>

#include "app/autoplay.h"
#include "app/drive_tool.h"
#include "app/game_runner.h"
#include "app/levels_tool.h"
#include "app/strings_tool.h"
#include "app/nrbf_tool.h"
#include "app/save_tool.h"
#include "frontend/window.h"
#include "platform/app/data_dir.h"
#include "platform/app/settings.h"
#include "platform/app/utc_time.h"
#include "platform/core/log.h"

namespace {
// One readable line for a bad number, instead of the parser's range dump.
template <class T>
std::string CheckPositive(const std::string& v, const char* what) {
  // Returns an empty string for a good value and the error text for a bad one, which is how CLI11
  // reads a validator's answer.
  T parsed{};
  // Written as !(parsed > 0) so that NaN fails as well; the isfinite test then turns away
  // infinity. For --frames, "2.5" fails at the cast, since T is long, and gives "'2.5' is not a
  // whole number of frames above 0".
  if (!CLI::detail::lexical_cast(v, parsed) || !(parsed > 0) ||
      !std::isfinite(static_cast<double>(parsed)))
    return "'" + v + "' is not " + what;
  return {};
}

// CLI11 throws for help and version too; those are successes with their own output.
int Report(const CLI::App& app, const CLI::ParseError& e, std::ostream& out, std::ostream& err) {
  // The name tells the requests for help or version, which go to out with code 0, from real
  // mistakes, which go to err with code 2.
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
  // The options keep references to this struct and write to it during app.parse, so it has to
  // outlive the parse. The same holds for the file names, trackFiles and the autoplay and drive
  // options below.
  GlobalOptions opt;
  app.add_flag("--headless", opt.headless, "Run without a window, on the simulated clock");
  app.add_option("--data-dir", opt.dataDir,
                 "Folder of the save data (default: $XDG_DATA_HOME/stuntline)");
  auto* seconds = app.add_option("--seconds", opt.seconds, "Simulated seconds to run, then exit")
                      ->check([](const std::string& v) {
                        return CheckPositive<float>(v, "a number of seconds above 0");
                      });
  auto* frames = app.add_option("--frames", opt.frames, "Frames to run, then exit")
                     ->check([](const std::string& v) {
                       return CheckPositive<long>(v, "a whole number of frames above 0");
                     });
  // Giving both limits is a parse error, so a runner gets at most one of them from the command
  // line.
  seconds->excludes(frames);
  app.add_flag("--offline", opt.offline, "Start with no internet connection");
  app.add_option("--utc-now", opt.utcNow,
                 "Starting instant of the wall clock (ISO-8601, e.g. 2026-12-23T08:00:00Z)")
      ->check([](const std::string& v) {
        return ParseIso8601Utc(v) ? std::string() : std::string("not an ISO-8601 instant: ") + v;
      });
  app.add_option("--log", opt.logFile, "Also write the log to this file");
  app.add_flag("--no-analytics", opt.noAnalytics, "Turn the analytics service off for this run");
  app.add_option("--remote-config", opt.remoteConfigUrl,
                 "Source of the remote configuration (https://, loopback http:// or file://)");
  app.add_option("--ads-profile", opt.adsProfile,
                 "The ad networks' test-mode profile (JSON: fill, latency, failures)");
  app.add_option("--audio-out", opt.audioOut,
                 "Write the run's sound to this WAV file (16-bit stereo, 44.1 kHz)");
  app.add_option("--window", opt.window,
                 "Window size in screen points, e.g. 1600x900 (default 1280x720)")
      ->check([](const std::string& v) {
        // The two numbers are thrown away: this is a check, and opt.window keeps the text as
        // typed.
        int w = 0, h = 0;
        return ParseWindowSize(v, w, h) ? std::string()
                                        : "not a window size WIDTHxHEIGHT (64 to 16384): " + v;
      });
  app.add_flag("--fullscreen", opt.fullscreen,
               "Fill the screen (borderless, at the desktop's size)");
  // The exclusion is looked up by name among the options already registered, so --headless must be
  // added before this line; CLI11 throws on a name it does not know.
  app.add_option("--screenshot", opt.screenshot, "Save the run's last frame as a PNG file")
      ->excludes("--headless");
  // Options of the main command also work after a subcommand (`save show --data-dir D`).
  app.fallthrough();

  // ---- save tools ----
  auto* save = app.add_subcommand("save", "Look at, export or import the stored save record");
  // Exactly one of show, export and import must follow: a bare "save" is a parse error with exit
  // code 2. The dispatch at the end relies on this.
  save->require_subcommand(1);
  auto* saveShow = save->add_subcommand("show", "Print the stored record as JSON");
  std::string exportFile, importFile, dumpFile;
  auto* saveExport =
      save->add_subcommand("export", "Write the stored record (Base64 text) to FILE");
  saveExport->add_option("FILE", exportFile, "Destination file")->required();
  auto* saveImport =
      save->add_subcommand("import", "Replace the stored record with FILE (Base64 or raw)");
  saveImport->add_option("FILE", importFile, "Source file")->required();
  // An unknown option climbs one level at a time, from show to save and from save to the main
  // command, so fall-through has to be on at both levels.
  for (auto* sub : {save, saveShow, saveExport, saveImport}) sub->fallthrough();

  auto* levels = app.add_subcommand("levels", "Check the game's track files");
  levels->require_subcommand(1);
  std::vector<std::string> trackFiles;
  auto* levelsValidate = levels->add_subcommand(
      "validate", "Validate track files (default: every track the catalog names)");
  levelsValidate->add_option("FILE", trackFiles, "Track files to check");
  for (auto* sub : {levels, levelsValidate}) sub->fallthrough();

  auto* strings = app.add_subcommand("strings", "Check the game's text tables");
  strings->require_subcommand(1);
  auto* stringsCheck =
      strings->add_subcommand("check", "Every language has every English key, and no other");
  for (auto* sub : {strings, stringsCheck}) sub->fallthrough();

  auto* nrbf = app.add_subcommand("nrbf", "Inspect .NET binary-serialised streams");
  nrbf->require_subcommand(1);
  auto* nrbfDump =
      nrbf->add_subcommand("dump", "Print any NRBF stream (raw or Base64) as JSON records");
  nrbfDump->add_option("FILE", dumpFile, "Stream to read")->required();
  for (auto* sub : {nrbf, nrbfDump}) sub->fallthrough();

  AutoplayOptions autoplay;
  AddAutoplayOptions(app, autoplay);
  DriveOptions driveOptions;
  // Both drive and the main command have a --seed. In "drive --level 1 --seed 7" the 7 goes to
  // drive; in "--seed 7 drive --level 1" it goes to the autoplay options.
  auto* drive = AddDriveCommand(app, driveOptions);

  // CLI11's vector overload takes the arguments last first and consumes them from the back, so
  // {"save", "show"} is passed as {"show", "save"}. The program's name must not be in args, as it
  // would be parsed like an argument.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    return Report(app, e, out, err);
  }

  // The log file's name is known only after the parse, so help, version and bad command lines end
  // before logging is set up.
  if (!InitLogging(opt.logFile)) return 2;
  if (nrbfDump->parsed()) return RunNrbfDump(dumpFile, out, err);
  if (levelsValidate->parsed()) return RunLevelsValidate(trackFiles, FindAssetsDir(), out, err);
  if (stringsCheck->parsed()) return RunStringsCheck(FindAssetsDir(), out, err);
  // Of the global options, the data folder is the one handed to drive, which sets up its own
  // headless engine.
  if (drive->parsed()) return RunDrive(driveOptions, opt.dataDir, out, err);
  if (save->parsed()) {
    // The save tools need the application identifier from the settings, so unreadable settings
    // stop them with code 1 before the data folder is resolved.
    SettingsResult settings = LoadAppSettings(FindAssetsDir() / "settings.json");
    if (!settings.settings) {
      err << "stuntline: " << settings.error << "\n";
      return 1;
    }
    SaveToolContext ctx{ResolveDataDir(opt.dataDir), settings.settings->applicationIdentifier};
    if (saveShow->parsed()) return RunSaveShow(ctx, out, err);
    if (saveExport->parsed()) return RunSaveExport(ctx, exportFile, out, err);
    // Import is what is left: the parse let through exactly one of the three subcommands, and the
    // other two have been tested.
    return RunSaveImport(ctx, importFile, out, err);
  }
  if (autoplay.enabled) return RunAutoplay(opt, autoplay, out, err);
  return RunGame(opt, out, err);
}
