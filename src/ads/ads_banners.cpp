// AdsController: the small banner, the three medium rectangles, the mediation banner and native
// advertisements.

#include <algorithm>
#include <cmath>

#include "ads/ad_native_panel.h"
#include "ads/ads_controller.h"
#include "ads/ads_link.h"
#include "analytics/analytics_logger.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/sdk/ad_network_direct.h"
#include "platform/sdk/ad_network_mediation.h"
#include "platform/ui/ui.h"

namespace {

// Left, Right and None have no ready-made screen position and give nullopt; SetBannerPos then
// works out the coordinates for Left and Right itself and leaves the view where it is for None.
std::optional<AdScreenPosition> FixedPlace(RectanglePosition p) {
  switch (p) {
    case RectanglePosition::Center:
      return AdScreenPosition::Center;
    case RectanglePosition::Top:
      return AdScreenPosition::Top;
    case RectanglePosition::Bottom:
      return AdScreenPosition::Bottom;
    case RectanglePosition::TopLeft:
      return AdScreenPosition::TopLeft;
    case RectanglePosition::TopRight:
      return AdScreenPosition::TopRight;
    case RectanglePosition::BottomLeft:
      return AdScreenPosition::BottomLeft;
    case RectanglePosition::BottomRight:
      return AdScreenPosition::BottomRight;
    default:
      return std::nullopt;
  }
}

}  // namespace

// ---- small banner
// --------------------------------------------------------------------------------

void AdsController::LoadSmallBanner(bool reset) {
  // One identifier is tried per call. smallBannerRetry is the index into small_banner_android, and
  // a failed load raises it and comes back here with reset false, so the list is walked from front
  // to back.
  if (!adnovaNetwork) return;
  if (small_banner_android.empty()) {
    Debug("no small banner identifiers");
    return;
  }
  if (reset) smallBannerRetry = 0;
  // Keeps the index inside the list even if the list has become shorter: with three identifiers a
  // stored 5 becomes 2. The empty list has to be turned away first, or size() - 1 would wrap
  // round.
  smallBannerRetry = std::clamp<int32_t>(smallBannerRetry, 0, small_banner_android.size() - 1);
  if (bannerSmall) {
    bannerSmall->Destroy();
    bannerSmall.reset();
  }
  AnalyticsLogger::BannerCall(small_banner);
  bannerSmall = adnovaNetwork->CreateBanner(
      AdsTrim(small_banner_android[smallBannerRetry]),
      adaptiveBanner ? AdBannerSize::AdaptiveFullWidth : AdBannerSize::Banner, small_banner_pos);
  std::shared_ptr<AdsLink> link = link_;
  // The banner holds its handlers, so a strong pointer in them would keep the banner alive through
  // itself. The weak one also tells which banner a late callback belongs to.
  std::weak_ptr<AdnovaBanner> weak = bannerSmall;
  AdnovaBannerHandlers h;
  h.loaded = [link, weak] {
    AdsLink::Post(link, [weak](AdsController& c) {
      // The second test matters when both pointers are null: an expired weak pointer would compare
      // equal to an empty bannerSmall, and the Show below would go through null.
      if (weak.lock() != c.bannerSmall || !c.bannerSmall) return;  // replaced meanwhile
      AnalyticsLogger::BannerReady(small_banner);
      c.isBannerLoaded = true;
      // ShowSmallBanner or HideSmallBanner may have been called while the load was running; the
      // flag holds the last wish, and it is carried out here.
      if (c.showSmallBanner) {
        c.bannerSmall->Show();
      } else {
        c.bannerSmall->Hide();
      }
      // isBannerLoaded is already set at this point, so a listener that asks GetBannerHeight now
      // gets the banner's height instead of 0.
      if (!c._onShowSmallBanner.empty()) c._onShowSmallBanner.Raise();
    });
  };
  h.loadFailed = [link, weak](const AdError& err) {
    AdsLink::Post(link, [weak, err](AdsController& c) {
      if (weak.lock() != c.bannerSmall) return;
      // With three identifiers, failures at index 0 and 1 move on to 1 and 2, and a failure at 2
      // ends the walk. The next load with reset true begins again at 0.
      if (c.smallBannerRetry < static_cast<int32_t>(c.small_banner_android.size()) - 1) {
        ++c.smallBannerRetry;
        c.LoadSmallBanner(false);
      }
      AnalyticsLogger::BannerCallFail(small_banner, err.code);
    });
  };
  h.paid = [link](const AdValue& v) {
    AdsLink::Post(link, [v](AdsController& c) { c.OnAdPaid(v); });
  };
  // The handlers go in before Load, so that a result that arrives quickly still finds them.
  bannerSmall->SetHandlers(std::move(h));
  bannerSmall->Load();
  // The view stays hidden while it loads; the loaded handler decides whether it appears.
  bannerSmall->Hide();
}

