// Banners, medium rectangles and native advertisements: the show wish that survives loading,
// the placing arithmetic, the banner height, the native waterfall and the panel it fills.

#include <gtest/gtest.h>

#include "ads/ad_native_panel.h"
#include "ads/ads_banner_resize_listener.h"
#include "ads_test_support.h"
#include "platform/ui/ui.h"

using adstest::AdsWorld;

namespace {

AdsWorld Banners(AdsProfile profile = adstest::FastProfile()) {
  return AdsWorld(profile, true, [](AdsController& a) { a.Mediation = AD_MEDIATION::MEDIX; });
}

// The direct network started with its banner and default medium rectangle loading.
void Start(AdsWorld& w) {
  // The flags are set before the network starts, because the start itself begins these loads. It
  // finishes later, so the helper pumps until the controller reports it.
  w.rules().UseAdnovaBanner = true;
  w.rules().UseAdnovaMrec = true;
  w.ads->InitAdnovaAds();
  EXPECT_TRUE(w.Pump([&] { return w.ads->adnovaStarted; }));
}

}  // namespace

TEST(AdsBanners, ShowAndHideWishesSurviveTheLoad) {
  AdsProfile profile = adstest::FastProfile();
  // The delay leaves a gap between the start and the load in which the tests below can change the
  // wish. With an instant load the first check for a hidden banner could fail.
  profile.adnova.defaults.latencySeconds = 0.2;
  {  // shown before it loaded: appears with the load
    AdsWorld w = Banners(profile);
    Start(w);
    w.ads->ShowSmallBanner();
    ASSERT_NE(w.ads->bannerSmall, nullptr);
    EXPECT_FALSE(w.ads->bannerSmall->visible());
    ASSERT_TRUE(w.Pump([&] { return w.ads->bannerSmall->visible(); }));
  }
  {  // hidden before it loaded: stays hidden
    AdsWorld w = Banners(profile);
    Start(w);
    w.ads->ShowSmallBanner();
    w.ads->HideSmallBanner();
    ASSERT_TRUE(w.Pump([&] { return w.ads->bannerSmall->loaded(); }));
    // A banner that wrongly showed itself on loading might do so a little later, so the world
    // settles before the check.
    w.Settle();
    EXPECT_FALSE(w.ads->bannerSmall->visible());
  }
  {  // remote switch off: hidden, the wish left as it was
    AdsWorld w = Banners();
    Start(w);
    // The banner is fully loaded first, so only the remote switch can be what keeps it hidden.
    ASSERT_TRUE(w.Pump([&] { return w.ads->bannerSmall && w.ads->bannerSmall->loaded(); }));
    w.rules().ShowInter = false;
    w.ads->ShowSmallBanner();
    EXPECT_FALSE(w.ads->showSmallBanner);
    w.Settle();
    EXPECT_FALSE(w.ads->bannerSmall->visible());
  }
}

TEST(AdsBanners, MediumRectanglesArePlacedByTheSdkFormulaAndNeedTheRemoteFlag) {
  AdsWorld w = Banners();
  Start(w);
  w.engine.application().SetScreenSize(2400, 1080);
  w.adnova->SetDeviceMetrics(3, 800);
  w.ads->mrec_end_level_offset = {10, 20};
  w.ads->ShowMrecEndLevel(RectanglePosition::Left);  // loads, shows itself when loaded
  ASSERT_TRUE(w.Pump([&] { return w.ads->mrecEndLevel && w.ads->mrecEndLevel->visible(); }));
  w.ads->ShowMrecEndLevel(RectanglePosition::Left);
  EXPECT_FALSE(w.ads->mrecEndLevel->fixedPosition());
  // At scale 3 the screen is 800 x 360 units and a rectangle of 900 x 750 pixels is 300 x 250. The
  // left x is the offset 10, and y is (360 - 250) / 2 - 20 = 35.
  EXPECT_EQ(w.ads->mrecEndLevel->customPosition(), (std::pair<int, int>{10, 35}));
  w.ads->ShowMrecEndLevel(RectanglePosition::Right);
  // On the right, x is 800 - 300 + 10 = 510, and y does not change.
  EXPECT_EQ(w.ads->mrecEndLevel->customPosition(), (std::pair<int, int>{510, 35}));
  // None: the slot's default place.
  ASSERT_TRUE(w.Pump([&] { return w.ads->mrecDefault && w.ads->mrecDefault->loaded(); }));
  w.ads->ShowMrecDefault(RectanglePosition::None);
  EXPECT_EQ(w.ads->mrecDefault->fixedPosition(), AdScreenPosition::BottomLeft);
  EXPECT_TRUE(w.ads->mrecDefault->visible());
  w.ads->HideMrecDefault();
  EXPECT_FALSE(w.ads->mrecDefault->visible());
  // Without the remote flag: hidden, nothing loads.
  w.rules().UseAdnovaMrec = false;
  w.ads->ShowMrecDefault(RectanglePosition::None);
  EXPECT_FALSE(w.ads->mrecDefault->visible());
  // With the slot emptied, showing it would need a new load, so an unchanged request count proves
  // that the flag stops the request.
  w.ads->mrecEndLevel.reset();
  size_t before = w.adnova->requests().size();
  w.ads->ShowMrecEndLevel(RectanglePosition::Left);
  EXPECT_EQ(w.adnova->requests().size(), before);
  // A device that reports nothing: the fall-back scale and width.
  w.adnova->SetDeviceMetrics(0, 0);
  w.rules().UseAdnovaMrec = true;
  w.ads->ShowMrecDefault(RectanglePosition::Right);
  // 2.8125 and 384: 900 x 750 pixels are 320 x 266 units at that scale.
  int bw = static_cast<int>(w.ads->mrecDefault->GetWidthInPixels() / 2.8125f);
  // With the numbers above this is 384 - 320 = 64.
  EXPECT_EQ(w.ads->mrecDefault->customPosition().first, 384 - bw);
}

