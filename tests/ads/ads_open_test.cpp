// The opening of the game: the direct network's start with the first-run advertisements, the
// readiness count, the opening interstitial's hand-over, and app-open advertisements on return.

#include <gtest/gtest.h>

#include "ads_test_support.h"

using adstest::AdEvents;
using adstest::AdsWorld;

namespace {

// Mediation is MEDIX, yet the opening interstitial and the app-open advertisements in these tests
// come from the direct network, which is why they press close on `adnova`.
AdsWorld Opening(AdsProfile profile = adstest::FastProfile()) {
  return AdsWorld(profile, true, [](AdsController& a) { a.Mediation = AD_MEDIATION::MEDIX; });
}

}  // namespace

// The game waits for a count of two. Here the start of the network gives the first and the loaded
// opening interstitial the second, and OnFirstAdsLoaded fires once, at two.
TEST(AdsOpening, LaterRunsCountOneAtTheStartAndTwoWhenTheOpeningInterstitialLoads) {
  AdsWorld w = Opening();
  // With language and age already chosen this is a later run, so no first-run advertisement is
  // involved.
  w.player().chooseLang = w.player().chooseAge = true;
  w.rules().UseAdnovaInter = true;
  int firstLoaded = 0;
  // Subscribed before the start so that no notification can be missed.
  w.ads->OnFirstAdsLoaded.Subscribe([&] { ++firstLoaded; });
  w.ads->InitSplashInter(nullptr);
  ASSERT_TRUE(w.Pump([&] { return w.ads->adnovaStarted; }));
  EXPECT_EQ(w.ads->adCount, 1);
  EXPECT_EQ(firstLoaded, 0);
  ASSERT_TRUE(w.Pump([&] { return w.ads->IsInterSplashReady(); }));
  EXPECT_EQ(w.ads->adCount, 2);
  EXPECT_EQ(firstLoaded, 1);
  EXPECT_TRUE(w.ads->loadAllAds);  // the other formats load after the opening interstitial

  int handovers = 0;
  w.ads->ShowInterSplash([&] { ++handovers; });
  EXPECT_EQ(handovers, 0);
  ASSERT_TRUE(w.Pump([&] { return w.engine.time().timeScale == 0; }));
  // A return to the app while it is up does not bring an app-open ad over it.
  w.ads->gameLoaded = true;
  w.engine.application().onPause(true);
  w.engine.application().onPause(false);
  EXPECT_FALSE(w.ads->loadOpenAd);
  ASSERT_TRUE(w.adnova->PressClose());
  ASSERT_TRUE(w.Pump([&] { return handovers == 1; }));
  w.Settle();
  EXPECT_EQ(handovers, 1);
  EXPECT_EQ(w.engine.time().timeScale, 1);
  for (const auto& e : w.Events()) {
    if (e.name == "Ad_inters_show_Success") {
      EXPECT_EQ(adstest::Param(e, "Placement"), "inter_splash");
    }
  }
}

// The language and age choices are left untouched here, and `useMrecOpen` and `firstStart` pick
// the request: an mrec or a native one on the first start, and the age screen's native one
// afterwards.
TEST(AdsOpening, FirstRunLoadsTheFirstRunAdvertisementOfItsKind) {
  struct Case {
    bool useMrecOpen, firstStart;
    const char* expectedRequest;
  };
  // A request is logged as its format, a colon and the identifier, so one string checks both the
  // kind and the list it came from.
  for (Case c : {Case{true, true, "mrec:mrec-open-1"}, Case{false, true, "native:native-open-1"},
                 Case{false, false, "native:native-age-1"}}) {
    SCOPED_TRACE(c.expectedRequest);
    AdsWorld w = Opening();
    w.ads->useMrecOpen = c.useMrecOpen;
    w.player().firstStart = c.firstStart;
    // Switching the opening interstitial off must not hold the game back, so its share of the
    // count is given without a load.
    w.rules().UseAdnovaInter = false;
    w.ads->InitSplashInter(nullptr);
    // Off: no opening interstitial, the other formats at once, one count for it.
    ASSERT_TRUE(w.Pump([&] { return w.ads->adCount == 2; }));
    std::vector<std::string> requests = w.adnova->requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), c.expectedRequest), requests.end());
    EXPECT_EQ(std::find(requests.begin(), requests.end(), "interstitial:splash-1"), requests.end());
    int handovers = 0;
    w.ads->ShowInterSplash([&] { ++handovers; });
    // With no opening interstitial to wait for, the hand-over happens inside the call.
    EXPECT_EQ(handovers, 1);
  }
}