// Does not start a load. If the banner is still on its way, the flag set here makes the loaded
// handler show it on arrival.
void AdsController::ShowSmallBanner() {
  // When banners are off, a visible one is taken down, while showSmallBanner is left as it was and
  // the event is not raised.
  if (DisabledAds() || !UseAdnovaBanner()) {
    if (bannerSmall) bannerSmall->Hide();
    return;
  }
  showSmallBanner = true;
  if (bannerSmall) bannerSmall->Show();
  if (!_onShowSmallBanner.empty()) _onShowSmallBanner.Raise();
}

// Clearing the flag also covers a load in progress, which would otherwise put the banner on screen
// when it finishes. The event is the same one that showing raises, so it does not tell a listener
// which of the two happened.
void AdsController::HideSmallBanner() {
  showSmallBanner = false;
  if (bannerSmall) bannerSmall->Hide();
  if (!_onShowSmallBanner.empty()) _onShowSmallBanner.Raise();
}

// Gives the banner's height in units where the safe area is 1080 high. With a safe height of 2160
// pixels, a banner of 150 pixels gives 1080 / 2160 * 150 = 75. A reported height under 50 pixels
// counts as 50. Visibility plays no part: a loaded but hidden banner still has its height.
float AdsController::GetBannerHeight() const {
  if (RemoveAds() || !isBannerLoaded || !bannerSmall) return 0;
  float h = std::max(50.0f, bannerSmall->GetHeightInPixels());
  float safeH = const_cast<AdsController*>(this)->engine().application().safeArea.height;
  // Also keeps the division below from meeting a zero height.
  if (safeH <= 0) return 0;
  return 1080.0f / safeH * h;
}

// ---- medium rectangles
// ---------------------------------------------------------------------------

struct AdsController::MrecSlot {
  // The four pointers lead into the controller's own members, so a write through a slot changes
  // the controller. A slot is meant for use within one function and must not outlive the
  // controller.
  std::vector<std::string>* ids;
  int32_t* retry;
  std::shared_ptr<AdnovaBanner>* view;
  bool* show;
  const char* label;
  // Where the rectangle goes when the caller of ShowMrec names no place. Like the offset, it is a
  // copy, so changing it here does not alter the setting.
  RectanglePosition place;
  AdOffset offset;
  bool countsForStartUp;  // the first-run slot adds to adCount when it loads or runs out
};

// 1 is the first-run rectangle, 2 the end-level one, and 0 or any other number falls to the
// default one. A new slot kind needs a case here and its own set of members.
AdsController::MrecSlot AdsController::Slot(int which) {
  switch (which) {
    case 1:
      return {&mrec_open_android, &mrecOpenRetry, &mrecOpen,        &showMrecOpen,
              mrec_open,          mrec_open_pos,  mrec_open_offset, true};
    case 2:
      return {&mrec_end_level_android, &mrecEndLevelRetry, &mrecEndLevel,         &showMrecEndLevel,
              mrec_end_level,          mrec_end_level_pos, mrec_end_level_offset, false};
    default:
      return {&mrec_default_android, &mrecDefaultRetry,   &mrecDefault, &showMrecDefault, adnova,
              mrec_default_pos,      mrec_default_offset, false};
  }
}

