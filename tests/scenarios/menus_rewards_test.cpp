// The rewards through the real main scene: the daily claim, the spin wheel, the rating bonus,
// the settings screen across a restart, and the text notice's confirm.

#include <gtest/gtest.h>

#include "ads/ads_controller.h"
#include "audio/audio_controller.h"
#include "game/local_config.h"
#include "hud/dashboard_position.h"
#include "menus/claim_popup.h"
#include "menus/daily_popup.h"
#include "menus/gacha_popup.h"
#include "menus/menus_test_support.h"
#include "menus/rate_popup.h"
#include "menus/setting_popup.h"
#include "platform/ui/ui.h"

using menustest::GameRun;
using menustest::SeedAnswered;

namespace {

// A player who claimed day 2 yesterday: this start makes day 3 the day to claim.
void ClaimedDayTwoYesterday(PlayerModel& p) {
  // Day 2 is marked claimed and both stamps fall on the day before, so start-up has a finished day
  // to move on from and dayLogin becomes 3. The tests use index 2 for that day because listItems
  // and the row of day items count from zero.
  p.dayLogin = 2;
  p.dailyReward = true;
  p.dailyRewardShow = true;
  p.lastClaim = Utc(2025, 3, 9, 12);
  p.lastLogin = Utc(2025, 3, 9, 12);
}

Button* DayButton(UIDaily* daily, int index) {
  // A missing child gives a null button here instead of a dereference.
  Transform* item = daily->DailyContent->transform().GetChild(index);
  return item ? item->gameObject().GetComponent<Button>() : nullptr;
}

UIDailyItem* DayItem(UIDaily* daily, int index) {
  // Unlike DayButton this does not check the child, so index must name an existing item; the
  // callers stay within 0 to 6.
  return daily->DailyContent->transform().GetChild(index)->gameObject().GetComponent<UIDailyItem>();
}

TEST(MenusDaily, DayThreeCoinsArePaidOnceAndTheClaimReturnsToTheGarage) {
  MemoryPreferenceStore store;
  // The record goes into the store before the run is built on it, because it is the start-up that
  // turns claimed day 2 into open day 3.
  SeedAnswered(store, ClaimedDayTwoYesterday);
  GameRun run(store);
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily));
  auto* daily = GameRun::Screen<UIDaily>(&UIManager::Daily);
  ASSERT_EQ(GameRun::Player()->dayLogin, 3);
  // A coin day 3 of 300 in place of the shipped table's car.
  daily->dailyData.listItems.at(2).Type = REWARD_TYPE::GOLD;
  daily->dailyData.listItems.at(2).Value = 300;
  // The screen has already filled its items from the shipped table, so the edited entry shows only
  // after another InitDaily. This extra pass is also what gives the listener count below its
  // meaning: binding on every refresh would leave two listeners on a button.
  daily->InitDaily();
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    UIDailyItem* item = DayItem(daily, i);
    // With dayLogin at 3 exactly one marker is on for each item: indices 0 and 1 are claimed,
    // index 2 is today's, and 3 to 6 are locked.
    EXPECT_EQ(item->bgGetted->activeSelf(), i < 2);
    EXPECT_EQ(item->bgSelected->activeSelf(), i == 2);
    EXPECT_EQ(item->icLock->activeSelf(), i > 2);
    EXPECT_EQ(DayButton(daily, i)->onClick.count(), 1u);  // bound once, however often refreshed
  }
  EXPECT_EQ(DayItem(daily, 2)->txtDay->text, "DAY 3");
  EXPECT_EQ(DayItem(daily, 2)->txtNumber->text, "300");

  // Balances are compared with this starting value, so the test does not depend on how much gold a
  // new record holds.
  const int gold = GameRun::Player()->currentGold;
  // No frame runs between this reading and the claim, so the stored stamp can be compared for
  // equality.
  const DateTime now = DateTime::UtcNow();
  ASSERT_TRUE(ClickButton(DayButton(daily, 2)));
  // The result of the second tap is left unchecked on purpose: whether the button refuses it or
  // the handler ignores it, the balance below must have grown by 300 and not 600.
  ClickButton(DayButton(daily, 2));
  EXPECT_EQ(GameRun::Player()->currentGold, gold + 300);
  // Read back from the store before another frame runs, which shows that the claim is saved by the
  // tap itself and does not wait for the claim screen.
  std::optional<PlayerModel> stored = run.Stored();
  EXPECT_EQ(stored->currentGold, gold + 300);
  EXPECT_TRUE(stored->dailyReward);
  EXPECT_EQ(stored->lastClaim, now);

  ASSERT_TRUE(run.RunUntilShown(&UIManager::Claim, 2));
  auto* claim = GameRun::Screen<pupClaim>(&UIManager::Claim);
  EXPECT_EQ(claim->txtTitle->text, "You got 300 Coins !");
  EXPECT_EQ(claim->btnText->text, "OK");
  // The tripling offer pays the two extra thirds once, for a completed advertisement only.
  ASSERT_NE(AdsController::Instance, nullptr);
  // The tap only notes the reason in adType; the advertisement's outcome is raised by hand in the
  // lines that follow.
  ASSERT_TRUE(GameRun::Tap(claim, "Panel/btnAds"));
  EXPECT_EQ(GameController::Instance->adType, ADTYPE::CLAIM_X3);
  // A failed advertisement pays nothing but leaves the offer open, since the completion after it
  // pays without a new tap.
  AdsController::Instance->OnRewardComplete.Raise(false);
  EXPECT_EQ(GameRun::Player()->currentGold, gold + 300);
  AdsController::Instance->OnRewardComplete.Raise(true);
  // The reason is set again by hand so that the second completion arrives looking as valid as the
  // first. The total must still stop at 300 + 2 * 300 = 900; a repeated payment would make it
  // 1500.
  GameController::Instance->adType = ADTYPE::CLAIM_X3;
  AdsController::Instance->OnRewardComplete.Raise(true);
  EXPECT_EQ(run.Stored()->currentGold, gold + 900);
  EXPECT_EQ(claim->numberReward, 900);
  EXPECT_FALSE(claim->btnAds->gameObject().activeSelf());
  ASSERT_TRUE(GameRun::Tap(claim, "Panel/btnOk"));
  ASSERT_TRUE(run.RunUntil([] { return !GameRun::Shown(&UIManager::Claim); }, 2));
  // The claim screen is already hidden here; the extra half second gives the screen that follows
  // it time to come up.
  run.engine.RunSeconds(0.5f);
  EXPECT_FALSE(GameRun::Shown(&UIManager::Daily));
  // The garage screen is optional in this scene, so it is checked only when it has been set.
  if (UIManager::Instance->Garage) {
    EXPECT_TRUE(GameRun::Shown(&UIManager::Garage));
  }
  EXPECT_EQ(GameRun::Player()->currentGold, gold + 900);

  // Reopened the same day: claimed, and a tap pays nothing.
  UIManager::Instance->ShowDailyReward();
  // The daily pointer taken earlier is still used after the reopening: the screen is hidden and
  // shown again, not rebuilt. That is why the listener count must still be 1.
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily, 2));
  EXPECT_TRUE(DayItem(daily, 2)->bgGetted->activeSelf());
  EXPECT_EQ(DayButton(daily, 2)->onClick.count(), 1u);
  ClickButton(DayButton(daily, 2));
  EXPECT_EQ(GameRun::Player()->currentGold, gold + 900);
}

