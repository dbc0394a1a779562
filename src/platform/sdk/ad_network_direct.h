#pragma once
// Stand-in for the direct ad network's SDK ("adnova") in test mode: a start with an app key,
// loads per ad-unit identifier answered after a latency, fill and no-fill, load and show
// failures with codes and messages, paid events, and callbacks from its own worker thread, as
// the real SDK does. The profile (ad_network.h) decides how each format behaves.
//
// Full-screen ads are cards on the overlay canvas; banners and medium rectangles are rectangles
// at their positions; a native ad is data that the game draws itself. Calls come from the main
// thread; every handler and completion runs on the worker, so hand it to the main thread before
// touching game state.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/ad_network_worker.h"

class Engine;
class GameObject;
class AdOverlayCard;
struct AdnovaCore;

// ---- full-screen advertisements (rewarded, interstitial, app-open) ----------------------------

struct AdnovaAdHandlers {  // each runs on the worker
  std::function<void()> opened;
  std::function<void()> closed;
  std::function<void(const AdError&)> showFailed;
  std::function<void(const AdValue&)> paid;
};

struct AdnovaAd : std::enable_shared_from_this<AdnovaAd> {
  AdFormatKind kind = AdFormatKind::Interstitial;
  std::string adUnitId;

  void SetHandlers(AdnovaAdHandlers handlers);  // before Show
  bool CanShowAd() const;                       // loaded, not shown, not destroyed
  // Main thread. The reward callback runs on the worker once the countdown of a rewarded ad
  // ends (when the profile grants); a failing show reports showFailed instead of opened.
  void Show(std::function<void(const AdReward&)> onReward = {});
  void Destroy();  // no event after this; a card still up is taken away

  // internals, for the network
  std::shared_ptr<AdnovaCore> core;
  AdFormatProfile profile;
  mutable std::mutex mutex;
  AdnovaAdHandlers handlers;
  bool shown = false;
  bool destroyed = false;
  Ref<AdOverlayCard> card;                                        // up now
  void Fire(std::function<void(const AdnovaAdHandlers&)> event);  // on the worker, if not silenced
};

using AdnovaLoadDone =  // on the worker: the ad, or the error
    std::function<void(std::shared_ptr<AdnovaAd>, std::optional<AdError>)>;

// ---- banners and medium rectangles --------------------------------------------------------------

enum class AdBannerSize { Banner, MediumRectangle, AdaptiveFullWidth };

struct AdnovaBannerHandlers {  // each runs on the worker
  std::function<void()> loaded;
  std::function<void(const AdError&)> loadFailed;
  std::function<void(const AdValue&)> paid;
};

struct AdnovaBanner : std::enable_shared_from_this<AdnovaBanner> {
  std::string adUnitId;
  AdBannerSize size = AdBannerSize::Banner;

  void SetHandlers(AdnovaBannerHandlers handlers);
  void Load();                                  // answered on the worker after the latency
  void Show();                                  // main thread; draws it once it has loaded
  void Hide();                                  // main thread
  void Destroy();                               // main thread; no event after this
  void SetPosition(AdScreenPosition position);  // a fixed place
  void SetPosition(int xDp, int yDp);           // density-independent units from the top-left
  float GetWidthInPixels() const;
  float GetHeightInPixels() const;
  bool loaded() const;
  bool visible() const;                                   // drawn now
  std::optional<AdScreenPosition> fixedPosition() const;  // none: at a custom position
  std::pair<int, int> customPosition() const;             // dp, when not fixed

  // internals, for the network
  std::shared_ptr<AdnovaCore> core;
  AdFormatProfile profile;
  mutable std::mutex mutex;
  AdnovaBannerHandlers handlers;
  bool isLoaded = false, wantVisible = false, destroyed = false, loading = false;
  std::optional<AdScreenPosition> fixed = AdScreenPosition::Bottom;
  std::pair<int, int> custom{0, 0};
  Ref<GameObject> rect;
  void Redraw();  // main thread
  float core_scale() const;
  float core_safe_width() const;
};

// ---- native advertisements ----------------------------------------------------------------------