// The same walk through identifiers as the small banner's, shared by the three rectangles.
// Whatever differs between them comes from the slot.
void AdsController::LoadMrec(int which, bool reset) {
  MrecSlot s = Slot(which);
  if (!adnovaNetwork) return;
  if (s.ids->empty()) {
    Debug(std::string("no identifiers for ") + s.label);
    // With no identifiers there is no callback to wait for, so the first-run slot reports itself
    // as finished right away.
    if (s.countsForStartUp) ++adCount;
    return;
  }
  // A retry passes false to keep the index it has just raised; with true it would ask for the
  // first identifier over and over.
  if (reset) *s.retry = 0;
  *s.retry = std::clamp<int32_t>(*s.retry, 0, s.ids->size() - 1);
  AnalyticsLogger::BannerCall(s.label);
  if (*s.view) {
    (*s.view)->Destroy();
    s.view->reset();
  }
  *s.view = adnovaNetwork->CreateBanner(AdsTrim((*s.ids)[*s.retry]), AdBannerSize::MediumRectangle,
                                        AdScreenPosition::TopLeft);
  std::shared_ptr<AdsLink> link = link_;
  // Taken from the view just created, so that callbacks of a view replaced later no longer match
  // the slot.
  std::weak_ptr<AdnovaBanner> weak = *s.view;
  AdnovaBannerHandlers h;
  h.loaded = [link, weak, which] {
    AdsLink::Post(link, [weak, which](AdsController& c) {
      // The handlers capture the number and build the slot anew, because the slot above is gone by
      // the time they run.
      MrecSlot slot = c.Slot(which);
      if (!*slot.view || weak.lock() != *slot.view) return;  // replaced meanwhile
      AnalyticsLogger::BannerReady(slot.label);
      if (slot.countsForStartUp) ++c.adCount;
      // The wish may have changed since the load began, so it is read now and not captured.
      if (*slot.show) {
        (*slot.view)->Show();
      } else {
        (*slot.view)->Hide();
      }
    });
  };
  h.loadFailed = [link, weak, which](const AdError& err) {
    AdsLink::Post(link, [weak, which, err](AdsController& c) {
      MrecSlot slot = c.Slot(which);
      if (weak.lock() != *slot.view) return;
      // With two identifiers, a failure at index 0 starts a load at 1 and leaves adCount alone; a
      // failure at 1 has nowhere to go and counts for the first-run slot. Counting the retry as
      // well would add twice for one slot.
      if (*slot.retry < static_cast<int32_t>(slot.ids->size()) - 1) {
        ++*slot.retry;
        c.LoadMrec(which, false);
      } else if (slot.countsForStartUp) {
        ++c.adCount;
      }
      AnalyticsLogger::BannerCallFail(slot.label, err.code);
    });
  };
  h.paid = [link](const AdValue& v) {
    AdsLink::Post(link, [v](AdsController& c) { c.OnAdPaid(v); });
  };
  (*s.view)->SetHandlers(std::move(h));
  // The view was created at the top left, so it is moved to the slot's own place before it can be
  // shown.
  SetBannerPos(s.view->get(), s.place, s.offset);
  (*s.view)->Load();
  (*s.view)->Hide();
}