TEST(MenusDaily, ACarDaySelectsTheCarAndAddsItOnceEvenWhenOwned) {
  // Each pass has its own store and run, so the car won in the first pass cannot make the second
  // one look owned.
  for (bool owned : {false, true}) {
    SCOPED_TRACE(owned);
    MemoryPreferenceStore store;
    SeedAnswered(store, [owned](PlayerModel& p) {
      ClaimedDayTwoYesterday(p);
      // This id has to match the car of the shipped table's day 3, or the second pass no longer
      // covers a car the player already has.
      if (owned) p.listCar.emplace_back(6);
    });
    GameRun run(store);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily));
    auto* daily = GameRun::Screen<UIDaily>(&UIManager::Daily);
    const RewardModel& day3 = daily->dailyData.listItems.at(2);
    ASSERT_EQ(day3.Type, REWARD_TYPE::CAR);  // the shipped table's day 3
    ASSERT_TRUE(ClickButton(DayButton(daily, 2)));
    std::optional<PlayerModel> stored = run.Stored();
    // Exactly one entry is right in both passes: zero would mean the new car was not added, two
    // that an owned car was added again.
    EXPECT_EQ(std::count_if(stored->listCar.begin(), stored->listCar.end(),
                            [&](const PlayerCar& c) { return c.carId == day3.Value; }),
              1);
    EXPECT_EQ(stored->currentCar, day3.Value);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Claim, 2));
    auto* claim = GameRun::Screen<pupClaim>(&UIManager::Claim);
    // A car has its own wording and button label, PLAY where the coin claim above shows OK.
    EXPECT_EQ(claim->txtTitle->text, "You get 1 car");
    EXPECT_EQ(claim->btnText->text, "PLAY");
    EXPECT_FLOAT_EQ(claim->imgIcon->transform().localScale().x, 0.83f);
  }
}

