// `levels validate`: the shipped tracks pass; a broken or missing track, a file given by hand and
// an unreadable catalog each give their lines and exit 1.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/levels_tool.h"

namespace {

namespace fs = std::filesystem;
// The build passes this path in. The tests only read from it; whatever they damage is a copy in
// dir_.
const fs::path kAssets = STUNTLINE_SOURCE_ASSETS;

class LevelsValidate : public ::testing::Test {
 protected:
  // Gives every test an empty folder with a levels subfolder, which has to exist before CopyAssets
  // because copy_file creates no folders.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("levels_validate_test_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "levels");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A copy of the shipped assets to damage.
  void CopyAssets() {
    fs::copy_file(kAssets / "catalog.json", dir_ / "catalog.json");
    for (const auto& e : fs::directory_iterator(kAssets / "levels"))
      fs::copy_file(e.path(), dir_ / "levels" / e.path().filename());
  }

  // Empties both streams first, so the text compared after a call belongs to that call alone. The
  // result is the exit code.
  int Run(const std::vector<std::string>& files, const fs::path& assets) {
    out_.str("");
    err_.str("");
    return RunLevelsValidate(files, assets, out_, err_);
  }

  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(LevelsValidate, ShippedTracksAreAllValid) {
  // An empty file list makes the tool check the tracks of the catalog under the given assets
  // folder.
  EXPECT_EQ(Run({}, kAssets), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(), "levels validate: 27 tracks checked, all valid\n");
}

TEST_F(LevelsValidate, BrokenAndMissingTracksAreNamedWithTheirPaths) {
  CopyAssets();
  // The catalog still lists this track, so it counts among the 27 and is reported as missing.
  fs::remove(dir_ / "levels" / "torvolt_04.json");
  nlohmann::json broken;
  std::ifstream(dir_ / "levels" / "gt_stunt_03.json") >> broken;
  broken["pieces"][12]["size"][1] = 0;
  broken["objects"].erase(0);  // the StartPoint
  std::ofstream(dir_ / "levels" / "gt_stunt_03.json") << broken.dump();

  // The track with the zero size has lost its start as well, yet only the size is reported: the
  // layout is not judged while a value is bad. That makes one problem for each of two tracks.
  EXPECT_EQ(Run({}, dir_), 1);
  EXPECT_EQ(err_.str(),
            "levels/gt_stunt_03.json: /pieces/12/size/1: must be above 0, got 0.0\n"
            "levels/torvolt_04.json: /: no such file\n");
  EXPECT_EQ(out_.str(), "levels validate: 2 of 27 invalid (2 problems)\n");

  // Once the sizes are right, the layout is judged: the start is missing.
  broken["pieces"][12]["size"][1] = 1;
  std::ofstream(dir_ / "levels" / "gt_stunt_03.json") << broken.dump();
  // A file given by hand is named in the output by the path as passed, not by its short catalog
  // name.
  EXPECT_EQ(Run({(dir_ / "levels" / "gt_stunt_03.json").string()}, dir_), 1);
  EXPECT_EQ(err_.str(), (dir_ / "levels" / "gt_stunt_03.json").string() +
                            ": /objects: needs exactly one StartPoint, found none\n");
  EXPECT_EQ(out_.str(), "levels validate: 1 of 1 invalid (1 problem)\n");
}

TEST_F(LevelsValidate, FilesGivenByHandAreCheckedInsteadOfTheCatalog) {
  std::string good = (kAssets / "levels" / "gt_stunt_01.json").string();
  EXPECT_EQ(Run({good}, dir_), 0) << err_.str();  // no catalog needed
  EXPECT_EQ(out_.str(), "levels validate: 1 track checked, all valid\n");

  std::string junk = (dir_ / "junk.json").string();
  std::ofstream(junk) << "{ not json";
  // The good file still counts in the total, so the summary reads 1 of 2.
  EXPECT_EQ(Run({good, junk}, dir_), 1);
  EXPECT_EQ(err_.str().rfind(junk + ": /: not valid JSON", 0), 0u) << err_.str();
  EXPECT_EQ(out_.str(), "levels validate: 1 of 2 invalid (1 problem)\n");
}

TEST_F(LevelsValidate, AnUnreadableCatalogFails) {
  // The folder holds no catalog.json here, since CopyAssets was not called.
  EXPECT_EQ(Run({}, dir_), 1);
  EXPECT_NE(err_.str().find("catalog.json"), std::string::npos) << err_.str();
  EXPECT_NE(out_.str().find("no track was checked"), std::string::npos);
}

}  // namespace