// Places and shows one rectangle, loading it first if there is none. The show flag is set before
// that, so a load still under way ends with the rectangle on screen.
void AdsController::ShowMrec(int which, RectanglePosition showPos) {
  MrecSlot s = Slot(which);
  // With the remote switch off, the view is hidden but the show flag keeps its value.
  if (!UseAdnovaMrec()) {
    if (*s.view) (*s.view)->Hide();
    return;
  }
  *s.show = true;
  if (which == 1) {  // the first-run slot is placed at its default and never loaded here
    if (*s.view) {
      SetBannerPos(s.view->get(), s.place, s.offset);
      (*s.view)->Show();
    }
    return;
  }
  // None stands for the slot's configured place, so callers without a preference need not know it.
  if (showPos == RectanglePosition::None) showPos = s.place;
  // An existing view is moved each time, since the previous call may have put it elsewhere.
  if (*s.view) {
    SetBannerPos(s.view->get(), showPos, s.offset);
    (*s.view)->Show();
  } else {
    // Nothing is shown here: the flag is already true, and the loaded handler acts on it.
    // Resetting starts from the first identifier.
    LoadMrec(which, true);
  }
}

// The flag is cleared even when there is no view, so that a pending load does not bring the
// rectangle up later.
void AdsController::HideMrec(int which) {
  MrecSlot s = Slot(which);
  *s.show = false;
  if (*s.view) (*s.view)->Hide();
}

void AdsController::LoadMrecDefault(bool reset) {
  LoadMrec(0, reset);
}
void AdsController::LoadMrecOpen(bool reset) {
  LoadMrec(1, reset);
}
void AdsController::LoadMrecEndLevel(bool reset) {
  LoadMrec(2, reset);
}
void AdsController::ShowMrecDefault(RectanglePosition showPos) {
  ShowMrec(0, showPos);
}
void AdsController::HideMrecDefault() {
  HideMrec(0);
}
void AdsController::ShowMrecOpen() {
  ShowMrec(1, RectanglePosition::None);
}
void AdsController::HideMrecOpen() {
  HideMrec(1);
}
void AdsController::ShowMrecEndLevel(RectanglePosition showPos) {
  ShowMrec(2, showPos);
}
void AdsController::HideMrecEndLevel() {
  HideMrec(2);
}

// Works in the network's scaled units, not pixels. The offset applies to Left and Right; the fixed
// positions ignore it.
void AdsController::SetBannerPos(AdnovaBanner* view, RectanglePosition showPos, AdOffset offset) {
  if (!view || !adnovaNetwork) return;
  float scale = adnovaNetwork->DeviceScale();
  if (scale == 0) scale = 2.8125f;
  float safeW = adnovaNetwork->DeviceSafeWidth();
  if (safeW == 0) safeW = 384;
  const Application& app = engine().application();
  // safeW / aspect (or x aspect) written without the quotient, so that a screen of exactly 360
  // units does not come out as 359.99 and lose a unit to truncation.
  double w = std::max(1, app.screenWidth), h = std::max(1, app.screenHeight);
  // Either branch multiplies the safe width by the shorter screen side over the longer. A 1920 x
  // 1080 screen with a safe width of 640 gives 640 * 1080 / 1920 = 360.
  double screenH = app.screenWidth > app.screenHeight ? safeW * h / w : safeW * w / h;
  // Pixels become units, with the fraction dropped: at scale 2, a view of 600 x 500 pixels is 300
  // x 250 units. On a height of 360 the centred y is then (360 - 250) / 2 = 55.
  int bw = static_cast<int>(view->GetWidthInPixels() / scale);
  int bh = static_cast<int>(view->GetHeightInPixels() / scale);
  int y = static_cast<int>(static_cast<int>(screenH - bh) * 0.5f);
  if (std::optional<AdScreenPosition> fixed = FixedPlace(showPos)) {
    view->SetPosition(*fixed);
  } else if (showPos == RectanglePosition::Left) {
    // A positive offset.y makes y smaller, while a positive offset.x makes x larger.
    view->SetPosition(offset.x, y - offset.y);
  } else if (showPos == RectanglePosition::Right) {
    // The right edge is reached by taking the view's width off the safe width: 640 - 300 puts x at
    // 340 before the offset.
    view->SetPosition(static_cast<int>(safeW - bw) + offset.x, y - offset.y);
  }
}

// ---- the mediation banner
// ------------------------------------------------------------------------

