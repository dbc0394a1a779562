/*
 * Runs coroutines and delayed calls on a simulated engine and checks when they resume, how they
 * stop and what happens when they fail. StartRoutine runs a routine at once up to its first wait;
 * after that it moves on only while the test advances the engine with Tick, RunFrames, RunSeconds
 * or RunUntil. Routines report through pointers to the test's locals, such as journals, counters
 * and end times, which the test then compares. Invoke and InvokeRepeating follow the same scaled
 * clock as WaitForSeconds.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core_test_util.h"

namespace {

// Waits end on a frame, not at an exact time, so the checks allow 1.5 * kFrame, about 0.025 s, of
// error.
constexpr float kFrame = 1.0f / 60;

// Records the unscaled time at which each wait ended.
Routine WaitScaled(const Engine& e, float seconds, double* doneAt) {
  co_await WaitForSeconds(seconds);
  *doneAt = e.time().unscaledTimeAsDouble;
}

Routine WaitReal(const Engine& e, float seconds, double* doneAt) {
  co_await WaitForSecondsRealtime(seconds);
  *doneAt = e.time().unscaledTimeAsDouble;
}

TEST(Routines, ScaledAndRealtimeWaitsUnderATimeScale) {
  // At a scale of 0.33 one scaled second takes 1 / 0.33, about 3.03 unscaled seconds, so the five
  // seconds run below cover the slowest case. The realtime wait must end at 1 whatever the scale.
  struct Case {
    float timeScale;
    double scaledSecondTakes;  // unscaled seconds for WaitForSeconds(1)
  } cases[] = {{1.0f, 1.0}, {0.33f, 1.0 / 0.33}, {2.0f, 0.5}};
  for (const Case& c : cases) {
    Engine engine;
    auto* host = engine.CreateObject("level")->AddComponent<Host>();
    engine.time().timeScale = c.timeScale;
    double scaledDone = -1, realDone = -1;
    host->StartRoutine(WaitScaled(engine, 1, &scaledDone));
    host->StartRoutine(WaitReal(engine, 1, &realDone));
    engine.RunSeconds(5);
    EXPECT_NEAR(scaledDone, c.scaledSecondTakes, 1.5 * kFrame) << c.timeScale;
    EXPECT_NEAR(realDone, 1.0, 1.5 * kFrame) << c.timeScale;
  }
}

TEST(Routines, TimeScaleZeroFreezesOnlyScaledWaits) {
  Engine engine;
  auto* host = engine.CreateObject("pause")->AddComponent<Host>();
  engine.time().timeScale = 0;
  double scaledDone = -1, realDone = -1;
  host->StartRoutine(WaitScaled(engine, 0.5f, &scaledDone));
  host->StartRoutine(WaitReal(engine, 0.5f, &realDone));
  engine.RunSeconds(3);
  EXPECT_EQ(scaledDone, -1);
  EXPECT_NEAR(realDone, 0.5, 1.5 * kFrame);
  EXPECT_EQ(engine.time().time, 0);
  engine.time().timeScale = 1;
  engine.RunSeconds(1);
  // The 3 frozen seconds count in unscaled time but not toward the wait: its full 0.5 s only
  // begins to run at 3, which gives 3.5.
  EXPECT_NEAR(scaledDone, 3.5, 1.5 * kFrame);
}

Routine FrameSteps(const Engine& e, Journal* j) {
  j->push_back("start " + std::to_string(e.time().frameCount));
  co_await NextFrame{};
  j->push_back("next " + std::to_string(e.time().frameCount));
  co_await EndOfFrame{};
  j->push_back("end " + std::to_string(e.time().frameCount));
  co_await NextFrame{};
  j->push_back("next " + std::to_string(e.time().frameCount));
}

class Stamp : public Component {
 public:
  Journal* j;
  void Update() override { j->push_back("update " + std::to_string(time().frameCount)); }
  void LateUpdate() override { j->push_back("late " + std::to_string(time().frameCount)); }
};

TEST(Routines, NextFrameAndEndOfFrameKeepTheirPlaceInTheFrame) {
  Journal j;
  Engine engine;
  auto* stamp = engine.CreateObject("hud")->AddComponent<Stamp>();
  stamp->j = &j;
  engine.Tick(kFrame);  // frame 1
  j.clear();
  stamp->StartRoutine(FrameSteps(engine, &j));  // between frames: runs to its first wait now
  engine.RunFrames(3);
  // Frame 2 shows the order: NextFrame resumes after Update and before LateUpdate, EndOfFrame
  // after LateUpdate. The second NextFrame is awaited at the end of frame 2 and so resumes in
  // frame 3; by frame 4 the routine has finished and only the component writes.
  EXPECT_EQ(j, (Journal{"start 1", "update 2", "next 2", "late 2", "end 2", "update 3", "next 3",
                        "late 3", "update 4", "late 4"}));
}

Routine AwaitFlag(const bool* flag, int* resumedAt, const Engine& e) {
  co_await WaitUntil([flag] { return *flag; });
  *resumedAt = static_cast<int>(e.time().frameCount);
}

TEST(Routines, WaitUntilIsCheckedOnceAFrame) {
  Engine engine;
  auto* host = engine.CreateObject("gate")->AddComponent<Host>();
  bool flag = false;
  int resumedAt = -1;
  host->StartRoutine(AwaitFlag(&flag, &resumedAt, engine));
  engine.RunFrames(5);
  EXPECT_EQ(resumedAt, -1);
  flag = true;
  engine.Tick(kFrame);
  EXPECT_EQ(resumedAt, 6);

  // Already true: no wait at all.
  int at = -1;
  host->StartRoutine(AwaitFlag(&flag, &at, engine));
  EXPECT_EQ(at, 6);

  // WaitWhile is the inverse.
  int whileDone = 0;
  // The pointers come in as parameters because a coroutine copies its parameters into its own
  // frame, while captures stay in the closure object. The routine therefore does not depend on how
  // long r lives.
  auto r = [](bool* f, int* done) -> Routine {
    co_await WaitWhile([f] { return *f; });
    *done = 1;
  };
  host->StartRoutine(r(&flag, &whileDone));
  engine.RunFrames(2);
  EXPECT_EQ(whileDone, 0);
  flag = false;
  engine.Tick(kFrame);
  EXPECT_EQ(whileDone, 1);
}

TEST(Routines, AThrowingPredicateIsLoggedAndEndsOnlyItsRoutine) {
  Engine engine;
  auto* host = engine.CreateObject("gate")->AddComponent<Host>();
  int calls = 0;
  auto r = [](int* calls) -> Routine {
    // The first check runs inside StartRoutine and returns false, which suspends the routine; the
    // second, in the first frame, throws. The exception thus comes up while the engine ticks, not
    // in the caller of StartRoutine.
    co_await WaitUntil([calls] {
      if (++*calls > 1) throw std::runtime_error("bad predicate");
      return false;
    });
  };
  int frames = 0;
  auto counter = [](int* frames) -> Routine {
    for (;;) {
      ++*frames;
      co_await NextFrame{};
    }
  };
  LogCapture log;
  RoutineHandle h = host->StartRoutine(r(&calls));
  host->StartRoutine(counter(&frames));
  EXPECT_NO_THROW(engine.RunFrames(3));
  EXPECT_TRUE(log.Contains("bad predicate"));
  EXPECT_FALSE(host->IsRunning(h));
  // One step inside StartRoutine plus one in each of the three frames: the failure of its
  // neighbour cost the counter nothing.
  EXPECT_EQ(frames, 4);
}

Routine Inner(Journal* j, bool fail) {
  j->push_back("inner begins");
  co_await WaitForSeconds(0.5f);
  if (fail) throw std::runtime_error("inner broke");
  j->push_back("inner ends");
}

Routine Outer(Journal* j, bool fail) {
  j->push_back("outer begins");
  co_await Inner(j, fail);
  j->push_back("outer goes on");
  co_await NextFrame{};
  j->push_back("outer ends");
}

TEST(Routines, AwaitingANestedRoutine) {
  Engine engine;
  auto* host = engine.CreateObject("level")->AddComponent<Host>();
  Journal j;
  RoutineHandle h = host->StartRoutine(Outer(&j, false));
  EXPECT_EQ(j, (Journal{"outer begins", "inner begins"}));
  EXPECT_TRUE(host->IsRunning(h));
  engine.RunSeconds(0.4f);
  EXPECT_EQ(j.size(), 2u);
  // The inner wait needs 0.5 s and 0.4 s have passed, so about 0.1 s remains; the limit of 1 only
  // keeps a broken wait from running on without end.
  ASSERT_TRUE(engine.RunUntil([&] { return j.size() > 2; }, 1));
  EXPECT_NEAR(engine.time().timeAsDouble, 0.5, 1.5 * kFrame);
  // The outer routine goes on in the same frame as the inner one ends.
  EXPECT_EQ(j, (Journal{"outer begins", "inner begins", "inner ends", "outer goes on"}));
  engine.Tick(kFrame);
  EXPECT_EQ(j.back(), "outer ends");
  EXPECT_FALSE(host->IsRunning(h));
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
}

TEST(Routines, AnExceptionInANestedRoutineIsLoggedNotFatal) {
  Engine engine;
  auto* host = engine.CreateObject("level")->AddComponent<Host>();
  Journal j;
  LogCapture log;
  RoutineHandle h = host->StartRoutine(Outer(&j, true));
  EXPECT_NO_THROW(engine.RunSeconds(1));
  // The exception leaves Inner after its wait and passes through the co_await in Outer, so neither
  // "inner ends" nor "outer goes on" is written.
  EXPECT_EQ(j, (Journal{"outer begins", "inner begins"}));
  EXPECT_TRUE(log.Contains("inner broke"));
  EXPECT_TRUE(log.Contains("level"));  // names the owner
  EXPECT_FALSE(host->IsRunning(h));
  EXPECT_EQ(engine.liveRoutineCount(), 0u);

  // An exception caught by the outer routine lets it go on.
  auto guarded = [](Journal* j) -> Routine {
    try {
      co_await Inner(j, true);
    } catch (const std::exception& e) {
      j->push_back(std::string("caught ") + e.what());
    }
  };
  j.clear();
  host->StartRoutine(guarded(&j));
  engine.RunSeconds(1);
  EXPECT_EQ(j, (Journal{"inner begins", "caught inner broke"}));
}

TEST(Routines, StopFromInsideItselfAndFromAnother) {
  Engine engine;
  auto* host = engine.CreateObject("level")->AddComponent<Host>();
  RoutineHandle self;
  int steps = 0;
  auto selfStopper = [](Host* host, RoutineHandle* self, int* steps) -> Routine {
    for (;;) {
      ++*steps;
      if (*steps == 3) host->StopRoutine(*self);  // takes effect at the next wait
      co_await NextFrame{};
    }
  };
  // self is assigned only after StartRoutine returns, when the first step has already run. The
  // routine reads it at step 3, in the second frame, so the handle is set by then; a stop in step
  // 1 would use an empty one.
  self = host->StartRoutine(selfStopper(host, &self, &steps));
  engine.RunFrames(10);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(host->IsRunning(self));

  int victimSteps = 0;
  auto victim = [](int* steps) -> Routine {
    for (;;) {
      ++*steps;
      co_await WaitForSeconds(0.1f);
    }
  };
  RoutineHandle v = host->StartRoutine(victim(&victimSteps));
  auto killer = [](Host* host, RoutineHandle v) -> Routine {
    co_await WaitForSeconds(0.25f);
    host->StopRoutine(v);
  };
  host->StartRoutine(killer(host, v));
  engine.RunSeconds(1);
  // Steps fall at about 0, 0.1 and 0.2 s; the killer stops the victim at about 0.25 s, before a
  // fourth step near 0.3 s.
  EXPECT_EQ(victimSteps, 3);
  EXPECT_FALSE(host->IsRunning(v));
  EXPECT_EQ(engine.liveRoutineCount(), 0u);

  // Stopping a finished, unknown or foreign handle does nothing.
  auto* other = engine.CreateObject("other")->AddComponent<Host>();
  int otherSteps = 0;
  RoutineHandle o = other->StartRoutine(victim(&otherSteps));
  // This handle is live but belongs to other. That it still runs afterwards shows that StopRoutine
  // goes by the owner as well as the handle.
  host->StopRoutine(o);
  host->StopRoutine(v);
  host->StopRoutine(RoutineHandle{});
  host->StopRoutine(RoutineHandle{987654});
  EXPECT_TRUE(other->IsRunning(o));
  other->StopAllRoutines();
  EXPECT_FALSE(other->IsRunning(o));
}

TEST(Routines, AnOwnerDestroyedByItsOwnRoutineIsSafe) {
  // A routine that swaps the scene away from under its own object (a "back to garage" button
  // routine does this) must not touch the freed owner when it next suspends.
  Engine engine;
  engine.scenes().Register(
      "garage", [](Engine& e, Scene&) { e.CreateObject("showroom"); }, 1);
  engine.scenes().Register(
      "level", [](Engine& e, Scene&) { e.CreateObject("track"); }, 1);
  engine.scenes().LoadSceneNow("level");
  auto* host = engine.Find("track")->AddComponent<Host>();
  auto leave = [](Engine* e) -> Routine {
    co_await NextFrame{};
    e->scenes().LoadSceneNow("garage");  // frees this routine's owner
    co_await NextFrame{};                // never resumed: the routine died with its owner
    e->Quit();
  };
  host->StartRoutine(leave(&engine));
  engine.RunFrames(4);
  EXPECT_NE(engine.Find("showroom"), nullptr);
  EXPECT_EQ(engine.Find("track"), nullptr);
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
  // Quit sits behind the second wait, so a request here would mean that the routine was resumed
  // after its owner was freed.
  EXPECT_FALSE(engine.quitRequested());
}

// ---- delayed calls ---------------------------------------------------------------------------

TEST(Invokes, OnceRepeatingAndCancelledByName) {
  Engine engine;
  auto* host = engine.CreateObject("spawner")->AddComponent<Host>();
  std::vector<double> once, repeat;
  host->Invoke("Show", 0.5f, [&] { once.push_back(engine.time().timeAsDouble); });
  host->InvokeRepeating("Tick", 0.2f, 0.3f, [&] { repeat.push_back(engine.time().timeAsDouble); });
  EXPECT_TRUE(host->IsInvoking("Show"));
  EXPECT_TRUE(host->IsInvoking("Tick"));
  EXPECT_FALSE(host->IsInvoking("Other"));

  engine.RunSeconds(1.05f);
  ASSERT_EQ(once.size(), 1u);
  EXPECT_NEAR(once[0], 0.5, 1.5 * kFrame);
  EXPECT_FALSE(host->IsInvoking("Show"));
  ASSERT_EQ(repeat.size(), 3u);  // 0.2, 0.5, 0.8
  EXPECT_NEAR(repeat[2], 0.8, 1.5 * kFrame);

  host->CancelInvoke("Tick");
  EXPECT_FALSE(host->IsInvoking("Tick"));
  engine.RunSeconds(1);
  EXPECT_EQ(repeat.size(), 3u);

  // Cancel by name takes every pending call of that name and nothing else.
  int a = 0, b = 0;
  host->Invoke("A", 0.1f, [&] { ++a; });
  host->Invoke("A", 0.2f, [&] { ++a; });
  host->Invoke("B", 0.1f, [&] { ++b; });
  host->CancelInvoke("A");
  engine.RunSeconds(0.5f);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);

  // CancelInvoke() takes them all; a call may schedule or cancel others while it runs.
  host->Invoke("A", 0.1f, [&] { ++a; });
  host->CancelInvoke();
  engine.RunSeconds(0.5f);
  EXPECT_EQ(a, 0);
  // Chain and Late fall due together. Chain was scheduled first and runs first, so it can still
  // cancel Late; otherwise a would end at 101 rather than 1. Chain2 comes due 0.1 s later within
  // the same run and raises b from 1 to 2.
  host->Invoke("Chain", 0.1f, [&] {
    ++a;
    host->Invoke("Chain2", 0.1f, [&] { ++b; });
    host->CancelInvoke("Late");
  });
  host->Invoke("Late", 0.1f, [&] { a += 100; });
  engine.RunSeconds(0.5f);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

TEST(Invokes, FollowScaledTime) {
  Engine engine;
  auto* host = engine.CreateObject("spawner")->AddComponent<Host>();
  int calls = 0;
  host->Invoke("Later", 1, [&] { ++calls; });
  engine.time().timeScale = 0;
  engine.RunSeconds(3);
  EXPECT_EQ(calls, 0);
  engine.time().timeScale = 0.5f;
  // Half speed turns 1.9 s into 0.95 s of scaled time, just short of the delay of 1; the further
  // 0.2 s brings it to 1.05 s and the call fires.
  engine.RunSeconds(1.9f);
  EXPECT_EQ(calls, 0);
  engine.RunSeconds(0.2f);
  EXPECT_EQ(calls, 1);
}

}  // namespace
