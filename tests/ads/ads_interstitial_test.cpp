// ShowInter: its rule order, the pacing, the fall-backs between the networks and to the native
// panel, the start-of-level gate, and the requester's next step run exactly once.

#include <gtest/gtest.h>

#include "ads/ad_native_panel.h"
#include "ads_test_support.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"

using adstest::AdEvents;
using adstest::AdsWorld;

namespace {

// The flag is true where a game controller is wanted, and the lambda sets fields on the ads
// controller. With ADNOVA as the mediation, an interstitial request goes straight to the direct
// network.
AdsWorld Direct(AdsProfile profile = adstest::FastProfile()) {
  return AdsWorld(profile, true, [](AdsController& a) { a.Mediation = AD_MEDIATION::ADNOVA; });
}

// Switches the direct interstitial on, starts the network and runs frames until an advertisement
// can be shown. The null check comes first because `inter` is empty until a load has delivered
// one. A failed ASSERT_TRUE returns from this helper alone, so the calling test carries on after
// it.
void LoadDirectInter(AdsWorld& w) {
  w.rules().UseAdnovaInter = true;
  w.ads->InitAdnovaAds();
  ASSERT_TRUE(w.Pump([&] { return w.ads->inter && w.ads->inter->CanShowAd(); }));
}

}  // namespace

