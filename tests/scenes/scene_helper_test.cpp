/*
 * Swaps content scenes under a main scene that stays loaded, and checks what is left after each
 * swap. The main scene sits at index 0 and the content scene at index 1, so a finished swap leaves
 * a count of two. Requests go through the loader's static calls, and the engine must be run for
 * them to advance. Results are read from the scene list, from the captured log and from references
 * that turn empty once their object is destroyed.
 */
#include "scenes/scene_helper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/game_controller.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "scenes/scene_registry.h"
#include "shell_test_support.h"

namespace {

// The real content scenes over a main scene that holds only the loader.
class SceneSwap : public testing::Test {
 protected:
  void SetUp() override {
    RegisterStuntlineScenes(world.engine, nullptr);
    // Registered after the real scenes, so this bare main scene is the one that gets loaded.
    world.engine.scenes().Register("1_MainScene", [](Engine& e, Scene&) {
      e.CreateObject("MainRoot");
      e.CreateObject("SceneHelper")->AddComponent<SceneHelper>();
    });
    ASSERT_NE(world.engine.scenes().LoadSceneNow("1_MainScene"), nullptr);
  }

  // Starts a swap and runs until it reports; none when it never does.
  std::optional<bool> Swap(const std::string& name, float maxSeconds = 10) {
    // An empty result means the swap never reported, which is different from a reported false. The
    // callback writes to this local, so maxSeconds has to be long enough for the report to arrive.
    std::optional<bool> result;
    SceneHelper::LoadScene(name, [&](bool ok) { result = ok; });
    world.engine.RunUntil([&] { return result.has_value(); }, maxSeconds);
    return result;
  }

  std::string SceneAt(int i) {
    Scene* s = world.engine.scenes().GetSceneAt(i);
    return s ? s->name() : std::string();
  }
  std::string ActiveScene() {
    Scene* s = world.engine.scenes().GetActiveScene();
    return s ? s->name() : std::string();
  }