TEST(MenusGacha, TheFreeSpinOnceADayThenSpinsByAdvertisementEachPaidOnce) {
  MemoryPreferenceStore store;
  SeedAnswered(store);
  GameRun run(store);
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily));
  // The main scene may come without an ads controller, so one is built on demand, and a frame
  // passes before Instance is checked.
  if (!AdsController::Instance) BuildAdsController(run.engine);
  run.engine.RunFrames(1);
  ASSERT_NE(AdsController::Instance, nullptr);
  UIManager::Instance->ShowGacha();
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Gacha, 2));
  auto* wheel = GameRun::Screen<PupGacha>(&UIManager::Gacha);
  // Eight equal sectors of 360 / 8 = 45 degrees, so index 1 sits at 45.
  ASSERT_EQ(wheel->_sectorsAngles.size(), 8u);
  EXPECT_FLOAT_EQ(wheel->_sectorsAngles[1], 45);
  const RewardModel prize = wheel->gachaData.listGacha.at(1);  // the wheel's fixed choice
  ASSERT_EQ(prize.Type, REWARD_TYPE::GOLD);

  // This reference follows the live record as the game changes it, while run.Stored() reads what
  // was saved. The test uses both, to tell a payment in memory from one that would survive a
  // restart.
  PlayerModel& p = *GameRun::Player();
  ASSERT_EQ(p.freeSpin, 1);
  EXPECT_TRUE(wheel->btnSpin->gameObject().activeSelf());
  EXPECT_FALSE(wheel->btnSpinAds->gameObject().activeSelf());
  const int gold = p.currentGold;
  ASSERT_TRUE(GameRun::Tap(wheel, "Panel/btnSpin"));
  // Spent and stored before the wheel moves; the prize is the player's as soon as it is chosen.
  EXPECT_EQ(run.Stored()->freeSpin, 0);
  EXPECT_EQ(run.Stored()->currentGold, gold + prize.Value);
  // Five full turns and then the prize's sector, all in the negative direction: -(5 * 360 + 45) =
  // -1845.
  EXPECT_FLOAT_EQ(wheel->_finalAngle, -1845);
  // The button is checked only after the wheel has had frames to run in, not straight after the
  // tap.
  run.engine.RunFrames(2);
  EXPECT_FALSE(wheel->TurnButton->interactable);
  GameRun::Tap(wheel, "Panel/btnSpin");  // while turning: nothing
  // With the free spin gone, a tap that got through could have asked for an advertisement; NONE
  // shows that it did not.
  EXPECT_EQ(GameController::Instance->adType, ADTYPE::NONE);
  run.engine.RunSeconds(2);  // halfway
  ASSERT_TRUE(run.RunUntil([&] { return wheel->RewardPanel->activeSelf(); }, 3));
  // -1845 degrees is the same position as -45, or 315. Adding 360 before the remainder gives 315
  // whether the angle is reported as -45 or as 315.
  EXPECT_NEAR(std::fmod(wheel->Circle->transform().localEulerAngles().z + 360, 360), 315, 0.5);
  EXPECT_EQ(wheel->txtValue->text, std::to_string(prize.Value));
  // The wheel counts as busy until the reward panel has closed again, and only then is the free
  // button replaced by the advertisement one.
  ASSERT_TRUE(run.RunUntil([&] { return !wheel->busy(); }, 4));
  EXPECT_FALSE(wheel->RewardPanel->activeSelf());
  EXPECT_EQ(p.currentGold, gold + prize.Value);  // shown, never paid twice
  EXPECT_FALSE(wheel->btnSpin->gameObject().activeSelf());
  EXPECT_TRUE(wheel->btnSpinAds->gameObject().activeSelf());

  // By advertisement: only a completed one for this reason turns the wheel, once.
  ASSERT_TRUE(GameRun::Tap(wheel, "Panel/btnSpinAds"));
  EXPECT_EQ(GameController::Instance->adType, ADTYPE::AD_SPIN);
  AdsController::Instance->OnRewardComplete.Raise(false);
  EXPECT_FALSE(wheel->_isStarted);
  AdsController::Instance->OnRewardComplete.Raise(true);
  // The first completion uses up the reason and sets adType back to NONE, so the second one finds
  // nothing to pay. The balance holds two prizes in all, one from the free spin and one from this.
  AdsController::Instance->OnRewardComplete.Raise(true);
  EXPECT_TRUE(wheel->_isStarted);
  EXPECT_EQ(GameController::Instance->adType, ADTYPE::NONE);
  EXPECT_EQ(run.Stored()->currentGold, gold + 2 * prize.Value);
  // The new turn starts where the last one stopped, with the full turns taken off: -1845 + 5 * 360
  // = -45. Starting from zero would make the wheel jump.
  EXPECT_FLOAT_EQ(wheel->_startAngle, -45);
  ASSERT_TRUE(run.RunUntil([&] { return !wheel->busy(); }, 8));
  EXPECT_EQ(p.currentGold, gold + 2 * prize.Value);
}

