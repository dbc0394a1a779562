// The stand-in ad networks: their profile, the delayed worker, load outcomes with codes, the
// callbacks' thread, the rewarded countdown and the paid events.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/ad_network_direct.h"
#include "platform/sdk/ad_network_mediation.h"
#include "platform/sdk/ad_network_worker.h"
#include "sdk_test_support.h"

namespace {

// Loads answer after about a millisecond, while a show lasts one second that tests step through
// with RunSeconds, so waits stay short and the countdown can be stopped halfway.
AdNetworkProfile Quick() {
  AdNetworkProfile p;
  p.startLatencySeconds = 0;
  p.defaults.latencySeconds = 0.001;
  p.defaults.showSeconds = 1;
  return p;
}

// Receives the answer to one load. Fn captures this, so the object must outlive the callback. The
// callback fills the fields under the mutex and sets done last.
struct LoadResult {
  std::mutex mutex;
  bool done = false;
  std::shared_ptr<AdnovaAd> ad;
  std::optional<AdError> error;
  std::thread::id thread;
  AdnovaLoadDone Fn() {
    return [this](std::shared_ptr<AdnovaAd> a, std::optional<AdError> e) {
      std::lock_guard lock(mutex);
      ad = std::move(a);
      error = e;
      thread = std::this_thread::get_id();
      done = true;
    };
  }
  // done is read under the same mutex that guarded the writes, so after a true result the test can
  // read the other fields without locking.
  bool Wait() {
    return sdktest::WaitUntil([this] {
      std::lock_guard lock(mutex);
      return done;
    });
  }
};

// ASSERT_TRUE needs a void function and returns only from this helper: if the start times out, the
// failure is recorded but the calling test carries on.
void Start(AdnovaNetwork& net) {
  std::atomic<bool> started{false};
  net.Initialize([&] { started = true; });
  ASSERT_TRUE(sdktest::WaitUntil([&] { return started.load(); }));
}

}  // namespace

TEST(AdNetworkProfile, FormatEntriesOverrideTheDefaultsAndBadValuesAreNamed) {
  nlohmann::json j = nlohmann::json::parse(R"({
    "adnova": {"start_latency": 0.5, "default": {"fill_rate": 0.5, "latency": 2},
               "rewarded": {"grant_reward": false, "fail_units": ["x"]}},
    "medixnet": {"never_starts": true}})");
  AdsProfileResult r = ReadAdsProfile(j);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.profile.adnova.startLatencySeconds, 0.5);
  // The rewarded entry sets only grant_reward and fail_units, so its other values must come
  // through from the default entry.
  const AdFormatProfile& rewarded = r.profile.adnova.For(AdFormatKind::Rewarded);
  EXPECT_EQ(rewarded.fillRate, 0.5);  // from "default"
  EXPECT_EQ(rewarded.latencySeconds, 2);
  EXPECT_FALSE(rewarded.grantReward);
  EXPECT_EQ(rewarded.failUnits, std::vector<std::string>{"x"});
  // Banner has no entry of its own. It falls back to the defaults and must not pick up the
  // override made for rewarded ads.
  EXPECT_TRUE(r.profile.adnova.For(AdFormatKind::Banner).grantReward);
  EXPECT_TRUE(r.profile.medixnet.neverStarts);

  struct Bad {
    const char* json;
    const char* error;
  };
  // Each error names the dotted path to the bad value and then the reason, so a fill_rate of 2 is
  // reported as adnova.default.fill_rate.
  for (Bad b : {Bad{R"({"adnova": {"default": {"fill_rate": 2}}})",
                    "adnova.default.fill_rate: out of range"},
                Bad{R"({"medixnet": {"interstitial": {"currency": "dollars"}}})",
                    "medixnet.interstitial.currency: must be a three-letter code"},
                Bad{R"({"adnova": []})", "adnova: must be an object"}}) {
    AdsProfileResult bad = ReadAdsProfile(nlohmann::json::parse(b.json));
    EXPECT_EQ(bad.error, b.error);
    EXPECT_EQ(bad.profile.adnova.defaults.fillRate, 1);  // the default profile stays
  }
}

TEST(AdNetworkWorker, DelayedTasksRunByDueTimeAndStopDropsTheRest) {
  AdNetworkWorker worker("test");
  std::mutex mutex;
  std::vector<int> order;
  auto record = [&](int n) {
    // n is captured by value because the parameter is gone by the time the worker runs the task;
    // order and mutex live in the test body and are shared by reference.
    return [&, n] {
      std::lock_guard lock(mutex);
      order.push_back(n);
    };
  };
  // Posted first but due after 50 ms, so it runs behind tasks 2 and 3, which are due at once and
  // keep their posting order: 2, 3, 1.
  worker.Post(record(1), 0.05);
  worker.Post(record(2), 0);
  worker.Post(record(3), 0);
  worker.Post(record(4), 30);  // never due within the test
  ASSERT_TRUE(sdktest::WaitUntil([&] {
    std::lock_guard lock(mutex);
    return order.size() == 3;
  }));
  // Stop comes before order is read without the mutex. It also drops task 4, which is why the
  // queue is then empty.
  worker.Stop();
  EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(worker.queued(), 0u);
  worker.Post(record(5), 0);  // ignored once stopped
}

