/*
 * Simulates a mediation network that serves rewarded videos, interstitials and a banner from a
 * profile instead of real ads. The public class is a thin shell over a shared core, which holds
 * the state flags, the listener slots and a worker that answers loads and raises events after a
 * delay. Init must finish before a load can fill; it also starts the rewarded loop, which reloads
 * after a no-fill, a failed show and a close. A show runs on the main thread: it takes the ready
 * flag, puts up an overlay card and posts the events, and the card's callbacks lead back into the
 * core. Jobs and card callbacks hold weak references, so they do nothing once the core is gone.
 */
#include "platform/sdk/ad_network_mediation.h"

#include <algorithm>
#include <mutex>
#include <random>

#include <spdlog/spdlog.h>

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/sdk/ad_network_worker.h"
#include "platform/ui/ui.h"

namespace {
constexpr double kRewardedRetrySeconds = 30;  // after a no-fill, the network tries again itself
}

// The core is shared so that a running job can hold it for its own duration. Pending jobs and card
// callbacks keep only a weak pointer; a strong one in a job would form a cycle, since the core
// owns the worker that stores the job.
struct MedixCore : std::enable_shared_from_this<MedixCore> {
  MedixConfig config;
  // Guards the flags, the banner position, the slots and `rng`. It is not recursive, so release it
  // before calling a handler or a method that locks it. `config` does not change after
  // construction, and its profile is read without the lock.
  std::mutex mutex;
  std::mt19937 rng;
  bool alive = true;
  bool initialized = false;
  bool starting = false;
  MedixEvents events;
  bool rewardedAvailable = false, rewardedLoading = false;
  bool interReady = false, interLoading = false;
  bool bannerLoaded = false, bannerWanted = false;
  AdScreenPosition bannerPos = AdScreenPosition::Bottom;
  Ref<AdOverlayCard> card;  // the full-screen ad up now (main thread)
  Ref<GameObject> bannerRect;
  // Declared last, so it is destroyed first, while the other fields still exist.
  AdNetworkWorker worker{"medixnet"};

  // The seed is read from the member, not from `c`, which has been moved from by then; this relies
  // on `config` being declared before `rng`. The same seed gives the same sequence of draws.
  explicit MedixCore(MedixConfig c) : config(std::move(c)), rng(config.profile.seed) {}

