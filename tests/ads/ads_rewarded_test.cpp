// The rewarded flow as a requesting screen sees it: the outcome table of both networks, the
// fall-back between them, consent, and the muting of the game while the advertisement is up.

#include <gtest/gtest.h>

#include "ads/ads_toast.h"
#include "ads/consent_controller.h"
#include "ads_test_support.h"
#include "platform/audio/audio.h"
#include "platform/sdk/consent_service.h"
#include "platform/ui/ui.h"
#include "support/scratch_files.h"

using adstest::AdEvents;
using adstest::AdsWorld;
using adstest::RewardOutcomes;

namespace {

// ADNOVA as the mediation sends rewarded requests directly to that network, with no other one
// tried first.
AdsWorld Direct(AdsProfile profile = adstest::FastProfile()) {
  return AdsWorld(profile, true, [](AdsController& a) { a.Mediation = AD_MEDIATION::ADNOVA; });
}

// Starts the direct network and waits for its rewarded advertisement.
void LoadDirectReward(AdsWorld& w) {
  w.rules().UseAdnovaReward = true;
  w.ads->InitAdnovaAds();
  ASSERT_TRUE(w.Pump([&] { return w.ads->IsRewardReady(); }));
}

}  // namespace

// The direct network pays when the countdown ends, while the advertisement is still up. The close
// then restores time and sound and starts the next load.
TEST(AdsRewarded, DirectAdWatchedToTheEndPaysOnceMutesWhileUpAndReloadsAfterClose) {
  AdsWorld w = Direct();
  LoadDirectReward(w);
  RewardOutcomes outcomes(*w.ads);

  w.ads->ShowReward("Revive_level");
  EXPECT_TRUE(w.ads->isShowingAds);
  ASSERT_TRUE(w.Pump([&] { return w.engine.time().timeScale == 0; }));  // opened: paused
  // The outcome is waited for before close is pressed, which proves that the payment does not
  // depend on the close.
  ASSERT_TRUE(w.Pump([&] { return !outcomes.values.empty(); }));        // the countdown ended
  EXPECT_EQ(Audio(w.engine).volume(), 0);
  ASSERT_TRUE(w.adnova->PressClose());
  ASSERT_TRUE(w.Pump([&] { return !w.ads->isShowingAds; }));
  w.Settle();

  EXPECT_EQ(outcomes.values, std::vector<bool>{true});
  EXPECT_EQ(w.engine.time().timeScale, 1);
  // The fade's target is checked because the volume itself needs time to get there.
  EXPECT_EQ(Audio(w.engine).fadeTarget(), 1);
  std::vector<std::string> events = AdEvents(w.Events());
  // Three pairs: the first load, the show and the reload after the close.
  std::vector<std::string> expected = {
      "Ad_reward_call/adnova",        "Ad_reward_call_available/adnova",
      "Ad_reward_show_Active/adnova", "Ad_reward_show_Success/adnova",
      "Ad_reward_call/adnova",        "Ad_reward_call_available/adnova"};
  EXPECT_EQ(events, expected);
  // The placement of the request travels with the show events.
  for (const auto& e : w.Events()) {
    if (e.name == "Ad_reward_show_Active") {
      EXPECT_EQ(adstest::Param(e, "Placement"), "Revive_level");
    }
  }
}

TEST(AdsRewarded, DirectAdClosedBeforeItsCountdownPaysNothingAndReloads) {
  AdsProfile profile = adstest::FastProfile();
  // A countdown of 30 s leaves plenty of room to close after 1 s.
  profile.adnova.defaults.showSeconds = 30;
  AdsWorld w = Direct(profile);
  LoadDirectReward(w);
  RewardOutcomes outcomes(*w.ads);

  w.ads->ShowReward("Magnet_ingame");
  w.RunSeconds(1);
  ASSERT_TRUE(w.adnova->PressClose());
  ASSERT_TRUE(w.Pump([&] { return !w.ads->isShowingAds && w.ads->IsRewardReady(); }));
  w.RunSeconds(31);  // long after the countdown would have ended
  // The list is empty, so an early close reports no outcome at all, not even false. Running 31 s
  // more shows that the countdown does not pay later.
  EXPECT_TRUE(outcomes.values.empty());
  EXPECT_EQ(w.engine.time().timeScale, 1);
}