TEST(MenusRate, RatingPaysTheBonusOnceAndOpensTheStorePage) {
  MemoryPreferenceStore store;
  SeedAnswered(store);
  GameRun run(store);
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily));
  PlayerModel& p = *GameRun::Player();
  const int gold = p.currentGold;

  UIManager::Instance->ShowRate();
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Rate, 2));
  PopupBase* rate = UIManager::Instance->Rate.get();
  // Declining closes the offer without a bonus and leaves showRate false, so the bonus can still
  // be earned at the next offer.
  ASSERT_TRUE(GameRun::Tap(rate, "Panel/btnIgnore"));
  run.engine.RunSeconds(1);
  EXPECT_EQ(p.currentGold, gold);
  EXPECT_FALSE(p.showRate);

  UIManager::Instance->ShowRate();
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Rate, 2));
  ASSERT_TRUE(GameRun::Tap(rate, "Panel/btnRate"));
  // Together with the tap after the reopening this makes three taps over two showings, so the
  // guard has to last beyond a single showing of the pop-up.
  GameRun::Tap(rate, "Panel/btnRate");  // a double tap
  run.engine.RunSeconds(1);
  UIManager::Instance->ShowRate();  // offered again: no second bonus
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Rate, 2));
  GameRun::Tap(rate, "Panel/btnRate");
  run.engine.RunSeconds(1);
  EXPECT_EQ(p.currentGold, gold + LocalConfig::bonusRate);
  EXPECT_TRUE(run.Stored()->showRate);
  EXPECT_EQ(run.Stored()->currentGold, gold + LocalConfig::bonusRate);
  // No review sheet on the desktop: the store page, from the settings file, opens once.
  const std::vector<std::string>& urls = run.engine.application().openedUrls();
  // The list covers the whole run, so one entry means that neither the double tap nor the later
  // offer opened the page again.
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls[0], "https://play.google.com/store/apps/details?id=com.stuntline.game");

  // Back from the store: the flag that keeps a level out of normal time is cleared.
  if (!AdsController::Instance) return;
  EXPECT_TRUE(AdsController::Instance->hideApp);
  Application& app = run.engine.application();
  // A pause followed by a resume plays the player's trip to the store and back.
  app.onPause(true);
  app.onPause(false);
  run.engine.RunFrames(2);
  EXPECT_FALSE(AdsController::Instance->hideApp);
}