  // Gives null once the network's destructor has begun or when no engine was configured. It locks
  // `mutex`, so don't call it with the lock held.
  Engine* EngineIfAlive() {
    std::lock_guard lock(mutex);
    return alive ? config.engine : nullptr;
  }
  // Runs `raise` with the current slots on the worker.
  void Raise(std::function<void(const MedixEvents&)> raise, double delay = 0) {
    // The slots are read when the job runs, not when it is posted, so a SetEvents or ClearEvents
    // in between takes effect. The lock is taken only inside the job, which lets LoadInterstitial
    // call this while it holds `mutex`.
    std::weak_ptr<MedixCore> weak = weak_from_this();
    worker.Post(
        [weak, raise = std::move(raise)] {
          auto self = weak.lock();
          if (!self) return;
          MedixEvents e;
          {
            std::lock_guard lock(self->mutex);
            e = self->events;
          }
          raise(e);
        },
        delay);
  }
  // Decides one load. A configured load error beats the fill rate. Otherwise a draw from 0 up to
  // but not including 1 is compared with the rate: at 0.25 a draw of 0.2 fills and 0.25 does not,
  // at 0 nothing fills, and at 1 or more no number is drawn. The lock is needed because drawing
  // changes `rng`.
  bool Fills(AdFormatKind kind) {  // under mutex
    const AdFormatProfile& p = config.profile.For(kind);
    if (p.loadErrorCode != 0) return false;
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    return p.fillRate >= 1 || draw(rng) < p.fillRate;
  }
  int LoadError(AdFormatKind kind) const {
    const AdFormatProfile& p = config.profile.For(kind);
    return p.loadErrorCode != 0 ? p.loadErrorCode : kAdErrorNoFill;
  }
  // Starts at most one rewarded load at a time and does nothing before the start or while an ad is
  // waiting. That makes it harmless to call from several places: the start, the retry, a failed
  // show, a close and the public method.
  void LoadRewarded() {
    {
      std::lock_guard lock(mutex);
      if (!initialized || rewardedAvailable || rewardedLoading) return;
      rewardedLoading = true;
    }
    const AdFormatProfile& p = config.profile.For(AdFormatKind::Rewarded);
    std::weak_ptr<MedixCore> weak = weak_from_this();
    worker.Post(
        [weak] {
          auto self = weak.lock();
          if (!self) return;
          bool filled;
          MedixEvents e;
          {
            // The flags change before the event goes out, so a handler that asks for availability
            // sees the new state. The slots are copied here and called after the unlock, so a
            // handler can call the network again without deadlock.
            std::lock_guard lock(self->mutex);
            filled = self->Fills(AdFormatKind::Rewarded);
            self->rewardedLoading = false;
            self->rewardedAvailable = filled;
            e = self->events;
          }
          if (filled) {
            if (e.rewardedAvailable) e.rewardedAvailable();
            return;
          }
          if (e.rewardedUnavailable) e.rewardedUnavailable();
          // The retry goes through the same checks, so it does nothing if another call has loaded
          // an ad meanwhile. With a latency of 1 second, the second answer comes about 31 seconds
          // after the first.
          self->worker.Post(
              [weak] {
                if (auto again = weak.lock()) again->LoadRewarded();
              },
              kRewardedRetrySeconds);
        },
        p.latencySeconds);
  }
  // Reports the paid event for one impression; a format whose profile pays zero or less reports
  // none. Micros become currency units: 12500 gives 0.0125. The unit "banner" gets the instance
  // name "banner_test".
  void Impression(const char* unit, AdFormatKind kind) {
    const AdFormatProfile& p = config.profile.For(kind);
    if (p.paidMicros <= 0) return;
    MedixImpressionData data{unit, "medixnet_test", std::string(unit) + "_test",
                             static_cast<double>(p.paidMicros) / 1e6};
    Raise([data](const MedixEvents& e) {
      if (e.impressionSuccess) e.impressionSuccess(data);
    });
  }
  // What a show of a full-screen format does before its own part: takes the `ready` flag, then
  // either reports the failed show (and the close the profile asks for) and returns null, or puts
  // the card up, raises `opened` (and `alsoOpened`, when given) and returns the card. The card's
  // close raises `closed`. A rewarded video loads its next one after a failed show and a close.
  AdOverlayCard* StartShow(AdFormatKind kind, bool MedixCore::*ready, const char* notReady,
                           std::function<void(const AdError&)> MedixEvents::*failed,
                           std::function<void()> MedixEvents::*opened,
                           std::function<void()> MedixEvents::*closed,
                           std::function<void()> MedixEvents::*alsoOpened = nullptr) {
    // The member pointers choose the flag and the slots, so both full-screen formats share this
    // one path.
    const AdFormatProfile& p = config.profile.For(kind);
    const bool rewarded = kind == AdFormatKind::Rewarded;
    Engine* engine = EngineIfAlive();
    bool available;
    {
      // The flag is tested and taken under one lock, so one loaded ad cannot be shown twice. It is
      // also cleared when the show fails.
      std::lock_guard lock(mutex);
      available = this->*ready && !card && engine;
      this->*ready = false;
    }
    if (!available || p.showErrorCode != 0) {
      // "Not ready" wins over the profile's show error, which applies only to an ad that was
      // available. Likewise a close follows the failure only for an ad that was available.
      AdError error = available ? AdError{p.showErrorCode, "show failed (test mode)"}
                                : AdError{kAdErrorNotReady, notReady};
      bool alsoClose = available && p.closeAfterShowFail;
      Raise([error, alsoClose, failed, closed](const MedixEvents& e) {
        if (e.*failed) (e.*failed)(error);
        if (alsoClose && e.*closed) (e.*closed)();
      });
      if (rewarded) LoadRewarded();
      return nullptr;
    }
    AdOverlayCard* shown = CreateAdOverlayCard(
        *engine, "medixnet", rewarded ? "Rewarded" : "Interstitial", p.showSeconds, p.autoClose);
    card = shown;
    std::weak_ptr<MedixCore> weak = weak_from_this();
    // Runs when the card closes, by its button or by itself. The reference is dropped before
    // `closed` is posted, so a handler that reacts by asking for readiness is not told that a card
    // is still up.
    shown->onClose = [weak, closed, rewarded] {
      auto self = weak.lock();
      if (!self) return;
      self->card = Ref<AdOverlayCard>();
      self->Raise([closed](const MedixEvents& e) {
        if (e.*closed) (e.*closed)();
      });
      if (rewarded) self->LoadRewarded();
    };
    Raise([opened, alsoOpened](const MedixEvents& e) {
      if (e.*opened) (e.*opened)();
      if (alsoOpened && e.*alsoOpened) (e.*alsoOpened)();
    });
    return shown;
  }
  // Brings the rectangle in line with the flags. It is created at the first display, then only
  // switched off and on. The flags are copied under the lock, and the drawing happens outside it.
  void RedrawBanner() {  // main thread
    Engine* engine = EngineIfAlive();
    if (!engine) return;
    bool show;
    AdScreenPosition pos;
    {
      std::lock_guard lock(mutex);
      show = bannerLoaded && bannerWanted;
      pos = bannerPos;
    }
    if (!show) {
      if (bannerRect) bannerRect->SetActive(false);
      return;
    }
    // The banner is 320 by 50 units, scaled by screen height over 360 but never below 1. A height
    // of 1080 gives 3, so 960 by 150 pixels; a height of 240 stays at 320 by 50.
    float scale = std::max(1.0f, engine->application().screenHeight / 360.0f);
    Vector2 size{320 * scale, 50 * scale};
    if (!bannerRect) bannerRect = CreateAdBannerRect(*engine, "test banner (medixnet)", size);
    bannerRect->SetActive(true);
    PlaceAdBannerRect(*bannerRect, AdFixedPositionPixels(*engine, pos, size));
  }
};

