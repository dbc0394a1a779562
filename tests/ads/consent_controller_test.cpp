/*
 * Drives the consent controller through whole exchanges with a real consent service and checks
 * three things together: whether the step handed to it ran, what state the controller was left in,
 * and which milestones reached the analytics file. The service answers on its own thread and the
 * controller acts on those answers in engine frames, so the tests pump frames until a condition
 * holds. Where something must not happen, they pump on for a while and then check the counters.
 */
#include "ads/consent_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ads/consent_test_support.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"

namespace {

using consenttest::ConsentWorld;
using consenttest::CountingStep;
using Names = std::vector<std::string>;

// One gathering, driven by the controller itself, with a step that counts its runs.
struct Gathering {
  // Entered and left are counted apart, so a step that began but was cut short shows as 1 and 0.
  int entered = 0;
  int left = 0;
  RoutineHandle handle;
  ConsentController* controller = nullptr;

  // The step keeps pointers to this object's counters, so the Gathering must stay in place for as
  // long as the routine may still run the step.
  void Start(ConsentController* c) {
    controller = c;
    handle = c->StartRoutine(c->DOGatherConsent(CountingStep(&entered, &left)));
  }
  bool running() const { return controller->IsRunning(handle); }
};

// ---- the main roads ----------------------------------------------------------------------------

TEST(ConsentGathering, NotRequiredRunsTheStepAndEndsAfterIt) {
  ConsentWorld world("NotEEA");
  Gathering g;
  g.Start(world.AddController());
  ASSERT_TRUE(world.Pump([&] { return g.entered > 0; }));
  // The exchange is already over while the step runs: isChecking covers the questions to the
  // service, not the step that follows them.
  EXPECT_FALSE(g.controller->isChecking);
  EXPECT_TRUE(g.running());  // it ends with the step, not before
  ASSERT_TRUE(world.Pump([&] { return !g.running(); }));
  EXPECT_EQ(g.entered, 1);
  EXPECT_EQ(g.left, 1);
  EXPECT_TRUE(g.controller->CanRequestAds());
  EXPECT_FALSE(g.controller->HasUnknownError);
  EXPECT_EQ(world.KonsaEvents(),
            (Names{"konsa_update_success_NotRequired", "konsa_status_NotRequired"}));
}

TEST(ConsentGathering, RequiredWaitsForTheDialogAndRunsTheStepAfterConsent) {
  ConsentWorld world("EEA");
  Gathering g;
  g.Start(world.AddController());
  std::shared_ptr<ConsentForm> form = world.WaitForForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->kind(), ConsentFormKind::Consent);
  // The player takes their time: the start-up waits, well past the update's time-out.
  world.PumpSeconds(12);
  // Twelve seconds without an error show that the time-out covers the update alone and not the
  // time a player spends on the open dialog.
  EXPECT_TRUE(g.running());
  EXPECT_TRUE(g.controller->isChecking);
  EXPECT_FALSE(g.controller->HasUnknownError);
  EXPECT_EQ(g.entered, 0);
  EXPECT_EQ(world.KonsaEvents(), (Names{"konsa_loadshow"}));

  ASSERT_TRUE(form->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(world.Pump([&] { return !g.running(); }));
  EXPECT_EQ(g.entered, 1);
  EXPECT_EQ(g.left, 1);
  EXPECT_FALSE(g.controller->isChecking);
  EXPECT_EQ(world.KonsaEvents(),
            (Names{"konsa_loadshow", "konsa_loadshow_success", "konsa_status_Obtained"}));
}

TEST(ConsentGathering, RequiredAndRefusedNeverRunsTheStep) {
  ConsentWorld world("EEA");
  Gathering g;
  g.Start(world.AddController());
  std::shared_ptr<ConsentForm> form = world.WaitForForm();
  ASSERT_TRUE(form);
  // Manage does not settle the matter: it closes this form and opens a second one, which has to be
  // fetched and answered in its own right.
  ASSERT_TRUE(form->Answer(ConsentChoice::Manage));  // the purposes page, then "confirm none"
  std::shared_ptr<ConsentForm> page = world.WaitForForm();
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->Answer(ConsentChoice::Reject));
  ASSERT_TRUE(world.Pump([&] { return !g.running(); }));
  // The routine has ended, but a step started elsewhere by mistake would need frames to show
  // itself, so another second passes before the counter is read.
  world.PumpSeconds(1);
  EXPECT_EQ(g.entered, 0);
  EXPECT_FALSE(g.controller->CanRequestAds());
  // The loadshow success says that the form was shown and answered, not that consent was given;
  // the refusal appears in the status, which stays Required.
  EXPECT_EQ(world.KonsaEvents(),
            (Names{"konsa_loadshow", "konsa_loadshow_success", "konsa_status_Required"}));
}