TEST(MenusSetting, SettingsAreStoredReachTheAudioAndSurviveARestart) {
  MemoryPreferenceStore store;
  SeedAnswered(store);
  {
    GameRun run(store);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily));
    UIManager::Instance->ShowSetting();
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Setting, 2));
    auto* setting = GameRun::Screen<pupSetting>(&UIManager::Setting);
    // The On button is the one visible while sound is on, and tapping it turns sound off: it hides
    // and the Off button takes its place.
    ASSERT_TRUE(GameRun::Tap(setting, "Panel/btnSoundOn"));
    ASSERT_TRUE(GameRun::Tap(setting, "Panel/btnMusicOn"));
    ASSERT_TRUE(GameRun::Tap(setting, "Panel/btnSteering"));
    ASSERT_TRUE(GameRun::Tap(setting, "Panel/btnDriveRight"));
    EXPECT_TRUE(setting->btnSoundOff->gameObject().activeSelf());
    EXPECT_FALSE(setting->btnSoundOn->gameObject().activeSelf());
    ASSERT_NE(AudioController::Instance, nullptr);
    EXPECT_EQ(AudioController::Instance->SoundLevel(), 0);
    EXPECT_EQ(AudioController::Instance->MusicLevel(), 0);
    // The level must also reach the source that plays the music, not only the controller's own
    // value.
    EXPECT_EQ(AudioController::Instance->MusicSource->volume(), 0);
    // The level HUD's drive controls take the chosen side.
    GameObject* group = nullptr;
    {
      // ControlGroup is assigned inside the construction scope and before any frame runs, so the
      // component has its target when it places the controls.
      Engine::ConstructionScope scope(run.engine);
      GameObject* hud = CreateUiObject(run.engine, "Dashboard", nullptr);
      group = CreateUiObject(run.engine, "Controls", hud);
      hud->AddComponent<DashboardPosition>()->ControlGroup = group;
    }
    run.engine.RunFrames(2);
    EXPECT_LT(group->transform().localScale().x, 0);  // mirrored for the right hand
  }
  // The first run has been destroyed at the end of its block, so what this one shows can only have
  // come through the store.
  GameRun run(store);
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily));
  std::optional<PlayerModel> stored = run.Stored();
  EXPECT_FALSE(stored->sound);
  EXPECT_FALSE(stored->music);
  EXPECT_EQ(stored->driveType, VehicleControlKind::SteeringWheel);
  EXPECT_EQ(stored->driveDirect, PlayerModel::DriveDirect::Right);
  UIManager::Instance->ShowSetting();
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Setting, 2));
  auto* setting = GameRun::Screen<pupSetting>(&UIManager::Setting);
  EXPECT_TRUE(setting->btnMusicOff->gameObject().activeSelf());
  // Reads the picture on a button's first child, which tells the chosen option from the other one.
  auto mark = [](const Ref<Button>& b) {
    return b->transform().GetChild(0)->gameObject().GetComponent<Image>()->sprite;
  };
  // Control type and driving side are two separate pairs, and in each pair exactly one button
  // carries the on picture.
  EXPECT_EQ(mark(setting->btnSteering), setting->bgOn);
  EXPECT_EQ(mark(setting->btnButton), setting->bgOff);
  EXPECT_EQ(mark(setting->btnDriveRight), setting->bgOn);
  EXPECT_EQ(mark(setting->btnDriveLeft), setting->bgOff);
}

TEST(MenusTextNotify, TheConfirmActionRunsOnceAndIsCleared) {
  MemoryPreferenceStore store;
  SeedAnswered(store);
  GameRun run(store);
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily));
  int bought = 0;
  UIManager::Instance->LoadTextPopup("BUY", "Buy this car?", [&bought] { ++bought; });
  ASSERT_TRUE(run.RunUntilShown(&UIManager::TextNotify, 2));
  auto* notice = GameRun::Screen<pupTextNotify>(&UIManager::TextNotify);
  EXPECT_EQ(notice->txtTitle->text, "BUY");
  EXPECT_EQ(notice->txtContent->text, "Buy this car?");
  ASSERT_TRUE(GameRun::Tap(notice, "Panel/btnConfirm"));
  GameRun::Tap(notice, "Panel/btnConfirm");
  EXPECT_EQ(bought, 1);
  // The action refers to the local counter, which is destroyed before run. Clearing it keeps the
  // notice from holding a reference to something that is gone, and leaves nothing for a later tap
  // to repeat.
  EXPECT_FALSE(notice->confirmAction);
}

}  // namespace
