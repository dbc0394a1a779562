/*
 * Runs BuildMainUi as the builder of a scene registered as "Main", then checks the tree it leaves
 * behind. Registration has to come before LoadSceneNow, and one frame runs before anything is
 * read. From there the test reaches each object through the static UIManager::Instance: the canvas
 * on the manager's own object, the backdrop, the drag area, the loading screen and the remaining
 * pop-ups.
 */
#include "ui/main_ui.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "scenes/pup_loading.h"
#include "scenes/shell_test_support.h"
#include "ui/ui_manager.h"

namespace {

TEST(MainUi, BuildsTheCanvasTheManagerAndTheLoadingScreen) {
  ShellWorld world;
  world.engine.scenes().Register("Main", [](Engine& e, Scene& s) { BuildMainUi(e, s); });
  ASSERT_NE(world.engine.scenes().LoadSceneNow("Main"), nullptr);
  world.engine.RunFrames(1);

  UIManager* m = UIManager::Instance;
  ASSERT_NE(m, nullptr);
  GameObject& canvas = m->gameObject();
  ASSERT_NE(canvas.GetComponent<Canvas>(), nullptr);
  CanvasScaler* scaler = canvas.GetComponent<CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->referenceResolution, (Vector2{1920, 1080}));

  ASSERT_TRUE(m->BlurUI);
  EXPECT_FALSE(m->BlurUI->activeSelf());
  EXPECT_NE(m->BlurUI->GetComponent<Image>(), nullptr);
  ASSERT_TRUE(m->UIDrag);
  EXPECT_TRUE(m->UIDrag->activeSelf());

  ASSERT_TRUE(m->Loading);
  // The manager holds a plain PopupBase reference, so the cast proves that the builder attached
  // the derived loading screen; the assertion must precede the reads of its own fields.
  auto* loading = dynamic_cast<pupLoading*>(m->Loading.get());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->name(), "Loading");
  EXPECT_TRUE(loading->gameObject().activeSelf());
  EXPECT_EQ(loading->startScene, "2_GarageScene");
  ASSERT_TRUE(loading->imgFill);
  EXPECT_EQ(loading->imgFill->type, ImageType::Filled);
  EXPECT_TRUE(loading->txtPercent && loading->txtTip && loading->_mainIcon && loading->precent);
  EXPECT_FALSE(loading->lstTip.empty());
  GameObject* title = FindUiObject(loading->gameObject(), "Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetComponent<Text>()->text, "Stuntline");

  // Every screen of the game is built, each on its own object named as the screen (the
  // garage by the name the no-blur list knows).
  const std::pair<const Ref<PopupBase>*, const char*> screens[] = {
      {&m->Language, "Language"}, {&m->Age, "Age"},       {&m->Garage, "Garage_New"},
      {&m->Daily, "Daily"},       {&m->Claim, "Claim"},   {&m->Setting, "Setting"},
      {&m->Level, "Level"},       {&m->Pause, "Pause"},   {&m->Complete, "Complete"},
      {&m->Fail, "Fail"},         {&m->TimeUp, "TimeUp"}, {&m->ReviveAds, "ReviveAds"},
      {&m->Gacha, "Gacha"},       {&m->Rate, "Rate"},     {&m->TextNotify, "TextNotify"}};
  for (const auto& [screen, name] : screens) {
    ASSERT_TRUE(*screen) << name;
    EXPECT_EQ((*screen)->name(), name);
  }

  // The canvas follows the screen in reference units, so off-screen positions clear it.
  Vector2 below =
      UIManager::GetPosBy(loading->rectTransform.get(), MoveDirection::BottomScreenEdge);
  // Half the root's height plus half the height of a full-height, centred screen: 540 + 540 = 1080
  // units down, with one unit allowed for rounding.
  EXPECT_NEAR(below.y, -1080, 1);
}

}  // namespace