TEST(ConsentGathering, AnEarlierConsentIsOneUpdateAndTheStepRunsOnce) {
  ConsentWorld world("EEA");
  {
    // The first run has its own Gathering, so the counters checked below belong to the second
    // start alone.
    Gathering first;
    first.Start(world.AddController());
    std::shared_ptr<ConsentForm> form = world.WaitForForm();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Answer(ConsentChoice::Accept));
    ASSERT_TRUE(world.Pump([&] { return !first.running(); }));
  }
  // The next start: the answer is kept in the service's folder.
  world.engine().Destroy(&world.controller->gameObject());
  world.engine().RunFrames(1);
  // Cleared before the restart because RestartConsentService writes the new service into this
  // controller, which has just been destroyed.
  world.controller = nullptr;
  world.RestartConsentService("EEA");
  // The analytics file carries over from the first run, so its length is noted here and that many
  // events are cut off before the comparison. What remains must come from the second start.
  const size_t before = world.KonsaEvents().size();

  Gathering g;
  g.Start(world.AddController());
  ASSERT_TRUE(world.Pump([&] { return !g.running(); }));
  EXPECT_EQ(world.consent->pendingForm(), nullptr);
  // The dispatcher and the end of the sequence both reach the step; it runs once.
  EXPECT_EQ(g.entered, 1);
  EXPECT_EQ(g.left, 1);
  Names events = world.KonsaEvents();
  events.erase(events.begin(), events.begin() + static_cast<long>(before));
  EXPECT_EQ(events, (Names{"konsa_update_success_Obtained", "konsa_status_Obtained"}));
}

TEST(ConsentGathering, ADebugGeographyIsSentWithTheTestDevices) {
  ConsentWorld world("NotEEA");
  ConsentController* c = world.AddController();
  // These are set after the controller is added but before the gathering starts, which is soon
  // enough for them to be part of the request.
  c->debugGeography = DebugGeography::EEA;
  c->testDeviceIds = {"333422B3F7088CEC57E7E9C24342C760"};
  Gathering g;
  g.Start(c);
  ASSERT_TRUE(world.WaitForForm());  // the debug geography asks as the EEA would
  ConsentRequestParameters sent = world.consent->lastRequestParameters();
  EXPECT_FALSE(sent.tagForUnderAgeOfConsent);
  EXPECT_EQ(sent.debugSettings.geography, DebugGeography::EEA);
  EXPECT_EQ(sent.debugSettings.testDeviceIds, c->testDeviceIds);
}

// ---- failures ----------------------------------------------------------------------------------

TEST(ConsentGathering, AnUpdateErrorEndsWithoutTheStep) {
  ConsentWorld world("EEA");
  // The consent service asks the application whether it is online, so this makes the update itself
  // fail.
  world.engine().application().SetReachable(false);
  Gathering g;
  g.Start(world.AddController());
  ASSERT_TRUE(world.Pump([&] { return !g.running(); }));
  world.PumpSeconds(1);
  EXPECT_EQ(g.entered, 0);
  EXPECT_TRUE(g.controller->HasUnknownError);
  EXPECT_FALSE(g.controller->isChecking);
  EXPECT_EQ(world.KonsaEvents(), (Names{"konsa_update_error_Unknown", "konsa_status_Unknown"}));
}