TEST(AdnovaNetwork, LoadsAnswerOnTheWorkerWithFillOrCodedErrors) {
  Engine engine;
  AdNetworkProfile profile = Quick();
  profile.defaults.failUnits = {"dead"};
  // The copy is taken after failUnits is set, so app-open ads differ from the defaults only in
  // their injected error code, 42.
  profile.formats[AdFormatKind::AppOpen] = profile.defaults;
  profile.formats[AdFormatKind::AppOpen].loadErrorCode = 42;
  AdnovaNetwork net({&engine, "key", profile});

  LoadResult early;  // before the start
  // A load before Initialize is answered with an error and not left pending; otherwise this wait
  // would fail.
  net.LoadRewarded("r", early.Fn());
  ASSERT_TRUE(early.Wait());
  ASSERT_TRUE(early.error);
  EXPECT_EQ(early.error->code, kAdErrorNotStarted);

  Start(net);
  LoadResult ok, dead, injected;
  // Spaces around the unit id are trimmed: the ad comes back with the id "r".
  net.LoadRewarded("  r  ", ok.Fn());
  net.LoadInterstitial("dead", dead.Fn());
  net.LoadAppOpen("o", injected.Fn());
  ASSERT_TRUE(ok.Wait() && dead.Wait() && injected.Wait());
  ASSERT_TRUE(ok.ad);
  EXPECT_EQ(ok.ad->adUnitId, "r");
  EXPECT_TRUE(ok.ad->CanShowAd());
  EXPECT_NE(ok.thread, std::this_thread::get_id());
  ASSERT_TRUE(dead.error);
  EXPECT_EQ(dead.error->code, kAdErrorNoFill);
  ASSERT_TRUE(injected.error);
  EXPECT_EQ(injected.error->code, 42);
  EXPECT_FALSE(injected.error->message.empty());

  // A network without an app key never reports its start.
  AdnovaNetwork keyless({&engine, "", profile});
  std::atomic<bool> started{false};
  keyless.Initialize([&] { started = true; });
  // With a start latency of 0 a callback would be due well within these 20 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(started.load());
}

TEST(AdnovaNetwork, RewardedAdGrantsOnlyAfterItsCountdownAndReportsItsValue) {
  Engine engine;
  AdNetworkProfile profile = Quick();
  // Millionths of a currency unit: 1'250'000 is 1.25 EUR.
  profile.defaults.paidMicros = 1'250'000;
  profile.defaults.currency = "EUR";
  AdnovaNetwork net({&engine, "key", profile});
  Start(net);
  LoadResult load;
  net.LoadRewarded("r", load.Fn());
  ASSERT_TRUE(load.Wait() && load.ad);

  std::atomic<int> opened{0}, closed{0}, rewards{0};
  std::mutex mutex;
  std::optional<AdValue> paid;
  AdnovaAdHandlers h;
  h.opened = [&] { ++opened; };
  h.closed = [&] { ++closed; };
  h.paid = [&](const AdValue& v) {
    std::lock_guard lock(mutex);
    paid = v;
  };
  // Handlers go in before Show so that the opened and paid events cannot slip past them.
  load.ad->SetHandlers(h);
  load.ad->Show([&](const AdReward&) { ++rewards; });
  EXPECT_FALSE(load.ad->CanShowAd());  // shown once only
  ASSERT_TRUE(sdktest::WaitUntil([&] { return opened.load() == 1; }));
  // Half of the one-second countdown. The short sleep gives a reward granted too early time to
  // arrive and fail the check; the further 0.6 seconds bring the total to 1.1 and pass the end.
  engine.RunSeconds(0.5f);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(rewards.load(), 0);
  engine.RunSeconds(0.6f);
  ASSERT_TRUE(sdktest::WaitUntil([&] { return rewards.load() == 1; }));
  EXPECT_TRUE(net.PressClose());
  ASSERT_TRUE(sdktest::WaitUntil([&] { return closed.load() == 1; }));
  EXPECT_EQ(net.showing(), nullptr);
  std::lock_guard lock(mutex);
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->valueMicros, 1'250'000);
  EXPECT_EQ(paid->currencyCode, "EUR");
}

TEST(MedixNetwork, StartsWithAKeyKeepsARewardedAdAndReportsItsEvents) {
  Engine engine;
  MedixNetwork net({&engine, Quick()});
  std::atomic<int> started{0}, available{0}, granted{0}, closed{0};
  MedixEvents e;
  e.sdkInitializationCompleted = [&] { ++started; };
  e.rewardedAvailable = [&] { ++available; };
  e.rewardedGranted = [&](const std::string& placement) {
    // Counts a grant only if it carries the placement name that was given to ShowRewardedVideo.
    if (placement == "Ad_spin") ++granted;
  };
  e.rewardedClosed = [&] { ++closed; };
  net.SetEvents(e);
  net.Init("");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(started.load(), 0);
  // The same object can be started after a refused empty key. No load is requested here: the
  // network fetches a rewarded ad by itself once started.
  net.Init("key");
  ASSERT_TRUE(sdktest::WaitUntil([&] { return available.load() == 1; }));
  EXPECT_EQ(started.load(), 1);
  ASSERT_TRUE(net.IsRewardedVideoAvailable());
  net.ShowRewardedVideo("Ad_spin");
  EXPECT_TRUE(net.showing());
  engine.RunSeconds(1.1f);
  ASSERT_TRUE(sdktest::WaitUntil([&] { return granted.load() == 1; }));
  EXPECT_TRUE(net.PressClose());
  // The second availability shows that a new ad is fetched after the first is used up. One
  // condition covers both counters, so either event may arrive first.
  ASSERT_TRUE(sdktest::WaitUntil([&] { return closed.load() == 1 && available.load() == 2; }));
}
