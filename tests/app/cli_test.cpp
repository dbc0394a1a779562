/*
 * Exercises the command line both in process, through RunCommandLine with string streams, and as
 * the built executable through std::system, and compares exit codes and text. The codes follow one
 * scheme: 0 for success, 2 for a command line that cannot be accepted, 1 for a valid command that
 * fails at its work. A separate table test covers the UTC time parser and formatters. Tests that
 * keep data put the process id in their folder name, so that parallel runs do not share a store.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/cli.h"
#include "platform/app/utc_time.h"

namespace {
struct CliResult {
  int code;
  std::string out, err;
};

CliResult Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = RunCommandLine(args, out, err);
  return {code, out.str(), err.str()};
}

// Counts line feeds, not lines of text: a message without its closing line feed gives 0, so the
// check for 1 also requires the message to be terminated.
int CountLines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}
}  // namespace

TEST(CommandLine, BadOptionsExitTwoWithOneLine) {
  // --seconds and --frames are each accepted alone in the tests below, so that case fails only for
  // the combination. 2026-02-30 has the right shape but names no real day.
  const std::vector<std::vector<std::string>> cases = {
      {"--frames", "x"},
      {"--frames", "0"},
      {"--seconds", "-1"},
      {"--seconds", "nan"},
      {"--bogus"},
      {"--seconds", "1", "--frames", "2"},
      {"--utc-now", "tomorrow"},
      {"--utc-now", "2026-02-30"},
  };
  for (const auto& args : cases) {
    CliResult r = Cli(args);
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("stuntline: "), std::string::npos);
  }
}

TEST(CommandLine, HelpAndVersionSucceed) {
  CliResult help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  CliResult version = Cli({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_NE(version.out.find("stuntline "), std::string::npos);
}

TEST(CommandLine, HeadlessTimedRunExitsZero) {
  // Never the player's own data folder.
  std::string dir = ::testing::TempDir() + "stuntline-cli-run-" + std::to_string(::getpid());
  EXPECT_EQ(Cli({"--headless", "--frames", "10", "--data-dir", dir}).code, 0);
  // The real executable, as scripts call it.
  std::string cmd = std::string(STUNTLINE_BINARY) + " --headless --seconds 5 --data-dir " + dir +
                    " >/dev/null 2>&1";
  // std::system returns an encoded wait status, not the exit code; only a normal exit with code 0
  // makes the whole value 0, so this needs no decoding.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::string bad = std::string(STUNTLINE_BINARY) + " --frames x >/dev/null 2>&1";
  int status = std::system(bad.c_str());
  // WEXITSTATUS means something only after a normal exit, hence this check first.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::filesystem::remove_all(dir);
}

TEST(UtcTime, ParsesIsoInstants) {
  // Offsets are subtracted to reach UTC: 01:30 at +02:00 is 23:30 the day before, and 23:59:59 at
  // -00:30 on a leap day becomes 00:29:59 on 1 March.
  struct Case {
    const char* text;
    const char* expected;  // formatted back, or null for a reject
  } cases[] = {
      {"2026-12-23T08:30:00Z", "2026-12-23T08:30:00.000Z"},
      {"2026-12-23T08:30Z", "2026-12-23T08:30:00.000Z"},
      {"2026-12-23", "2026-12-23T00:00:00.000Z"},
      {"2026-12-23T08:30:00.250Z", "2026-12-23T08:30:00.250Z"},
      {"2026-12-23T01:30:00+02:00", "2026-12-22T23:30:00.000Z"},
      {"2024-02-29T23:59:59-00:30", "2024-03-01T00:29:59.000Z"},
      {"2026-13-01", nullptr},
      {"2026-12-23T24:00:00Z", nullptr},
      {"2026-12-23T08:30:00Q", nullptr},
      {"20261223", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto t = ParseIso8601Utc(c.text);
    if (!c.expected) {
      EXPECT_FALSE(t.has_value()) << c.text;
    } else {
      // Stops the test here, because the next line dereferences the optional.
      ASSERT_TRUE(t.has_value()) << c.text;
      EXPECT_EQ(FormatIso8601Utc(*t), c.expected);
    }
  }
  EXPECT_EQ(FormatFileStampUtc(*ParseIso8601Utc("2026-12-23T08:30:05Z")), "20261223T083005Z");
}

TEST(CommandLine, SaveToolsReachTheStoreOfADataFolder) {
  std::string dir = ::testing::TempDir() + "stuntline-cli-save-" + std::to_string(::getpid());
  std::string bin = STUNTLINE_BINARY;
  // Output goes to a file beside the data folder, since the shell opens it before the folder
  // exists. Each call overwrites it. A run that did not exit normally gives -1, which matches no
  // expected code.
  auto run = [&](const std::string& args) {
    int status = std::system((bin + " " + args + " >" + dir + ".out 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // A leftover folder under the same process id would make the first "save show" succeed.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(run("save show --data-dir " + dir), 1);  // nothing stored yet
  EXPECT_EQ(run("--headless --seconds 1 --data-dir " + dir), 0);
  EXPECT_EQ(run("save show --data-dir " + dir), 0);
  // Must be read before the next run call replaces the output of "save show".
  std::ifstream shown(dir + ".out");
  std::string json((std::istreambuf_iterator<char>(shown)), std::istreambuf_iterator<char>());
  EXPECT_NE(json.find("\"dayLogin\": 1"), std::string::npos) << json;
  EXPECT_EQ(run("save export " + dir + "/copy.txt --data-dir " + dir), 0);
  EXPECT_EQ(run("nrbf dump " + dir + "/copy.txt"), 0);
  EXPECT_EQ(run("save import " + dir + "/missing.txt --data-dir " + dir), 1);
  EXPECT_EQ(run("save"), 2);  // a subcommand is required
  EXPECT_EQ(run("levels validate"), 0);  // every shipped track
  // An exported save exists and is readable but is not a track, so validation itself has to reject
  // it.
  EXPECT_EQ(run("levels validate " + dir + "/copy.txt"), 1);
  std::filesystem::remove_all(dir);
  std::filesystem::remove(dir + ".out");
}
