/*
 * Runs the complete, fail, time-up and forward screens against a live level and follows the gold
 * they pay. Most tests open a screen through the UIManager, then report an advertisement's outcome
 * with AdEnded, which raises one event for whichever screen is concerned; the game's adType says
 * whose it is. Amounts are compared in the text shown, in the player's gold and, in places, in the
 * stored record. Screens are opened repeatedly to show that a run is paid once.
 */
#include "ui/level/result_popups.h"

#include <gtest/gtest.h>

#include "level_ui_world.h"
#include "ui/level/forward_popup.h"

namespace {

// A level run whose numbers the screens read: base gold, coins, time limit and time driven.
class ResultScreens : public testing::Test {
 protected:
  // Levels the ground for the sums below: the model's catalog values are overwritten after the
  // level is built, through a reference to the level's own model, and the player starts from 1000
  // gold.
  void SetUp() override {
    w.StartLevel();
    w.RunCountdown();  // the countdown's end closes every pop-up; the screens open after it
    ASSERT_NE(w.level->levelModel, nullptr);
    LevelModel& m = *w.level->levelModel;
    m.baseGold = 100;
    m.collectedCoin = 15;
    m.magnet = false;
    m.levelTime = 100;
    w.level->timeLevel = 30;  // 70 % of the time left
    w.player().currentGold = 1000;
  }
  int Gold() { return w.player().currentGold; }
  // Decodes the saved record afresh, so it differs from Gold() when a payment was made but not
  // saved. A record must already be stored, as the optional is dereferenced unchecked.
  int StoredGold() { return w.world.Stored()->currentGold; }
  // A missing text yields a marker that fails the comparison instead of crashing the test.
  std::string TextOf(const Ref<Text>& t) { return t ? t->text : "<none>"; }
  // Takes the show method as a member pointer so that each result screen can be closed and opened
  // again in the same way. The two seconds let a running count finish before the texts are read.
  void Reopen(void (UIManager::*show)()) {
    w.ui->HidePopup(false);
    (w.ui.get()->*show)();
    w.engine().RunSeconds(2);
  }

