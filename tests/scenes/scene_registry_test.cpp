/*
 * Checks scene start-up on two levels. The MainScene tests build a ShellWorld, register the scenes
 * with or without a catalog, step a virtual clock, then look at singletons, scene objects and the
 * in-memory store. The GameStart tests launch the real executable through the shell on a copied
 * asset folder, then open the SQLite store it leaves behind. There the exit code, the captured
 * stderr and the files under a scratch folder are what the test learns about the other process.
 */
#include "scenes/scene_registry.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/data_manager.h"
#include "game/game_controller.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/nrbf/base64.h"
#include "platform/prefs/sqlite_preference_store.h"
#include "platform/render/render.h"
#include "scenes/scene_helper.h"
#include "shell_test_support.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder, removed afterwards.
class Scratch {
 public:
  // mkdtemp replaces the X's inside the buffer it is given, so the template must be a writable
  // string and not a literal. On success that same string holds the real folder name; on failure
  // the path stays empty.
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "stuntline-shell-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the whole test program.
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct RunResult {
  // Stays -1 unless the shell reports a normal exit, so an abnormal end cannot pass for exit code
  // 0 or 1.
  int exitCode = -1;
  std::string err;
};

// The real executable with its assets in `assets` and its data in `data`.
RunResult RunGame(const fs::path& assets, const fs::path& data, const fs::path& scratch) {
  fs::path errFile = scratch / "stderr.txt";
  // The assignment in front of the command sets the variable for that one process and leaves the
  // test's own environment alone. The single quotes keep a path with spaces in one piece.
  std::string cmd = "STUNTLINE_ASSETS='" + assets.string() + "' '" + STUNTLINE_BINARY +
                    "' --headless --seconds 1 --data-dir '" + data.string() + "' >/dev/null 2>'" +
                    errFile.string() + "'";
  // std::system blocks until the command ends, so stderr.txt is complete when it is read below.
  // Its result is a wait status, not an exit code: an exit with 1 has to be unpacked with
  // WEXITSTATUS. The redirection truncates stderr.txt on each run, so the text is taken into the
  // result before another run can replace it.
  int status = std::system(cmd.c_str());
  RunResult r;
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  std::ifstream in(errFile);
  std::stringstream s;
  s << in.rdbuf();
  r.err = s.str();
  return r;
}

// A copy of the game's assets in which catalog.json can be replaced.
fs::path CopyAssets(const fs::path& scratch) {
  // Tests overwrite files in this copy, so the source assets stay as they are for the other tests.
  fs::path assets = scratch / "assets";
  fs::copy(STUNTLINE_SOURCE_ASSETS, assets, fs::copy_options::recursive);
  return assets;
}

// The key the executable stores its record under; it has to match the settings file, or the
// lookups below would find nothing.
const char* kGameId = "com.stuntline.game";  // assets/settings.json

// Enters through the splash, so two seconds must cover both the splash and its hand-over to the
// main scene. The scene at index 0 being the main one shows that the splash has given up its
// place. The instance checks are ASSERTs because the lines after them dereference those pointers.
TEST(MainScene, BuildsTheManagersAndStartsTheRecord) {
  ShellWorld world;
  LogCapture log;
  RegisterStuntlineScenes(world.engine, std::make_shared<Catalog>(ShellWorld::SmallCatalog()));
  ASSERT_NE(world.engine.scenes().LoadSceneAsync("0_SplashScene"), nullptr);
  world.engine.RunSeconds(2);
  ASSERT_NE(GameController::Instance, nullptr);
  ASSERT_NE(DataManager::Instance, nullptr);
  EXPECT_NE(SceneHelper::instance, nullptr);
  EXPECT_EQ(DataManager::Instance->GetCar(2)->carName, "Coupe");
  GameObject* uiCamera = world.engine.Find("UICamera");
  ASSERT_NE(uiCamera, nullptr);
  const Camera* camera = uiCamera->GetComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  // It draws over the level's cameras: never the 3-D world again, flat, over the chase view.
  EXPECT_TRUE(camera->Culls(*world.engine.CreateObject("AnyShape")));
  EXPECT_TRUE(log.Contains("OnSceneLoaded: 1_MainScene"));
  EXPECT_EQ(world.engine.scenes().GetSceneAt(0)->name(), "1_MainScene");
  std::optional<PlayerModel> stored = world.Stored();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->dayLogin, 1);
}

