#pragma once
// Stand-in for the consent SDK: whether the player's privacy consent is needed where they are,
// an update of the consent information (fails without network), a consent form and a
// privacy-options form shown as in-game dialogs, "can request ads", and a reset. The service
// keeps its own state in <data>/consent.json.
//
// The dialogs are pending objects that the frontend draws and that a person, a test or the
// autopilot answers: service.pendingForm()->Answer(ConsentChoice::Accept). State changes when
// the request or answer is handled; completions arrive on the service's worker thread, so hand
// them to the main thread before touching game state.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/app/utc_time.h"
#include "platform/sdk/sdk_worker.h"

// ---- the service's values ----------------------------------------------------------------------

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2 };
enum class PrivacyOptionsRequirementStatus { Unknown = 0, NotRequired = 1, Required = 2 };
const char* ConsentStatusName(ConsentStatus status);  // "Unknown", "NotRequired", ... as spelled
const char* PrivacyOptionsRequirementStatusName(PrivacyOptionsRequirementStatus status);

bool RegionRequiresConsent(const std::string& region);  // "EEA"

struct ConsentDebugSettings {
  DebugGeography geography = DebugGeography::Disabled;  // not Disabled: overrides the region
  std::vector<std::string> testDeviceIds;               // hashed ids; kept with the request
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;  // kept with the request
  ConsentDebugSettings debugSettings;
};

enum class ConsentErrorCode {
  NotUpdated = 1,          // a form was asked for before any consent information update
  NetworkUnavailable = 2,  // offline: the update or the form could not be loaded
  FormAlreadyShown = 3,    // another dialog is waiting for an answer
  NotRequired = 4,         // privacy options asked for where they are not required
  Reset = 5,               // the consent information was reset while a dialog was open
};

struct ConsentError {
  ConsentErrorCode code;
  std::string message;
};

// Runs on the worker: none on success, else what failed.
using ConsentCompletion = std::function<void(const std::optional<ConsentError>&)>;

// ---- dialogs -----------------------------------------------------------------------------------

enum class ConsentChoice { Accept, Reject, Manage };
enum class ConsentFormKind {
  Consent,         // the first question
  ManageOptions,   // the purposes page, reached with Manage
  PrivacyOptions,  // the player's later change of mind
};

struct ConsentButton {
  ConsentChoice choice;
  std::string label;
};

struct ConsentFormLink;  // ties open dialogs to their service; cut when the service goes

// A dialog waiting for an answer. Its contents never change; answering closes it (Manage opens
// the purposes page as a new pending dialog). Safe to keep after the service is gone: it then
// answers false.
class ConsentForm {
 public:
  ConsentFormKind kind() const { return kind_; }
  const std::string& title() const { return title_; }
  const std::string& text() const { return text_; }
  const std::vector<ConsentButton>& buttons() const { return buttons_; }
  bool open() const { return open_.load(); }  // still waiting for an answer
  bool Answer(ConsentChoice choice);          // false: closed, or no such button on this dialog

 private:
  friend class ConsentService;
  ConsentFormKind kind_ = ConsentFormKind::Consent;
  std::string title_;
  std::string text_;
  std::vector<ConsentButton> buttons_;
  std::atomic<bool> open_{true};
  std::shared_ptr<ConsentFormLink> link_;
};

// ---- the service -------------------------------------------------------------------------------

struct ConsentConfig {
  std::filesystem::path dataDir;        // consent.json lives here
  std::string region = "NotEEA";        // where the player is; "EEA" requires consent
  std::function<bool()> isOnline;       // asked on the calling thread of each request; none: online
  std::function<UtcTimePoint()> clock;  // for the stored "updatedAt"; system clock when empty
};

class ConsentService {
 public:
  static constexpr const char* kFileName = "consent.json";

  explicit ConsentService(ConsentConfig config);  // loads consent.json (an earlier run's answer)
  ~ConsentService();                              // open dialogs go dead; no callback after this
  ConsentService(const ConsentService&) = delete;
  ConsentService& operator=(const ConsentService&) = delete;

  // ---- consent information -------------------------------------------------------------------
  void RequestConsentInfoUpdate(const ConsentRequestParameters& params, ConsentCompletion done);
  ConsentStatus consentStatus() const;
  bool canRequestAds() const;  // Obtained or NotRequired
  PrivacyOptionsRequirementStatus privacyOptionsRequirementStatus() const;
  ConsentRequestParameters lastRequestParameters() const;  // of the latest update

  // ---- dialogs -------------------------------------------------------------------------------
  // Shows the consent dialog when the status is Required; `done` runs once it is answered (or at
  // once, with nothing to show or an error).
  void LoadAndShowConsentFormIfRequired(ConsentCompletion done);
  void ShowPrivacyOptionsForm(ConsentCompletion done);  // needs the requirement to be Required
  std::shared_ptr<ConsentForm> pendingForm() const;     // the dialog waiting, or none

  // ---- reset ---------------------------------------------------------------------------------
  void Reset();  // forgets the consent (and consent.json); an open dialog fails with Reset

 private:
  friend class ConsentForm;
  enum class Choice { None, Accepted, Rejected };
  static const char* ChoiceName(Choice choice);  // as stored: "none", "accepted", "rejected"

  bool HandleAnswer(ConsentForm& form, ConsentChoice choice);  // any thread
  std::shared_ptr<ConsentForm> MakeForm(ConsentFormKind kind) const;
  void ApplyChoiceLocked(Choice choice);
  void StoreLocked() const;
  void Load();
  void Complete(ConsentCompletion done, std::optional<ConsentError> error);  // on the worker
  bool Online() const { return !config_.isOnline || config_.isOnline(); }
  UtcTimePoint Now() const;

  ConsentConfig config_;
  std::shared_ptr<ConsentFormLink> link_;

  mutable std::mutex mutex_;
  ConsentStatus status_ = ConsentStatus::Unknown;
  PrivacyOptionsRequirementStatus privacy_ = PrivacyOptionsRequirementStatus::Unknown;
  Choice choice_ = Choice::None;  // the player's answer, kept across runs
  bool updated_ = false;          // an update has succeeded in this run
  ConsentRequestParameters lastParams_;
  std::shared_ptr<ConsentForm> pending_;
  ConsentCompletion pendingDone_;  // completion of the request that opened pending_

  SdkWorker worker_{"consent"};  // last: stopped first
};

// ---- settings ----------------------------------------------------------------------------------

// The "consent": {"region": "EEA"} section of assets/settings.json: the region, empty when the
// section is absent (keep ConsentConfig's default); an error text when it is malformed.
struct ConsentRegionSetting {
  std::string region;
  std::string error;
};
ConsentRegionSetting ReadConsentRegion(const nlohmann::json& settings);
