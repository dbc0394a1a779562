// `stuntline drive`: the whole game headless, the autopilot on level 1 of a new player, one JSON
// line with the result; and the errors that end in exit code 1.

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "app/cli.h"
#include "app/drive_tool.h"
#include "support/scratch_files.h"

namespace {

using testfiles::ScratchDir;

struct DriveRun {
  int code = -1;
  std::string out, err;
};

DriveRun Drive(std::vector<std::string> args, const ScratchDir& data) {
  args.insert(args.begin(), "drive");
  args.insert(args.end(), {"--data-dir", data.path().string()});
  std::ostringstream out, err;
  DriveRun r;
  r.code = RunCommandLine(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

TEST(DriveTool, FinishesLevelOneOfAFreshPlayerAndPaysWhatItReports) {
  ScratchDir data;
  DriveRun r = Drive({"--level", "1"}, data);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["result"], "complete") << r.out;
  EXPECT_EQ(j["mode"], 1);
  EXPECT_EQ(j["level"], 1);
  EXPECT_GT(j["time"].get<double>(), 5);
  EXPECT_LT(j["time"].get<double>(), 60);
  EXPECT_GE(j["stars"].get<int>(), 1);
  EXPECT_LE(j["stars"].get<int>(), 3);
  EXPECT_GT(j["coinsPickedUp"].get<int>(), 0);
  EXPECT_GT(j["coinsPaid"].get<int>(), 0);
  EXPECT_EQ(j["coinsAfter"].get<int>() - j["coinsBefore"].get<int>(), j["coinsPaid"].get<int>());

  // The result was recorded: the save tool shows the coins and the next level.
  std::ostringstream out, err;
  ASSERT_EQ(RunCommandLine({"save", "show", "--data-dir", data.path().string()}, out, err), 0)
      << err.str();
  nlohmann::json record = nlohmann::json::parse(out.str());
  EXPECT_EQ(record["currentGold"], j["coinsAfter"]);
}

// Off the road into a fail zone: the revive offer is declined and the fail screen's coins taken.
TEST(DriveTool, ACrashDeclinesTheReviveAndEndsAsAFailThatPaysWhatItReports) {
  ScratchDir data;
  DriveOptions options;
  options.level = 2;
  options.leaveRoadAt = 60;
  std::ostringstream out, err;
  ASSERT_EQ(RunDrive(options, data.path().string(), out, err), 0) << err.str();
  nlohmann::json j = nlohmann::json::parse(out.str());
  EXPECT_EQ(j["result"], "fail") << out.str();
  EXPECT_EQ(j["stars"], 0);
  EXPECT_GE(j["coinsPaid"].get<int>(), 0);
  EXPECT_EQ(j["coinsAfter"].get<int>() - j["coinsBefore"].get<int>(), j["coinsPaid"].get<int>());
}

TEST(DriveTool, ALevelTheCatalogLacksIsAnError) {
  ScratchDir data;
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--level", "99"}, {"--level", "1", "--mode", "7"}}) {
    DriveRun r = Drive(args, data);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find("no level"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  DriveRun bad = Drive({"--level", "0"}, data);  // not a level id at all: a bad command line
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("'0' is not a level id"), std::string::npos) << bad.err;
}

}  // namespace