void AdsController::LoadMedixBanner() {
  if (!medixNetwork) return;
  AnalyticsLogger::BannerCall(medixnet);
  medixNetwork->LoadBanner(banner_pos);
  // Hidden straight after the request, so the banner waits for ShowMedixBanner.
  medixNetwork->HideBanner();
}

void AdsController::ShowMedixBanner() {
  if (!medixNetwork) return;
  // A player whose record says ads are removed gets the banner hidden even though showing was
  // asked for.
  if (RemoveAds()) {
    medixNetwork->HideBanner();
  } else {
    medixNetwork->DisplayBanner();
  }
}

void AdsController::HideMedixBanner() {
  if (medixNetwork) medixNetwork->HideBanner();
}

void AdsController::DisplayBanner(bool active) {
  if (DisabledAds()) {
    Debug("Remote config dont show add ads");
    return;
  }
  // Under MEDIX the remote switch can hand the banner to the direct network. The mediation
  // start-up handler tests the same switch before it loads its own banner, so the two choices must
  // stay in step.
  if (Mediation == AD_MEDIATION::ADNOVA ||
      (Mediation == AD_MEDIATION::MEDIX && UseAdnovaBanner())) {
    active ? ShowSmallBanner() : HideSmallBanner();
  } else if (Mediation == AD_MEDIATION::MEDIX) {
    active ? ShowMedixBanner() : HideMedixBanner();
  }
}

// ---- native advertisements
// -----------------------------------------------------------------------

void AdsController::RequestNativeAd(const std::vector<std::string>& ids, AdNativePanel* panel,
                                    bool reset) {
  if (!adnovaNetwork) return;
  if (ids.empty()) {
    Debug("no native identifiers");
    return;
  }
  // The default, level and daily requests share this one index. They pass reset true, so each
  // begins at the front of its own list, whatever an earlier request left behind.
  if (reset) currentNativeRetry = 0;
  currentNativeRetry = std::clamp<int32_t>(currentNativeRetry, 0, ids.size() - 1);
  std::string id = ids[currentNativeRetry];
  Ref<AdNativePanel> target(panel);
  // Writes progress to the panel's message field, and does nothing without a panel or without that
  // field.
  auto message = [](const Ref<AdNativePanel>& p, const std::string& text) {
    if (p && p->adMessage) p->adMessage->text = text;
  };
  message(target, "Native call id: " + id);
  AnalyticsLogger::NativeCall(id);
  std::shared_ptr<AdsLink> link = link_;
  // Remembered separately because a null target alone cannot tell a request made without a panel
  // from one whose panel has since gone.
  bool withPanel = panel != nullptr;
  AdnovaNativeHandlers h;
  // Every result is handed to the main thread before it touches the panel or the controller.
  h.loaded = [link, target, withPanel, id, message](std::shared_ptr<AdnovaNativeAd> ad) {
    AdsLink::Post(link, [target, withPanel, id, ad, message](AdsController& c) {
      message(target, "Native ads loaded");
      AnalyticsLogger::NativeReady(id);
      if (withPanel) {
        // If the panel has gone, the advertisement is dropped; it is not kept for
        // RequestNativeDefault.
        if (target) c.SetNativeAds(ad, target.get());
      } else {
        // A request without a panel is a preload, kept until RequestNativeDefault is called with
        // one.
        c.nativeAdDefault = ad;
      }
      if (!c.OnNativeLoaded.empty()) c.OnNativeLoaded.Raise();
    });
  };
  h.failed = [link, target, withPanel, ids, id, message](const AdError& err) {
    AdsLink::Post(link, [target, withPanel, ids, id, err, message](AdsController& c) {
      message(target, "Native ads load failed: " + err.message);
      AnalyticsLogger::NativeCallFail(id);
      // The handler carries its own copy of the list, so the retry goes on with the identifiers
      // the request began with. With two of them, a failure at index 0 tries 1, and a failure at 1
      // ends the request.
      if (c.currentNativeRetry < static_cast<int32_t>(ids.size()) - 1) {
        ++c.currentNativeRetry;
        // A panel that went away meanwhile leaves nothing to fill.
        if (withPanel && !target) return;
        c.RequestNativeAd(ids, target.get(), false);
      }
    });
  };
  h.impression = [link, target, id, message] {
    AdsLink::Post(link, [target, id, message](AdsController&) {
      message(target, "Native ads impression!");
      AnalyticsLogger::NativeImpression(id);
    });
  };
  // The network gets the trimmed identifier, while the analytics calls above use it as written.
  adnovaNetwork->LoadNative(AdsTrim(id), std::move(h));
}

