#pragma once
// Stand-in for the ad-mediation network's SDK ("medixnet") in test mode. It starts with an app
// key, then keeps a rewarded ad loaded by itself (again after each close); interstitials and the
// banner load when asked. Its events are listener slots raised on its own worker thread, so hand
// them to the main thread before touching game state. The profile (ad_network.h) decides fill,
// latency, show length, grants and failures per format.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/ad_network.h"

class Engine;
struct MedixCore;

// The mediation network's record of a paid impression.
struct MedixImpressionData {
  std::string adUnit;             // "rewarded_video", "interstitial", "banner"
  std::string adNetwork;          // the network that filled it
  std::string instanceName;       // the instance within it
  std::optional<double> revenue;  // currency units
};

struct MedixEvents {  // each runs on the worker; empty slots are skipped
  std::function<void()> sdkInitializationCompleted;
  std::function<void(const MedixImpressionData&)> impressionSuccess;
  // rewarded
  std::function<void()> rewardedOpened, rewardedClosed, rewardedAvailable, rewardedUnavailable;
  std::function<void(const AdError&)> rewardedShowFailed;
  std::function<void(const std::string& placement)> rewardedGranted;
  // interstitial
  std::function<void()> interReady, interOpened, interShowSucceeded, interClosed;
  std::function<void(const AdError&)> interLoadFailed, interShowFailed;
  // banner
  std::function<void()> bannerLoaded;
  std::function<void(const AdError&)> bannerLoadFailed;
};

struct MedixConfig {
  Engine* engine = nullptr;  // where ads are drawn; none: shows fail
  AdNetworkProfile profile;
};

class MedixNetwork {
 public:
  explicit MedixNetwork(MedixConfig config);
  ~MedixNetwork();  // stops the worker first: no event after this
  MedixNetwork(const MedixNetwork&) = delete;
  MedixNetwork& operator=(const MedixNetwork&) = delete;

  void SetEvents(MedixEvents events);  // any thread; replaces every slot
  void ClearEvents();

  // ---- start ---------------------------------------------------------------------------------
  void Init(const std::string& appKey);  // empty key: never starts
  bool initialized() const;

  // ---- rewarded (loaded by the network itself) -----------------------------------------------
  void LoadRewardedVideo();  // also done by the network itself after its start and each close
  bool IsRewardedVideoAvailable() const;
  void ShowRewardedVideo(const std::string& placement);  // main thread

  // ---- interstitial --------------------------------------------------------------------------
  void LoadInterstitial();
  bool IsInterstitialReady() const;
  void ShowInterstitial(const std::string& placement);  // main thread

  // ---- banner --------------------------------------------------------------------------------
  void LoadBanner(AdScreenPosition position);  // loads hidden
  void DisplayBanner();                        // main thread
  void HideBanner();                           // main thread
  bool bannerVisible() const;

  // ---- what a test or the frontend sees
  // ----------------------------------------------------------
  bool showing() const;  // a full-screen ad of this network is up
  bool PressClose();     // the close button of the ad up now
  const AdNetworkProfile& profile() const;

 private:
  std::shared_ptr<MedixCore> core_;
};
