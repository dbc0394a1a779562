/*
 * Checks a panel that sizes itself to the screen when it starts, and its three button handlers.
 * The fitting tests set the screen size before the panel exists and read the result after one
 * frame; the button test looks at the opened addresses and at which screens are active.
 */
#include "ui/stretch_popup.h"

#include <gtest/gtest.h>

#include "game/local_config.h"
#include "platform/app/application.h"
#include "scenes/shell_test_support.h"
#include "ui_test_support.h"

namespace {

struct ScreenCase {
  int width, height;
  Vector2 size;  // the panel's size after its start
  bool shrunk;   // mainContent at 0.7
};

// The height is 1080 and the width follows the screen's ratio, each plus 10: 1024 x 768 gives 1080
// * 1024 / 768 + 10 = 1450.
TEST(StretchPopup, FitsItselfToTheScreen) {
  const ScreenCase cases[] = {
      {1280, 720, {1930, 1090}, false},   // 16:9
      {1024, 768, {1450, 1090}, true},    // 4:3
      {2340, 1080, {2350, 1090}, false},  // a tall phone
      {1280, 0, {500, 300}, false},       // no screen: the panel keeps its size
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Engine engine;
    engine.application().SetScreenSize(c.width, c.height);
    GameObject* panel = CreateUiObject(engine, "Stretch", nullptr);
    UiRect(*panel).SetSizeDelta({500, 300});
    GameObject* content = engine.CreateObject("Content", panel);
    StretchPopup* stretch = panel->AddComponent<StretchPopup>();
    // Assigned before the first frame, as the start step may scale it.
    stretch->mainContent = content;
    engine.RunFrames(1);
    EXPECT_EQ(UiRect(*panel).sizeDelta(), c.size);
    EXPECT_EQ(content->transform().localScale(),
              c.shrunk ? Vector3(0.7f, 0.7f, 0) : Vector3::one());
  }
}

TEST(StretchPopup, ButtonsOpenTheStorePageAndCloseToTheGarage) {
  ShellWorld world;
  UiRoot ui(world.engine, {{&UIManager::Garage, "Garage"}, {&UIManager::Pause, "Pause"}});
  StretchPopup* stretch = ui.root->AddComponent<StretchPopup>();
  stretch->OnMoreGame();
  ASSERT_EQ(world.engine.application().openedUrls().size(), 1u);
  EXPECT_EQ(world.engine.application().openedUrls()[0], LocalConfig::STORE_URL_ANDROID);
  // The count stays at 1: this handler opens no page.
  stretch->OnPrivacy();
  EXPECT_EQ(world.engine.application().openedUrls().size(), 1u);

  ui.manager->ShowPause();
  stretch->OnClose();
  EXPECT_FALSE(ui.Active(ui.manager->Pause));
  EXPECT_TRUE(ui.Active(ui.manager->Garage));
}

}  // namespace