// Called with null it loads an advertisement in advance; called with a panel it uses that one if
// it is recent enough, or else requests a new one for the panel.
void AdsController::RequestNativeDefault(AdNativePanel* panel) {
  // The age counts in seconds from the request, not from the arrival. If timeReloadNative were 30,
  // a panel would reuse the advertisement at 29 seconds and not at 30.
  if (panel && nativeAdDefault && Now() - lastRequestNativeDefault < timeReloadNative) {
    SetNativeAds(nativeAdDefault, panel);
    return;
  }
  lastRequestNativeDefault = Now();
  RequestNativeAd(native_default_android, panel, true);
}

void AdsController::RequestNativeLevel(AdNativePanel* panel) {
  RequestNativeAd(native_level_android, panel, true);
}

void AdsController::RequestNativeDaily(AdNativePanel* panel) {
  RequestNativeAd(native_daily_android, panel, true);
}

void AdsController::LoadNativeFirstOpen(bool reset) {
  LoadNativeOpenList(false, reset);
}
void AdsController::LoadNativeAge(bool reset) {
  LoadNativeOpenList(true, reset);
}

// Both first-run lists work alike but keep separate indexes. A list adds one to adCount when its
// walk ends, by a load, by the last failure or by being empty; a retry in between adds nothing.
void AdsController::LoadNativeOpenList(bool age, bool reset) {
  std::vector<std::string>& ids = age ? native_age_android : native_open_android;
  // References, so that the reset and the clamp below change the controller's own index.
  int32_t& retry = age ? nativeAgeRetry : nativeOpenRetry;
  if (!adnovaNetwork) return;
  if (ids.empty()) {
    Debug("no first-run native identifiers");
    ++adCount;  // nothing to wait for
    return;
  }
  if (reset) retry = 0;
  retry = std::clamp<int32_t>(retry, 0, ids.size() - 1);
  std::string id = ids[retry];
  AnalyticsLogger::NativeCall(id);
  std::shared_ptr<AdsLink> link = link_;
  AdnovaNativeHandlers h;
  h.loaded = [link, id](std::shared_ptr<AdnovaNativeAd> ad) {
    AdsLink::Post(link, [id, ad](AdsController& c) {
      AnalyticsLogger::NativeReady(id);
      // The two lists share this field, so whichever load finishes last is the one SetNativeOpen
      // uses.
      c.nativeAdOpen = ad;
      ++c.adCount;
    });
  };
  h.failed = [link, id, age](const AdError&) {
    AdsLink::Post(link, [id, age](AdsController& c) {
      AnalyticsLogger::NativeCallFail(id);
      // Looked up again from the controller, because the references taken at the top belong to a
      // call that has ended.
      std::vector<std::string>& list = age ? c.native_age_android : c.native_open_android;
      int32_t& pos = age ? c.nativeAgeRetry : c.nativeOpenRetry;
      if (pos < static_cast<int32_t>(list.size()) - 1) {
        ++pos;
        c.LoadNativeOpenList(age, false);
      } else {
        ++c.adCount;
      }
    });
  };
  h.impression = [link, id, age] {
    AdsLink::Post(link, [id, age](AdsController& c) {
      // The panel is known once SetNativeOpen has run; without it the impression is just logged.
      if (c.nativeFirstOpen && c.nativeFirstOpen->adMessage)
        c.nativeFirstOpen->adMessage->text =
            age ? "Native ad age impression!" : "Native ad first open impression!";
      AnalyticsLogger::NativeImpression(id);
    });
  };
  // The first-open identifier is trimmed like every other; the age one is used as written.
  adnovaNetwork->LoadNative(age ? id : AdsTrim(id), std::move(h));
}