  LevelUiWorld w;
};

// Earnings of 250 plus 200 for time make 450, so 1000 becomes 1450 on opening. The completed
// advertisement adds another 450, giving 1900 gold and a shown net of 900. Reopening or a repeated
// outcome leaves both figures alone.
TEST_F(ResultScreens, CompletePaysWhatItShowsOnceAndTheAdvertisementDoublesItOnce) {
  auto* complete = w.Popup<pupComplete>(&UIManager::Complete);
  w.ui->ShowComplete();
  w.engine().RunSeconds(2);  // the coin count
  EXPECT_EQ(TextOf(complete->txtEarning), "250");
  EXPECT_EQ(TextOf(complete->txtTimeReward), "200");
  EXPECT_EQ(TextOf(complete->txtNetEarning), "450");
  EXPECT_EQ(complete->starCount, 3);
  EXPECT_EQ(Gold(), 1450);
  EXPECT_EQ(StoredGold(), 1450);

  Reopen(&UIManager::ShowComplete);
  EXPECT_EQ(Gold(), 1450) << "a second opening pays nothing";

  // The press sets adType; with no ad network in this world, the outcome has to be reported by
  // hand afterwards.
  ASSERT_TRUE(LevelUiWorld::Press(complete, "Frame/Panel/btnAdsX2"));
  EXPECT_EQ(w.game->adType, ADTYPE::BONUS_COMPLETE);
  w.AdEnded(false);
  EXPECT_EQ(Gold(), 1450) << "an advertisement closed early pays nothing";
  w.AdEnded(true);
  EXPECT_EQ(Gold(), 1900);
  EXPECT_EQ(StoredGold(), 1900);
  EXPECT_EQ(TextOf(complete->txtNetEarning), "900");
  EXPECT_TRUE(w.level->x2Coin);
  w.AdEnded(true);
  EXPECT_EQ(Gold(), 1900) << "one multiplied payment per run";
  Reopen(&UIManager::ShowComplete);
  EXPECT_EQ(Gold(), 1900);
  EXPECT_EQ(TextOf(complete->txtNetEarning), "900") << "shows what was paid";
}

// The outcome is a completed one but tagged for the revive offer, so the gold stays at the 1450
// paid on opening.
TEST_F(ResultScreens, CompleteIgnoresAnotherScreensAdvertisement) {
  w.ui->ShowComplete();
  w.engine().RunSeconds(2);
  w.game->adType = ADTYPE::REVIVE;
  w.AdEnded(true);
  EXPECT_EQ(Gold(), 1450);
}

// Half of 101 is 50 in whole gold, so 1000 becomes 1050. The advertisement adds the same 50 once
// more for 1100 and a shown 100; doubling before halving would have given 101.
TEST_F(ResultScreens, FailPaysHalfTheBaseGoldDroppingTheRemainderAndDoublesOnce) {
  w.level->levelModel->baseGold = 101;
  auto* fail = w.Popup<pupFail>(&UIManager::Fail);
  w.ui->ShowFail();
  EXPECT_EQ(Gold(), 1050);
  EXPECT_EQ(TextOf(fail->txtNetEarning), "50");
  Reopen(&UIManager::ShowFail);
  EXPECT_EQ(Gold(), 1050);

  w.game->adType = ADTYPE::BONUS_FAIL;
  w.AdEnded(true);
  w.AdEnded(true);
  EXPECT_EQ(Gold(), 1100);
  EXPECT_EQ(StoredGold(), 1100);
  EXPECT_EQ(TextOf(fail->txtNetEarning), "100");
}

// The button is checked in the frame of opening and again 1.1 seconds later, just past the
// one-second wait.
TEST_F(ResultScreens, FailButtonsWaitASecondFromLevelThreeOn) {
  auto* fail = w.Popup<pupFail>(&UIManager::Fail);
  w.player().currentLevel = 3;
  w.ui->ShowFail();
  EXPECT_FALSE(fail->btnReplay->interactable);
  w.engine().RunSeconds(1.1f);
  EXPECT_TRUE(fail->btnReplay->interactable);
}

// Half of the base 100 is 50, paid on opening: 1050. The advertisement promises 150 in all, so it
// tops up by 100 to 1150 rather than adding 150.
TEST_F(ResultScreens, TimeUpPaysTheBaseItShowsAndThriceWithTheAdvertisementOpeningTheMenuOnce) {
  auto* timeUp = w.Popup<pupTimeUp>(&UIManager::TimeUp);
  int forwardShows = 0;
  // Subscribed before the first opening, so a forward menu opened during Reopen's two seconds is
  // counted too. Being visible at the end would not reveal a second opening.
  w.ui->Forward->onShowStart.Subscribe([&] { ++forwardShows; });
  w.ui->ShowTimeUp();
  EXPECT_EQ(TextOf(timeUp->txtEarning), "50");
  EXPECT_EQ(TextOf(timeUp->txtAdsEarning), "150");
  EXPECT_EQ(Gold(), 1050) << "the shown base amount is paid";
  Reopen(&UIManager::ShowTimeUp);
  EXPECT_EQ(Gold(), 1050);

  w.game->adType = ADTYPE::BONUS_FAIL;
  w.AdEnded(true);
  EXPECT_EQ(Gold(), 1150) << "three times the base in all, as shown";
  EXPECT_EQ(TextOf(timeUp->txtNetEarning), "150");
  EXPECT_EQ(w.level->levelModel->totalGold, 150);
  w.AdEnded(true);
  EXPECT_EQ(Gold(), 1150);
  w.engine().RunSeconds(4);
  EXPECT_TRUE(w.Shown(w.ui->Forward));
  EXPECT_EQ(forwardShows, 1);
}

// StartLevel is not called, so there is no run to take a base amount from. The gold must stay at
// 10, and the continue button must still open the forward menu.
TEST(TimeUpScreen, WithoutALevelControllerPaysNothingAndStillLeads) {
  LevelUiWorld w;
  w.player().currentGold = 10;
  w.ui->ShowTimeUp();
  w.game->adType = ADTYPE::BONUS_FAIL;
  w.AdEnded(true);
  EXPECT_EQ(w.player().currentGold, 10);
  auto* timeUp = w.Popup<pupTimeUp>(&UIManager::TimeUp);
  ASSERT_TRUE(LevelUiWorld::Press(timeUp, "Frame/Panel/btnContinue"));
  w.engine().RunSeconds(0.5f);
  EXPECT_TRUE(w.Shown(w.ui->Forward));
}

// With completeLevel set, the record already points one past the finished level, so replay steps
// back from 2 to 1 within the same mode.
TEST_F(ResultScreens, ForwardReplayPlaysTheLevelJustFinishedNotTheNextOne) {
  w.player().currentLevel = 2;  // where the finish moved the record
  w.player().completeLevel = true;
  w.ui->ShowForward();
  w.engine().RunSeconds(0.5f);
  auto* forward = w.Popup<pupForward>(&UIManager::Forward);
  EXPECT_TRUE(forward->btnContinue->activeSelf());
  ASSERT_TRUE(LevelUiWorld::Press(forward, "Frame/Panel/btnReplay"));
  EXPECT_EQ(w.player().currentLevel, 1);
  EXPECT_EQ(w.player().currentMode, 1);
}

// First a completed outcome tagged for another screen, which must leave trialCar at 0; then the
// screen's own button and outcome, which set the car, count one trial and save the record.
TEST_F(ResultScreens, TrialCarOnlyForItsOwnCompletedAdvertisement) {
  w.ui->ShowForward();
  auto* forward = w.Popup<pupForward>(&UIManager::Forward);
  w.game->adType = ADTYPE::BONUS_FAIL;
  w.AdEnded(true);
  EXPECT_EQ(w.player().trialCar, 0);
  ASSERT_TRUE(LevelUiWorld::Press(forward, "Frame/Panel/btnTrialCar"));
  w.AdEnded(true);
  EXPECT_EQ(w.player().trialCar, 5);
  EXPECT_EQ(w.player().trialCount, 1);
  EXPECT_EQ(w.world.Stored()->trialCar, 5);
}

}  // namespace