TEST(AdsRewarded, DirectListThatAllFailsIsTriedInOrderTrimmedThenRestartsOnTheNextRequest) {
  AdsProfile profile = adstest::FastProfile();
  profile.adnova.defaults.fillRate = 0;
  AdsWorld w = Direct(profile);
  // The spaces and the tab must be gone from the requests, which are compared with the bare
  // identifiers below.
  w.ads->reward_android = {" r-1 ", "r-2\t", "r-3"};
  w.rules().UseAdnovaReward = true;
  w.ads->InitAdnovaAds();
  // Counts the failed loads so far. Three identifiers give 3 after one pass through the list and 6
  // after two.
  auto fails = [&] {
    int n = 0;
    for (const std::string& e : AdEvents(w.Events())) n += e == "Ad_reward_call_failed/adnova";
    return n;
  };
  ASSERT_TRUE(w.Pump([&] { return fails() == 3; }));
  w.Settle();
  // The list is not restarted by itself; without this stop a network with nothing to offer would
  // be asked endlessly.
  EXPECT_EQ(fails(), 3);  // no fourth request on its own
  std::vector<std::string> requests = w.adnova->requests();
  std::vector<std::string> expected = {"start", "rewarded:r-1", "rewarded:r-2", "rewarded:r-3"};
  EXPECT_EQ(requests, expected);

  RewardOutcomes outcomes(*w.ads);
  w.ads->ShowReward("Ad_spin");
  // The requester is told at once that nothing is ready, while the new pass through the list goes
  // on behind it.
  EXPECT_EQ(outcomes.notReady, 1);
  ASSERT_TRUE(w.Pump([&] { return fails() == 6; }));
  // Entry 0 is the start of the network and entries 1 to 3 are the first pass, so entry 4 opens
  // the second.
  EXPECT_EQ(w.adnova->requests()[4], "rewarded:r-1");  // from the first identifier again
  EXPECT_TRUE(outcomes.values.empty());
  std::vector<std::string> events = AdEvents(w.Events());
  auto show = std::find(events.begin(), events.end(), "Ad_reward_show_Active/adnova");
  ASSERT_NE(show, events.end());
  EXPECT_EQ(*(show + 1), "Ad_reward_show_unavailable/adnova");
  EXPECT_EQ(*(show + 2), "Ad_reward_call/adnova");
}

// A show refused with code 7 must leave the game playable whether or not a close follows, and a
// new advertisement must be loaded for the next request.
TEST(AdsRewarded, ShowFailuresPayNothingFreeTheScreenAndReload) {
  for (bool alsoClose : {false, true}) {
    SCOPED_TRACE(alsoClose ? "failure then close" : "failure only");
    AdsProfile profile = adstest::FastProfile();
    profile.adnova.formats[AdFormatKind::Rewarded] = profile.adnova.defaults;
    // Set for the rewarded format alone; the other formats keep the defaults.
    profile.adnova.formats[AdFormatKind::Rewarded].showErrorCode = 7;
    profile.adnova.formats[AdFormatKind::Rewarded].closeAfterShowFail = alsoClose;
    AdsWorld w = Direct(profile);
    LoadDirectReward(w);
    RewardOutcomes outcomes(*w.ads);
    w.ads->ShowReward("Buy_Car");
    ASSERT_TRUE(w.Pump([&] {
      for (const auto& e : w.Events())
        if (e.name == "Ad_reward_show_Failed") return true;
      return false;
    }));
    ASSERT_TRUE(w.Pump([&] { return w.ads->IsRewardReady(); }));  // reloaded
    w.Settle();
    EXPECT_TRUE(outcomes.values.empty());
    EXPECT_FALSE(w.ads->isShowingAds);
    EXPECT_EQ(w.engine.time().timeScale, 1);
    for (const auto& e : w.Events()) {
      if (e.name == "Ad_reward_show_Failed") {
        // The network's error code travels with the event as text.
        EXPECT_EQ(adstest::Param(e, "Error"), "7");
      }
    }
  }
}

// Mediation reports its outcome at the close. A grant that arrives earlier is kept in
// `grantReward` until then.
TEST(AdsRewarded, MediationOutcomeIsTheGrantSeenBeforeTheClose) {
  for (bool grants : {true, false}) {
    SCOPED_TRACE(grants ? "granted" : "not granted");
    AdsProfile profile = adstest::FastProfile();
    profile.medixnet.defaults.grantReward = grants;
    AdsWorld w(profile, true, [](AdsController& a) { a.Mediation = AD_MEDIATION::MEDIX; });
    w.ads->InitMedix(nullptr);
    ASSERT_TRUE(w.Pump([&] { return w.ads->IsRewardReady(); }));
    RewardOutcomes outcomes(*w.ads);
    w.ads->ShowReward("Claim_car");
    // When no grant is coming the condition is true from the start, so this does not wait for
    // something that never happens.
    ASSERT_TRUE(w.Pump([&] { return w.ads->grantReward || !grants; }));
    w.RunSeconds(1.5f);  // past the countdown
    w.Settle();
    EXPECT_TRUE(outcomes.values.empty());  // nothing before the close
    ASSERT_TRUE(w.medix->PressClose());
    ASSERT_TRUE(w.Pump([&] { return !outcomes.values.empty(); }));
    w.Settle();
    // A missing grant is reported as false, whereas the direct network stays silent after an early
    // close.
    EXPECT_EQ(outcomes.values, std::vector<bool>{grants});
    // Cleared after use, so the next advertisement cannot inherit this grant.
    EXPECT_FALSE(w.ads->grantReward);
    EXPECT_FALSE(w.ads->isShowingAds);
  }
}

