// Reading track files: a small valid track and what it gives, a table of broken tracks each
// refused with the right JSON path, files that cannot be read, and the driving-line helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "level/track_format.h"

namespace {

using nlohmann::json;

// A straight road with one ramp, a gate, a finish and something of every kind.
json SmallTrack() {
  // The order of the entries counts, because the tests below reach them by index and expect those
  // indices back in the problem paths: objects 0 is the start, 1 the gate, 2 the finish, 3 the
  // fail zone and 4 the coin line. The driving line runs straight along z from 5 to 180 at x 0, so
  // a place at z 80 lies 75 units along it, and 30 units of line remain past the finish at z 150.
  return json::parse(R"({
    "version": 1,
    "name": "Test Strip",
    "pieces": [
      {"kind": "box", "name": "road", "position": [0, -0.5, 100], "size": [14, 1, 220],
       "color": "#FF8000", "friction": 1.1},
      {"kind": "wedge", "position": [0, 1, 60], "size": [14, 2, 10]},
      {"kind": "cylinder", "position": [10, 2, 60], "size": [3, 4, 3]},
      {"kind": "plane", "position": [0, -20, 100], "rotation": [0, 0, 0], "size": [400, 1, 400]}
    ],
    "objects": [
      {"kind": "StartPoint", "position": [0, 1, 5]},
      {"kind": "CheckPoint", "position": [0, 0, 80], "rotation": [0, 0, 0]},
      {"kind": "FinishPoint", "position": [0, 0, 150], "size": [16, 7, 2]},
      {"kind": "FailPoint", "position": [0, -30, 100], "size": [400, 20, 400]},
      {"kind": "coinLine", "from": [0, 1, 20], "to": [0, 1, 40], "count": 5},
      {"kind": "Star", "position": [0, 1.2, 100]},
      {"kind": "BoxDestructible", "position": [0, 1, 110], "timeDuration": 3},
      {"kind": "Obstacle", "position": [5, 0.8, 120], "size": [2, 1.6, 2]},
      {"kind": "SpiderMan", "position": [-5, 1, 130]},
      {"kind": "TrafficLights", "position": [0, 6, 12], "rotation": [0, 180, 0], "delayTime": 4}
    ],
    "cameraZones": [
      {"kind": "TriggerChangeCamera", "type": "Flying", "position": [0, 4, 66], "size": [14, 6, 8]},
      {"kind": "TriggerChangeCamera", "type": "TPS", "timeSlow": 0.5, "position": [0, 1, 90],
       "size": [14, 4, 20]},
      {"kind": "FixCamera", "addForce": true, "position": [0, 3, 170], "size": [14, 6, 4]}
    ],
    "drivingLine": [
      {"position": [0, 0.5, 5], "speed": 36},
      {"position": [0, 0.5, 105], "speed": 72},
      {"position": [0, 0.5, 180], "speed": 72}
    ]
  })");
}

// Goes through text, as a file would, so a NaN set on the json value reaches the reader as null.
// The name given here is the prefix of the problem lines the tests compare.
TrackLoad Parse(const json& j) {
  return ParseTrack(j.dump(), "track.json");
}

// Puts each problem on its own line, for the output of a failed check.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// ---- a valid track ------------------------------------------------------------------------------

