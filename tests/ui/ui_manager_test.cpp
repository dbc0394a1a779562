/*
 * Exercises the manager's screen flow: which pop-ups each operation closes, which it opens and
 * what follows when one of them is hidden. The fixture builds a world, a UI root with ten screens
 * and a game controller, then lets a frame pass. Tests call an operation, wait until the
 * animations have settled and read the active flags; checks made before settling tell an immediate
 * close from an animated one. The manager's instance, root and pop-up list are static, so the last
 * test makes sure the instance does not outlive its engine.
 */
#include "ui/ui_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/game_controller.h"
#include "platform/anim/skeleton_animation.h"
#include "scenes/shell_test_support.h"
#include "ui_test_support.h"

namespace {

// The order matters: pop-ups are created in this order, and the creation test expects the registry
// to list them the same way.
const std::vector<PopupSpec> kScreens = {
    {&UIManager::Language, "Language"}, {&UIManager::Garage, "Garage"},
    {&UIManager::Claim, "Claim"},       {&UIManager::Pause, "Pause"},
    {&UIManager::Setting, "Setting"},   {&UIManager::Daily, "Daily"},
    {&UIManager::Level, "Level"},       {&UIManager::CheckPoint, "ACheckPoint"},
    {&UIManager::Complete, "Complete"}, {&UIManager::Loading, "Loading", true},
};

// The manager with the screens above, in a world with a game controller.
class Manager : public testing::Test {
 protected:
  // The frame lets the controller come to life before a test uses it.
  void SetUp() override {
    controller = world.engine.CreateObject("GameController")->AddComponent<GameController>();
    world.engine.RunFrames(1);
  }
  UIManager& m() { return *ui.manager; }
  // Keeps a pointer to the counter inside the map. That is valid because std::map does not move
  // its elements when others are added.
  void CountShows(const Ref<PopupBase>& p) {
    int* n = &shows[p->name()];
    p->onShowStart.Subscribe([n] { ++*n; });
  }
  // Longer than a default show or hide, so what follows sees the final state.
  void Settle() { world.engine.RunSeconds(0.5f); }