TEST(AdsRewarded, MediationWithoutAnAdFallsBackToTheDirectNetworkOnlyWhenAllowed) {
  for (bool fallBack : {false, true}) {
    SCOPED_TRACE(fallBack ? "direct allowed" : "direct not allowed");
    AdsProfile profile = adstest::FastProfile();
    profile.medixnet.defaults.fillRate = 0;
    AdsWorld w(profile, true, [](AdsController& a) { a.Mediation = AD_MEDIATION::MEDIX; });
    w.rules().UseAdnovaReward = fallBack;
    w.ads->InitMedix(nullptr);
    w.ads->InitAdnovaAds();
    // Both answers must be in before the request: mediation's failure and, where the rule allows
    // it, a loaded direct advertisement.
    ASSERT_TRUE(w.Pump([&] {
      bool medixAnswered = false;
      for (const auto& e : AdEvents(w.Events()))
        medixAnswered |= e == "Ad_reward_call_failed/medixnet";
      return medixAnswered && (!fallBack || (w.ads->rewardedAd && w.ads->rewardedAd->CanShowAd()));
    }));
    EXPECT_EQ(w.ads->IsRewardReady(), fallBack);
    RewardOutcomes outcomes(*w.ads);
    w.ads->ShowReward("X2_fail");
    std::vector<std::string> events = AdEvents(w.Events());
    auto show = std::find(events.begin(), events.end(), "Ad_reward_show_Active/medixnet");
    ASSERT_NE(show, events.end());
    EXPECT_EQ(*(show + 1), "Ad_reward_show_unavailable/medixnet");
    if (!fallBack) {
      EXPECT_EQ(outcomes.notReady, 1);
      // The list ends here: the direct network is not tried, and the request itself starts no new
      // load at mediation, unlike the interstitial's.
      EXPECT_EQ(show + 2, events.end());
      continue;
    }
    EXPECT_EQ(*(show + 2), "Ad_reward_show_Active/adnova");
    // A successful fall-back is invisible to the requester, which gets no notice of a missing
    // advertisement.
    EXPECT_EQ(outcomes.notReady, 0);
    ASSERT_TRUE(w.Pump([&] { return !outcomes.values.empty(); }));
    ASSERT_TRUE(w.adnova->PressClose());
    w.Settle();
    EXPECT_EQ(outcomes.values, std::vector<bool>{true});
  }
}

TEST(AdsRewarded, NoServiceAndForbiddenConsentNeverAnswer) {
  {  // NONE: nothing at all
    AdsWorld w;
    RewardOutcomes outcomes(*w.ads);
    EXPECT_FALSE(w.ads->IsRewardReady());
    w.ads->ShowReward("Ad_spin");
    w.Settle();
    EXPECT_TRUE(outcomes.values.empty());
    // With no service chosen the request is dropped silently; even the notice that nothing is
    // ready is not sent.
    EXPECT_EQ(outcomes.notReady, 0);
    EXPECT_TRUE(AdEvents(w.Events()).empty());
  }
  {  // consent required and not given: a toast, no event, no outcome
    testfiles::ScratchDir dir;
    ConsentConfig config;
    config.dataDir = dir.path();
    config.region = "EEA";
    // Declared before the world, so it is destroyed after it: the controller added below keeps a
    // pointer to this local service.
    ConsentService consent(config);
    AdsWorld w = Direct();
    // Loaded before the consent controller exists, so an advertisement is ready and consent is
    // what stops the show.
    LoadDirectReward(w);
    GameObject* obj = w.engine.CreateObject("ConsentController");
    obj->AddComponent<ConsentController>()->service = &consent;
    w.engine.RunFrames(1);
    ASSERT_NE(ConsentController::Instance, nullptr);
    // Counts all events, not just those of advertisements, as the refusal must leave no trace of
    // either kind.
    size_t before = w.Events().size();
    RewardOutcomes outcomes(*w.ads);
    w.ads->ShowReward("Ad_spin");
    EXPECT_FALSE(w.ads->isShowingAds);
    AdsToast* toast = CurrentToast(w.engine);
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text->text, "Ads not available!");
    w.Settle();
    EXPECT_EQ(w.Events().size(), before);
    EXPECT_TRUE(outcomes.values.empty());
    // Removed while the consent service it points to still exists.
    w.engine.DestroyImmediate(obj);
  }
}

// Both calls come within one frame, before the mute fade has had time to run.
TEST(AdsRewarded, AMuteFollowedAtOnceByAnUnmuteEndsTheMuteFadeFirst) {
  AdsWorld w;
  w.ads->MuteGameSound();
  EXPECT_EQ(w.engine.time().timeScale, 0);
  w.ads->OpenGameSound();
  EXPECT_EQ(Audio(w.engine).volume(), 0);  // the mute fade was completed, not dropped
  EXPECT_EQ(w.engine.time().timeScale, 1);
  w.RunSeconds(0.5f);
  // The sound rises from 0 over about a second: part of the way at 0.5 s and complete at 1.1 s.
  // Had the mute fade been dropped, the volume would have stayed at 1 and missed the upper bound.
  EXPECT_GT(Audio(w.engine).volume(), 0.2f);
  EXPECT_LT(Audio(w.engine).volume(), 0.8f);
  w.RunSeconds(0.6f);
  EXPECT_EQ(Audio(w.engine).volume(), 1);
}
