/*
 * Simulates an ad network: loads are answered from a test profile after a delay, and shown ads are
 * drawn through the engine's overlay and banner helpers. AdnovaNetwork creates an AdnovaCore that
 * its ads, banners and native ads share, and that core holds the start flag, the request log, the
 * random draws and the worker. Initialize has to complete before loads can succeed. A load's
 * outcome is settled by Decide at the time of the call, and the worker only delivers it. User
 * callbacks are posted to that worker and run without the object's lock held.
 */
#include "platform/sdk/ad_network_direct.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/ui/ui.h"

// Held by shared_ptr from the network, its ads and its banners, so it can outlive the network. The
// mutex guards the flags, the request list, rng, showing and metrics; config is not written after
// construction, so the profile is read without it.
struct AdnovaCore {
  AdnovaConfig config;
  std::mutex mutex;
  // Seeded from the profile, so the same sequence of draws gives the same fills on a given
  // library.
  std::mt19937 rng;
  bool alive = true;  // false once the network is gone: the engine may be gone too
  bool initialized = false;
  bool starting = false;
  // Weak because ads hold the core: a strong pointer here would form a cycle. The open card's
  // callbacks keep the shown ad alive instead.
  std::weak_ptr<AdnovaAd> showing;
  std::vector<std::string> requests;
  std::optional<std::pair<float, float>> metrics;  // scale, safe width (tests)
  AdNetworkWorker worker{"adnova"};

  explicit AdnovaCore(AdnovaConfig c) : config(std::move(c)), rng(config.profile.seed) {}

  bool Alive() {
    std::lock_guard lock(mutex);
    return alive;
  }
  // Null after the network's destructor has marked the core dead, or when the config carries no
  // engine.
  Engine* EngineIfAlive() {
    std::lock_guard lock(mutex);
    return alive ? config.engine : nullptr;
  }
  // The outcome of one load: none when it fills.
  std::optional<AdError> Decide(AdFormatKind kind, const std::string& unit, const char* tag) {
    const AdFormatProfile& p = config.profile.For(kind);
    std::lock_guard lock(mutex);
    // Logged before any check, so refused loads appear in requests() too.
    requests.push_back(std::string(tag) + ":" + unit);
    // The order of the checks decides which code is reported: a load with an empty unit before the
    // start gives kAdErrorNotStarted, not kAdErrorEmptyUnit.
    if (!initialized) return AdError{kAdErrorNotStarted, "the network has not started"};
    if (unit.empty()) return AdError{kAdErrorEmptyUnit, "empty ad-unit identifier"};
    if (p.loadErrorCode != 0) return AdError{p.loadErrorCode, "load failed (test mode)"};
    if (std::find(p.failUnits.begin(), p.failUnits.end(), unit) != p.failUnits.end())
      return AdError{kAdErrorNoFill, "no fill for " + unit};
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    // A fillRate of 0.25 fills on a draw of 0.10 and fails on 0.25 or more, so 0 never fills. At 1
    // no draw is made and the sequence does not advance.
    if (p.fillRate < 1 && draw(rng) >= p.fillRate) return AdError{kAdErrorNoFill, "no fill"};
    return std::nullopt;
  }
};