// Remembers the panel for the impression message even if nothing has loaded yet. In that case the
// panel is neither filled nor activated, and a later load does not do it either, so the caller has
// to call again.
void AdsController::SetNativeOpen(AdNativePanel* panel) {
  nativeFirstOpen = Ref<AdNativePanel>(panel);
  SetNativeAds(nativeAdOpen, panel);
}

// Copies the advertisement into the panel and registers the objects that show its parts. A part
// missing on either side is skipped, and the panel keeps what it had there.
void AdsController::SetNativeAds(const std::shared_ptr<AdnovaNativeAd>& ad, AdNativePanel* panel) {
  if (!ad || !panel) return;
  std::shared_ptr<AdsLink> link = link_;
  ad->SetPaidHandler(
      [link](const AdValue& v) { AdsLink::Post(link, [v](AdsController& c) { c.OnAdPaid(v); }); });
  AdNativePanel& p = *panel;
  if (p.adIcon && ad->icon) {
    p.adIcon->sprite = ad->icon->name;
    p.adIcon->preserveAspect = true;
    ad->RegisterIconView(&p.adIcon->gameObject());
  }
  if (p.adImage && !ad->images.empty()) {
    const AdTexture& first = ad->images.front();
    p.adImage->sprite = first.name;
    // Width over height, so 1200 x 600 gives 2. An unknown height gives 1 instead of a division by
    // zero.
    p.adImageAspect = first.height > 0 ? static_cast<float>(first.width) / first.height : 1;
    ad->RegisterImageViews({&p.adImage->gameObject()});
  }
  if (p.adChoices && ad->choicesLogo) {
    p.adChoices->sprite = ad->choicesLogo->name;
    p.adChoices->preserveAspect = true;
    ad->RegisterChoicesView(&p.adChoices->gameObject());
  }
  if (p.adHeadline && !ad->headline.empty()) {
    p.adHeadline->text = ad->headline;
    ad->RegisterHeadlineView(&p.adHeadline->gameObject());
  }
  // The label is the object registered for the advertiser, whether or not the advertisement names
  // one; the advertiser text below is filled in but not registered.
  if (p.adLabel) ad->RegisterAdvertiserView(p.adLabel.get());
  if (p.adAdvertiser && !ad->advertiser.empty()) p.adAdvertiser->text = ad->advertiser;
  if (p.adCallToAction && !ad->callToAction.empty()) {
    p.adCallToAction->text = ad->callToAction;
    // The registered object is adCTA and not the text inside it, and it is registered only when
    // there is a text to show.
    if (p.adCTA) ad->RegisterCallToActionView(p.adCTA.get());
  }
  if (p.adBody && !ad->body.empty()) {
    p.adBody->text = ad->body;
    ad->RegisterBodyView(&p.adBody->gameObject());
  }
  // Turns a rating out of 5 into a fill between 0 and 1: 4.5 gives 0.9. Without a rating the fill
  // is left alone.
  if (ad->starRating > 0 && p.adRating)
    p.adRating->SetFillAmount(static_cast<float>(ad->starRating / 5));
  if (p.adPrice && !ad->price.empty()) {
    p.adPrice->text = ad->price;
    ad->RegisterPriceView(&p.adPrice->gameObject());
  }
  if (p.adStore && !ad->store.empty()) {
    p.adStore->text = ad->store;
    ad->RegisterStoreView(&p.adStore->gameObject());
  }
  // Comes last, so that the panel appears with its contents in place.
  p.gameObject().SetActive(true);
}
