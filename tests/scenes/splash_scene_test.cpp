#include "scenes/splash_scene.h"

#include <gtest/gtest.h>

#include "platform/core/game_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "scenes/scene_registry.h"
#include "shell_test_support.h"

namespace {

// The real splash in front of a stand-in main scene that takes `loadFrames` frames to reach 0.9.
class Splash : public testing::Test {
 protected:
  void Start(int loadFrames) {
    RegisterStuntlineScenes(world.engine, nullptr);
    world.engine.scenes().Register(
        "1_MainScene", [](Engine& e, Scene&) { e.CreateObject("MainRoot"); }, loadFrames);
    ASSERT_NE(world.engine.scenes().LoadSceneNow("0_SplashScene"), nullptr);
    splash = world.engine.FindObjectOfType<SplashScene>();
    ASSERT_NE(splash, nullptr);
    fill = splash->imgFill.get();
    ASSERT_NE(fill, nullptr);
  }
  bool MainLoaded() { return world.engine.scenes().GetSceneByName("1_MainScene") != nullptr; }

  ShellWorld world;
  Ref<SplashScene> splash;
  Ref<Image> fill;
};

TEST_F(Splash, HoldsTheMainSceneUntilTheNextCheckThenMakesItActive) {
  Start(3);  // at 0.9 three frames after the load is asked for
  world.engine.RunSeconds(0.45f);
  // Asked for at about 0.27 s and at 0.9 soon after, but activation waits for the next check.
  EXPECT_FALSE(MainLoaded());
  EXPECT_TRUE(splash);
  world.engine.RunSeconds(0.4f);
  ASSERT_TRUE(MainLoaded());
  EXPECT_EQ(world.engine.scenes().sceneCount(), 1);
  EXPECT_EQ(world.engine.scenes().GetActiveScene()->name(), "1_MainScene");
  EXPECT_FALSE(splash);
}

TEST_F(Splash, TheBarFillsToNinetyPercentOnItsOwnTime) {
  Start(600);  // a slow main scene: ten seconds to 0.9
  world.engine.RunFrames(1);
  EXPECT_LT(fill->fillAmount(), 0.05f);
  world.engine.RunSeconds(2);
  EXPECT_GT(fill->fillAmount(), 0.2f);
  EXPECT_LT(fill->fillAmount(), 0.9f);
  world.engine.RunSeconds(3);
  EXPECT_FLOAT_EQ(fill->fillAmount(), 0.9f);
  EXPECT_FALSE(MainLoaded());
}

TEST_F(Splash, TheFillTweenGoesWithTheSplash) {
  Start(1);
  world.engine.RunFrames(2);
  EXPECT_EQ(Tweens(world.engine).activeCount(), 1u);
  world.engine.RunSeconds(1.5f);
  ASSERT_TRUE(MainLoaded());
  EXPECT_FALSE(fill);
  EXPECT_EQ(Tweens(world.engine).activeCount(), 0u);
  world.engine.RunSeconds(5);  // nothing left to write into the gone bar
}

TEST(SplashWithoutBar, StillLoadsTheMainScene) {
  ShellWorld world;
  world.engine.scenes().Register(
      "1_MainScene", [](Engine& e, Scene&) { e.CreateObject("MainRoot"); }, 1);
  world.engine.CreateObject("Splash")->AddComponent<SplashScene>();
  world.engine.RunSeconds(1.5f);
  EXPECT_NE(world.engine.scenes().GetSceneByName("1_MainScene"), nullptr);
}

}  // namespace