namespace {

// Text made only of whitespace becomes empty, which Decide then refuses. For "  ab\n", b is 2 and
// e is 3, so two characters are kept.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

const char* FullScreenLabel(AdFormatKind kind) {
  switch (kind) {
    case AdFormatKind::Rewarded:
      return "Rewarded";
    case AdFormatKind::AppOpen:
      return "App open";
    default:
      return "Interstitial";
  }
}

// Shared by the three full-screen formats. The outcome is fixed here, before the latency runs, so
// a load requested before the start still fails even if the start completes while the answer is
// pending.
void LoadFullScreen(const std::shared_ptr<AdnovaCore>& core, AdFormatKind kind,
                    const std::string& adUnitId, AdnovaLoadDone done) {
  std::string unit = Trim(adUnitId);
  std::optional<AdError> error = core->Decide(kind, unit, AdFormatKindName(kind));
  const AdFormatProfile& p = core->config.profile.For(kind);
  // Capturing p copies the profile it refers to, so the ad gets its own settings. Capturing core
  // keeps it alive until the job is gone.
  core->worker.Post(
      [core, kind, unit, error, p, done = std::move(done)] {
        if (!done) return;
        if (error) {
          done(nullptr, error);
          return;
        }
        auto ad = std::make_shared<AdnovaAd>();
        ad->kind = kind;
        ad->adUnitId = unit;
        ad->core = core;
        ad->profile = p;
        done(ad, std::nullopt);
      },
      p.latencySeconds);
}

// Sizes are in dp, and only the adaptive one depends on the screen: a safe width of 411.4 gives
// 411 by 60.
Vector2 BannerSizeDp(AdBannerSize size, float safeWidthDp) {
  switch (size) {
    case AdBannerSize::MediumRectangle:
      return {300, 250};
    case AdBannerSize::AdaptiveFullWidth:
      return {std::floor(safeWidthDp), 60};
    case AdBannerSize::Banner:
      break;
  }
  return {320, 50};
}

}  // namespace

// ---- full-screen advertisements -----------------------------------------------------------------

void AdnovaAd::SetHandlers(AdnovaAdHandlers h) {
  std::lock_guard lock(mutex);
  handlers = std::move(h);
}

// Turns false for good at the first Show or Destroy, even if that Show failed.
bool AdnovaAd::CanShowAd() const {
  std::lock_guard lock(mutex);
  return !shown && !destroyed;
}

void AdnovaAd::Show(std::function<void(const AdReward&)> onReward) {
  if (!core) return;
  Engine* engine = core->EngineIfAlive();
  // Requires the ad to be owned by a shared_ptr, as LoadFullScreen makes it.
  std::shared_ptr<AdnovaAd> self = shared_from_this();
  bool ready;
  {
    std::lock_guard lock(mutex);
    ready = !shown && !destroyed;
    // Set under the same lock as the test, so of two competing calls only one sees the ad as
    // ready. It is set before the later failure checks, so a failed show uses up the ad as well.
    shown = true;
  }
  if (!ready || !engine) {
    Fire([](const AdnovaAdHandlers& h) {
      if (h.showFailed) h.showFailed(AdError{kAdErrorNotReady, "the ad is not ready"});
    });
    return;
  }
  // An injected failure opens no card. The optional close runs in the same job, right after
  // showFailed.
  if (profile.showErrorCode != 0) {
    int code = profile.showErrorCode;
    bool alsoClose = profile.closeAfterShowFail;
    Fire([code, alsoClose](const AdnovaAdHandlers& h) {
      if (h.showFailed) h.showFailed(AdError{code, "show failed (test mode)"});
      if (alsoClose && h.closed) h.closed();
    });
    return;
  }
  AdOverlayCard* up = CreateAdOverlayCard(*engine, "adnova", FullScreenLabel(kind),
                                          profile.showSeconds, profile.autoClose);
  {
    std::lock_guard lock(mutex);
    card = up;
  }
  {
    // The ad's lock and the core's lock are taken one after the other, never nested, here and in
    // onClose, so no lock order between them has to be kept.
    std::lock_guard lock(core->mutex);
    core->showing = self;
  }
  // The card holds the ad until it closes, as a real SDK keeps a shown ad alive.
  bool grants = kind == AdFormatKind::Rewarded && profile.grantReward && onReward;
  // The reward depends on the countdown ending, not on the close. onReward goes through Fire and
  // gets the default AdReward, which is 1 of "coins".
  up->onCountdownDone = [self, grants, onReward] {
    if (!grants) return;
    self->Fire([onReward](const AdnovaAdHandlers&) { onReward(AdReward{}); });
  };
  up->onClose = [self] {
    {
      std::lock_guard lock(self->mutex);
      self->card = Ref<AdOverlayCard>();
    }
    {
      std::lock_guard lock(self->core->mutex);
      // Cleared only if it still names this ad: if another ad was shown in the meantime, closing
      // this one must not hide the newer one from showing().
      if (self->core->showing.lock() == self) self->core->showing.reset();
    }
    self->Fire([](const AdnovaAdHandlers& h) {
      if (h.closed) h.closed();
    });
  };
  Fire([](const AdnovaAdHandlers& h) {
    if (h.opened) h.opened();
  });
  // Paid is posted after opened and does not wait for the countdown or the close.
  if (profile.paidMicros > 0) {
    AdValue value{profile.paidMicros, profile.currency};
    Fire([value](const AdnovaAdHandlers& h) {
      if (h.paid) h.paid(value);
    });
  }
}

