#pragma once
// The command line: options, subcommands, and the runners they start.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct GlobalOptions {
  bool headless = false;
  std::optional<std::string> dataDir;   // --data-dir
  std::optional<float> seconds;         // --seconds: simulated seconds to run, then exit 0
  std::optional<long> frames;           // --frames: frames to run, then exit 0
  bool offline = false;                 // --offline: no internet reachability
  std::optional<std::string> utcNow;    // --utc-now: the wall clock's starting instant
  std::optional<std::string> logFile;   // --log
};

// Parses and runs; returns the process exit code (2 for a bad command line).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
