#pragma once
// Gathers the player's privacy consent before any advertisement is requested: asks the consent
// service whether consent is needed, lets it show its form, and runs the start-up's next step
// (starting the ad network) only once advertisements may be requested. Every milestone is an
// analytics event. Survives scene loads; reached through Instance.
//
// The service answers on its own thread. Its completions are handed to the main thread before
// they touch a field here, and the gathering sequence polls those fields once a frame. An update
// that never answers counts as an error after kUpdateTimeoutSeconds, so the start-up never waits
// forever and the network watch can run the exchange again later.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/sdk/consent_service.h"

class Button;
struct ConsentLink;
struct ConsentStep;

class ConsentController : public Component {
 public:
  static inline ConsentController* Instance = nullptr;  // the latest copy; null when gone
  static constexpr float kUpdateTimeoutSeconds = 10;    // unscaled seconds
  // The runner's consent service, given to the controller the main scene builds. Set and cleared
  // by its owner (the runner or a test) like Services::current; the service must go before the
  // engine.
  static inline ConsentService* defaultService = nullptr;

  // ---- fields (scene-set values first) --------------------------------------------------------
  std::string logPrefix = "KONSA ";                          // start of its log lines
  DebugGeography debugGeography = DebugGeography::Disabled;  // not Disabled: debug settings on
  std::vector<std::string> testDeviceIds;       // hashed test devices, sent with the debug settings
  Button* buttonReset = nullptr;                // its click resets the consent; may be none
  ConsentService* service = nullptr;            // the consent SDK; none: consent is never gathered
  bool isChecking = false;                      // a consent exchange is in progress
  bool HasUnknownError = false;                 // an exchange ended with an error; never cleared
  std::shared_ptr<ConsentStep> OnCanRequestAd;  // the step to run once ads may be requested

  // ---- operations -----------------------------------------------------------------------------
  Routine DOGatherConsent(Routine onCanRequestAd);  // ends after the exchange; runs the step
  bool CanRequestAds() const;                       // the service's answer, unchanged
  void ShowPrivacyOptionsForm(Button* privacyButton,
                              std::function<void(std::optional<std::string>)> onComplete);
  void ResetConsentInformation();  // the service forgets the consent

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;      // becomes Instance, survives loads, wires buttonReset
  void OnDestroy() override;  // lets go of Instance; later completions are dropped
  ~ConsentController() override;

 private:
  enum class Phase { Idle, Updating, Form };

  ConsentStatus Status() const;  // the service's status; Unknown without a service
  void LogDebug(const std::string& line) const;
  void SendEvent(const std::string& name) const;  // a consent milestone, "time_wait" 0
  // The handlers below run on the main thread, posted by the service's completions.
  void OnUpdateDone(uint64_t exchange, std::optional<ConsentError> error, ConsentStatus status,
                    bool canRequestAds);
  void OnFormDone(uint64_t exchange, std::optional<ConsentError> error, ConsentStatus status);
  void OnUpdateTimedOut();
  void StartStep();  // the dispatcher's drive of OnCanRequestAd

  std::shared_ptr<ConsentLink> link_;  // cut when this controller goes
  Phase phase_ = Phase::Idle;
  uint64_t exchange_ = 0;      // counts exchanges; a stale completion is ignored
  double updateDeadline_ = 0;  // unscaled time at which the update counts as failed
  ConsentStatus knownStatus_ = ConsentStatus::Unknown;  // as of the last completion handled
};