// The scene itself still loads, hence the non-null result; it is the start-up inside it that gives
// up and asks to quit. Counting writes is stricter than comparing the record, since saving an
// identical record would also fail here.
TEST(MainScene, WithoutACatalogNothingStartsAndTheRecordIsUntouched) {
  ShellWorld world;
  RegisterStuntlineScenes(world.engine, nullptr);
  ASSERT_NE(world.engine.scenes().LoadSceneNow("1_MainScene"), nullptr);
  world.engine.RunFrames(3);
  EXPECT_TRUE(world.engine.quitRequested());
  EXPECT_EQ(GameController::Instance, nullptr);
  EXPECT_EQ(world.store.writes, 0);
}

// A null catalog is enough here, as these two scenes build their roots without one. The trace puts
// the scene name into a failure message, which the shared loop body would otherwise not tell.
TEST(MainScene, ContentScenesHaveTheirRoots) {
  ShellWorld world;
  RegisterStuntlineScenes(world.engine, nullptr);
  const std::pair<const char*, const char*> scenes[] = {{"2_GarageScene", "GarageRoot"},
                                                        {"3_RaceScene", "LevelRoot"}};
  for (const auto& [scene, root] : scenes) {
    SCOPED_TRACE(scene);
    ASSERT_NE(world.engine.scenes().LoadSceneNow(scene), nullptr);
    GameObject* obj = world.engine.Find(root);
    ASSERT_NE(obj, nullptr);
    EXPECT_NE(obj->GetComponentInChildren<Light>(), nullptr);
    EXPECT_NE(obj->GetComponentInChildren<MeshRenderer>(), nullptr);
  }
}

// Comparing addresses rather than contents proves that a second call hands back the same object.
TEST(GameCatalog, TheShippedCatalogLoads) {
  const CatalogLoad& loaded = GameCatalog();
  EXPECT_TRUE(loaded.catalog) << loaded.error;
  EXPECT_EQ(&GameCatalog(), &loaded);  // read once
}

// ---- the command line ------------------------------------------------------------------------

TEST(GameStart, ABrokenCatalogExitsOneAndLeavesTheRecord) {
  Scratch scratch;
  fs::path assets = CopyAssets(scratch.path());
  // The text stops inside the first car, so it cannot parse as JSON. The unnamed stream is
  // destroyed at the end of the statement, which flushes and closes the file before the game
  // starts.
  std::ofstream(assets / "catalog.json", std::ios::trunc) << "{\"cars\": [ {\"carId\": 1,";

  // A fresh data folder: nothing is written at all.
  fs::path fresh = scratch.path() / "fresh";
  RunResult r = RunGame(assets, fresh, scratch.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("catalog.json"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(fresh / SqlitePreferenceStore::kFileName));

  // A stored record stays as it was.
  fs::path data = scratch.path() / "data";
  fs::create_directories(data);
  {
    // The inner scope ends this store's life before the game process opens the same file.
    SqlitePreferenceStore store(data / SqlitePreferenceStore::kFileName);
    ASSERT_TRUE(store.SetString(kGameId, "the old value"));
  }
  r = RunGame(assets, data, scratch.path());
  EXPECT_EQ(r.exitCode, 1);
  SqlitePreferenceStore store(data / SqlitePreferenceStore::kFileName);
  EXPECT_EQ(store.GetString(kGameId), "the old value");
}

// The data folder is not created here, so the game has to make it. The stored text is then undone
// step by step, from Base64 to bytes to record, with an ASSERT at each stage because the next one
// dereferences its result.
TEST(GameStart, AFreshDataFolderGetsTheDefaultRecord) {
  Scratch scratch;
  fs::path data = scratch.path() / "data";
  RunResult r = RunGame(CopyAssets(scratch.path()), data, scratch.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  SqlitePreferenceStore store(data / SqlitePreferenceStore::kFileName);
  std::optional<std::string> text = store.GetString(kGameId);
  ASSERT_TRUE(text);
  auto bytes = nrbf::Base64Decode(*text);
  ASSERT_TRUE(bytes);
  std::optional<PlayerModel> record = Utility::FromByteArray(*bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->dayLogin, 1);
}

}  // namespace
