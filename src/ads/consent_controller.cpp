#include "ads/consent_controller.h"

#include <mutex>

#include <spdlog/spdlog.h>

#include "analytics/analytics_logger.h"
#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/main_thread.h"
#include "platform/ui/ui.h"

// Ties the service's completions to the main thread of the engine that owns this controller.
// Cut when the controller goes, so a late completion never posts into a dead engine.
struct ConsentLink {
  std::mutex mutex;
  MainThread* main = nullptr;
  ObjectId controller;
};

// The step run once advertisements may be requested. Two drivers may reach it (the dispatcher
// after a successful update, and the end of the gathering sequence); whichever comes first runs
// it, and the other only waits for it to end.
struct ConsentStep {
  Routine routine;
  bool started = false;
  bool finished = false;  // no steps left: run to its end, or its driver was stopped
};

namespace {

Routine DriveStep(std::shared_ptr<ConsentStep> step) {
  step->started = true;
  // A driver stopped half-way (its object destroyed) leaves nothing to resume: the step's frame
  // would point back into the dead driver.
  struct Finish {
    ConsentStep* step;
    ~Finish() {
      step->finished = true;
      step->routine = Routine{};
    }
  } finish{step.get()};
  co_await step->routine;
}

// Hands a completion from the service's thread to the main thread; dropped once the controller
// is gone (it may go between the post and the next frame, so it is looked up again there).
void PostToMain(const std::shared_ptr<ConsentLink>& link,
                std::function<void(ConsentController&)> fn) {
  if (!link) return;
  std::lock_guard lock(link->mutex);
  if (!link->main) return;
  link->main->Post([link, fn = std::move(fn)] {
    if (auto* self = dynamic_cast<ConsentController*>(ResolveObject(link->controller))) fn(*self);
  });
}

}  // namespace

// ---- hooks -------------------------------------------------------------------------------------

void ConsentController::Awake() {
  Instance = this;
  engine().DontDestroyOnLoad(&gameObject());
  link_ = std::make_shared<ConsentLink>();
  link_->main = &engine().mainThread();
  link_->controller = id();
  if (buttonReset) buttonReset->onClick.Subscribe([this] { ResetConsentInformation(); }, this);
}

void ConsentController::OnDestroy() {
  if (link_) {
    std::lock_guard lock(link_->mutex);
    link_->main = nullptr;
  }
  if (Instance == this) Instance = nullptr;
}

ConsentController::~ConsentController() {
  // A controller that never woke has no OnDestroy; nothing may keep pointing here.
  if (link_) {
    std::lock_guard lock(link_->mutex);
    link_->main = nullptr;
  }
  if (Instance == this) Instance = nullptr;
}

// ---- helpers -----------------------------------------------------------------------------------

ConsentStatus ConsentController::Status() const {
  return service ? service->consentStatus() : ConsentStatus::Unknown;
}

void ConsentController::LogDebug(const std::string& line) const {
  if (GameController::Instance && GameController::Instance->logDebug)
    spdlog::info("{}{}", logPrefix, line);
}

void ConsentController::SendEvent(const std::string& name) const {
  AnalyticsLogger::RegularEvent(name, 0);
}

// ---- the exchange ------------------------------------------------------------------------------

Routine ConsentController::DOGatherConsent(Routine onCanRequestAd) {
  if (!Instance) {
    spdlog::error("{}AdnovaConsentController NULL", logPrefix);
    co_return;
  }
  if (!service) {
    spdlog::error("{}no consent service: advertisements stay off", logPrefix);
    co_return;
  }
  if (isChecking) {
    spdlog::error("{}{} CHECKING", logPrefix, ConsentStatusName(Status()));
    co_return;
  }
  if (onCanRequestAd) {
    OnCanRequestAd = std::make_shared<ConsentStep>();
    OnCanRequestAd->routine = std::move(onCanRequestAd);
  } else {
    OnCanRequestAd.reset();
  }
  isChecking = true;
  phase_ = Phase::Updating;
  knownStatus_ = ConsentStatus::Unknown;
  const uint64_t exchange = ++exchange_;
  updateDeadline_ = time().unscaledTimeAsDouble + kUpdateTimeoutSeconds;

  ConsentRequestParameters params;
  if (debugGeography != DebugGeography::Disabled) {
    params.tagForUnderAgeOfConsent = false;
    params.debugSettings.geography = debugGeography;
    params.debugSettings.testDeviceIds = testDeviceIds;
  }
  LogDebug(std::string("status before the update: ") + ConsentStatusName(Status()));
  ConsentService* svc = service;
  service->RequestConsentInfoUpdate(
      params, [svc, exchange, link = link_](const std::optional<ConsentError>& error) {
        // On the service's thread: read what the service now says, change nothing here.
        ConsentStatus status = svc->consentStatus();
        bool allowed = svc->canRequestAds();
        PostToMain(link, [exchange, error, status, allowed](ConsentController& self) {
          self.OnUpdateDone(exchange, error, status, allowed);
        });
      });
  LogDebug(std::string("status after the update request: ") + ConsentStatusName(Status()));

  // The controller may be destroyed while this waits: look it up again after every frame.
  Ref<ConsentController> self(this);
  auto waiting = [this] {
    return isChecking &&
           (knownStatus_ == ConsentStatus::Required || knownStatus_ == ConsentStatus::Unknown);
  };
  while (waiting()) {
    if (phase_ == Phase::Updating && exchange == exchange_ &&
        time().unscaledTimeAsDouble >= updateDeadline_)
      OnUpdateTimedOut();
    if (!waiting()) break;
    co_await NextFrame{};
    if (!self) co_return;
  }

  const std::string status = ConsentStatusName(Status());
  SendEvent("konsa_status_" + status);
  LogDebug("status " + status);

  std::shared_ptr<ConsentStep> step = OnCanRequestAd;
  if (!CanRequestAds() || !step) co_return;
  if (!step->started) {
    co_await DriveStep(step);
    co_return;
  }
  // A named awaiter, not a temporary: g++ 12 destroys some temporaries of a co_await twice.
  ConsentStep* started = step.get();  // kept alive by `step` for as long as this waits
  WaitUntil finished([started] { return started->finished; });
  co_await finished;
}