// Copies the handlers under the lock and posts the event with that copy. The lock is free when
// user code runs, so a handler may call back into the ad, and a later SetHandlers does not affect
// events already posted.
void AdnovaAd::Fire(std::function<void(const AdnovaAdHandlers&)> event) {
  AdnovaAdHandlers h;
  {
    std::lock_guard lock(mutex);
    if (destroyed && !card) return;
    h = handlers;
  }
  core->worker.Post([h = std::move(h), event = std::move(event)] { event(h); });
}

void AdnovaAd::Destroy() {
  std::lock_guard lock(mutex);
  destroyed = true;
  // An ad on screen stays up until the player closes it and still reports its close.
  if (!card) handlers = {};
}

// ---- banners
// -------------------------------------------------------------------------------------

void AdnovaBanner::SetHandlers(AdnovaBannerHandlers h) {
  std::lock_guard lock(mutex);
  handlers = std::move(h);
}

// Posts the answer and changes nothing on screen. The job only sets isLoaded, so a Show or
// SetPosition after the answer is what creates and places the rectangle.
void AdnovaBanner::Load() {
  if (!core) return;
  const char* tag = size == AdBannerSize::MediumRectangle ? "mrec" : "banner";
  AdFormatKind kind =
      size == AdBannerSize::MediumRectangle ? AdFormatKind::Mrec : AdFormatKind::Banner;
  std::optional<AdError> error = core->Decide(kind, adUnitId, tag);
  {
    std::lock_guard lock(mutex);
    if (destroyed) return;
    loading = true;
  }
  // A pending load does not keep the banner alive; if the last owner lets go first, the answer is
  // dropped.
  std::weak_ptr<AdnovaBanner> weak = shared_from_this();
  AdFormatProfile p = profile;
  core->worker.Post(
      [weak, error, p] {
        std::shared_ptr<AdnovaBanner> self = weak.lock();
        if (!self) return;
        AdnovaBannerHandlers h;
        {
          std::lock_guard lock(self->mutex);
          if (self->destroyed) return;
          self->loading = false;
          // A failed reload does not reset the flag, so a banner that loaded once keeps counting
          // as loaded.
          if (!error) self->isLoaded = true;
          // Read when the answer arrives, unlike Fire, so handlers set between Load and the answer
          // are the ones called.
          h = self->handlers;
        }
        if (error) {
          if (h.loadFailed) h.loadFailed(*error);
          return;
        }
        if (h.loaded) h.loaded();
        if (p.paidMicros > 0 && h.paid) h.paid(AdValue{p.paidMicros, p.currency});
      },
      p.latencySeconds);
}

// The lock ends before Redraw, which takes it itself. Hide, Destroy and the SetPosition calls
// follow the same pattern: change state, unlock, redraw.
void AdnovaBanner::Show() {
  {
    std::lock_guard lock(mutex);
    wantVisible = true;
  }
  Redraw();
}

void AdnovaBanner::Hide() {
  {
    std::lock_guard lock(mutex);
    wantVisible = false;
  }
  Redraw();
}

void AdnovaBanner::Destroy() {
  {
    std::lock_guard lock(mutex);
    destroyed = true;
    wantVisible = false;
    handlers = {};
  }
  // With destroyed set, Redraw removes the rectangle instead of only deactivating it.
  Redraw();
}

void AdnovaBanner::SetPosition(AdScreenPosition position) {
  {
    std::lock_guard lock(mutex);
    fixed = position;
  }
  Redraw();
}

// Clearing fixed is what makes Redraw use the custom point, since a fixed place wins whenever it
// is set. The point is in dp: at scale 2, (10, 20) lands at pixel (20, 40).
void AdnovaBanner::SetPosition(int xDp, int yDp) {
  {
    std::lock_guard lock(mutex);
    fixed.reset();
    custom = {xDp, yDp};
  }
  Redraw();
}