MedixNetwork::MedixNetwork(MedixConfig config)
    : core_(std::make_shared<MedixCore>(std::move(config))) {}

// `alive` goes first, so EngineIfAlive hands out no engine from here on. The worker is stopped
// while `core_` still holds the state its jobs use.
MedixNetwork::~MedixNetwork() {
  {
    std::lock_guard lock(core_->mutex);
    core_->alive = false;
  }
  core_->worker.Stop();
}

// A job that has already copied the slots may still call the old ones after this returns; the same
// holds for ClearEvents.
void MedixNetwork::SetEvents(MedixEvents events) {
  std::lock_guard lock(core_->mutex);
  core_->events = std::move(events);
}

void MedixNetwork::ClearEvents() {
  std::lock_guard lock(core_->mutex);
  core_->events = {};
}

// Only the first call with a key has an effect. `starting` stays set, so calls during the latency
// are ignored too. An empty key changes nothing, so a later call with a real key can still start
// the network.
void MedixNetwork::Init(const std::string& appKey) {
  {
    std::lock_guard lock(core_->mutex);
    if (appKey.empty()) {
      spdlog::warn("medixnet: no app key; the network does not start");
      return;
    }
    if (core_->initialized || core_->starting || core_->config.profile.neverStarts) return;
    core_->starting = true;
  }
  std::weak_ptr<MedixCore> weak = core_;
  core_->worker.Post(
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        MedixEvents e;
        {
          std::lock_guard lock(self->mutex);
          self->initialized = true;
          e = self->events;
        }
        if (e.sdkInitializationCompleted) e.sdkInitializationCompleted();
        // Called after the lock is released, because LoadRewarded takes it again. From here the
        // rewarded ads keep themselves loaded.
        self->LoadRewarded();
      },
      core_->config.profile.startLatencySeconds);
}

bool MedixNetwork::initialized() const {
  std::lock_guard lock(core_->mutex);
  return core_->initialized;
}

// ---- rewarded
// ------------------------------------------------------------------------------------

void MedixNetwork::LoadRewardedVideo() {
  core_->LoadRewarded();
}

// False while a card is up, even if the next video has already loaded, because only one
// full-screen ad can be shown at a time.
bool MedixNetwork::IsRewardedVideoAvailable() const {
  std::lock_guard lock(core_->mutex);
  return core_->rewardedAvailable && !core_->card;
}

void MedixNetwork::ShowRewardedVideo(const std::string& placement) {
  AdOverlayCard* card = core_->StartShow(
      AdFormatKind::Rewarded, &MedixCore::rewardedAvailable, "no rewarded video available",
      &MedixEvents::rewardedShowFailed, &MedixEvents::rewardedOpened, &MedixEvents::rewardedClosed);
  if (!card) return;
  std::weak_ptr<MedixCore> weak = core_;
  const bool grants = core_->config.profile.For(AdFormatKind::Rewarded).grantReward;
  // Set after the card exists, which is early enough because the countdown ends in the card's
  // Update, not during creation. The reward belongs to the end of the countdown: a card closed
  // sooner never runs this, so nothing is granted.
  card->onCountdownDone = [weak, grants, placement] {
    auto self = weak.lock();
    if (!self || !grants) return;
    self->Raise([placement](const MedixEvents& e) {
      if (e.rewardedGranted) e.rewardedGranted(placement);
    });
  };
  core_->Impression("rewarded_video", AdFormatKind::Rewarded);
}