TEST(AdsBanners, BannerHeightInTheReferenceFrameAndTheListenerLift) {
  AdsWorld w = Banners();
  Start(w);
  ASSERT_TRUE(w.Pump([&] { return w.ads->isBannerLoaded; }));
  w.engine.application().SetScreenSize(1280, 720);  // scale 2: the banner is 100 pixels high
  // This comes to 1.5 * 100 = 150, the lift expected from the listener further down.
  EXPECT_FLOAT_EQ(w.ads->GetBannerHeight(), 1080.0f / 720 * 100);
  w.player().removeAds = true;
  EXPECT_EQ(w.ads->GetBannerHeight(), 0);
  // Put back before the listener part, which needs a banner height above 0.
  w.player().removeAds = false;

  GameObject* element = CreateUiObject(w.engine, "Element", nullptr);
  UiRect(*element).SetAnchoredPosition({5, 40});
  AdsBannerResizeListener* listener = element->AddComponent<AdsBannerResizeListener>();
  listener->addValue = 10;
  w.engine.RunFrames(2);
  // The banner is already loaded here but not shown, and loading alone must not lift the element.
  EXPECT_EQ(UiRect(*element).anchoredPosition().y, 40);
  w.ads->ShowSmallBanner();
  // No frame runs between the call and this check, so the lift has to happen within
  // ShowSmallBanner: 40 + 150 + 10 = 200.
  EXPECT_FLOAT_EQ(UiRect(*element).anchoredPosition().y, 40 + 150 + 10);
  w.ads->HideSmallBanner();
  // Exactly 40 again, so hiding restores the element's first position and leaves no part of the
  // lift behind.
  EXPECT_EQ(UiRect(*element).anchoredPosition().y, 40);
}

TEST(AdsNative, WaterfallFillsThePanelOnceAnIdentifierLoads) {
  AdsProfile profile = adstest::FastProfile();
  // The first two identifiers fail, so the request has to move on twice before n-3 fills the
  // panel.
  profile.adnova.defaults.failUnits = {"n-1", "n-2"};
  AdsWorld w = Banners(profile);
  Start(w);
  GameObject* root = BuildNativeInterPanel(w.engine, nullptr);
  AdNativePanel* panel = root->GetComponent<AdNativePanel>();
  panel->NativeInter = false;  // a plain panel
  panel->adStore = nullptr;    // a missing part is skipped
  // A marker text: finding "Free" later shows that the loaded advertisement overwrote it.
  panel->adPrice->text = "kept";
  w.ads->native_level_android = {"n-1", "n-2", "n-3"};
  int loaded = 0;
  w.ads->OnNativeLoaded.Subscribe([&] { ++loaded; });
  w.ads->RequestNativeLevel(panel);
  // The two failures must not raise the event, so the count goes straight from 0 to 1 with n-3.
  ASSERT_TRUE(w.Pump([&] { return loaded == 1; }));
  std::vector<std::string> native;
  for (const auto& e : w.Events())
    if (e.name.rfind("Native_", 0) == 0)
      native.push_back(e.name + ":" + adstest::Param(e, "ad_id"));
  std::vector<std::string> expected = {"Native_call:n-1", "Native_call_fail:n-1",
                                       "Native_call:n-2", "Native_call_fail:n-2",
                                       "Native_call:n-3", "Native_ready:n-3"};
  // Only the first six are compared, because later events such as Native_impression carry the same
  // prefix. The order matters: each identifier's failure comes before the call for the next one.
  EXPECT_EQ(std::vector<std::string>(native.begin(), native.begin() + 6), expected);
  EXPECT_EQ(panel->adHeadline->text, "Test native advertisement");
  EXPECT_EQ(panel->adCallToAction->text, "Install");
  EXPECT_FLOAT_EQ(panel->adRating->fillAmount(), 0.9f);
  EXPECT_EQ(panel->adPrice->text, "Free");
  EXPECT_FLOAT_EQ(panel->adImageAspect, 1200.0f / 628);
  EXPECT_TRUE(root->activeSelf());
  // The impression is reported some time after the load, so the test pumps until its event appears
  // and only then reads the message.
  ASSERT_TRUE(w.Pump([&] {
    for (const auto& e : w.Events())
      if (e.name == "Native_impression") return true;
    return false;
  }));
  EXPECT_EQ(panel->adMessage->text, "Native ads impression!");
}
