/*
 * Steps the review routine through a service that answers only when the test calls its stored
 * callbacks, and checks which addresses open the store page. The routine moves on as frames run,
 * so a callback must have been handed over before the test can answer it, first the request and
 * then the flow.
 */
#include "menus/rate_popup.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/sdk/review_service.h"
#include "scenes/shell_test_support.h"

namespace {

// A review service that answers later, as a phone's does.
class LateReview : public ReviewService {
 public:
  void RequestReviewFlow(RequestDone onDone) override { request = std::move(onDone); }
  void LaunchReviewFlow(FlowDone onDone) override { flow = std::move(onDone); }
  RequestDone request;
  FlowDone flow;
};

struct UseService {
  explicit UseService(ReviewService* s) { ReviewService::current = s; }
  // The service is a local declared before this guard, so the pointer is cleared before the
  // service is destroyed.
  ~UseService() { ReviewService::current = nullptr; }
};

TEST(PupRateReview, AFlowThatRunsReportsItsOutcomeAndAFailedRequestFallsBack) {
  ShellWorld world;
  Component* runner = world.engine.CreateObject("Runner")->AddComponent<Component>();
  LateReview service;
  UseService use(&service);
  LogCapture log;

  std::optional<bool> outcome;
  runner->StartRoutine(pupRate::RequestReview([&](bool ok) { outcome = ok; }));
  world.engine.RunFrames(3);
  // An empty optional means no answer yet, which a plain bool could not tell from a reported
  // failure.
  EXPECT_FALSE(outcome);  // still waiting for the service
  ASSERT_TRUE(service.request);
  service.request(true, "None");
  world.engine.RunFrames(2);
  ASSERT_TRUE(service.flow);
  service.flow(true, true, "None");
  world.engine.RunFrames(2);
  EXPECT_EQ(outcome, std::optional<bool>(true));
  EXPECT_TRUE(log.Contains("LaunchReviewFlow: true, done: true, error: None"));

  outcome.reset();
  // Cleared so that the callback used below is the new one. No frame runs in between, so
  // StartRoutine itself must carry the routine as far as its request.
  service.request = nullptr;
  runner->StartRoutine(pupRate::RequestReview([&](bool ok) { outcome = ok; }));
  service.request(false, "PlayStoreNotFound");
  world.engine.RunFrames(2);
  EXPECT_EQ(outcome, std::optional<bool>(false));
  EXPECT_TRUE(log.Contains("Handle error when loading review prompt"));
}

TEST(PupRateReview, TheStorePageOpensOnlyForAnHttpsAddress) {
  ShellWorld world;
  Application& app = world.engine.application();
  EXPECT_FALSE(OpenStorePage(app, "market://details?id=x"));
  EXPECT_FALSE(OpenStorePage(app, "http://example.com/app"));
  EXPECT_TRUE(OpenStorePage(app, "https://play.google.com/store/apps/details?id=x"));
  EXPECT_EQ(app.openedUrls().size(), 1u);
}

}  // namespace