// The game cannot go on without the hand-over, so it must come after a failed show, after a
// failure followed by a close, and when nothing loaded at all.
TEST(AdsOpening, OpeningInterstitialHandsOverOnceWhateverTheNetworkReports) {
  struct Case {
    const char* name;
    int showError;
    bool closeAfterFail;
    bool allFail;
  };
  for (Case c : {Case{"show fails", 9, false, false}, Case{"show fails and closes", 9, true, false},
                 Case{"every identifier fails", 0, false, true}}) {
    SCOPED_TRACE(c.name);
    AdsProfile profile = adstest::FastProfile();
    // A reference into the profile, so the lines below change the profile itself. They have to
    // come before the world is built from it.
    AdFormatProfile& inter = profile.adnova.formats[AdFormatKind::Interstitial];
    inter = profile.adnova.defaults;
    inter.showErrorCode = c.showError;
    inter.closeAfterShowFail = c.closeAfterFail;
    if (c.allFail) inter.fillRate = 0;
    AdsWorld w = Opening(profile);
    // Two identifiers make the last case go through a list: both must fail before the opening
    // counts as answered.
    w.ads->inter_splash_android = {"s-1", "s-2"};
    w.player().chooseLang = w.player().chooseAge = true;
    w.rules().UseAdnovaInter = true;
    w.ads->InitSplashInter(nullptr);
    // The count reaches two even when both identifiers fail, so a network without advertisements
    // does not block the loading.
    ASSERT_TRUE(w.Pump([&] { return w.ads->adCount == 2; }));
    int handovers = 0;
    w.ads->ShowInterSplash([&] { ++handovers; });
    // A failure alone is enough here, whereas the next step given to ShowInter waits for a close.
    ASSERT_TRUE(w.Pump([&] { return handovers == 1; }));
    w.Settle();
    // In the case that fails and then closes, both reports could trigger the hand-over; it still
    // happens once.
    EXPECT_EQ(handovers, 1);
    EXPECT_FALSE(w.ads->isShowingAds);
    EXPECT_EQ(w.engine.time().timeScale, 1);
  }
}

TEST(AdsOpening, RemoteSwitchOffSkipsTheOpeningInterstitialAndAppOpenAds) {
  AdsWorld w = Opening();
  w.player().chooseLang = w.player().chooseAge = true;
  w.rules().UseAdnovaInter = true;
  w.ads->InitSplashInter(nullptr);
  // The advertisement is ready before the switch goes off, so the rule alone decides the refusal.
  ASSERT_TRUE(w.Pump([&] { return w.ads->IsInterSplashReady(); }));
  w.rules().ShowInter = false;
  int handovers = 0;
  w.ads->ShowInterSplash([&] { ++handovers; });
  EXPECT_EQ(handovers, 1);
  EXPECT_FALSE(w.adnova->showing());
  // The same ShowInter rule also stops app-open advertisements. `gameLoaded` is set so that it
  // cannot be the reason.
  w.ads->gameLoaded = true;
  w.engine.application().onPause(false);
  EXPECT_FALSE(w.ads->loadOpenAd);
}