void ConsentController::OnUpdateDone(uint64_t exchange, std::optional<ConsentError> error,
                                     ConsentStatus status, bool canRequestAds) {
  if (exchange != exchange_ || phase_ != Phase::Updating) {
    LogDebug("a late consent update answer is ignored");
    return;
  }
  knownStatus_ = status;
  const std::string name = ConsentStatusName(status);
  if (error) {
    spdlog::error("{}update error {}: {}", logPrefix, static_cast<int>(error->code),
                  error->message);
    SendEvent("konsa_update_error_" + name);
    phase_ = Phase::Idle;
    isChecking = false;
    HasUnknownError = true;
    return;
  }
  if (canRequestAds) {
    LogDebug("update success, advertisements allowed, status " + name);
    SendEvent("konsa_update_success_" + name);
    phase_ = Phase::Idle;
    isChecking = false;
    if (OnCanRequestAd) StartStep();
    return;
  }
  LogDebug("update success, advertisements not allowed yet, status " + name);
  SendEvent("konsa_loadshow");
  phase_ = Phase::Form;
  ConsentService* svc = service;
  if (!svc) return;
  svc->LoadAndShowConsentFormIfRequired(
      [svc, exchange, link = link_](const std::optional<ConsentError>& formError) {
        ConsentStatus now = svc->consentStatus();
        PostToMain(link, [exchange, formError, now](ConsentController& self) {
          self.OnFormDone(exchange, formError, now);
        });
      });
}

void ConsentController::OnFormDone(uint64_t exchange, std::optional<ConsentError> error,
                                   ConsentStatus status) {
  if (exchange != exchange_ || phase_ != Phase::Form) return;
  knownStatus_ = status;
  if (error) {
    spdlog::error("{}form error {}: {}", logPrefix, static_cast<int>(error->code), error->message);
    SendEvent("konsa_loadshow_error");
    HasUnknownError = true;
  } else {
    LogDebug(std::string("form done, status ") + ConsentStatusName(status));
    SendEvent("konsa_loadshow_success");
  }
  phase_ = Phase::Idle;
  isChecking = false;
}

void ConsentController::OnUpdateTimedOut() {
  // The answer may still come; it belongs to an exchange that is over and is ignored.
  ++exchange_;
  const std::string name = ConsentStatusName(Status());
  spdlog::error("{}the consent update did not answer within {} s", logPrefix,
                kUpdateTimeoutSeconds);
  SendEvent("konsa_update_error_" + name);
  phase_ = Phase::Idle;
  isChecking = false;
  HasUnknownError = true;
}

void ConsentController::StartStep() {
  std::shared_ptr<ConsentStep> step = OnCanRequestAd;
  if (!step || step->started) return;
  step->started = true;  // claimed now: the gathering sequence must not drive it as well
  // Refused on an inactive object: the routine never began, so the gathering sequence drives it.
  if (!StartRoutine(DriveStep(step))) step->started = false;
}

bool ConsentController::CanRequestAds() const {
  return service && service->canRequestAds();
}

// ---- privacy options and reset -----------------------------------------------------------------

void ConsentController::ShowPrivacyOptionsForm(
    Button* privacyButton, std::function<void(std::optional<std::string>)> onComplete) {
  LogDebug("show the privacy options");
  SendEvent("konsa_option_show");
  if (!service) {
    spdlog::error("{}no consent service: no privacy options", logPrefix);
    if (onComplete) onComplete(std::string("no consent service"));
    SendEvent("konsa_option_show_error");
    return;
  }
  Ref<Button> button(privacyButton);
  ConsentService* svc = service;
  svc->ShowPrivacyOptionsForm([svc, button, link = link_, onComplete = std::move(onComplete)](
                                  const std::optional<ConsentError>& error) {
    PrivacyOptionsRequirementStatus requirement = svc->privacyOptionsRequirementStatus();
    PostToMain(link, [error, requirement, button, onComplete](ConsentController& self) {
      if (error) {
        spdlog::error("{}privacy options error {}: {}", self.logPrefix,
                      static_cast<int>(error->code), error->message);
        if (onComplete) onComplete(error->message);
        self.SendEvent("konsa_option_show_error");
        return;
      }
      if (Button* b = button.get())
        b->interactable = requirement == PrivacyOptionsRequirementStatus::Required;
      self.LogDebug("privacy options closed");
      if (onComplete) onComplete(std::nullopt);
      self.SendEvent("konsa_option_show_success");
    });
  });
}

void ConsentController::ResetConsentInformation() {
  SendEvent("konsa_reset");
  if (service) service->Reset();
}
