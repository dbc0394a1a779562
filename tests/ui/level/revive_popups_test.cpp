/*
 * Follows the revive offer from a crash to its two ends: a completed revive advertisement puts the
 * car back in play, while a countdown that runs out fails the level. The fixture drives a real
 * level into the crash, and the tests then feed in advertisement outcomes or let the virtual clock
 * run.
 */
#include "ui/level/revive_popups.h"

#include <gtest/gtest.h>

#include "level_ui_world.h"

namespace {

// A run that has just crashed: the revive offer is up.
class ReviveOffer : public testing::Test {
 protected:
  // The order matters: the crash comes after the countdown, whose end closes open pop-ups, and the
  // offer needs a moment after the crash to appear.
  void SetUp() override {
    w.StartLevel();
    w.RunCountdown();
    w.level->CrashCar();
    w.engine().RunSeconds(1.2f);
    offer = w.Popup<pupReviveAds>(&UIManager::ReviveAds);
    ASSERT_TRUE(w.Shown(w.ui->ReviveAds));
  }

  LevelUiWorld w;
  pupReviveAds* offer = nullptr;
};

// Walks through the refusals before the success. The outcome closed early does not use up the
// request: the completed one at the end revives without a second press.
TEST_F(ReviveOffer, OnlyACompletedRevivalAdvertisementRevives) {
  offer->Revive();  // no advertisement yet
  w.game->adType = ADTYPE::BONUS_FAIL;
  w.AdEnded(true);  // another screen's advertisement
  EXPECT_TRUE(w.Shown(w.ui->ReviveAds));
  ASSERT_TRUE(LevelUiWorld::Press(offer, "Frame/Panel/btnWatch"));
  EXPECT_EQ(w.game->adType, ADTYPE::REVIVE);
  w.AdEnded(false);  // closed early
  EXPECT_TRUE(w.Shown(w.ui->ReviveAds));
  EXPECT_FALSE(w.level->checkCrash);

  w.AdEnded(true);
  EXPECT_FALSE(w.Shown(w.ui->ReviveAds));
  w.engine().RunSeconds(0.5f);
  EXPECT_TRUE(w.level->checkCrash) << "the car is back in play at the checkpoint";
  EXPECT_FALSE(w.level->runEnded());
}

// The two waits add up to 10.4 seconds, just past the ten on offer; the close button is hidden at
// first and has appeared by the halfway check.
TEST_F(ReviveOffer, CountsDownFromTenAndFailsTheLevelAtZero) {
  EXPECT_EQ(offer->txtTime->text, "10");
  EXPECT_FALSE(offer->btnClose->gameObject().activeSelf());
  w.engine().RunSeconds(5.2f);
  EXPECT_TRUE(offer->btnClose->gameObject().activeSelf());
  EXPECT_EQ(offer->txtTime->text, "5");
  w.engine().RunSeconds(5.2f);
  EXPECT_TRUE(w.level->runEnded());
  EXPECT_EQ(w.level->failType, FAIL_TYPE::OUT_OF_ROAD);
  // An advertisement that ends after the offer ran out does not bring the run back.
  w.game->adType = ADTYPE::REVIVE;
  w.AdEnded(true);
  EXPECT_TRUE(w.level->runEnded());
}

// The pair of ties tells the rounding modes apart: 8.5 gives 8, where rounding halves up would
// give 9, and 9.5 gives 10, where truncation would give 9.
TEST(ReviveSeconds, RoundToNearestWithTiesToEven) {
  EXPECT_EQ(pupReviveAds::SecondsShown(9.5f), 10);
  EXPECT_EQ(pupReviveAds::SecondsShown(8.5f), 8);
  EXPECT_EQ(pupReviveAds::SecondsShown(0.4f), 0);
}

}  // namespace
