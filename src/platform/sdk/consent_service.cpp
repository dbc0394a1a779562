/*
 * Decides whether the player must consent before ads may be requested, keeps the answer in a JSON
 * file and runs the dialogs that ask for it. Update and form requests read the network state on
 * the calling thread and do the rest on the worker, where they change state under mutex_ and
 * either complete at once or leave a dialog in pending_. An answer travels from the dialog through
 * its shared link to HandleAnswer, which stores the choice and posts the waiting completion to the
 * worker. The consent form can be shown only after an update has succeeded in the current run.
 */
#include "platform/sdk/consent_service.h"

#include <algorithm>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "platform/sdk/sdk_files.h"

// Shared by the service and the dialogs it makes, so it outlives whichever goes first. A dialog
// holds this mutex for its whole answer, and the service's destructor takes it to null the
// pointer, so destruction waits for an answer in progress. Lock order: this mutex first, then the
// service's mutex_.
struct ConsentFormLink {
  std::mutex mutex;
  ConsentService* service = nullptr;  // null once the service is gone
};

namespace {

// Reads a stored enum by comparing the text with what `name` returns for each candidate, so
// writing and reading share one spelling. The match is exact: "Required" is found, while
// "required", a missing key or a value that is not a string gives none.
template <typename E>
std::optional<E> ParseName(const nlohmann::json& j, const char* key, const char* (*name)(E),
                           std::initializer_list<E> values) {
  if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
  for (E v : values)
    if (j[key].get<std::string>() == name(v)) return v;
  return std::nullopt;
}

}  // namespace

const char* ConsentService::ChoiceName(Choice choice) {
  switch (choice) {
    case Choice::None:
      return "none";
    case Choice::Accepted:
      return "accepted";
    case Choice::Rejected:
      return "rejected";
  }
  // Serves values outside the enum; the enumerators all return inside the switch.
  return "none";
}

// These spellings are also the file format: StoreLocked writes them and Load compares against
// them. Renaming one makes Load ignore files written earlier, and the player is asked again.
const char* ConsentStatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "Unknown";
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::Obtained:
      return "Obtained";
  }
  return "Unknown";
}

const char* PrivacyOptionsRequirementStatusName(PrivacyOptionsRequirementStatus status) {
  switch (status) {
    case PrivacyOptionsRequirementStatus::Unknown:
      return "Unknown";
    case PrivacyOptionsRequirementStatus::NotRequired:
      return "NotRequired";
    case PrivacyOptionsRequirementStatus::Required:
      return "Required";
  }
  return "Unknown";
}

// Case-sensitive: "EEA" is true, while "eea" or an unknown name counts as a region without the
// requirement.
bool RegionRequiresConsent(const std::string& region) {
  return region == "EEA";
}

// ---- dialogs -----------------------------------------------------------------------------------

bool ConsentForm::Answer(ConsentChoice choice) {
  // MakeForm sets the link, so a dialog constructed on its own has none and cannot be answered.
  if (!link_) return false;
  // Holding the link keeps the service alive until the answer is handled.
  std::lock_guard lock(link_->mutex);
  if (!link_->service) return false;
  return link_->service->HandleAnswer(*this, choice);
}

// Fills in everything before the caller publishes the dialog through pending_. Nothing but open_
// changes afterwards, and that is atomic, so the frontend can read title, text and buttons without
// a lock.
std::shared_ptr<ConsentForm> ConsentService::MakeForm(ConsentFormKind kind) const {
  auto form = std::make_shared<ConsentForm>();
  form->kind_ = kind;
  form->link_ = link_;
  switch (kind) {
    case ConsentFormKind::Consent:
      form->title_ = "Your privacy";
      form->text_ =
          "Stuntline and its advertising partners would like to use data from this device to "
          "show personalised ads and to measure how ads perform. You can change your choice at "
          "any time in the privacy settings.";
      form->buttons_ = {{ConsentChoice::Accept, "Consent"},
                        {ConsentChoice::Reject, "Do not consent"},
                        {ConsentChoice::Manage, "Manage options"}};
      break;
    case ConsentFormKind::ManageOptions:
      form->title_ = "Manage your data choices";
      form->text_ =
          "Purposes: store and access information on the device; personalised ads; ad "
          "measurement; product improvement. Accept all purposes, or confirm that none may "
          "be used.";
      // No Manage button on this page: HandleAnswer refuses a choice the dialog does not offer, so
      // Manage cannot open the page again from itself.
      form->buttons_ = {{ConsentChoice::Accept, "Accept all"},
                        {ConsentChoice::Reject, "Confirm choices"}};
      break;
    case ConsentFormKind::PrivacyOptions:
      form->title_ = "Privacy settings";
      form->text_ =
          "Choose whether Stuntline and its advertising partners may use data from this device "
          "for personalised ads and ad measurement.";
      form->buttons_ = {{ConsentChoice::Accept, "Consent"},
                        {ConsentChoice::Reject, "Do not consent"},
                        {ConsentChoice::Manage, "Manage options"}};
      break;
  }
  return form;
}

