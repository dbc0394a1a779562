/*
 * Pins down what an Event promises when its list of handlers changes under it. Handlers run in the
 * order they subscribed, and a raise in progress skips those removed meanwhile and does not reach
 * those added meanwhile. A subscription may name an owner component, and then ends when that
 * component is destroyed, without an Unsubscribe. Most tests log calls from the handlers and
 * compare the log after each raise.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core_test_util.h"

namespace {

TEST(Events, RaiseWithoutSubscribersDoesNothing) {
  Event<int> e;
  Event<> bare;
  EXPECT_TRUE(e.empty());
  EXPECT_NO_THROW(e.Raise(3));
  EXPECT_NO_THROW(bare.Raise());
  e.Unsubscribe(42);  // unknown id: harmless
}

TEST(Events, HandlersRunInSubscriptionOrderWithTheirArgument) {
  Event<int> e;
  std::vector<std::string> calls;
  e.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
  SubscriptionId b = e.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
  e.Subscribe([&](int v) { calls.push_back("c" + std::to_string(v)); });
  EXPECT_NE(b, 0u);
  e.Raise(7);
  e.Unsubscribe(b);
  e.Raise(8);
  EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7", "c7", "a8", "c8"}));
  EXPECT_EQ(e.count(), 2u);
}

TEST(Events, ChangesDuringARaise) {
  Event<> e;
  std::vector<std::string> calls;
  // Captured by reference, as both ids are assigned after or while the lambdas using them are
  // made; they are read only once the event is raised.
  SubscriptionId self = 0, victim = 0;
  self = e.Subscribe([&] {
    calls.push_back("self");
    e.Unsubscribe(self);  // a handler removing itself
  });
  e.Subscribe([&] {
    calls.push_back("killer");
    e.Unsubscribe(victim);  // and another, later in the list
  });
  victim = e.Subscribe([&] { calls.push_back("victim"); });
  // Without this flag the second raise would subscribe another "late" handler and the final count
  // would be 4.
  bool added = false;
  e.Subscribe([&] {
    calls.push_back("adder");
    if (!added) {
      added = true;
      e.Subscribe([&] { calls.push_back("late"); });  // waits for the next raise
    }
  });

  e.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "killer", "adder"}));
  calls.clear();
  e.Raise();
  // The killer now unsubscribes an id that is already gone, which has no effect.
  EXPECT_EQ(calls, (std::vector<std::string>{"killer", "adder", "late"}));
  EXPECT_EQ(e.count(), 3u);
}

TEST(Events, ARaiseInsideARaiseAndClearDuringOne) {
  Event<int> e;
  std::vector<int> seen;
  e.Subscribe([&](int v) {
    seen.push_back(v);
    // The condition ends the recursion: the inner raise passes 2 and goes no deeper.
    if (v == 1) e.Raise(2);
  });
  e.Raise(1);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));

  Event<> c;
  int later = 0;
  // Clearing also cancels the handlers that the current raise has not reached yet.
  c.Subscribe([&] { c.Clear(); });
  c.Subscribe([&] { ++later; });
  c.Raise();
  EXPECT_EQ(later, 0);
  EXPECT_TRUE(c.empty());
}

TEST(Events, AThrowingHandlerLeavesTheEventUsable) {
  Event<> e;
  int calls = 0;
  SubscriptionId thrower = e.Subscribe([] { throw std::runtime_error("handler"); });
  // The exception passes through Raise to the caller. The event must not be left as if still
  // raising, or the later unsubscribe and subscribe might not take effect.
  EXPECT_THROW(e.Raise(), std::runtime_error);
  e.Unsubscribe(thrower);
  e.Subscribe([&] { ++calls; });
  e.Raise();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e.count(), 1u);
}

TEST(Events, AnOwnedHandlerDiesWithItsOwner) {
  Engine engine;
  Event<int> onCarLoaded;
  int ownedCalls = 0, freeCalls = 0;
  GameObject* list = engine.CreateObject("carList");
  auto* a = list->AddComponent<Host>();
  auto* b = engine.CreateObject("paint")->AddComponent<Host>();
  onCarLoaded.Subscribe([&](int) { ++ownedCalls; }, a);
  onCarLoaded.Subscribe([&](int) { ++ownedCalls; }, b);
  onCarLoaded.Subscribe([&](int) { ++freeCalls; });
  onCarLoaded.Raise(1);
  EXPECT_EQ(ownedCalls, 2);

  engine.Destroy(list);
  onCarLoaded.Raise(2);  // still there until the end of the frame
  EXPECT_EQ(ownedCalls, 4);
  engine.Tick(1.0f / 60);
  onCarLoaded.Raise(3);
  // Only the handler owned by b adds to the owned count now: 4 + 1 = 5.
  EXPECT_EQ(ownedCalls, 5);
  EXPECT_EQ(freeCalls, 3);
  EXPECT_EQ(onCarLoaded.count(), 2u);

  onCarLoaded.UnsubscribeOwner(b);
  onCarLoaded.Raise(4);
  EXPECT_EQ(ownedCalls, 5);
  EXPECT_EQ(freeCalls, 4);

  // An owner destroyed by a handler of the same raise is not called afterwards.
  Event<> e;
  auto* victim = engine.CreateObject("victim")->AddComponent<Host>();
  int victimCalls = 0;
  // Subscribed ahead of the victim's own handler, so the owner is already gone when the raise gets
  // to that one.
  e.Subscribe([&] { engine.DestroyImmediate(&victim->gameObject()); });
  e.Subscribe([&] { ++victimCalls; }, victim);
  e.Raise();
  EXPECT_EQ(victimCalls, 0);
}

}  // namespace