TEST(TrackFormat, SmallTrackReadsWithItsValuesAndDefaults) {
  TrackLoad load = Parse(SmallTrack());
  // Must stop the test on failure, since the track is dereferenced two lines down; the problems
  // are printed to show why it was refused.
  ASSERT_TRUE(load.track) << Joined(load.problems);
  EXPECT_TRUE(load.problems.empty());
  const Track& t = *load.track;
  EXPECT_EQ(t.name, "Test Strip");

  // The count is asserted first so that the indexing below stays in range.
  ASSERT_EQ(t.pieces.size(), 4u);
  EXPECT_EQ(t.pieces[0].shape, PieceShape::Box);
  EXPECT_EQ(t.pieces[0].name, "road");
  EXPECT_EQ(t.pieces[0].size, Vector3(14, 1, 220));
  EXPECT_NEAR(t.pieces[0].color.r, 1, 1e-6);
  // The middle byte of #FF8000 is 0x80, which is 128 of 255, or about 0.502.
  EXPECT_NEAR(t.pieces[0].color.g, 128 / 255.0, 1e-6);
  EXPECT_NEAR(t.pieces[0].color.b, 0, 1e-6);
  EXPECT_FLOAT_EQ(t.pieces[0].friction, 1.1f);
  EXPECT_EQ(t.pieces[1].shape, PieceShape::Wedge);
  EXPECT_FLOAT_EQ(t.pieces[1].friction, 0.8f);  // default
  EXPECT_EQ(t.pieces[2].shape, PieceShape::Cylinder);
  EXPECT_EQ(t.pieces[3].shape, PieceShape::Plane);

  // The coin line is spread into five coins, ends included, evenly spaced.
  std::vector<const TrackObject*> coins = t.ObjectsOf(TrackObjectKind::Coin);
  // From z 20 to z 40 with count 5 leaves four gaps of 20 / 4 = 5 units, so the coins stand at z
  // 20, 25, 30, 35 and 40.
  ASSERT_EQ(coins.size(), 5u);
  for (size_t i = 0; i < coins.size(); ++i) {
    EXPECT_EQ(coins[i]->position, Vector3(0, 1, 20 + 5.0f * static_cast<float>(i)));
    // The five coins share the path of the one coinLine entry they came from, so a coin can be
    // traced back to its place in the file.
    EXPECT_EQ(coins[i]->source, "/objects/4");
  }
  // Ten entries are written in the file; the coin line is replaced by its coins, which leaves 9
  // others plus 5.
  EXPECT_EQ(t.objects.size(), 9u + 5u);

  // A null start would crash the next line, so this one has to be an assertion.
  ASSERT_NE(t.startPoint(), nullptr);
  EXPECT_EQ(t.startPoint()->position, Vector3(0, 1, 5));
  const TrackObject* gate = t.ObjectsOf(TrackObjectKind::CheckPoint).at(0);
  EXPECT_EQ(gate->size, Vector3(16, 6, 2));  // the gate's default
  EXPECT_EQ(gate->source, "/objects/1");
  // A size written in the file is kept as it stands, here 7 units high.
  EXPECT_EQ(t.ObjectsOf(TrackObjectKind::FinishPoint).at(0)->size, Vector3(16, 7, 2));
  EXPECT_FLOAT_EQ(t.ObjectsOf(TrackObjectKind::BoxDestructible).at(0)->timeDuration, 3);
  // The file gives this one no size, so the expected value is the default of its kind.
  EXPECT_EQ(t.ObjectsOf(TrackObjectKind::SpiderMan).at(0)->size, Vector3(1, 2, 1));
  const TrackObject* lights = t.ObjectsOf(TrackObjectKind::TrafficLights).at(0);
  EXPECT_FLOAT_EQ(lights->delayTime, 4);
  EXPECT_EQ(lights->rotation, Vector3(0, 180, 0));

  // All three zones stay in file order, and a FixCamera is told apart by its kind, since it is
  // written without a type.
  ASSERT_EQ(t.cameraZones.size(), 3u);
  EXPECT_EQ(t.cameraZones[0].type, ChangeType::Flying);
  // The first zone leaves timeSlow out and gets 0.33; the second writes 0.5 and keeps it.
  EXPECT_FLOAT_EQ(t.cameraZones[0].timeSlow, 0.33f);
  EXPECT_EQ(t.cameraZones[1].type, ChangeType::TPS);
  EXPECT_FLOAT_EQ(t.cameraZones[1].timeSlow, 0.5f);
  EXPECT_EQ(t.cameraZones[2].kind, TrackObjectKind::FixCamera);
  EXPECT_TRUE(t.cameraZones[2].addForce);

  ASSERT_EQ(t.drivingLine.size(), 3u);
  // Speeds stay in the unit of the file, km/h, and are not turned into m/s on reading.
  EXPECT_FLOAT_EQ(t.drivingLine[1].speed, 72);
}

// ---- broken tracks
// ---------------------------------------------------------------------------------

struct Broken {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters and digits only, as GoogleTest requires.
  const char* name;
  // Damages a fresh copy of the small track in one place, so no case sees the damage of another.
  std::function<void(json&)> change;
  std::string expected;  // "<JSON pointer>: <the start of the message>"
};

// GoogleTest finds this by argument-dependent lookup, so it has to live in the same namespace as
// Broken. Without it a failing case would be shown as raw bytes.
void PrintTo(const Broken& b, std::ostream* os) {
  *os << b.name;
}