struct AdTexture {
  std::string name;  // sprite name
  int width = 0;
  int height = 0;
};

struct AdnovaNativeAd {
  std::string adUnitId;
  std::optional<AdTexture> icon, choicesLogo;
  std::vector<AdTexture> images;
  std::string headline, advertiser, callToAction, body, price, store;
  double starRating = 0;  // 0: none

  // Registration of the views that show each part. The first registration counts as the
  // impression (and the paid event), reported on the worker.
  void RegisterIconView(GameObject* view);
  void RegisterImageViews(const std::vector<GameObject*>& views);
  void RegisterChoicesView(GameObject* view);
  void RegisterHeadlineView(GameObject* view);
  void RegisterAdvertiserView(GameObject* view);
  void RegisterCallToActionView(GameObject* view);
  void RegisterBodyView(GameObject* view);
  void RegisterPriceView(GameObject* view);
  void RegisterStoreView(GameObject* view);
  void SetPaidHandler(std::function<void(const AdValue&)> paid);
  std::vector<std::string> registeredViews() const;  // parts registered so far, in order

  // internals, for the network
  std::shared_ptr<AdnovaCore> core;
  AdFormatProfile profile;
  mutable std::mutex mutex;
  std::function<void(const AdValue&)> paidHandler;
  std::function<void()> impressionHandler;
  std::vector<std::string> registered;
  bool impressed = false;
  void Registered(const char* part);
};

struct AdnovaNativeHandlers {  // each runs on the worker
  std::function<void(std::shared_ptr<AdnovaNativeAd>)> loaded;
  std::function<void(const AdError&)> failed;
  std::function<void()> impression;
};

// ---- the network --------------------------------------------------------------------------------

struct AdnovaConfig {
  Engine* engine = nullptr;  // where ads are drawn; none: shows fail with kAdErrorNotReady
  std::string appKey;        // empty: the start is never reported
  AdNetworkProfile profile;
};

class AdnovaNetwork {
 public:
  explicit AdnovaNetwork(AdnovaConfig config);
  ~AdnovaNetwork();  // stops the worker first: no callback after this
  AdnovaNetwork(const AdnovaNetwork&) = delete;
  AdnovaNetwork& operator=(const AdnovaNetwork&) = delete;

  // ---- start ---------------------------------------------------------------------------------
  void SetiOSAppPauseOnBackground(bool pause);  // kept; nothing pauses on this platform
  void DisableMediationInitialization();        // kept; the stand-in has no adapters
  void Initialize(std::function<void()> done);  // done on the worker after the start latency
  bool initialized() const;

  // ---- loads (any thread; answers on the worker) ----------------------------------------------
  void LoadRewarded(const std::string& adUnitId, AdnovaLoadDone done);
  void LoadInterstitial(const std::string& adUnitId, AdnovaLoadDone done);
  void LoadAppOpen(const std::string& adUnitId, AdnovaLoadDone done);
  std::shared_ptr<AdnovaBanner> CreateBanner(const std::string& adUnitId, AdBannerSize size,
                                             AdScreenPosition position);  // main thread
  void LoadNative(const std::string& adUnitId, AdnovaNativeHandlers handlers);

  // ---- utilities -------------------------------------------------------------------------------
  float DeviceScale() const;                              // pixels per density-independent unit
  float DeviceSafeWidth() const;                          // safe width in density-independent units
  void SetDeviceMetrics(float scale, float safeWidthDp);  // tests; 0 reports 0

  // ---- what a test or the frontend sees
  // ----------------------------------------------------------
  std::shared_ptr<AdnovaAd> showing() const;  // the full-screen ad up now, if any
  bool PressClose();                          // the close button of the ad up now
  std::vector<std::string> requests() const;  // "rewarded:<id>", "banner:<id>", ... in order
  const AdNetworkProfile& profile() const;

 private:
  friend struct AdnovaBanner;
  static float ScaleOf(AdnovaCore& core);
  static float SafeWidthOf(AdnovaCore& core);
  std::shared_ptr<AdnovaCore> core_;
};