// Dp size times device scale: on a screen 1080 pixels high the scale is 3, so a 320 by 50 banner
// measures 960 by 150 pixels.
float AdnovaBanner::GetWidthInPixels() const {
  if (!core) return 0;
  return BannerSizeDp(size, core_safe_width()).x * core_scale();
}

float AdnovaBanner::GetHeightInPixels() const {
  if (!core) return 0;
  return BannerSizeDp(size, core_safe_width()).y * core_scale();
}

bool AdnovaBanner::loaded() const {
  std::lock_guard lock(mutex);
  return isLoaded;
}

// Tells what the state asks for, not whether a rectangle exists or is active.
bool AdnovaBanner::visible() const {
  std::lock_guard lock(mutex);
  return isLoaded && wantVisible && !destroyed;
}

std::optional<AdScreenPosition> AdnovaBanner::fixedPosition() const {
  std::lock_guard lock(mutex);
  return fixed;
}

std::pair<int, int> AdnovaBanner::customPosition() const {
  std::lock_guard lock(mutex);
  return custom;
}

float AdnovaBanner::core_scale() const {
  return AdnovaNetwork::ScaleOf(*core);
}

float AdnovaBanner::core_safe_width() const {
  return AdnovaNetwork::SafeWidthOf(*core);
}

// Brings the rectangle in line with the banner's state. It copies that state under the lock, then
// works on engine objects without it. Once the network is gone it returns at once and leaves the
// rectangle as it was.
void AdnovaBanner::Redraw() {
  Engine* engine = core ? core->EngineIfAlive() : nullptr;
  if (!engine) return;
  bool show;
  std::optional<AdScreenPosition> where;
  std::pair<int, int> at;
  {
    std::lock_guard lock(mutex);
    show = isLoaded && wantVisible && !destroyed;
    where = fixed;
    at = custom;
  }
  if (!show) {
    // Hiding keeps the rectangle, so a later Show reuses it.
    if (rect) rect->SetActive(false);
    if (destroyed && rect) {
      engine->Destroy(rect.get());
      rect = Ref<GameObject>();
    }
    return;
  }
  Vector2 sizePx{GetWidthInPixels(), GetHeightInPixels()};
  // Created at the first visible redraw with the size of that moment; later redraws only
  // reactivate and move it.
  if (!rect) {
    const char* caption = size == AdBannerSize::MediumRectangle ? "test medium rectangle (adnova)"
                                                                : "test banner (adnova)";
    rect = CreateAdBannerRect(*engine, caption, sizePx);
  }
  rect->SetActive(true);
  float scale = core_scale();
  Vector2 topLeft = where ? AdFixedPositionPixels(*engine, *where, sizePx)
                          : Vector2{at.first * scale, at.second * scale};
  PlaceAdBannerRect(*rect, topLeft);
}

// ---- native advertisements ----------------------------------------------------------------------

void AdnovaNativeAd::RegisterIconView(GameObject*) {
  Registered("icon");
}
void AdnovaNativeAd::RegisterImageViews(const std::vector<GameObject*>&) {
  Registered("image");
}
void AdnovaNativeAd::RegisterChoicesView(GameObject*) {
  Registered("choices");
}
void AdnovaNativeAd::RegisterHeadlineView(GameObject*) {
  Registered("headline");
}
void AdnovaNativeAd::RegisterAdvertiserView(GameObject*) {
  Registered("advertiser");
}
void AdnovaNativeAd::RegisterCallToActionView(GameObject*) {
  Registered("call_to_action");
}
void AdnovaNativeAd::RegisterBodyView(GameObject*) {
  Registered("body");
}
void AdnovaNativeAd::RegisterPriceView(GameObject*) {
  Registered("price");
}
void AdnovaNativeAd::RegisterStoreView(GameObject*) {
  Registered("store");
}

// Must be called before the first view is registered, because Registered copies the handler at
// that point and does not report a paid event again.
void AdnovaNativeAd::SetPaidHandler(std::function<void(const AdValue&)> paid) {
  std::lock_guard lock(mutex);
  paidHandler = std::move(paid);
}