// Needs no state of its own; the case comes from GetParam().
class BrokenTrack : public ::testing::TestWithParam<Broken> {};

// Applies the case's change, parses the result and looks for the expected line among the problems.
// Other problems may stand beside it, because one change can upset more than one rule.
TEST_P(BrokenTrack, IsRefusedWithTheRightPath) {
  json j = SmallTrack();
  GetParam().change(j);
  TrackLoad load = Parse(j);
  EXPECT_FALSE(load.track);
  ASSERT_FALSE(load.problems.empty());
  std::string wanted = "track.json: " + GetParam().expected;
  bool found = false;
  // rfind with position 0 can match only at the very start of the line, so the path must be exact
  // while the expected text may stop before the message ends, as it does for the long lists of
  // kinds.
  for (const std::string& p : load.problems) found = found || p.rfind(wanted, 0) == 0;
  EXPECT_TRUE(found) << "wanted a line starting " << wanted << "\ngot:\n" << Joined(load.problems);
}

// The function at the end names each case after its name field, so a failure reads as
// Cases/BrokenTrack.IsRefusedWithTheRightPath/NoFinish and not as a bare index.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTrack,
    ::testing::Values(
        Broken{"NoStartPoint", [](json& j) { j["objects"].erase(0); },
               "/objects: needs exactly one StartPoint, found none"},
        Broken{"TwoStartPoints",
               [](json& j) {
                 // The small track holds objects 0 to 9, so an appended one is /objects/10.
                 j["objects"].push_back({{"kind", "StartPoint"}, {"position", {0, 1, 6}}});
               },
               "/objects/10: a second StartPoint (the first is /objects/0)"},
        Broken{"NoFinish", [](json& j) { j["objects"].erase(2); },
               "/objects: needs a FinishPoint, found none"},
        Broken{"NoCheckPoint", [](json& j) { j["objects"].erase(1); },
               "/objects: needs at least one CheckPoint, found none"},
        Broken{"CheckPointFarOffTheLine",
               [](json& j) {
                 // The line runs at x 0, so moving the gate to x 30 puts it 30 units off, well
                 // over the 6 allowed. It keeps its z, so the order along the line is still right.
                 j["objects"][1]["position"] = {30, 0, 80};
               },
               "/objects/1/position: 30.0 units from the driving line (at most 6.0)"},
        Broken{"CheckPointsOutOfOrder",
               [](json& j) {
                 // This gate is listed after the one at z 80 but stands at z 40, so it lies 35
                 // units along the line against 75. Gates have to be listed in the order they are
                 // driven through.
                 j["objects"].push_back({{"kind", "CheckPoint"}, {"position", {0, 0, 40}}});
               },
               "/objects/10: comes before the CheckPoint /objects/1 along the driving line"},
        Broken{"CheckPointBeforeTheStart",
               [](json& j) {
                 // The start moves to 95 units along the line, past the gate at 75. The problem is
                 // reported at the gate, not at the start that was moved.
                 j["objects"][0]["position"] = {0, 1, 100};
               },
               "/objects/1: comes before the StartPoint along the driving line"},
        Broken{"FinishBeforeTheLastCheckPoint",
               [](json& j) {
                 // Puts the finish at z 60, 20 units short of the only gate.
                 j["objects"][2]["position"] = {0, 0, 60};
               },
               "/objects/2: comes before the CheckPoint /objects/1 along the driving line"},
        Broken{"LineStopsAtTheFinish",
               [](json& j) {
                 // The line now ends at z 151, one unit past the finish at z 150, where five are
                 // needed.
                 j["drivingLine"][2]["position"] = {0, 0.5, 151};
               },
               "/drivingLine: must go on at least 5 units past the FinishPoint /objects/2"},
        Broken{"NegativeSize", [](json& j) { j["pieces"][1]["size"][1] = -2; },
               "/pieces/1/size/1: must be above 0, got -2.0"},
        Broken{"ZeroSize", [](json& j) { j["objects"][3]["size"][0] = 0; },
               "/objects/3/size/0: must be above 0, got 0.0"},
        Broken{"AbsurdSize", [](json& j) { j["pieces"][0]["size"][2] = 5000; },
               "/pieces/0/size/2: must be below 2000.0, got 5000.0"},
        Broken{"FarAwayPosition", [](json& j) { j["pieces"][2]["position"][0] = 1e6; },
               "/pieces/2/position/0: must be within 50000.0 of the origin"},
        Broken{"UnknownObjectKind", [](json& j) { j["objects"][5]["kind"] = "Coinz"; },
               "/objects/5/kind: unknown kind \"Coinz\" (one of StartPoint, CheckPoint"},
        Broken{"UnknownPieceKind", [](json& j) { j["pieces"][1]["kind"] = "ramp"; },
               "/pieces/1/kind: unknown kind \"ramp\" (one of box, wedge, cylinder, plane)"},
        Broken{"ZoneAmongObjects", [](json& j) { j["objects"][5]["kind"] = "TriggerChangeCamera"; },
               "/objects/5/kind: \"TriggerChangeCamera\" belongs in /cameraZones"},
        Broken{"UnknownZoneType", [](json& j) { j["cameraZones"][0]["type"] = "Slow"; },
               "/cameraZones/0/type: unknown type \"Slow\" (one of Flying, TPS)"},
        Broken{"ZoneWithoutType", [](json& j) { j["cameraZones"][0].erase("type"); },
               "/cameraZones/0: needs \"type\""},
        Broken{"TimeSlowZero", [](json& j) { j["cameraZones"][1]["timeSlow"] = 0; },
               "/cameraZones/1/timeSlow: must be above 0.0"},
        Broken{"PositionOfWrongType", [](json& j) { j["objects"][0]["position"] = "here"; },
               "/objects/0/position: expected an array of 3 numbers, got a string"},
        Broken{"SizeWithTwoItems",
               [](json& j) {
                 // Two plain numbers make a JSON array, so the type is right and only the item
                 // count is wrong.
                 j["pieces"][0]["size"] = {14, 1};
               },
               "/pieces/0/size: expected an array of 3 numbers, got 2 items"},
        Broken{"CoordinateOfWrongType", [](json& j) { j["pieces"][0]["position"][1] = true; },
               "/pieces/0/position/1: expected a number, got true or false"},
        Broken{"NaNWrittenAsNull", [](json& j) { j["pieces"][0]["size"][0] = NAN; },
               "/pieces/0/size/0: expected a number, got null"},
        Broken{"SpeedOfWrongType", [](json& j) { j["drivingLine"][1]["speed"] = "fast"; },
               "/drivingLine/1/speed: expected a number, got a string"},
        Broken{"StoppedOnTheLine", [](json& j) { j["drivingLine"][1]["speed"] = 0; },
               "/drivingLine/1/speed: must be above 0.0, got 0.0"},
        Broken{"PiecesNotAList",
               [](json& j) {
                 // nlohmann::json turns a list of pairs that begin with a string into an object,
                 // so this is {"kind": "box"} and not an array holding one piece.
                 j["pieces"] = {{"kind", "box"}};
               },
               "/pieces: expected an array, got an object"},
        Broken{"PieceNotAnObject", [](json& j) { j["pieces"][3] = 7; },
               "/pieces/3: expected an object, got a number"},
        Broken{"OneLinePoint",
               [](json& j) { j["drivingLine"].erase(1), j["drivingLine"].erase(1); },
               "/drivingLine: needs at least 2 items, got 1"},
        Broken{"NoDrivingLine", [](json& j) { j.erase("drivingLine"); },
               "/: needs \"drivingLine\""},
        Broken{"MisspeltField", [](json& j) { j["pieces"][0]["colour"] = j["pieces"][0]["color"]; },
               "/pieces/0/colour: unknown field for a piece"},
        Broken{"FieldAKindDoesNotUse",
               [](json& j) {
                 // Which fields are allowed depends on the kind: the FinishPoint of the small
                 // track has a size, while a StartPoint may not.
                 j["objects"][0]["size"] = {1, 1, 1};
               },
               "/objects/0/size: unknown field for a StartPoint"},
        Broken{"BadColour", [](json& j) { j["pieces"][0]["color"] = "orange"; },
               "/pieces/0/color: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"orange\""},
        Broken{"FrictionOutOfRange", [](json& j) { j["pieces"][0]["friction"] = 3; },
               "/pieces/0/friction: must be at most 2.0, got 3.0"},
        Broken{"EmptyCoinLine", [](json& j) { j["objects"][4]["count"] = 0; },
               "/objects/4/count: must be 1 to 500, got 0"},
        Broken{"HugeCoinLines",
               [](json& j) {
                 // The copies land at /objects/10 to /objects/34. With the 5 coins of the first
                 // line, 19 copies of 500 make 9505 coins and the 20th, at index 29, makes 10005,
                 // so that is the entry blamed for passing 10000.
                 for (int i = 0; i < 25; ++i)
                   j["objects"].push_back(j["objects"][4]), j["objects"].back()["count"] = 500;
               },
               "/objects/29: brings the track past 10000 coins"},
        Broken{"NewerVersion", [](json& j) { j["version"] = 2; },
               "/version: unsupported version 2 (this game reads 1)"},
        Broken{"NotAnObject",
               [](json& j) {
                 // The whole document is replaced by valid JSON of the wrong shape; a problem with
                 // the root has the path "/".
                 j = json::array({1, 2});
               },
               "/: expected an object, got an array"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

// Edits the dumped text directly, because a json value could not carry these spellings through
// dump().
TEST(TrackFormat, TextThatIsNotJsonOrHoldsInfinityIsRefused) {
  std::string text = SmallTrack().dump();
  // JSON has no NaN or infinity: both are refused as text; a number too big for a float is
  // refused where it stands.
  for (const char* bad : {"NaN", "1e999", "Infinity"}) {
    // Each round starts from the undamaged text, since the replacement below changes its copy.
    std::string t = text;
    // The four characters replaced are the height of the first piece, the only -0.5 in the text,
    // so the result differs from a valid track in that one number.
    t.replace(t.find("-0.5"), 4, bad);
    TrackLoad load = ParseTrack(t, "track.json");
    EXPECT_FALSE(load.track);
    // Text that does not parse gives a single problem at the root, because there are no fields
    // left to judge.
    ASSERT_EQ(load.problems.size(), 1u);
    EXPECT_EQ(load.problems[0].rfind("track.json: /: not valid JSON", 0), 0u) << load.problems[0];
  }
  std::string huge = text;
  // -1e300 fits a double, so the JSON parses, but it is far beyond the roughly 3.4e38 a float can
  // hold. The refusal therefore comes from the field check and names the exact coordinate.
  huge.replace(huge.find("-0.5"), 4, "-1e300");
  TrackLoad load = ParseTrack(huge, "track.json");
  EXPECT_FALSE(load.track);
  ASSERT_EQ(load.problems.size(), 1u);
  EXPECT_EQ(load.problems[0],
            "track.json: /pieces/0/position/1: must be a finite number of float range");

  // Half of the text leaves brackets open, as a file cut short would.
  load = ParseTrack(text.substr(0, text.size() / 2), "track.json");
  EXPECT_FALSE(load.track);
  ASSERT_EQ(load.problems.size(), 1u);
}

// Reading goes on after a problem, so one run can show an author several mistakes; the cap keeps a
// badly broken file from flooding the output.
TEST(TrackFormat, EveryProblemIsReportedUpToALimit) {
  json j = SmallTrack();
  j["pieces"][0]["size"][0] = -1;
  j["objects"][5]["kind"] = "Coinz";
  TrackLoad load = Parse(j);
  EXPECT_FALSE(load.track);
  EXPECT_EQ(load.problems.size(), 2u) << Joined(load.problems);

  // Each added piece has one bad size, so with the two faults still in j there are 62 problems.
  for (int i = 0; i < 60; ++i)
    j["pieces"].push_back({{"kind", "box"}, {"position", {0, 0, 0}}, {"size", {1, -1, 1}}});
  load = Parse(j);
  // The list holds the first kMaxProblems lines and one closing line that counts the rest: 62 less
  // 12 leaves 50 written out.
  ASSERT_EQ(load.problems.size(), kMaxProblems + 1);
  EXPECT_EQ(load.problems.back(), "track.json: and 12 more problems");
}

// ---- files
// ------------------------------------------------------------------------------------------

class TrackFiles : public ::testing::Test {
 protected:
  // The folder carries the test's name, which keeps tests of this fixture that run side by side
  // out of each other's files.
  void SetUp() override {
    dir_ =
        std::filesystem::temp_directory_path() /
        ("track_format_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left; removing a folder that does not
    // exist is not an error.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(TrackFiles, ReadsAFileAndNamesItAsAsked) {
  std::filesystem::path file = dir_ / "strip.json";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // LoadTrack opens the file. A named stream would still hold unwritten text.
  std::ofstream(file) << SmallTrack().dump(2);
  TrackLoad load = LoadTrack(file);
  ASSERT_TRUE(load.track) << Joined(load.problems);

  json broken = SmallTrack();
  broken["pieces"][1]["size"][1] = -2;
  std::ofstream(file) << broken.dump(2);
  // The second argument replaces the real path in the problem lines, which keeps the temporary
  // folder out of the expected text.
  load = LoadTrack(file, "levels/strip.json");
  ASSERT_EQ(load.problems.size(), 1u);
  EXPECT_EQ(load.problems[0], "levels/strip.json: /pieces/1/size/1: must be above 0, got -2.0");
}

TEST_F(TrackFiles, MissingOversizedOrFolderIsRefused) {
  // A file that is not there comes back as a problem at the root path, not as an exception.
  TrackLoad load = LoadTrack(dir_ / "none.json", "levels/none.json");
  EXPECT_FALSE(load.track);
  ASSERT_EQ(load.problems.size(), 1u);
  EXPECT_EQ(load.problems[0], "levels/none.json: /: no such file");

  // The path exists but is a folder, so a check for existence alone would not be enough to refuse
  // it.
  EXPECT_FALSE(LoadTrack(dir_).track);

  std::filesystem::path big = dir_ / "big.json";
  std::ofstream(big) << " ";
  // Grows the one-byte file to a single byte over the limit without building the content in
  // memory.
  std::filesystem::resize_file(big, kMaxTrackBytes + 1);
  load = LoadTrack(big, "big.json");
  EXPECT_FALSE(load.track);
  ASSERT_EQ(load.problems.size(), 1u);
  // Only a part of the message is compared, so the sizes it may quote are left open.
  EXPECT_NE(load.problems[0].find("more than a track may be"), std::string::npos)
      << load.problems[0];
}

// ---- the driving line
// -------------------------------------------------------------------------------

TEST(DrivingLine, NearestPlaceSpeedAndTime) {
  // An L: 100 m along +z, then 50 m along +x; 36 km/h (10 m/s) rising to 72 on the second leg.
  std::vector<DrivingPoint> line = {{{0, 0, 0}, 36}, {{0, 0, 100}, 36}, {{50, 0, 100}, 72}};
  // The lengths of both legs, 100 and 50, added up.
  EXPECT_FLOAT_EQ(LineLength(line), 150);

  // The nearest point lies on the first leg at z 40, 40 units from the start of the line, and the
  // query is 3 units to its side.
  LinePlace p = NearestOnLine(line, {3, 0, 40});
  EXPECT_FLOAT_EQ(p.distance, 40);
  EXPECT_FLOAT_EQ(p.offset, 3);
  EXPECT_EQ(p.point, Vector3(0, 0, 40));
  // Searching from further along finds the place on the second leg instead.
  p = NearestOnLine(line, {20, 0, 96}, 110);
  // Distance counts from the start of the whole line: the 100 units of the first leg plus 20 along
  // the second. The offset is the gap between z 96 and z 100.
  EXPECT_FLOAT_EQ(p.distance, 120);
  EXPECT_FLOAT_EQ(p.offset, 4);
  // The nearest place of all would be at 10, but nothing before 120 is considered, so the result
  // is the point where the search begins.
  p = NearestOnLine(line, {0, 0, 10}, 120);
  EXPECT_FLOAT_EQ(p.distance, 120);
  p = NearestOnLine(line, {0, 0, 10}, 500);  // past the end: nowhere
  // An infinite offset is the sign that no place was found, so a caller has to test it before
  // using the point.
  EXPECT_TRUE(std::isinf(p.offset));

  EXPECT_FLOAT_EQ(SpeedAt(line, 50), 36);
  // 125 is halfway along the second leg, so the speed is halfway between 36 and 72.
  EXPECT_FLOAT_EQ(SpeedAt(line, 125), 54);
  // Beyond the end of the line the last speed holds.
  EXPECT_FLOAT_EQ(SpeedAt(line, 1000), 72);

  // 100 m at 10 m/s, then 50 m with the speed rising evenly from 10 to 20 m/s: 50 ln 2 / 10.
  EXPECT_NEAR(LineDrivingTime(line), 10 + 5 * std::log(2.0), 1e-4);
}

}  // namespace
