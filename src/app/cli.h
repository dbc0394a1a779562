#pragma once
// The command line: options, subcommands, and the runners they start.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct GlobalOptions {
  bool headless = false;
  std::optional<std::string> dataDir;  // --data-dir
  std::optional<float> seconds;        // --seconds: simulated seconds to run, then exit 0
  std::optional<long> frames;          // --frames: frames to run, then exit 0
  bool offline = false;                // --offline: no internet reachability
  std::optional<std::string> utcNow;   // --utc-now: the wall clock's starting instant
  std::optional<std::string> logFile;  // --log
  bool noAnalytics = false;            // --no-analytics: the analytics dependency check fails
  std::optional<std::string> remoteConfigUrl;  // --remote-config URL: where the rules come from
  std::optional<std::string> audioOut;         // --audio-out FILE: the run's sound as a WAV file
  std::optional<std::string> window;           // --window WxH: window size in screen points
  bool fullscreen = false;                     // --fullscreen
  std::optional<std::string> screenshot;       // --screenshot FILE: PNG of the run's last frame
  std::optional<std::string> adsProfile;       // --ads-profile FILE: the ad networks' test mode
};

// Parses and runs; returns the process exit code (2 for a bad command line).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