std::vector<std::string> AdnovaNativeAd::registeredViews() const {
  std::lock_guard lock(mutex);
  return registered;
}

// The first registered view of whatever kind counts as the impression, and the paid event follows
// it in the same job. Both handlers are copied out so they run without the lock.
void AdnovaNativeAd::Registered(const char* part) {
  std::function<void()> impression;
  std::function<void(const AdValue&)> paid;
  {
    std::lock_guard lock(mutex);
    // Comes before the impressed check, so the list holds later and repeated registrations too.
    registered.push_back(part);
    if (impressed) return;
    impressed = true;
    impression = impressionHandler;
    paid = paidHandler;
  }
  if (!core) return;
  AdFormatProfile p = profile;
  core->worker.Post([impression, paid, p] {
    if (impression) impression();
    if (paid && p.paidMicros > 0) paid(AdValue{p.paidMicros, p.currency});
  });
}

// ---- the network --------------------------------------------------------------------------------

AdnovaNetwork::AdnovaNetwork(AdnovaConfig config)
    : core_(std::make_shared<AdnovaCore>(std::move(config))) {}

// The core is marked dead first, so ads and banners that outlive the network get a null engine.
// Stop is called after the lock is released because a running job may need that mutex, as the
// start job does.
AdnovaNetwork::~AdnovaNetwork() {
  {
    std::lock_guard lock(core_->mutex);
    core_->alive = false;
  }
  core_->worker.Stop();
}

void AdnovaNetwork::SetiOSAppPauseOnBackground(bool) {}
void AdnovaNetwork::DisableMediationInitialization() {}

// An empty app key or neverStarts means that done is never called; the "start" request is logged
// in both cases.
void AdnovaNetwork::Initialize(std::function<void()> done) {
  const AdNetworkProfile& p = core_->config.profile;
  {
    std::lock_guard lock(core_->mutex);
    core_->requests.push_back("start");
    if (core_->config.appKey.empty()) {
      spdlog::warn("adnova: no app key; the network does not start");
      return;
    }
    if (p.neverStarts) return;
  }
  // Weak, so a pending start does not keep the core alive by itself.
  std::weak_ptr<AdnovaCore> weak = core_;
  core_->worker.Post(
      [weak, done = std::move(done)] {
        std::shared_ptr<AdnovaCore> core = weak.lock();
        if (!core) return;
        {
          std::lock_guard lock(core->mutex);
          // Set before done runs, so loads requested from done already pass the start check.
          core->initialized = true;
        }
        if (done) done();
      },
      p.startLatencySeconds);
}

bool AdnovaNetwork::initialized() const {
  std::lock_guard lock(core_->mutex);
  return core_->initialized;
}

void AdnovaNetwork::LoadRewarded(const std::string& adUnitId, AdnovaLoadDone done) {
  LoadFullScreen(core_, AdFormatKind::Rewarded, adUnitId, std::move(done));
}

void AdnovaNetwork::LoadInterstitial(const std::string& adUnitId, AdnovaLoadDone done) {
  LoadFullScreen(core_, AdFormatKind::Interstitial, adUnitId, std::move(done));
}

void AdnovaNetwork::LoadAppOpen(const std::string& adUnitId, AdnovaLoadDone done) {
  LoadFullScreen(core_, AdFormatKind::AppOpen, adUnitId, std::move(done));
}

// Only prepares the banner; no request is logged until Load. The profile entry is copied in, and a
// MediumRectangle takes the mrec entry instead of the banner one.
std::shared_ptr<AdnovaBanner> AdnovaNetwork::CreateBanner(const std::string& adUnitId,
                                                          AdBannerSize size,
                                                          AdScreenPosition position) {
  auto banner = std::make_shared<AdnovaBanner>();
  // Trimmed here because Load passes the stored identifier to Decide unchanged.
  banner->adUnitId = Trim(adUnitId);
  banner->size = size;
  banner->core = core_;
  banner->fixed = position;
  banner->profile = core_->config.profile.For(
      size == AdBannerSize::MediumRectangle ? AdFormatKind::Mrec : AdFormatKind::Banner);
  return banner;
}