  ShellWorld world;
  // A member, so it is already capturing when SetUp loads the main scene; the test for that
  // scene's load line depends on it.
  LogCapture log;
};

TEST_F(SceneSwap, WithOnlyTheMainSceneItLoadsWithoutUnloading) {
  std::optional<bool> result = Swap("2_GarageScene");
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
  EXPECT_EQ(world.engine.scenes().sceneCount(), 2);
  EXPECT_EQ(SceneAt(0), "1_MainScene");
  EXPECT_EQ(ActiveScene(), "2_GarageScene");
  EXPECT_NE(world.engine.Find("GarageRoot"), nullptr);
  EXPECT_FALSE(log.Contains("OnSceneUnloaded: "));
  EXPECT_TRUE(log.Contains("OnSceneLoaded: 2_GarageScene"));
}

TEST_F(SceneSwap, TheMainSceneLoadIsReported) {
  EXPECT_TRUE(log.Contains("OnSceneLoaded: 1_MainScene"));
}

TEST_F(SceneSwap, ReloadingTheLevelSceneGivesAFreshCopy) {
  ASSERT_EQ(Swap("3_RaceScene"), true);
  // The reference turns empty when the old root is destroyed. A search by name could not tell the
  // old root from the new one, and the scene handle is compared for the same reason.
  Ref<GameObject> oldRoot = world.engine.Find("LevelRoot");
  ASSERT_TRUE(oldRoot);
  const int oldHandle = world.engine.scenes().GetSceneAt(1)->handle();

  ASSERT_EQ(Swap("3_RaceScene"), true);
  EXPECT_FALSE(oldRoot);
  GameObject* newRoot = world.engine.Find("LevelRoot");
  ASSERT_NE(newRoot, nullptr);
  EXPECT_EQ(world.engine.scenes().sceneCount(), 2);
  EXPECT_NE(world.engine.scenes().GetSceneAt(1)->handle(), oldHandle);
  EXPECT_EQ(ActiveScene(), "3_RaceScene");
  // One unload over two swaps: the first swap found only the main scene and had nothing to remove.
  EXPECT_EQ(log.Count("OnSceneUnloaded: 3_RaceScene"), 1u);
}

TEST_F(SceneSwap, GarageThenLevelReplacesTheContentScene) {
  ASSERT_EQ(Swap("2_GarageScene"), true);
  ASSERT_EQ(Swap("3_RaceScene"), true);
  EXPECT_EQ(world.engine.scenes().sceneCount(), 2);
  EXPECT_EQ(SceneAt(1), "3_RaceScene");
  EXPECT_EQ(world.engine.Find("GarageRoot"), nullptr);
}

TEST_F(SceneSwap, ADoubleTapLoadsTheSceneOnceAndALaterSwapStillRuns) {
  ASSERT_EQ(Swap("2_GarageScene"), true);
  int reports = 0;
  // Adding ok counts successes only, so the sum is 1 whether a refused request stays silent or
  // reports false.
  SceneHelper::LoadScene("3_RaceScene", [&](bool ok) { reports += ok; });
  SceneHelper::LoadScene("3_RaceScene", [&](bool ok) { reports += ok; });  // same frame
  // At 0.1 s the first request is still in its opening pause of 0.25 s, so the third request meets
  // a swap under way.
  world.engine.RunSeconds(0.1f);
  SceneHelper::LoadScene("3_RaceScene", [&](bool ok) { reports += ok; });  // while it loads
  world.engine.RunSeconds(5);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(log.Count("OnSceneLoaded: 3_RaceScene"), 1u);
  EXPECT_EQ(world.engine.scenes().sceneCount(), 2);
  EXPECT_EQ(ActiveScene(), "3_RaceScene");
  // Once it has arrived the scene can be asked for again (a replay).
  ASSERT_EQ(Swap("3_RaceScene"), true);
  EXPECT_EQ(log.Count("OnSceneLoaded: 3_RaceScene"), 2u);
}

TEST_F(SceneSwap, AnUnregisteredSceneReportsFalse) {
  // A failed load does report, and the main scene stays the active one.
  EXPECT_EQ(Swap("9_NoSuchScene"), false);
  EXPECT_EQ(world.engine.scenes().sceneCount(), 1);
  EXPECT_EQ(ActiveScene(), "1_MainScene");
}

TEST_F(SceneSwap, ACallbackLessSwapRunsTheSameSequence) {
  SceneHelper::LoadScene("2_GarageScene", nullptr);
  world.engine.RunSeconds(3);
  EXPECT_EQ(world.engine.scenes().sceneCount(), 2);
  EXPECT_EQ(ActiveScene(), "2_GarageScene");
}

TEST_F(SceneSwap, TheReportWaitsForTheSettlingPauses) {
  std::optional<bool> result;
  SceneHelper::LoadScene("2_GarageScene", [&](bool ok) { result = ok; });
  // 0.25 s before the load starts, 0.25 s after it is done and 0.25 s after activation.
  world.engine.RunSeconds(0.7f);
  // The three pauses alone make 0.75 s, so 0.7 s is just too early. The check at 1.2 s leaves 0.45
  // s for the load itself.
  EXPECT_FALSE(result);
  world.engine.RunSeconds(0.5f);
  EXPECT_EQ(result, true);
}

TEST_F(SceneSwap, IsLoadedTurnsTrueOneFrameAfterALoadReport) {
  // Valid only because no frame has run since SetUp loaded the main scene.
  EXPECT_FALSE(SceneHelper::isLoaded());  // the main scene was reported just now
  world.engine.RunFrames(1);
  EXPECT_TRUE(SceneHelper::isLoaded());

  bool sawFalse = false, sawTrueAfter = false;
  std::optional<bool> result;
  SceneHelper::LoadScene("2_GarageScene", [&](bool ok) { result = ok; });
  // Stepped one frame at a time, because the flag is false for so short a while that a longer run
  // could pass over it.
  while (!result) {
    world.engine.RunFrames(1);
    if (!SceneHelper::isLoaded())
      sawFalse = true;
    else if (sawFalse)
      sawTrueAfter = true;
  }
  EXPECT_TRUE(sawFalse);
  EXPECT_TRUE(sawTrueAfter);
}

TEST_F(SceneSwap, UnloadDropsTheSceneAndMakesMainActive) {
  ASSERT_EQ(Swap("2_GarageScene"), true);
  // Index 1 is the content scene; the main scene is at 0.
  SceneHelper::Unload(1);
  world.engine.RunSeconds(1);
  EXPECT_EQ(world.engine.scenes().sceneCount(), 1);
  EXPECT_EQ(ActiveScene(), "1_MainScene");

  // Past the end: nothing to unload, but main is made active all the same.
  ASSERT_EQ(Swap("2_GarageScene"), true);
  SceneHelper::Unload(5);
  world.engine.RunSeconds(1);
  // The garage is still loaded here and has only lost its place as the active scene.
  EXPECT_EQ(world.engine.scenes().sceneCount(), 2);
  EXPECT_EQ(ActiveScene(), "1_MainScene");
}

TEST_F(SceneSwap, ASecondLoaderGoesAndTheFirstStays) {
  SceneHelper* first = SceneHelper::instance;
  ASSERT_NE(first, nullptr);
  Ref<GameObject> copy = world.engine.CreateObject("SceneHelper (copy)");
  // The second loader removes its own object within a frame and leaves the static instance
  // pointing at the first. Had it stayed subscribed to scene loads, the line counted below would
  // appear twice.
  copy->AddComponent<SceneHelper>();
  world.engine.RunFrames(1);
  EXPECT_FALSE(copy);
  EXPECT_EQ(SceneHelper::instance, first);
  ASSERT_EQ(Swap("2_GarageScene"), true);
  EXPECT_EQ(log.Count("OnSceneLoaded: 2_GarageScene"), 1u);  // one listener only
}

TEST(SceneHelperAbsent, CallsDoNothing) {
  ShellWorld world;
  bool called = false;
  // With no loader in the world the request is dropped and the callback never runs, so a caller
  // cannot count on a report here.
  SceneHelper::LoadScene("2_GarageScene", [&](bool) { called = true; });
  SceneHelper::Unload(1);
  world.engine.RunSeconds(1);
  EXPECT_FALSE(called);
}

// The game controller's moves go through the loader.
TEST_F(SceneSwap, TheControllerMovesBetweenGarageAndLevel) {
  world.engine.CreateObject("GameController")->AddComponent<GameController>();
  world.engine.RunFrames(1);
  ASSERT_NE(GameController::Instance, nullptr);
  GameController::Instance->BackGarage();
  // Two seconds cover the 0.75 s of pauses and the load, so each move is finished before the next
  // one is asked for.
  world.engine.RunSeconds(2);
  EXPECT_EQ(ActiveScene(), "2_GarageScene");
  GameController::Instance->StartLevel();
  world.engine.RunSeconds(2);
  EXPECT_EQ(ActiveScene(), "3_RaceScene");
  // Held across the restart to show that the level is really loaded anew: the name and the scene
  // count would be the same if nothing had happened.
  Ref<GameObject> level = world.engine.Find("LevelRoot");
  GameController::Instance->Restart();
  world.engine.RunSeconds(2);
  EXPECT_FALSE(level);
  EXPECT_EQ(ActiveScene(), "3_RaceScene");
  EXPECT_EQ(world.engine.scenes().sceneCount(), 2);
}

}  // namespace