TEST(ConsentGathering, ASecondGatheringDuringAnExchangeEndsAtOnce) {
  ConsentWorld world("EEA");
  LogCapture log;
  Gathering first;
  first.Start(world.AddController());
  // Waiting for the dialog makes sure that the first exchange is truly under way when the second
  // one is tried.
  ASSERT_TRUE(world.WaitForForm());
  Gathering second;
  second.Start(world.controller);
  // No frame has run since the second start: a refused gathering ends inside StartRoutine itself,
  // without waiting for the first one.
  EXPECT_FALSE(second.running());
  EXPECT_TRUE(log.Contains("KONSA Required CHECKING"));
  ASSERT_TRUE(world.consent->pendingForm()->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(world.Pump([&] { return !first.running(); }));
  EXPECT_EQ(first.entered, 1);
  EXPECT_EQ(second.entered, 0);  // its step was never taken
}

TEST(ConsentGathering, AnUpdateThatNeverAnswersTimesOutAndALaterExchangeWorks) {
  ConsentWorld world("NotEEA");
  // The service's thread is held by an earlier completion, so the update stays pending.
  std::atomic<bool> release{false};
  // The callback runs on the service's own thread and blocks it there, which is why the flag
  // shared with the test is atomic.
  world.consent->ShowPrivacyOptionsForm([&release](const std::optional<ConsentError>&) {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  Gathering g;
  g.Start(world.AddController());
  // Stops half a second short of the limit. The next Pump may use one second more, so the end must
  // fall within about half a second on either side of the time-out.
  world.PumpSeconds(ConsentController::kUpdateTimeoutSeconds - 0.5f);
  EXPECT_TRUE(g.running());
  EXPECT_TRUE(g.controller->isChecking);
  ASSERT_TRUE(world.Pump([&] { return !g.running(); }, 1));
  EXPECT_FALSE(g.controller->isChecking);
  EXPECT_TRUE(g.controller->HasUnknownError);
  EXPECT_EQ(g.entered, 0);

  // The late answer belongs to an exchange that is over.
  release = true;
  // Once the service itself allows requests, the late answer has certainly been produced; the
  // second that follows gives it every chance to reach the controller.
  ASSERT_TRUE(world.Pump([&] { return world.consent->canRequestAds(); }));
  world.PumpSeconds(1);
  EXPECT_EQ(g.entered, 0);
  // The late success leaves no milestone: the file still holds only the two lines from the
  // time-out.
  EXPECT_EQ(world.KonsaEvents(), (Names{"konsa_update_error_Unknown", "konsa_status_Unknown"}));

  Gathering again;
  // The same controller is used again, which shows that neither the time-out nor the dropped
  // answer blocks a new exchange.
  again.Start(g.controller);
  ASSERT_TRUE(world.Pump([&] { return !again.running(); }));
  EXPECT_EQ(again.entered, 1);
}

TEST(ConsentGathering, CompletionsChangeNothingUntilTheMainThreadRunsThem) {
  ConsentWorld world("NotEEA");
  Gathering g;
  g.Start(world.AddController());
  // The service answers on its thread; no frame runs meanwhile.
  ASSERT_TRUE(sdktest::WaitUntil([&] { return world.consent->canRequestAds(); }));
  // The service can change its state before its completion is queued, so the queue is checked as
  // well. WaitUntil runs no frames, and the completion therefore stays there.
  ASSERT_TRUE(sdktest::WaitUntil([&] { return world.engine().mainThread().pending() > 0; }));
  EXPECT_TRUE(g.controller->isChecking);
  EXPECT_TRUE(world.KonsaEvents().empty());
  // A single frame is enough to deliver the queued answer, clear isChecking and write both
  // milestones.
  world.engine().RunFrames(1);
  EXPECT_FALSE(g.controller->isChecking);
  EXPECT_EQ(world.KonsaEvents(),
            (Names{"konsa_update_success_NotRequired", "konsa_status_NotRequired"}));
}

TEST(ConsentGathering, AControllerDestroyedMidExchangeDropsTheLateAnswers) {
  ConsentWorld world("EEA");
  // The gathering is owned elsewhere, as the game controller owns its start-up.
  GameObject* owner = world.engine().CreateObject("Owner");
  // Holder runs the routine, so the routine's end cannot be put down to the controller's own
  // routines stopping with its object.
  struct Holder : Component {};
  Holder* holder = owner->AddComponent<Holder>();
  ConsentController* c = world.AddController();
  int entered = 0, left = 0;
  RoutineHandle h = holder->StartRoutine(c->DOGatherConsent(CountingStep(&entered, &left)));
  std::shared_ptr<ConsentForm> form = world.WaitForForm();
  ASSERT_TRUE(form);
  world.engine().Destroy(&c->gameObject());
  world.engine().RunFrames(2);
  EXPECT_EQ(ConsentController::Instance, nullptr);
  // The gathering must end by itself once its controller is gone, or the owner's start-up would
  // wait for an answer nobody handles.
  EXPECT_FALSE(holder->IsRunning(h));
  // The shared pointer keeps the form usable after the controller is gone, so a real answer can
  // still arrive late.
  form->Answer(ConsentChoice::Accept);
  world.PumpSeconds(1);
  EXPECT_EQ(entered, 0);
  EXPECT_EQ(world.KonsaEvents(), (Names{"konsa_loadshow"}));
}

TEST(ConsentGathering, WithoutAServiceNothingIsAskedAndNoStepRuns) {
  ConsentWorld world("NotEEA");
  ConsentController* c = world.AddController();
  // AddController has filled this in, so it is cleared again before the gathering starts.
  c->service = nullptr;
  Gathering g;
  g.Start(c);
  EXPECT_FALSE(g.running());
  EXPECT_FALSE(c->CanRequestAds());
  EXPECT_EQ(g.entered, 0);
}

// ---- privacy options and reset -----------------------------------------------------------------

TEST(ConsentPrivacyOptions, ShowsTheFormAndEnablesTheButtonWhereRequired) {
  ConsentWorld world("EEA");
  Gathering g;
  g.Start(world.AddController());
  ASSERT_TRUE(world.WaitForForm()->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(world.Pump([&] { return !g.running(); }));

  Button* button = world.engine().CreateObject("Privacy")->AddComponent<Button>();
  // Starts disabled, so that finding it enabled later can only be the controller's doing.
  button->interactable = false;
  int calls = 0;
  // The starting text differs from the expected nullopt, so the check below proves that the
  // callback really delivered "no error".
  std::optional<std::string> error = "unset";
  g.controller->ShowPrivacyOptionsForm(button, [&](std::optional<std::string> e) {
    ++calls;
    error = e;
  });
  std::shared_ptr<ConsentForm> form = world.WaitForForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->kind(), ConsentFormKind::PrivacyOptions);
  // Rejecting still counts as success here: the error tells whether the form could be shown, not
  // what the player chose.
  ASSERT_TRUE(form->Answer(ConsentChoice::Reject));
  ASSERT_TRUE(world.Pump([&] { return calls > 0; }));
  EXPECT_EQ(error, std::nullopt);
  EXPECT_TRUE(button->interactable);
  Names events = world.KonsaEvents();
  // Only the last two events matter; the ones before them come from the gathering.
  EXPECT_EQ(Names(events.end() - 2, events.end()),
            (Names{"konsa_option_show", "konsa_option_show_success"}));
}

TEST(ConsentPrivacyOptions, AnErrorReachesTheCallerWithItsMessage) {
  ConsentWorld world("NotEEA");
  Gathering g;
  g.Start(world.AddController());
  ASSERT_TRUE(world.Pump([&] { return !g.running(); }));
  int calls = 0;
  std::optional<std::string> error;
  // A null button is allowed, and the result still reaches the callback.
  g.controller->ShowPrivacyOptionsForm(nullptr, [&](std::optional<std::string> e) {
    ++calls;
    error = e;
  });
  ASSERT_TRUE(world.Pump([&] { return calls > 0; }));
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("not required"), std::string::npos);
  Names events = world.KonsaEvents();
  EXPECT_EQ(Names(events.end() - 2, events.end()),
            (Names{"konsa_option_show", "konsa_option_show_error"}));
}

TEST(ConsentReset, TheResetButtonMakesTheServiceForgetTheConsent) {
  ConsentWorld world("EEA");
  Button* reset = world.engine().CreateObject("Reset")->AddComponent<Button>();
  ConsentController* c = nullptr;
  {
    // Built as a scene builds it: the fields are in place when it wakes.
    Engine::ConstructionScope scope(world.engine());
    c = world.engine().CreateObject("ConsentController")->AddComponent<ConsentController>();
    c->service = world.consent.get();
    c->buttonReset = reset;
  }
  world.controller = c;
  Gathering g;
  g.Start(c);
  ASSERT_TRUE(world.WaitForForm()->Answer(ConsentChoice::Accept));
  ASSERT_TRUE(world.Pump([&] { return !g.running(); }));
  // The file has to exist first, or its absence after the reset would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(world.dir.path() / ConsentService::kFileName));

  reset->Press();
  // No frame runs between the press and these checks, so the reset must take effect within Press,
  // both in memory and on disk.
  EXPECT_EQ(world.consent->consentStatus(), ConsentStatus::Unknown);
  EXPECT_FALSE(c->CanRequestAds());
  EXPECT_FALSE(std::filesystem::exists(world.dir.path() / ConsentService::kFileName));
  EXPECT_EQ(world.KonsaEvents().back(), "konsa_reset");
}

}  // namespace