  // Must precede `ui`, whose initialiser uses its engine.
  ShellWorld world;
  UiRoot ui{world.engine, kScreens};
  Ref<GameController> controller;
  std::map<std::string, int> shows;
};

TEST_F(Manager, CreationRegistersInOrderSwitchesEverythingOffButLoadingAndTheDragArea) {
  EXPECT_EQ(UIManager::Instance, ui.manager.get());
  EXPECT_EQ(UIManager::RootRectTransform.get(), &UiRect(*ui.root));
  std::vector<std::string> names;
  for (const Ref<PopupBase>& p : UIManager::PopupList) names.push_back(p->name());
  EXPECT_EQ(names,
            (std::vector<std::string>{"Language", "Garage", "Claim", "Pause", "Setting", "Daily",
                                      "Level", "ACheckPoint", "Complete", "Loading"}));
  // Loading is the one screen left on, so that it covers the game from the first frame.
  for (const Ref<PopupBase>& p : UIManager::PopupList)
    EXPECT_EQ(p->gameObject().activeSelf(), p == m().Loading) << p->name();
  EXPECT_TRUE(ui.drag->activeSelf());
}

// The newcomer removes its whole object and leaves the static references to the first manager
// alone; the frame gives that destruction time to happen.
TEST_F(Manager, ASecondManagerGoesAndTheFirstStaysRegistered) {
  UIManager* first = ui.manager.get();
  GameObject* other = CreateUiObject(world.engine, "OtherUI", nullptr);
  other->AddComponent<UIManager>();
  world.engine.RunFrames(1);
  EXPECT_EQ(UIManager::Instance, first);
  EXPECT_EQ(world.engine.Find("OtherUI"), nullptr);
  EXPECT_EQ(UIManager::RootRectTransform.get(), &UiRect(*ui.root));
}

// The closing is immediate: the first checks follow without a frame in between. Pause's hide
// action must not run even after settling, or a screen closed in bulk could start a follow-up of
// its own.
TEST_F(Manager, InitGarageClosesEverythingAtOnceAndOpensTheGarage) {
  int hideCallbacks = 0;
  m().Pause->Show(true, nullptr, nullptr, [&] { ++hideCallbacks; });
  m().Complete->Show(false);
  Settle();
  m().InitGarage();
  EXPECT_FALSE(ui.Active(m().Pause));
  EXPECT_FALSE(ui.Active(m().Complete));
  EXPECT_FALSE(ui.Active(m().Loading));
  EXPECT_TRUE(ui.Active(m().Garage));
  EXPECT_TRUE(ui.drag->activeSelf());
  EXPECT_FALSE(ui.Active(m().Claim));  // no car pending
  Settle();
  EXPECT_EQ(hideCallbacks, 0);
  EXPECT_NEAR(m().Garage->rectTransform->anchoredPosition().y, 0, 0.01f);
}

// A carLevel above 0 marks a car waiting to be claimed. InitGarage resets it to 0 as it opens the
// claim, and that reset is why the second InitGarage shows nothing.
TEST_F(Manager, InitGarageOffersAPendingCarOnce) {
  CountShows(m().Claim);
  controller->carLevel = 7;
  m().InitGarage();
  EXPECT_EQ(controller->carLevel, 0);
  Settle();
  EXPECT_TRUE(ui.Active(m().Claim));
  EXPECT_TRUE(ui.Active(m().Garage));
  EXPECT_EQ(shows["Claim"], 1);
  m().Claim->Hide();
  Settle();
  m().InitGarage();
  Settle();
  EXPECT_EQ(shows["Claim"], 1);
  EXPECT_FALSE(ui.Active(m().Claim));
}

// ClaimReward closes the daily screen, but the garage waits until the claim itself has been
// hidden. Checking before that hide pins down the order.
TEST_F(Manager, AClaimFromTheDailyScreenReturnsToTheGarage) {
  m().ShowDailyReward();
  Settle();
  ASSERT_TRUE(ui.Active(m().Daily));
  m().ClaimReward(REWARD_TYPE::GOLD, 500, false);
  Settle();
  EXPECT_FALSE(ui.Active(m().Daily));
  EXPECT_TRUE(ui.Active(m().Claim));
  EXPECT_FALSE(ui.Active(m().Garage));
  m().Claim->Hide();
  Settle();
  EXPECT_FALSE(ui.Active(m().Claim));
  EXPECT_TRUE(ui.Active(m().Garage));
}

// Here the claim lies over the level screen, which stays open throughout; the return to the garage
// belongs to the daily screen's case.
TEST_F(Manager, AClaimFromElsewhereLeavesTheScreenBelowAsItWas) {
  m().ShowLevel();
  Settle();
  m().ClaimReward(REWARD_TYPE::COLOR, 3, true);
  Settle();
  EXPECT_TRUE(ui.Active(m().Level));
  m().Claim->Hide();
  Settle();
  EXPECT_TRUE(ui.Active(m().Level));
  EXPECT_FALSE(ui.Active(m().Garage));
}

// Opening the settings closes the garage. The way back is chained to the end of the settings' hide
// animation, so 0.1 s after CloseSetting the garage is still off.
TEST_F(Manager, ScreensReplaceTheGarageAndSettingsReturnToIt) {
  m().InitGarage();
  Settle();
  m().ShowSetting();
  Settle();
  EXPECT_FALSE(ui.Active(m().Garage));
  EXPECT_TRUE(ui.Active(m().Setting));
  m().CloseSetting();
  world.engine.RunSeconds(0.1f);
  EXPECT_FALSE(ui.Active(m().Garage));  // only once the settings have gone
  Settle();
  EXPECT_FALSE(ui.Active(m().Setting));
  EXPECT_TRUE(ui.Active(m().Garage));
}

// ShowCheckPoint leaves the pause screen open and merely turns the backdrop off, while
// ShowComplete first closes everything, in the same call.
TEST_F(Manager, LevelFlowScreensCloseEverythingAnnouncementsOpenOver) {
  m().ShowPause();
  Settle();
  m().ShowCheckPoint();
  EXPECT_TRUE(ui.Active(m().Pause));
  EXPECT_TRUE(ui.Active(m().CheckPoint));
  EXPECT_FALSE(ui.BlurOn());  // an announcement has no backdrop
  m().ShowComplete();
  EXPECT_FALSE(ui.Active(m().Pause));
  EXPECT_FALSE(ui.Active(m().CheckPoint));
  EXPECT_TRUE(ui.Active(m().Complete));
  EXPECT_TRUE(ui.BlurOn());
}

TEST_F(Manager, HidePopupSwitchesEverythingOffWithoutCallbacks) {
  int callbacks = 0;
  for (const Ref<PopupBase>* p : {&m().Garage, &m().Pause, &m().Claim})
    (*p)->Show(
        true, nullptr, [&] { ++callbacks; }, [&] { ++callbacks; });
  // Two frames leave the shows unfinished, so their completion actions are still pending when
  // HidePopup has to drop them.
  world.engine.RunFrames(2);  // mid-show
  m().HidePopup(true);
  EXPECT_FALSE(ui.BlurOn());
  for (const Ref<PopupBase>& p : UIManager::PopupList) EXPECT_FALSE(ui.Active(p)) << p->name();
  Settle();
  EXPECT_EQ(callbacks, 0);
}

// LoadingAds(true) switches the control panel off and notes in ingameActive that it did so;
// LoadingAds(false) uses the note to switch it on again and clears it.
TEST_F(Manager, LoadingAdsCoversTheControlPanelAndGivesItBack) {
  GameObject* panelObject = world.engine.CreateObject("MobileControls");
  Component* panel = panelObject->AddComponent<Component>();
  Ref<Component> panelRef(panel);
  // The hook holds a Ref and not a raw pointer, so it returns null once the panel has been
  // destroyed below.
  UIManager::FindControlPanel = [panelRef](Engine&) { return panelRef.get(); };
  // Loading is on after creation; without this the check that LoadingAds opens it would prove
  // nothing.
  m().Loading->Hide(nullptr, false);

  m().LoadingAds(true);
  EXPECT_TRUE(m().ingameActive);
  EXPECT_FALSE(panelObject->activeSelf());
  EXPECT_TRUE(ui.Active(m().Loading));
  Settle();
  m().LoadingAds(false);
  EXPECT_TRUE(panelObject->activeSelf());
  EXPECT_FALSE(m().ingameActive);
  Settle();
  EXPECT_FALSE(ui.Active(m().Loading));

  // A panel that went away meanwhile is not touched.
  m().LoadingAds(true);
  // The flag has to be cleared even though there is no panel left to switch on.
  world.engine.Destroy(panelObject);
  world.engine.RunFrames(1);
  m().LoadingAds(false);
  EXPECT_FALSE(m().ingameActive);
  // The hook is static and would otherwise stay in place for later tests.
  UIManager::FindControlPanel = nullptr;
}

// The default clip is second in the list and loops by itself, so the test tells a start by name
// from a start of the first clip, and an explicit single pass from the clip's own looping.
TEST_F(Manager, AnnouncementsPlayTheirArmatureOnce) {
  GameObject* armature = CreateUiObject(world.engine, "armature", &m().CheckPoint->gameObject());
  auto* anim = armature->AddComponent<SkeletonAnimation>();
  anim->animations = {{"idle", 2, true}, {"show", 0.5f, true}};
  anim->defaultAnimation = "show";
  m().ShowCheckPoint();
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_EQ(anim->currentAnimation(), "show");
  world.engine.RunSeconds(0.6f);
  EXPECT_TRUE(anim->finished());  // once, although the clip loops by itself
  EXPECT_EQ(anim->completedPasses(), 1);
}

// No screen is wired to the manager, so each call meets a null reference where its pop-up would
// be. The calls also chain follow-ups, which is why time runs on before the last checks.
TEST(ManagerWithoutScreens, EveryOperationSkipsEmptyReferences) {
  ShellWorld world;
  UiRoot ui(world.engine);
  UIManager& m = *ui.manager;
  m.ShowLoading();
  m.HideLoading();
  m.LoadingAds(true);
  m.LoadingAds(false);
  m.ShowLanguage();
  m.ShowAge();
  m.ShowDailyReward();
  m.InitGarage();
  m.ClaimReward(REWARD_TYPE::CAR, 2, false);
  m.ShowSetting();
  m.CloseSetting();
  m.CloseGarage();
  m.ShowLevel();
  m.ShowGacha();
  m.ShowPause();
  m.HidePause();
  m.ShowRate();
  m.LoadTextPopup("t", "c", [] {});
  m.HideTextNotify();
  m.ShowComplete();
  m.ShowFail();
  m.ShowTimeUp();
  m.ShowReviveAds();
  m.ShowForward();
  m.ShowMissionFailed();
  m.ShowMissionCompleted();
  m.ShowCheckPoint();
  m.ShowAwow();
  m.ShowPerfectLand();
  m.ShowCountDownPlay();
  m.HidePopup(true);
  world.engine.RunSeconds(0.5f);
  EXPECT_TRUE(ui.drag->activeSelf());  // InitGarage still opened the drag area
  EXPECT_FALSE(ui.BlurOn());
}

// The instance pointer is static; if it were not cleared, the next engine would find a manager
// that no longer exists. The engine outlives the inner block, so the pointer is cleared by the
// destroyed object and not by the engine's end.
TEST(ManagerLifetime, InstanceGoesWithTheManager) {
  Engine engine;
  {
    UiRoot ui(engine);
    ASSERT_NE(UIManager::Instance, nullptr);
    engine.Destroy(&ui.root.get()->transform().gameObject());
    engine.RunFrames(1);
  }
  EXPECT_EQ(UIManager::Instance, nullptr);
}

}  // namespace