// Runs on the answering thread with the link's mutex held. It returns false and changes nothing
// unless the dialog is the pending one, still open and offering that choice.
bool ConsentService::HandleAnswer(ConsentForm& form, ConsentChoice choice) {
  ConsentCompletion done;
  {
    std::lock_guard lock(mutex_);
    // Checked under mutex_, so of two threads answering the same dialog only the first gets
    // through; the second finds pending_ replaced or empty.
    if (pending_.get() != &form || !form.open()) return false;
    const auto& buttons = form.buttons();
    if (std::none_of(buttons.begin(), buttons.end(),
                     [&](const ConsentButton& b) { return b.choice == choice; }))
      return false;
    form.open_.store(false);
    if (choice == ConsentChoice::Manage) {
      // pendingDone_ stays in place. With Consent, then Manage, then Reject on the purposes page,
      // the completion runs once, after the Reject.
      pending_ = MakeForm(ConsentFormKind::ManageOptions);  // the same request goes on
      return true;
    }
    pending_.reset();
    ApplyChoiceLocked(choice == ConsentChoice::Accept ? Choice::Accepted : Choice::Rejected);
    StoreLocked();
    done = std::move(pendingDone_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    pendingDone_ = nullptr;
  }
  // consentStatus() locks mutex_, which is not recursive, so this has to come after the block
  // above.
  spdlog::info("[consent] the player chose {}; status {}",
               choice == ConsentChoice::Accept ? "to consent" : "not to consent",
               ConsentStatusName(consentStatus()));
  Complete(std::move(done), std::nullopt);
  return true;
}

// ---- the service -------------------------------------------------------------------------------

ConsentService::ConsentService(ConsentConfig config)
    : config_(std::move(config)), link_(std::make_shared<ConsentFormLink>()) {
  link_->service = this;
  Load();
}

// Cuts the link first, so an answer in progress finishes posting its completion and later ones are
// turned away, and then stops the worker, whose jobs use this object. The completion of a dialog
// that is still open is discarded without being called.
ConsentService::~ConsentService() {
  {
    // Released before Stop, so that a callback on the worker that answers a dialog is not left
    // waiting for this mutex.
    std::lock_guard lock(link_->mutex);
    link_->service = nullptr;
  }
  worker_.Stop();
  std::lock_guard lock(mutex_);
  // Someone may still hold the dialog; closing it makes open() tell them it is dead.
  if (pending_) pending_->open_.store(false);
}

UtcTimePoint ConsentService::Now() const {
  return config_.clock ? config_.clock() : std::chrono::system_clock::now();
}

// All or nothing: unless the three values are present and known, the defaults stay. updated_
// remains false, so a stored Obtained lets ads be requested right away, yet the consent form still
// needs an update in this run.
void ConsentService::Load() {
  if (config_.dataDir.empty()) return;
  std::filesystem::path file = config_.dataDir / kFileName;
  std::string error;
  std::optional<nlohmann::json> j = ReadJsonObjectFile(file, &error);
  if (!j) {
    if (!error.empty())
      spdlog::warn("[consent] ignoring {}; the player will be asked again", error);
    return;
  }
  auto status = ParseName<ConsentStatus>(*j, "status", ConsentStatusName,
                                         {ConsentStatus::Unknown, ConsentStatus::NotRequired,
                                          ConsentStatus::Required, ConsentStatus::Obtained});
  auto privacy = ParseName<PrivacyOptionsRequirementStatus>(
      *j, "privacyOptions", PrivacyOptionsRequirementStatusName,
      {PrivacyOptionsRequirementStatus::Unknown, PrivacyOptionsRequirementStatus::NotRequired,
       PrivacyOptionsRequirementStatus::Required});
  std::optional<Choice> choice;
  if (j->contains("choice") && (*j)["choice"].is_string()) {
    for (Choice c : {Choice::None, Choice::Accepted, Choice::Rejected})
      if ((*j)["choice"].get<std::string>() == ChoiceName(c)) choice = c;
  }
  if (!status || !privacy || !choice) {
    spdlog::warn(
        "[consent] ignoring {}: expected \"status\", \"privacyOptions\" and \"choice\" "
        "with known values; the player will be asked again",
        file.string());
    return;
  }
  std::lock_guard lock(mutex_);
  status_ = *status;
  privacy_ = *privacy;
  choice_ = *choice;
}

// Expects mutex_ to be held. Now() may call config_.clock under that lock, so the clock must not
// call back into the service. A failed write is only logged, and the state in memory stands for
// this run.
void ConsentService::StoreLocked() const {
  if (config_.dataDir.empty()) return;
  nlohmann::json j = {{"status", ConsentStatusName(status_)},
                      {"privacyOptions", PrivacyOptionsRequirementStatusName(privacy_)},
                      {"choice", ChoiceName(choice_)},
                      {"updatedAt", FormatIso8601Utc(Now())}};
  std::string error;
  if (!WriteFileAtomically(config_.dataDir / kFileName, j.dump(2) + "\n", &error))
    spdlog::error("[consent] the consent state is not kept for the next start: {}", error);
}

// A rejection leaves the status at Required, so canRequestAds() stays false and a later
// LoadAndShowConsentFormIfRequired asks again. Expects mutex_ to be held.
void ConsentService::ApplyChoiceLocked(Choice choice) {
  choice_ = choice;
  status_ = choice == Choice::Accepted ? ConsentStatus::Obtained : ConsentStatus::Required;
}

// Posts instead of calling directly because HandleAnswer arrives here with the link's mutex held;
// a callback run in place that answered another dialog would lock that mutex twice.
void ConsentService::Complete(ConsentCompletion done, std::optional<ConsentError> error) {
  if (!done) return;
  worker_.Post([done = std::move(done), error = std::move(error)] { done(error); });
}

// Offline, the status, the choice and updated_ keep their earlier values and only the completion
// reports the failure. The network state is the one at the time of the call, not when the job
// runs.
void ConsentService::RequestConsentInfoUpdate(const ConsentRequestParameters& params,
                                              ConsentCompletion done) {
  bool online = Online();
  worker_.Post([this, params, online, done = std::move(done)] {
    if (!online) {
      spdlog::warn("[consent] consent information update failed: no network");
      if (done)
        done(ConsentError{ConsentErrorCode::NetworkUnavailable,
                          "no network: the consent information could not be updated"});
      return;
    }
    {
      std::lock_guard lock(mutex_);
      // The debug geography wins over the region: region "NotEEA" with geography EEA gives true,
      // and region "EEA" with geography NotEEA gives false.
      bool required = params.debugSettings.geography == DebugGeography::Disabled
                          ? RegionRequiresConsent(config_.region)
                          : params.debugSettings.geography == DebugGeography::EEA;
      lastParams_ = params;
      updated_ = true;
      if (!required) {
        // choice_ is left alone, so if a later update finds consent required, an earlier
        // acceptance yields Obtained without a new dialog.
        status_ = ConsentStatus::NotRequired;
        privacy_ = PrivacyOptionsRequirementStatus::NotRequired;
      } else {
        status_ = choice_ == Choice::Accepted ? ConsentStatus::Obtained : ConsentStatus::Required;
        privacy_ = PrivacyOptionsRequirementStatus::Required;
      }
      StoreLocked();
    }
    // Runs after the lock is released, so the callback may call the service's getters.
    if (done) done(std::nullopt);
  });
}

// After an update, a status of NotRequired or Obtained completes without an error and without a
// dialog. An open dialog is reported before a missing network.
void ConsentService::LoadAndShowConsentFormIfRequired(ConsentCompletion done) {
  bool online = Online();
  worker_.Post([this, online, done = std::move(done)]() mutable {
    std::optional<ConsentError> error;
    {
      std::lock_guard lock(mutex_);
      if (!updated_) {
        error = ConsentError{ConsentErrorCode::NotUpdated,
                             "request a consent information update before the form"};
      } else if (status_ == ConsentStatus::Required) {
        if (pending_)
          error = ConsentError{ConsentErrorCode::FormAlreadyShown, "a dialog is already shown"};
        else if (!online)
          error = ConsentError{ConsentErrorCode::NetworkUnavailable,
                               "no network: the consent form could not be loaded"};
        else {
          pending_ = MakeForm(ConsentFormKind::Consent);
          // Set under the same lock as pending_, so an answer that arrives at once finds its
          // completion. `done` is moved-from after this and must not be used again.
          pendingDone_ = std::move(done);
          return;  // `done` runs when the player answers
        }
      }
    }
    if (done) done(error);
  });
}

// Does not look at updated_: a Required requirement restored by Load is enough, so the player can
// change an earlier choice before any update in this run.
void ConsentService::ShowPrivacyOptionsForm(ConsentCompletion done) {
  bool online = Online();
  worker_.Post([this, online, done = std::move(done)]() mutable {
    std::optional<ConsentError> error;
    {
      std::lock_guard lock(mutex_);
      if (privacy_ != PrivacyOptionsRequirementStatus::Required)
        error =
            ConsentError{ConsentErrorCode::NotRequired, "privacy options are not required here"};
      else if (pending_)
        error = ConsentError{ConsentErrorCode::FormAlreadyShown, "a dialog is already shown"};
      else if (!online)
        error = ConsentError{ConsentErrorCode::NetworkUnavailable,
                             "no network: the privacy options could not be loaded"};
      else {
        pending_ = MakeForm(ConsentFormKind::PrivacyOptions);
        pendingDone_ = std::move(done);
        return;
      }
    }
    if (done) done(error);
  });
}

// The returned pointer keeps the dialog alive even after it is answered or replaced; Answer then
// returns false.
std::shared_ptr<ConsentForm> ConsentService::pendingForm() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

// Takes effect on the calling thread. Afterwards canRequestAds() is false and the consent form
// fails with NotUpdated until an update succeeds.
void ConsentService::Reset() {
  ConsentCompletion done;
  {
    std::lock_guard lock(mutex_);
    status_ = ConsentStatus::Unknown;
    privacy_ = PrivacyOptionsRequirementStatus::Unknown;
    choice_ = Choice::None;
    updated_ = false;
    if (pending_) {
      pending_->open_.store(false);
      pending_.reset();
      done = std::move(pendingDone_);
      pendingDone_ = nullptr;
    }
    if (!config_.dataDir.empty()) {
      std::error_code ec;
      // This overload reports through `ec` instead of throwing, and a file that does not exist is
      // not an error. Holding mutex_ keeps a StoreLocked from running in between.
      std::filesystem::remove(config_.dataDir / kFileName, ec);
      if (ec) spdlog::error("[consent] cannot remove {}: {}", kFileName, ec.message());
    }
  }
  spdlog::info("[consent] consent information reset");
  Complete(std::move(done), ConsentError{ConsentErrorCode::Reset, "the consent was reset"});
}

ConsentStatus ConsentService::consentStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

// Unknown counts as no, so with nothing stored and no update yet ads may not be requested.
bool ConsentService::canRequestAds() const {
  std::lock_guard lock(mutex_);
  return status_ == ConsentStatus::Obtained || status_ == ConsentStatus::NotRequired;
}

PrivacyOptionsRequirementStatus ConsentService::privacyOptionsRequirementStatus() const {
  std::lock_guard lock(mutex_);
  return privacy_;
}

ConsentRequestParameters ConsentService::lastRequestParameters() const {
  std::lock_guard lock(mutex_);
  return lastParams_;
}

// Both fields stay empty when the setting is absent, and `error` is filled when it is malformed.
// The name itself is not checked against known regions, so a misspelt one is returned as it is.
ConsentRegionSetting ReadConsentRegion(const nlohmann::json& settings) {
  ConsentRegionSetting r;
  if (!settings.is_object() || !settings.contains("consent")) return r;
  const auto& section = settings["consent"];
  if (!section.is_object()) {
    r.error = "/consent: expected an object";
    return r;
  }
  if (!section.contains("region")) return r;
  if (!section["region"].is_string() || section["region"].get<std::string>().empty()) {
    r.error = "/consent/region: expected a region name such as \"EEA\"";
    return r;
  }
  r.region = section["region"].get<std::string>();
  return r;
}