TEST(AdsInterstitial, SwitchesAndPacingRunTheNextStepAtOnceWithoutAnEvent) {
  struct Case {
    const char* name;
    std::function<void(AdsWorld&)> set;
    double waitSeconds;  // seconds between the controller's start and the request
    bool consumesFirst;  // the first-interstitial rule is used up by the request
  };
  // In the first two rows 5 s have passed, well over the first delay of 1 s, so the refusal can
  // come from the switch alone and the first-interstitial rule stays unused. In the last row 2 s
  // have passed against a delay of 2 s and the request is still refused: the elapsed time must
  // exceed the delay.
  std::vector<Case> cases = {
      {"removeAds", [](AdsWorld& w) { w.player().removeAds = true; }, 5, false},
      {"remote ShowInter off", [](AdsWorld& w) { w.rules().ShowInter = false; }, 5, false},
      {"before the first delay", [](AdsWorld& w) { w.rules().TimeFirstInter = 30; }, 10, true},
      {"exactly at the first delay", [](AdsWorld& w) { w.rules().TimeFirstInter = 2; }, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdsWorld w = Direct();
    LoadDirectInter(w);
    // Applied after the load, so an advertisement is ready and its absence cannot be the cause of
    // the refusal.
    c.set(w);
    // Loading has already sent events of its own, so the check at the end compares counts instead
    // of expecting an empty list.
    size_t before = AdEvents(w.Events()).size();
    w.ads->lastAdTime = w.ads->Now() - c.waitSeconds;  // as if started that long ago
    int runs = 0;
    w.ads->ShowInter("Level_fail", [&runs] { ++runs; });
    // No frame has run since the request, so the next step was called from inside ShowInter.
    EXPECT_EQ(runs, 1) << std::fixed << w.ads->Now() - w.ads->lastAdTime << " first "
                       << w.ads->firstStart;
    EXPECT_FALSE(w.adnova->showing());
    // A request refused by the first delay still clears `firstStart`, while one stopped by a
    // switch leaves it set.
    EXPECT_EQ(w.ads->firstStart, !c.consumesFirst);
    w.Settle();
    EXPECT_EQ(AdEvents(w.Events()).size(), before);
  }
}

// With 60 s between advertisements, a request 59 s after a close is refused and one at 61 s is
// shown, for both networks.
TEST(AdsInterstitial, DurationBetweenAdsCountsFromTheLastCloseOfEitherNetwork) {
  for (AD_MEDIATION mediation : {AD_MEDIATION::ADNOVA, AD_MEDIATION::MEDIX}) {
    SCOPED_TRACE(mediation == AD_MEDIATION::ADNOVA ? "direct" : "mediation");
    AdsWorld w(adstest::FastProfile(), true,
               [mediation](AdsController& a) { a.Mediation = mediation; });
    w.rules().DurationBetweenAds = 60;
    w.engine.RunFrames(1);
    if (mediation == AD_MEDIATION::ADNOVA) {
      LoadDirectInter(w);
    } else {
      w.ads->InitMedix(nullptr);
      ASSERT_TRUE(w.Pump([&] { return w.medix->IsInterstitialReady(); }));
    }
    w.RunSeconds(1.5f);  // past TimeFirstInter (1)
    int runs = 0;
    w.ads->ShowInter("Level_complete", [&runs] { ++runs; });
    // ShowInter keeps the callback until the advertisement closes; running it here would let the
    // game go on underneath.
    EXPECT_EQ(runs, 0);  // shown: the next step waits for the close
    ASSERT_TRUE(w.Pump([&] { return w.engine.time().timeScale == 0; }));
    if (mediation == AD_MEDIATION::ADNOVA)
      ASSERT_TRUE(w.adnova->PressClose());
    else
      ASSERT_TRUE(w.medix->PressClose());
    // The first wait ends at one run; the frames that follow would expose a second one.
    ASSERT_TRUE(w.Pump([&] { return runs == 1; }));
    w.Settle();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(w.engine.time().timeScale, 1);
    // Wait for the reload, then ask 59 s and 61 s after the close.
    ASSERT_TRUE(w.Pump([&] {
      return mediation == AD_MEDIATION::ADNOVA ? w.ads->inter && w.ads->inter->CanShowAd()
                                               : w.medix->IsInterstitialReady();
    }));
    // Taken once, before the refused request. If that refusal restarted the wait, the request at
    // 61 s would come about 2 s after it and be refused as well.
    double closedAt = w.ads->lastAdTime;
    while (w.ads->Now() < closedAt + 59) w.engine.RunFrames(1);
    int early = 0;
    w.ads->ShowInter("Pause_replay", [&early] { ++early; });
    EXPECT_EQ(early, 1);
    EXPECT_FALSE(w.adnova->showing() || w.medix->showing());
    while (w.ads->Now() < closedAt + 61) w.engine.RunFrames(1);
    int late = 0;
    w.ads->ShowInter("Pause_to_Home", [&late] { ++late; });
    EXPECT_EQ(late, 0);
    EXPECT_TRUE(w.adnova->showing() || w.medix->showing());
  }
}

// Mediation has no interstitial and the direct network has one, so a single request passes from
// the first to the second without running the next step.
TEST(AdsInterstitial, MediationFallsBackToTheDirectNetworkInTheOrderOfTheRules) {
  AdsProfile profile = adstest::FastProfile();
  // Copied from the defaults before the fill rate is changed, so the interstitial differs from the
  // other formats in that value alone.
  profile.medixnet.formats[AdFormatKind::Interstitial] = profile.medixnet.defaults;
  profile.medixnet.formats[AdFormatKind::Interstitial].fillRate = 0;
  AdsWorld w(profile, true, [](AdsController& a) { a.Mediation = AD_MEDIATION::MEDIX; });
  w.rules().UseAdnovaInter = true;
  w.ads->InitMedix(nullptr);
  LoadDirectInter(w);
  // The request has to find a load that has already failed, not one still under way.
  ASSERT_TRUE(w.Pump([&] {
    for (const auto& e : AdEvents(w.Events()))
      if (e == "Ad_inters_call_failed/medixnet") return true;
    return false;
  }));
  w.RunSeconds(1.5f);
  size_t before = AdEvents(w.Events()).size();
  int runs = 0;
  w.ads->ShowInter("Level_fail", [&runs] { ++runs; });
  EXPECT_TRUE(w.adnova->showing());
  std::vector<std::string> events = AdEvents(w.Events());
  std::vector<std::string> tail(events.begin() + before, events.end());
  // Mediation is asked first, found empty and told to load again before the direct network is
  // tried. The new load does not hold up the fall-back.
  std::vector<std::string> expected = {"Ad_inters_show_Active/medixnet",
                                       "Ad_inters_show_unavailable/medixnet",
                                       "Ad_inters_call/medixnet", "Ad_inters_show_Active/adnova"};
  EXPECT_EQ(tail, expected);
  ASSERT_TRUE(w.adnova->PressClose());
  ASSERT_TRUE(w.Pump([&] { return runs == 1; }));
}

TEST(AdsInterstitial, NothingReadyAnywhereRunsTheNextStepAtOnce) {
  AdsProfile profile = adstest::FastProfile();
  profile.medixnet.defaults.fillRate = 0;
  {
    // Neither network is started here, so there is nothing to fall back to once mediation reports
    // that it has no advertisement.
    AdsWorld w(profile, true, [](AdsController& a) { a.Mediation = AD_MEDIATION::MEDIX; });
    w.RunSeconds(1.5f);
    int runs = 0;
    w.ads->ShowInter("Level_fail", [&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
    std::vector<std::string> events = AdEvents(w.Events());
    // This is the complete list: no event of the direct network follows, and the next step has run
    // by then.
    std::vector<std::string> expected = {"Ad_inters_show_Active/medixnet",
                                         "Ad_inters_show_unavailable/medixnet",
                                         "Ad_inters_call/medixnet"};
    EXPECT_EQ(events, expected);
  }
  // NONE: at once, no event.
  AdsWorld none;
  none.RunSeconds(1.5f);
  int noneRuns = 0;
  none.ads->ShowInter("Level_fail", [&noneRuns] { ++noneRuns; });
  EXPECT_EQ(noneRuns, 1);
  EXPECT_TRUE(AdEvents(none.Events()).empty());
}

// The show is refused with code 5, and the network then either stays silent or also reports a
// close.
TEST(AdsInterstitial, AFailedShowFollowedByACloseRunsTheNextStepOnce) {
  for (bool alsoClose : {false, true}) {
    SCOPED_TRACE(alsoClose ? "failure then close" : "failure only");
    AdsProfile profile = adstest::FastProfile();
    profile.adnova.formats[AdFormatKind::Interstitial] = profile.adnova.defaults;
    profile.adnova.formats[AdFormatKind::Interstitial].showErrorCode = 5;
    profile.adnova.formats[AdFormatKind::Interstitial].closeAfterShowFail = alsoClose;
    AdsWorld w = Direct(profile);
    LoadDirectInter(w);
    w.RunSeconds(1.5f);
    int runs = 0;
    w.ads->ShowInter("Start_Level", [&runs] { ++runs; });
    ASSERT_TRUE(w.Pump([&] {
      for (const auto& e : AdEvents(w.Events()))
        if (e == "Ad_inters_show_Failed/adnova") return true;
      return false;
    }));
    w.Settle();
    // The next step hangs on the close report: 0 runs after the failure alone, 1 when a close
    // follows it. The showing flag and the time scale are back to normal in both cases.
    EXPECT_EQ(runs, alsoClose ? 1 : 0);
    EXPECT_FALSE(w.ads->isShowingAds);
    EXPECT_EQ(w.engine.time().timeScale, 1);
  }
}

// The second argument is false, so no game controller supplies the rules and the ads controller
// uses its own values.
TEST(AdsInterstitial, WithoutAGameControllerPacingIsOneSecondThenTheDefaultDuration) {
  AdsWorld w(adstest::FastProfile(), false,
             [](AdsController& a) { a.Mediation = AD_MEDIATION::ADNOVA; });
  w.engine.RunFrames(1);
  w.RunSeconds(0.5f);
  EXPECT_FALSE(w.ads->IsDuration());  // the first rule, 1 s
  // Asking at 0.5 s used up the first rule. Had it still applied, 4.5 s would exceed its 1 s and
  // the answer would be true; instead the default of 5 s now counts from the same start.
  w.RunSeconds(4.0f);                 // 4.5 s since the start: below 5
  EXPECT_FALSE(w.ads->IsDuration());
  w.RunSeconds(1.0f);
  // 0.5 + 4 + 1 = 5.5 s, past the default duration.
  EXPECT_TRUE(w.ads->IsDuration());
  // The answers without a game controller: direct interstitials off, level 0 and mode 1.
  EXPECT_FALSE(w.ads->UseAdnovaInter());
  EXPECT_EQ(w.ads->CurrentLevel(), 0);
  EXPECT_EQ(w.ads->CurrentMode(), 1);
}

// The configured level is 3. Level 2 starts at once, and level 3 itself already asks for an
// interstitial, so the bound is inclusive.
TEST(AdsInterstitial, StartOfLevelGateAsksOnlyFromTheConfiguredLevel) {
  AdsWorld w = Direct();
  LoadDirectInter(w);
  w.RunSeconds(1.5f);
  w.rules().InterStartLevel = true;
  w.rules().InterStartFromLevel = 3;
  w.player().unlockLevel = 2;
  int starts = 0;
  // The gate is static and is handed no controller, so the test watches `currentPlacement` to see
  // whether a request was made.
  AdsController::StartLevelGate([&starts] { ++starts; });
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(w.ads->currentPlacement, "start");  // no request made
  w.player().unlockLevel = 3;
  AdsController::StartLevelGate([&starts] { ++starts; });
  EXPECT_EQ(w.ads->currentPlacement, "Start_Level");
  EXPECT_EQ(starts, 1);  // waits for the interstitial
  ASSERT_TRUE(w.adnova->PressClose());
  ASSERT_TRUE(w.Pump([&] { return starts == 2; }));
}

TEST(AdsInterstitial, MissingDirectInterstitialShowsTheNativePanelUntilItIsClosed) {
  AdsProfile profile = adstest::FastProfile();
  profile.adnova.formats[AdFormatKind::Interstitial] = profile.adnova.defaults;
  // Interstitials alone never fill, which leaves the native format able to load for the panel.
  profile.adnova.formats[AdFormatKind::Interstitial].fillRate = 0;
  AdsWorld w(profile, true, [](AdsController& a) {
    a.Mediation = AD_MEDIATION::ADNOVA;
    a.UseNativeInter = true;
  });
  // The controller builds its panel through this hook. The lambda keeps a reference to `w`, which
  // therefore has to outlive its use.
  w.ads->NativeInter = [&w](GameObject* parent) { return BuildNativeInterPanel(w.engine, parent); };
  w.ads->InitAdnovaAds();
  // LoadDirectInter cannot be used here, as it waits for an interstitial that never arrives.
  ASSERT_TRUE(w.Pump([&] { return w.adnova->initialized(); }));
  w.RunSeconds(1.5f);
  int runs = 0;
  w.ads->ShowInter("Level_complete", [&runs] { ++runs; });
  // Found without running a frame, so ShowInter builds the panel during the call; its texts arrive
  // later with the native advertisement.
  AdNativePanel* panel = w.engine.FindObjectOfType<AdNativePanel>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(w.Pump([&] { return panel->adHeadline->text == "Test native advertisement"; }));
  // The panel fades the sound out but leaves game time running, unlike a full-screen interstitial,
  // which sets the time scale to 0.
  EXPECT_EQ(Audio(w.engine).fadeTarget(), 0);
  EXPECT_EQ(w.engine.time().timeScale, 1);
  EXPECT_EQ(runs, 0);
  // The close caption counts down from 2 s after opening, then offers the close.
  std::vector<std::string> captions;
  // Eight seconds of frames cover the 2 s without a button and the five seconds of counting. A
  // caption is stored when it differs from the last one, so one that stays for many frames is
  // listed once.
  for (int i = 0; i < 60 * 8; ++i) {
    w.engine.RunFrames(1);
    if (panel->btnClose->gameObject().activeSelf() &&
        (captions.empty() || captions.back() != panel->txtClose->text))
      captions.push_back(panel->txtClose->text);
  }
  std::vector<std::string> expected = {"5", "4", "3", "2", "1", "X"};
  EXPECT_EQ(captions, expected);
  // Reaching "X" does not close the panel; the next step still waits for the click.
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(ClickButton(panel->btnClose.get()));
  ASSERT_TRUE(w.Pump([&] { return runs == 1; }));
  EXPECT_EQ(Audio(w.engine).fadeTarget(), 1);
}
