/*
 * Takes the consent service through a player's decisions: an update sets the status from the
 * region, a required form opens a dialog, and the answer decides whether ads may be requested. An
 * update must succeed before a form can be shown. Completions arrive on another thread, so the
 * tests wait for them before reading the result. A restart is imitated by destroying the service
 * and making another on the same folder, where the decision is kept. Refusals, resets and a
 * service that ends with its dialog open are covered as well.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/main_thread.h"
#include "platform/sdk/consent_service.h"
#include "platform/sdk/sdk_test_support.h"

using namespace sdktest;

namespace {

using Outcome = std::optional<ConsentError>;

// Services made in one test share dir_, so a later one finds what an earlier one stored. online_
// is atomic because the service may ask for it from another thread.
class ConsentTest : public ::testing::Test {
 protected:
  std::unique_ptr<ConsentService> Make(const std::string& region) {
    ConsentConfig c;
    c.dataDir = dir_.path();
    c.region = region;
    // Reads the flag at each call, so a test can go offline or online after the service is made.
    c.isOnline = [this] { return online_.load(); };
    return std::make_unique<ConsentService>(c);
  }
  // Blocks until the update has answered. An empty result means success; a filled one holds the
  // error.
  static Outcome Update(ConsentService& s, ConsentRequestParameters params = {}) {
    Answer<Outcome> answer;
    s.RequestConsentInfoUpdate(params, answer.Fn());
    EXPECT_TRUE(answer.Wait());
    return answer.value();
  }
  // Asks for the consent form and waits for the dialog to appear.
  static std::shared_ptr<ConsentForm> ShowForm(ConsentService& s, Answer<Outcome>& done) {
    s.LoadAndShowConsentFormIfRequired(done.Fn());
    EXPECT_TRUE(WaitUntil([&] { return s.pendingForm() != nullptr; }));
    return s.pendingForm();
  }

  ScratchDir dir_;
  std::atomic<bool> online_{true};
};

TEST(ConsentSettings, ReadsTheRegion) {
  using nlohmann::json;
  EXPECT_EQ(ReadConsentRegion(json::parse(R"({"consent":{"region":"EEA"}})")).region, "EEA");
  EXPECT_TRUE(RegionRequiresConsent("EEA"));
  EXPECT_FALSE(RegionRequiresConsent("NotEEA"));
  // A missing entry is allowed and gives an empty region without an error, while an entry that is
  // present but empty is rejected.
  auto absent = ReadConsentRegion(json::parse("{}"));
  EXPECT_TRUE(absent.region.empty());
  EXPECT_TRUE(absent.error.empty());
  EXPECT_EQ(ReadConsentRegion(json::parse(R"({"consent":{"region":""}})")).error,
            "/consent/region: expected a region name such as \"EEA\"");
  EXPECT_EQ(ReadConsentRegion(json::parse(R"({"consent":true})")).error,
            "/consent: expected an object");
}

TEST_F(ConsentTest, NotRequiredOutsideTheEea) {
  auto s = Make("NotEEA");
  EXPECT_EQ(s->consentStatus(), ConsentStatus::Unknown);
  EXPECT_FALSE(s->canRequestAds());
  EXPECT_EQ(Update(*s), std::nullopt);
  EXPECT_EQ(s->consentStatus(), ConsentStatus::NotRequired);
  EXPECT_TRUE(s->canRequestAds());
  EXPECT_EQ(s->privacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::NotRequired);

  Answer<Outcome> form;
  s->LoadAndShowConsentFormIfRequired(form.Fn());
  ASSERT_TRUE(form.Wait());
  EXPECT_EQ(form.value(), std::nullopt);  // nothing to show is not an error
  EXPECT_EQ(s->pendingForm(), nullptr);

  Answer<Outcome> privacy;
  // Unlike the consent form, which completes without an error when there is nothing to show,
  // asking for privacy options where none are required is an error.
  s->ShowPrivacyOptionsForm(privacy.Fn());
  ASSERT_TRUE(privacy.Wait());
  ASSERT_TRUE(privacy.value());
  EXPECT_EQ(privacy.value()->code, ConsentErrorCode::NotRequired);
}

TEST_F(ConsentTest, DebugGeographyOverridesTheRegion) {
  struct Case {
    const char* region;
    DebugGeography debug;
    ConsentStatus expected;
  };
  // The debug geography wins over the region in both directions; with Disabled the region decides
  // again.
  for (const Case& c : {Case{"NotEEA", DebugGeography::EEA, ConsentStatus::Required},
                        Case{"EEA", DebugGeography::NotEEA, ConsentStatus::NotRequired},
                        Case{"EEA", DebugGeography::Disabled, ConsentStatus::Required}}) {
    auto s = Make(c.region);
    // All cases use the same folder, so anything an earlier case stored is cleared first.
    s->Reset();
    ConsentRequestParameters params;
    params.debugSettings.geography = c.debug;
    params.debugSettings.testDeviceIds = {"333422B3F7088CEC57E7E9C24342C760"};
    EXPECT_EQ(Update(*s, params), std::nullopt);
    EXPECT_EQ(s->consentStatus(), c.expected) << c.region;
    EXPECT_EQ(s->lastRequestParameters().debugSettings.testDeviceIds.size(), 1u);
  }
}

// In the EEA the player answers the dialog; the answer is kept for the next start.
TEST_F(ConsentTest, RequiredConsentIsAnsweredThroughTheDialogAndKept) {
  {
    auto s = Make("EEA");
    EXPECT_EQ(Update(*s), std::nullopt);
    EXPECT_EQ(s->consentStatus(), ConsentStatus::Required);
    EXPECT_FALSE(s->canRequestAds());
    EXPECT_EQ(s->privacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::Required);

    Answer<Outcome> done;
    auto form = ShowForm(*s, done);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->kind(), ConsentFormKind::Consent);
    EXPECT_FALSE(form->title().empty());
    ASSERT_EQ(form->buttons().size(), 3u);
    EXPECT_EQ(done.calls(), 0);  // waits for the player

    EXPECT_TRUE(form->Answer(ConsentChoice::Accept));
    // Status, ads permission and dialog state have changed by the time Answer returns. Only the
    // completion comes later, hence the wait below.
    EXPECT_EQ(s->consentStatus(), ConsentStatus::Obtained);
    EXPECT_TRUE(s->canRequestAds());
    EXPECT_FALSE(form->open());
    EXPECT_EQ(s->pendingForm(), nullptr);
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(done.value(), std::nullopt);
    EXPECT_NE(done.thread(), std::this_thread::get_id());  // a worker thread, as documented
    EXPECT_FALSE(form->Answer(ConsentChoice::Reject));     // already answered
  }
  // An earlier run's consent: ads may be requested before the update, and after it.
  auto again = Make("EEA");
  // Read before any update, so the status can only come from the stored file. The update that
  // follows must not turn it back to Required.
  EXPECT_EQ(again->consentStatus(), ConsentStatus::Obtained);
  EXPECT_TRUE(again->canRequestAds());
  EXPECT_EQ(Update(*again), std::nullopt);
  EXPECT_EQ(again->consentStatus(), ConsentStatus::Obtained);
}

TEST_F(ConsentTest, ManageLeadsToThePurposesPageAndRejectKeepsAdsOff) {
  auto s = Make("EEA");
  ASSERT_EQ(Update(*s), std::nullopt);
  Answer<Outcome> done;
  auto first = ShowForm(*s, done);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->Answer(ConsentChoice::Manage));
  // Manage swaps the first dialog for a second one at once, and the original request stays open
  // until that page is answered.
  auto page = s->pendingForm();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->kind(), ConsentFormKind::ManageOptions);
  // A choice that the page does not offer is refused and leaves it open, so Reject still works
  // below.
  EXPECT_FALSE(page->Answer(ConsentChoice::Manage));  // no such button here
  EXPECT_EQ(done.calls(), 0);
  EXPECT_TRUE(page->Answer(ConsentChoice::Reject));
  ASSERT_TRUE(done.Wait());
  EXPECT_EQ(done.value(), std::nullopt);
  // A completion without an error means only that the dialog was answered, not that consent was
  // given.
  EXPECT_EQ(s->consentStatus(), ConsentStatus::Required);
  EXPECT_FALSE(s->canRequestAds());
}

// Offline, the update fails; an earlier run's consent still decides whether ads may be asked.
TEST_F(ConsentTest, UpdateFailsOfflineAndKeepsTheEarlierState) {
  auto s = Make("EEA");
  online_ = false;
  Outcome failed = Update(*s);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ConsentErrorCode::NetworkUnavailable);
  EXPECT_EQ(s->consentStatus(), ConsentStatus::Unknown);
  EXPECT_FALSE(s->canRequestAds());

  Answer<Outcome> noUpdate;  // a form before any successful update
  s->LoadAndShowConsentFormIfRequired(noUpdate.Fn());
  ASSERT_TRUE(noUpdate.Wait());
  ASSERT_TRUE(noUpdate.value());
  EXPECT_EQ(noUpdate.value()->code, ConsentErrorCode::NotUpdated);

  online_ = true;
  ASSERT_EQ(Update(*s), std::nullopt);
  Answer<Outcome> done;
  ASSERT_TRUE(ShowForm(*s, done)->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(done.Wait());
  // Ends the first service so that the next one has to take the consent from the file.
  s.reset();

  online_ = false;
  auto later = Make("EEA");
  // True here means that the update returned an error, as it should offline. The stored consent
  // still counts.
  ASSERT_TRUE(Update(*later));
  EXPECT_EQ(later->consentStatus(), ConsentStatus::Obtained);
  EXPECT_TRUE(later->canRequestAds());
}

TEST_F(ConsentTest, PrivacyOptionsCanWithdrawConsent) {
  auto s = Make("EEA");
  ASSERT_EQ(Update(*s), std::nullopt);
  Answer<Outcome> consent;
  ASSERT_TRUE(ShowForm(*s, consent)->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(consent.Wait());

  Answer<Outcome> options;
  s->ShowPrivacyOptionsForm(options.Fn());
  ASSERT_TRUE(WaitUntil([&] { return s->pendingForm() != nullptr; }));
  auto form = s->pendingForm();
  EXPECT_EQ(form->kind(), ConsentFormKind::PrivacyOptions);

  Answer<Outcome> second;  // one dialog at a time
  s->ShowPrivacyOptionsForm(second.Fn());
  ASSERT_TRUE(second.Wait());
  ASSERT_TRUE(second.value());
  EXPECT_EQ(second.value()->code, ConsentErrorCode::FormAlreadyShown);
  // The refused request leaves the first dialog in place, and it can still be answered.
  EXPECT_EQ(s->pendingForm(), form);

  EXPECT_TRUE(form->Answer(ConsentChoice::Reject));
  ASSERT_TRUE(options.Wait());
  EXPECT_EQ(options.value(), std::nullopt);
  EXPECT_FALSE(s->canRequestAds());
  s.reset();
  // A new service on the same folder, before any update: the stored state no longer allows ads.
  EXPECT_FALSE(Make("EEA")->canRequestAds());  // the withdrawal is kept
}

TEST_F(ConsentTest, ResetForgetsTheConsentAndClosesAnOpenDialog) {
  auto s = Make("EEA");
  ASSERT_EQ(Update(*s), std::nullopt);
  Answer<Outcome> first;
  ASSERT_TRUE(ShowForm(*s, first)->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(first.Wait());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / ConsentService::kFileName));

  Answer<Outcome> options;
  s->ShowPrivacyOptionsForm(options.Fn());
  ASSERT_TRUE(WaitUntil([&] { return s->pendingForm() != nullptr; }));
  auto open = s->pendingForm();
  // Reset with a dialog open also finishes the request behind it, with the code Reset, so its
  // caller is not left waiting.
  s->Reset();
  EXPECT_EQ(s->consentStatus(), ConsentStatus::Unknown);
  EXPECT_EQ(s->privacyOptionsRequirementStatus(), PrivacyOptionsRequirementStatus::Unknown);
  EXPECT_FALSE(s->canRequestAds());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / ConsentService::kFileName));
  // The test still holds the closed dialog, but an answer given to it no longer counts and cannot
  // bring the consent back.
  EXPECT_FALSE(open->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(options.Wait());
  ASSERT_TRUE(options.value());
  EXPECT_EQ(options.value()->code, ConsentErrorCode::Reset);

  ASSERT_EQ(Update(*s), std::nullopt);
  EXPECT_EQ(s->consentStatus(), ConsentStatus::Required);  // asked again
}

TEST_F(ConsentTest, DamagedStateFileMeansAskingAgain) {
  // Valid JSON with an unknown status. The file has to be there, and the log capture running,
  // before Make, because the state is read when the service is made.
  WriteText(dir_.path() / ConsentService::kFileName, R"({"status": "Maybe"})");
  LogCapture log;
  auto s = Make("EEA");
  EXPECT_TRUE(log.Contains("ignoring"));
  EXPECT_EQ(s->consentStatus(), ConsentStatus::Unknown);
  ASSERT_EQ(Update(*s), std::nullopt);
  EXPECT_EQ(s->consentStatus(), ConsentStatus::Required);
}

// Game code hands completions to the main thread; a dialog kept after the service dies is inert.
TEST_F(ConsentTest, CompletionsPostedToTheMainThreadAndDialogsOutliveTheService) {
  MainThread main;
  std::vector<std::string> handled;  // touched only on this (the main) thread
  auto s = Make("EEA");
  s->RequestConsentInfoUpdate({}, [&](const Outcome& e) {
    // Runs on the service's thread and only posts. The error is copied because the reference ends
    // with the callback; the posted task runs in Drain on this thread, so handled needs no lock.
    main.Post([&handled, e] { handled.push_back(e ? "error" : "updated"); });
  });
  ASSERT_TRUE(WaitUntil([&] { return main.pending() == 1; }));
  main.Drain();
  ASSERT_EQ(handled, std::vector<std::string>{"updated"});

  int calls = 0;
  s->LoadAndShowConsentFormIfRequired([&calls](const Outcome&) { ++calls; });
  ASSERT_TRUE(WaitUntil([&] { return s->pendingForm() != nullptr; }));
  auto form = s->pendingForm();
  // Destroying the service closes the dialog without calling the completion, unlike Reset, which
  // answers it with an error. calls must therefore still be 0 at the end.
  s.reset();
  EXPECT_FALSE(form->open());
  EXPECT_FALSE(form->Answer(ConsentChoice::Accept));
  EXPECT_EQ(calls, 0);
}

}  // namespace