// ---- interstitial
// --------------------------------------------------------------------------------

void MedixNetwork::LoadInterstitial() {
  {
    std::lock_guard lock(core_->mutex);
    if (core_->interReady || core_->interLoading) return;
    if (!core_->initialized) {
      core_->Raise([](const MedixEvents& e) {
        if (e.interLoadFailed) e.interLoadFailed({kAdErrorNotStarted, "not started"});
      });
      return;
    }
    core_->interLoading = true;
  }
  std::weak_ptr<MedixCore> weak = core_;
  core_->worker.Post(
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        bool filled;
        MedixEvents e;
        {
          std::lock_guard lock(self->mutex);
          filled = self->Fills(AdFormatKind::Interstitial);
          self->interLoading = false;
          self->interReady = filled;
          e = self->events;
        }
        if (filled) {
          if (e.interReady) e.interReady();
        } else if (e.interLoadFailed) {
          e.interLoadFailed({self->LoadError(AdFormatKind::Interstitial), "no fill"});
        }
      },
      core_->config.profile.For(AdFormatKind::Interstitial).latencySeconds);
}

bool MedixNetwork::IsInterstitialReady() const {
  std::lock_guard lock(core_->mutex);
  return core_->interReady && !core_->card;
}

// The placement is not used. The impression is reported only if the card went up.
void MedixNetwork::ShowInterstitial(const std::string&) {
  if (!core_->StartShow(AdFormatKind::Interstitial, &MedixCore::interReady, "no interstitial ready",
                        &MedixEvents::interShowFailed, &MedixEvents::interOpened,
                        &MedixEvents::interClosed, &MedixEvents::interShowSucceeded))
    return;
  core_->Impression("interstitial", AdFormatKind::Interstitial);
}

// ---- banner
// --------------------------------------------------------------------------------------

void MedixNetwork::LoadBanner(AdScreenPosition position) {
  {
    std::lock_guard lock(core_->mutex);
    core_->bannerPos = position;
    core_->bannerWanted = false;
  }
  std::weak_ptr<MedixCore> weak = core_;
  core_->worker.Post(
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        bool filled;
        MedixEvents e;
        {
          std::lock_guard lock(self->mutex);
          // The start is checked when the answer is due, not when the load was asked for, so a
          // banner requested during the start can still fill if the start completes first.
          filled = self->initialized && self->Fills(AdFormatKind::Banner);
          self->bannerLoaded = filled;
          e = self->events;
        }
        if (filled) {
          if (e.bannerLoaded) e.bannerLoaded();
          // The banner's impression is counted when it loads, not when it is displayed.
          self->Impression("banner", AdFormatKind::Banner);
        } else if (e.bannerLoadFailed) {
          e.bannerLoadFailed({self->LoadError(AdFormatKind::Banner), "no fill"});
        }
      },
      core_->config.profile.For(AdFormatKind::Banner).latencySeconds);
}

// Records the wish and then redraws; the banner appears only if it has also loaded. The lock ends
// before RedrawBanner, which takes it itself.
void MedixNetwork::DisplayBanner() {
  {
    std::lock_guard lock(core_->mutex);
    core_->bannerWanted = true;
  }
  core_->RedrawBanner();
}

void MedixNetwork::HideBanner() {
  {
    std::lock_guard lock(core_->mutex);
    core_->bannerWanted = false;
  }
  core_->RedrawBanner();
}

bool MedixNetwork::bannerVisible() const {
  std::lock_guard lock(core_->mutex);
  return core_->bannerLoaded && core_->bannerWanted;
}

// ---- what a test sees
// ----------------------------------------------------------------------------

bool MedixNetwork::showing() const {
  std::lock_guard lock(core_->mutex);
  return static_cast<bool>(core_->card);
}

// The click happens outside the lock, because closing a rewarded card leads to LoadRewarded, which
// locks `mutex`. Returns false when no card is up.
bool MedixNetwork::PressClose() {
  Ref<AdOverlayCard> card;
  {
    std::lock_guard lock(core_->mutex);
    card = core_->card;
  }
  if (!card || !card->closeButton) return false;
  return ClickButton(card->closeButton);
}

// The reference points into the core, so don't keep it beyond the network's lifetime.
const AdNetworkProfile& MedixNetwork::profile() const {
  return core_->config.profile;
}