// Follows the same path as LoadFullScreen, with the outcome settled now and delivered later, but a
// success hands over an ad with fixed test texts and textures.
void AdnovaNetwork::LoadNative(const std::string& adUnitId, AdnovaNativeHandlers handlers) {
  std::string unit = Trim(adUnitId);
  std::optional<AdError> error = core_->Decide(AdFormatKind::Native, unit, "native");
  const AdFormatProfile& p = core_->config.profile.For(AdFormatKind::Native);
  std::shared_ptr<AdnovaCore> core = core_;
  core_->worker.Post(
      [core, unit, error, p, handlers = std::move(handlers)] {
        if (error) {
          if (handlers.failed) handlers.failed(*error);
          return;
        }
        auto ad = std::make_shared<AdnovaNativeAd>();
        ad->adUnitId = unit;
        ad->core = core;
        ad->profile = p;
        ad->icon = AdTexture{"ad_test_icon", 128, 128};
        ad->choicesLogo = AdTexture{"ad_test_choices", 40, 40};
        ad->images = {AdTexture{"ad_test_image", 1200, 628}};
        ad->headline = "Test native advertisement";
        ad->advertiser = "Adnova test ads";
        ad->callToAction = "Install";
        ad->body = "This is a test advertisement.";
        ad->starRating = 4.5;
        ad->price = "Free";
        ad->store = "Test store";
        // Has to be in place before loaded runs, since that handler may register views at once and
        // so trigger the impression.
        ad->impressionHandler = handlers.impression;
        if (handlers.loaded) handlers.loaded(ad);
      },
      p.latencySeconds);
}

// Pixels per dp, never below 1 when taken from the screen: a height of 1080 gives 3, while 320
// gives 1 instead of 0.89. Metrics set by SetDeviceMetrics come first, even after the network is
// gone.
float AdnovaNetwork::ScaleOf(AdnovaCore& core) {
  std::lock_guard lock(core.mutex);
  if (core.metrics) return core.metrics->first;
  if (!core.alive || !core.config.engine) return 1;
  return std::max(1.0f, core.config.engine->application().screenHeight / 360.0f);
}

float AdnovaNetwork::SafeWidthOf(AdnovaCore& core) {
  // Called before locking, because ScaleOf takes the same mutex and a std::mutex must not be
  // locked twice by one thread.
  float scale = ScaleOf(core);
  std::lock_guard lock(core.mutex);
  if (core.metrics) return core.metrics->second;
  if (!core.alive || !core.config.engine || scale <= 0) return 0;
  // Pixels back to dp: a safe area 1170 pixels wide at scale 3 gives 390.
  return core.config.engine->application().safeArea.width / scale;
}

float AdnovaNetwork::DeviceScale() const {
  return ScaleOf(*core_);
}

float AdnovaNetwork::DeviceSafeWidth() const {
  return SafeWidthOf(*core_);
}

// Replaces both values for later size queries; banners already on screen stay as they are until
// their next redraw.
void AdnovaNetwork::SetDeviceMetrics(float scale, float safeWidthDp) {
  std::lock_guard lock(core_->mutex);
  core_->metrics = std::make_pair(scale, safeWidthDp);
}

std::shared_ptr<AdnovaAd> AdnovaNetwork::showing() const {
  std::lock_guard lock(core_->mutex);
  return core_->showing.lock();
}

// Closes the shown ad through its card's own button, so the usual onClose path runs. Returns false
// when no ad is showing or its card has no close button.
bool AdnovaNetwork::PressClose() {
  std::shared_ptr<AdnovaAd> ad = showing();
  if (!ad) return false;
  Ref<AdOverlayCard> up;
  {
    std::lock_guard lock(ad->mutex);
    // Copied so that the click happens without the lock, which onClose takes again.
    up = ad->card;
  }
  if (!up || !up->closeButton) return false;
  return ClickButton(up->closeButton);
}

// A copy in call order, with entries such as "start" or "mrec:" followed by the unit.
std::vector<std::string> AdnovaNetwork::requests() const {
  std::lock_guard lock(core_->mutex);
  return core_->requests;
}

const AdNetworkProfile& AdnovaNetwork::profile() const {
  return core_->config.profile;
}