TEST(AdsAppOpen, ReturnToTheAppWaitsForAnAppOpenAdAndReportsItsEnd) {
  AdsWorld w = Opening();
  // Records the notifications in order: true when a wait for an advertisement begins, false when
  // it is over.
  std::vector<bool> waits;
  w.ads->OnAppOpenLoad.Subscribe([&](bool on) { waits.push_back(on); });
  w.ads->InitAdnovaAds();
  ASSERT_TRUE(w.Pump([&] { return w.ads->adnovaStarted; }));
  w.engine.RunFrames(1);  // the controller's start subscribes to the notifications

  // Before the first screen has opened: the wait starts and is refused at once.
  w.engine.application().onPause(false);
  // The notification goes out before the refusal, so a listener hears true even though
  // `loadOpenAd` is already cleared again.
  EXPECT_EQ(waits, std::vector<bool>{true});
  EXPECT_FALSE(w.ads->loadOpenAd);

  w.ads->gameLoaded = true;
  w.engine.application().onPause(true);  // going away does nothing
  w.engine.application().onPause(false);
  w.engine.application().onPause(false);  // a second return while waiting is ignored
  // One entry from the refused return and one from the accepted one; the repeated return added
  // nothing.
  EXPECT_EQ(waits, (std::vector<bool>{true, true}));
  ASSERT_TRUE(w.Pump([&] { return w.ads->OpenAdsReady(); }));
  // What the loading pop-up does once the ad is ready.
  w.ads->loadOpenAd = false;
  w.ads->ShowAdnovaOpenAds();
  ASSERT_TRUE(w.Pump([&] { return w.ads->isShowingAppOpen; }));
  EXPECT_EQ(w.engine.time().timeScale, 1);  // app-open ads do not pause the game
  w.engine.application().onPause(false);    // no second one over it
  EXPECT_FALSE(w.ads->loadOpenAd);
  ASSERT_TRUE(w.adnova->PressClose());
  // The third notification, false, comes with the close and tells listeners that the wait is over.
  ASSERT_TRUE(w.Pump([&] { return waits.size() == 3; }));
  EXPECT_FALSE(waits.back());
  EXPECT_FALSE(w.ads->isShowingAppOpen);
  std::vector<std::string> names = w.EventNames();
  std::vector<std::string> open;
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
  for (const std::string& n : names)
    if (n.rfind("Openad", 0) == 0) open.push_back(n);
  // One chain of four events: the refused and the ignored returns made no request.
  std::vector<std::string> expected = {"Openad_call", "Openad_ready", "Openad_show",
                                       "Openad_show_success"};
  EXPECT_EQ(open, expected);
}

// Each obstacle is tried with the game loaded, and the last return, with neither in the way, is
// accepted. That shows the earlier refusals came from the obstacles.
TEST(AdsAppOpen, NoAppOpenAdOverARewardedAdOrWithRemoveAds) {
  AdsWorld w(adstest::FastProfile(), true,
             [](AdsController& a) { a.Mediation = AD_MEDIATION::ADNOVA; });
  w.rules().UseAdnovaReward = true;
  w.ads->InitAdnovaAds();
  ASSERT_TRUE(w.Pump([&] { return w.ads->IsRewardReady(); }));
  w.ads->gameLoaded = true;
  w.ads->ShowReward("Revive_level");
  w.engine.application().onPause(false);
  EXPECT_FALSE(w.ads->loadOpenAd);
  ASSERT_TRUE(w.adnova->PressClose());
  // Waits until the rewarded advertisement is gone; otherwise it, and not `removeAds`, could cause
  // the next refusal.
  ASSERT_TRUE(w.Pump([&] { return !w.ads->isShowingAds; }));
  w.player().removeAds = true;
  w.engine.application().onPause(false);
  EXPECT_FALSE(w.ads->loadOpenAd);
  w.player().removeAds = false;
  w.engine.application().onPause(false);
  EXPECT_TRUE(w.ads->loadOpenAd);
}

TEST(AdsAppOpen, PreloadedAdShowsAtOnceAndTheNextOneLoadsAfterItsClose) {
  AdsWorld w(adstest::FastProfile(), true, [](AdsController& a) {
    a.Mediation = AD_MEDIATION::MEDIX;
    a.preloadAdOpen = true;
  });
  w.engine.RunFrames(1);  // the controller's start
  w.ads->gameLoaded = true;
  w.ads->InitAdnovaAds();
  ASSERT_TRUE(w.Pump([&] { return w.ads->OpenAdsReady(); }));
  w.engine.application().onPause(false);
  // The advertisement was loaded in advance, so the return shows it in the same call, with no wait
  // through the loading pop-up.
  EXPECT_TRUE(w.adnova->showing());
  ASSERT_TRUE(w.adnova->PressClose());
  ASSERT_TRUE(w.Pump([&] { return !w.ads->isShowingAppOpen && w.ads->OpenAdsReady(); }));
  int calls = 0;
  for (const std::string& n : w.EventNames()) calls += n == "Openad_call";
  // One call for the preload and one for the reload after the close; showing adds none.
  EXPECT_EQ(calls, 2);
}
