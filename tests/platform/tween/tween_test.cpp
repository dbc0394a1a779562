/*
 * Drives the tween system through a real engine, one simulated frame at a time, and checks what
 * the setters wrote and which callbacks ran. A test builds tweens from a getter, a setter, an end
 * value and a duration, chains settings onto the returned handle, then advances the engine and
 * reads the results. A frame is a sixtieth of a second, so 30 frames are half a second. Setters
 * and callbacks capture fixture fields or test locals by reference, so those variables must
 * outlive the frames that use them. Tweens run in the order they were created, and several tests
 * depend on that.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/core/log.h"
#include "platform/tween/tween.h"

namespace {
class TweenTest : public ::testing::Test {
 protected:
  // A linear float tween on `value` that counts its writes.
  Tween Linear(float end, float duration) {
    // The comma expression counts each call of the setter, even one that stores the value already
    // there, so a test can tell "not written" from "written again with the same number".
    return tweens
        .To([this] { return value; }, [this](float v) { value = v, ++writes; }, end, duration)
        .SetEase(Ease::Linear);
  }
  // The same on any float.
  Tween LinearOn(float& v, float end, float duration) {
    return tweens.To([&v] { return v; }, [&v](float x) { v = x; }, end, duration)
        .SetEase(Ease::Linear);
  }

  // Must stay above `tweens`: members are initialised in declaration order, and that reference is
  // obtained from this engine.
  Engine engine;
  TweenSystem& tweens = Tweens(engine);
  float value = 0;
  int writes = 0;
  int completes = 0;
};
}  // namespace

TEST_F(TweenTest, ReachesItsEndExactlyAndCompletesOnce) {
  EXPECT_EQ(&Tweens(engine), &tweens);  // one system per engine
  Tween t = Linear(10, 1).OnComplete([&] { ++completes; });
  engine.RunFrames(30);
  EXPECT_NEAR(value, 5, 0.01f);
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(completes, 0);
  // 61 frames in total, one more than the 60 that make a second, so rounding in the summed frame
  // times can't leave the tween just short of its end.
  engine.RunFrames(31);
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(completes, 1);
  // The value alone would not show a late write, since writing 10 again looks the same. The
  // counter does.
  int w = writes;
  engine.RunFrames(30);
  EXPECT_EQ(writes, w);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, EveryValueKindInterpolates) {
  Vector2 v2;
  Vector3 v3;
  Color c = Color::black();
  Quaternion q;
  tweens.To([&] { return v2; }, [&](Vector2 v) { v2 = v; }, Vector2{4, -2}, 1)
      .SetEase(Ease::Linear);
  tweens.To([&] { return v3; }, [&](Vector3 v) { v3 = v; }, Vector3{2, 4, 6}, 1)
      .SetEase(Ease::Linear);
  tweens.To([&] { return c; }, [&](Color v) { c = v; }, Color::white(), 1).SetEase(Ease::Linear);
  tweens.To([&] { return q; }, [&](Quaternion v) { q = v; }, Quaternion::Euler(0, 90, 0), 1)
      .SetEase(Ease::Linear);
  tweens.To([&] { return value; }, [&](float v) { value = v; }, 3, 1)
      .SetEase(Ease::Linear);  // an int end

  engine.RunFrames(30);
  EXPECT_NEAR(v2.x, 2, 0.01f);
  EXPECT_NEAR(v2.y, -1, 0.01f);
  EXPECT_NEAR(v3.y, 2, 0.01f);
  EXPECT_NEAR(v3.z, 3, 0.01f);
  EXPECT_NEAR(c.r, 0.5f, 0.01f);
  EXPECT_EQ(c.a, 1.0f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), 45, 0.5f);
  EXPECT_NEAR(value, 1.5f, 0.01f);

  engine.RunFrames(31);
  // Exact comparisons from here on: the last write has to deliver the end value itself, not an
  // interpolation that only comes close to it.
  EXPECT_EQ(v2, (Vector2{4, -2}));
  EXPECT_EQ(v3, (Vector3{2, 4, 6}));
  EXPECT_EQ(c, Color::white());
  EXPECT_EQ(q, Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(value, 3.0f);
}

TEST_F(TweenTest, UnscaledRunsWhileTimeScaleIsZeroScaledStandsStill) {
  engine.time().timeScale = 0;
  float scaled = 0, unscaled = 0;
  int scaledCalls = 0;
  // The getter counts its calls as well as the setter, so a count of zero shows that the start
  // value was not even read while scaled time stood still.
  tweens
      .To([&] { return ++scaledCalls, scaled; }, [&](float v) { scaled = v, ++scaledCalls; }, 1,
          0.5f)
      .SetEase(Ease::Linear);
  LinearOn(unscaled, 1, 0.5f).SetUpdate(true);
  engine.RunSeconds(1);
  EXPECT_EQ(unscaled, 1.0f);
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_EQ(scaledCalls, 0);  // not even started
  engine.time().timeScale = 1;
  // 15 frames are 0.25 s, half of the 0.5 s duration, so the value is about 0.5. The second spent
  // at time scale 0 contributed nothing.
  engine.RunFrames(15);
  EXPECT_NEAR(scaled, 0.5f, 0.01f);
  engine.time().timeScale = 0.5f;  // half speed: 30 frames are another quarter second
  engine.RunFrames(30);
  EXPECT_NEAR(scaled, 1.0f, 0.01f);
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
  int starts = 0;
  Linear(10, 0.5f).SetDelay(0.5f).OnStart([&] { ++starts; });
  engine.RunSeconds(0.4f);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(starts, 0);
  value = 4;  // changed during the delay: the tween starts from here
  // Now 0.75 s in: 0.5 s of delay and half of the 0.5 s run. From 4 that gives 4 + 6 * 0.5 = 7; a
  // start value read at creation would give 5, well outside the tolerance.
  engine.RunSeconds(0.35f);
  EXPECT_EQ(starts, 1);
  EXPECT_NEAR(value, 7, 0.25f);
  engine.RunSeconds(0.3f);
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, KillByIdWithAndWithoutComplete) {
  float a = 0, b = 0, c = 0, d = 0;
  int aDone = 0, cDone = 0, dDone = 0;
  LinearOn(a, 10, 1).SetId("fade").OnComplete([&] { ++aDone; });
  LinearOn(b, 10, 1).SetId("fade");
  LinearOn(c, 10, 1).SetId("other").OnComplete([&] { ++cDone; });
  engine.RunFrames(15);
  EXPECT_EQ(tweens.Kill("fade"), 2);  // ids are not unique: every tween with it ends
  EXPECT_FALSE(tweens.IsTweening("fade"));
  EXPECT_TRUE(tweens.IsTweening("other"));
  // Taken after the kill, at about a quarter of the way. A plain kill leaves the value where it
  // was, neither rolled back nor moved to the end.
  float aAt = a, bAt = b;
  engine.RunFrames(60);
  EXPECT_EQ(a, aAt);
  EXPECT_EQ(b, bAt);
  EXPECT_EQ(aDone, 0);
  EXPECT_EQ(c, 10.0f);  // untouched by the kill: ran to its end
  EXPECT_EQ(cDone, 1);

  LinearOn(d, 10, 5).SetId("again").OnComplete([&] { ++dDone; });
  engine.RunFrames(1);
  // Acts inside the call: the end value and OnComplete are checked before another frame runs,
  // although the tween had almost five seconds left.
  EXPECT_EQ(tweens.Complete("again"), 1);
  EXPECT_EQ(d, 10.0f);
  EXPECT_EQ(dDone, 1);
  EXPECT_EQ(tweens.Kill("again", true), 0);  // already over: OnComplete stays at one
  engine.RunFrames(5);
  EXPECT_EQ(dDone, 1);
  EXPECT_EQ(tweens.Kill(""), 0);
}

TEST_F(TweenTest, KillWithCompleteBeforeTheStartRunsStartThenEnd) {
  std::vector<std::string> events;
  value = 3;
  tweens.To([&] { return value; }, [&](float v) { value = v, events.push_back("set"); }, 10, 1)
      .SetDelay(2)
      .SetId("late")
      .OnStart([&] { events.push_back("start"); })
      .OnComplete([&] { events.push_back("complete"); });
  engine.RunFrames(5);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(tweens.Kill("late", true), 1);
  EXPECT_EQ(value, 10.0f);
  // OnStart comes before the write, so it still sees the old value. The single "set" shows that
  // the tween jumps straight to its end.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "set", "complete"}));
}

TEST_F(TweenTest, KillTargetEndsOnlyThatTargetsTweens) {
  GameObject* a = engine.CreateObject("a");
  GameObject* b = engine.CreateObject("b");
  // No SetTarget here: the transform shorthands bind the tween to the transform's object, and the
  // lookups and kills by object below rely on it.
  tweens.LocalMoveTo(a->transform(), {0, 2, 0}, 1);
  tweens.ScaleTo(a->transform(), 3, 1);
  tweens.LocalMoveTo(b->transform(), {5, 0, 0}, 1);
  engine.RunFrames(10);
  EXPECT_TRUE(tweens.IsTweening(a));
  Vector3 at = a->transform().localPosition();
  EXPECT_EQ(tweens.KillTarget(a), 2);
  EXPECT_FALSE(tweens.IsTweening(a));
  EXPECT_TRUE(tweens.IsTweening(b));
  engine.RunFrames(10);
  EXPECT_EQ(a->transform().localPosition(), at);
  EXPECT_EQ(tweens.KillTarget(b, true), 1);
  EXPECT_EQ(b->transform().localPosition(), (Vector3{5, 0, 0}));
  EXPECT_EQ(tweens.KillTarget(nullptr), 0);
}

TEST_F(TweenTest, TweenDiesSilentlyWithItsTarget) {
  GameObject* g = engine.CreateObject("coin");
  // Turns false once the object is destroyed, whereas the raw pointer `g` would dangle and must
  // not be used after that.
  Ref<GameObject> ref(g);
  // Writes only to the fixture's `value`, so writes made after the target is gone can be counted
  // without touching the destroyed object.
  Linear(10, 1).SetTarget(g).SetId("t").OnComplete([&] { ++completes; });
  tweens.LocalMoveTo(g->transform(), {1, 1, 1}, 1).SetId("t");
  engine.RunFrames(10);
  engine.Destroy(g);
  engine.RunFrames(1);  // the destroy happens at the end of this frame, after the tweens ran
  ASSERT_FALSE(ref);
  int w = writes;
  // Longer than the one-second duration, so a tween that had survived its target would have
  // completed by now and shown up in the counters.
  engine.RunFrames(100);
  EXPECT_EQ(writes, w);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(tweens.IsTweening("t"));
  EXPECT_EQ(tweens.Kill("t", true), 0);  // complete must not write into a destroyed object
  EXPECT_EQ(writes, w);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenTest, TargetDestroyedByAnEarlierCallbackGetsNoWriteThatFrame) {
  GameObject* g = engine.CreateObject("panel");
  float a = 0;
  // Created first, so it runs first and destroys the panel before the two tweens bound to it get
  // their first step. Clearing `g` keeps later updates from destroying it twice.
  LinearOn(a, 1, 1).OnUpdate([&] {
    if (g) engine.DestroyImmediate(g), g = nullptr;
  });
  Linear(10, 1).SetTarget(g);
  tweens.LocalMoveTo(g->transform(), {3, 0, 0}, 1);  // its setter would write freed memory
  GameObject* h = engine.CreateObject("popup");
  // Here the tween's own OnStart destroys its target. That callback comes before the first write,
  // so the target has to be checked again between the two.
  tweens.LocalMoveTo(h->transform(), {3, 0, 0}, 1).OnStart([&] { engine.DestroyImmediate(h); });
  engine.RunFrames(3);
  EXPECT_EQ(writes, 0);
  // Four tweens were made; only the one on `a`, which has no target, is left.
  EXPECT_EQ(tweens.activeCount(), 1u);
}

TEST_F(TweenTest, PauseAllFreezesAndTweensMadeLaterRun) {
  Tween a = Linear(10, 1).SetId("a");
  engine.RunFrames(15);
  tweens.PauseAll();
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_TRUE(a.IsActive());
  EXPECT_TRUE(tweens.IsTweening("a"));  // paused still counts
  float at = value;
  float later = 0;
  // Pausing applies to the tweens that exist at the time of the call, not to the system as a
  // whole, so this one runs to its end.
  LinearOn(later, 1, 0.25f);
  engine.RunFrames(30);
  EXPECT_EQ(value, at);
  EXPECT_EQ(later, 1.0f);
  tweens.PlayAll();
  engine.RunFrames(30);
  // 15 frames before the pause and 30 after it make 0.75 s of running time, hence 7.5. The paused
  // frames don't count.
  EXPECT_NEAR(value, 7.5f, 0.02f);  // resumed where it stopped

  tweens.TogglePause("a");
  at = value;
  engine.RunFrames(5);
  EXPECT_EQ(value, at);
  tweens.Play("a");
  // 45 frames have been played so far; 16 more make 61, one past the end.
  engine.RunFrames(16);
  EXPECT_EQ(value, 10.0f);
}

TEST_F(TweenTest, OnCompleteStartsTheNextTween) {
  std::vector<std::string> events;
  GameObject* star = engine.CreateObject("star");
  Ref<GameObject> ref(star);
  tweens.LocalMoveTo(star->transform(), {0, 2, 0}, 0.3f).OnComplete([&] {
    events.push_back("moved");
    tweens.ScaleTo(star->transform(), 0, 0.2f).OnComplete([&] {
      events.push_back("shrunk");
      // Called from the OnComplete of a tween on this very object, so ending a target's tweens
      // must cope with one that is just finishing. Destroy takes effect at the end of the frame,
      // so `star` is still valid here.
      tweens.KillTarget(star);
      engine.Destroy(star);
    });
  });
  engine.RunSeconds(1);
  EXPECT_EQ(events, (std::vector<std::string>{"moved", "shrunk"}));
  EXPECT_FALSE(ref);
}

TEST_F(TweenTest, TweenKilledFromItsOwnUpdateNeverCompletes) {
  // Declared before the tween is built because the callback captures this variable. It holds the
  // real handle by the time a frame runs the callback.
  Tween t;
  t = Linear(10, 1)
          .OnUpdate([&] {
            if (value > 3) t.Kill();
          })
          .OnComplete([&] { ++completes; });
  engine.RunFrames(120);
  EXPECT_GT(value, 3);
  // A frame adds 10 / 60, about 0.17, so the first value above 3 is below 3.4. Staying under 4
  // shows that the kill took effect at once.
  EXPECT_LT(value, 4);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, TweenCompletedFromItsOwnCallbacksCompletesOnce) {
  Tween t;
  t = Linear(10, 1)
          .OnUpdate([&] {
            // The nested OnUpdate sees 10, which is also above 3, and calls Complete again. That
            // inner call must do nothing, or the callbacks would recurse and OnComplete would run
            // twice.
            if (value > 3) t.Complete();  // runs OnUpdate again from inside Complete
          })
          .OnComplete([&] { ++completes; });
  float b = 0;
  Tween u;
  // Completes before the first regular write, so the end value has to come from Complete itself.
  u = LinearOn(b, 10, 1).OnStart([&] { u.Complete(); });
  engine.RunFrames(120);
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(b, 10.0f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FALSE(u.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillOthersAndCreateManyTweens) {
  float a = 0, b = 0, c = 0;
  Tween tb;
  LinearOn(a, 1, 1).OnUpdate([&] { tb.Kill(); });
  tb = LinearOn(b, 1, 1);  // later in the frame than a: a's kill reaches it before its first write
  // Sized up front because the tweens keep references to its elements; growing it later would
  // leave them dangling.
  std::vector<float> many(500);
  bool made = false;
  LinearOn(c, 1, 1).OnUpdate([&] {
    // OnUpdate runs on each step, so without this guard every frame would add 500 more tweens.
    if (made) return;
    made = true;
    for (float& f : many) LinearOn(f, 1, 0.1f);  // grows the tables while this callback runs
  });
  engine.RunFrames(1);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(many[0], 0.0f);  // made during the pass: first step next frame
  // The 500 new ones plus those on `a` and `c`; the one on `b` was killed.
  EXPECT_EQ(tweens.activeCount(), 502u);
  engine.RunFrames(10);
  EXPECT_EQ(many[499], 1.0f);

  // Completing the group from inside one member's OnComplete completes each member once.
  int x1 = 0, x2 = 0;
  float p = 0, q = 0;
  LinearOn(p, 1, 0.1f).SetId("grp").OnComplete([&] {
    ++x1;
    // The calling tween still carries the id while it completes, so the group call has to skip it
    // and finish only the other one.
    tweens.Kill("grp", true);
  });
  LinearOn(q, 1, 1).SetId("grp").OnComplete([&] { ++x2; });
  engine.RunFrames(10);
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(x2, 1);
  // Only 10 of its 60 frames have run, so 1 can only come from the group completion.
  EXPECT_EQ(q, 1.0f);
}

TEST_F(TweenTest, ThrowingSetterIsKilledAndLogged) {
  LogCapture log;
  int badDone = 0;
  tweens.To([] { return 0.0f; }, [](float) { throw std::runtime_error("boom"); }, 1, 1)
      .SetId("bad")
      .OnComplete([&] { ++badDone; });
  // Created after the throwing tween, so it runs later in the same pass: the exception must not
  // cut the pass short.
  Linear(1, 1).OnComplete([&] { ++completes; });
  engine.RunFrames(70);
  EXPECT_EQ(badDone, 0);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(tweens.IsTweening("bad"));
  // Once in 70 frames: the tween is dropped at its first throw and not tried again.
  EXPECT_EQ(log.Count("boom"), 1u);
  EXPECT_TRUE(log.Contains("bad"));
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
  struct Case {
    int loops;
    LoopType type;
    // A quarter into the second loop: Restart is on its way up again at 2.5, while Yoyo is coming
    // back down from 10 and shows 7.5.
    float at1_25;  // value 1.25 s in
    float end;     // value once all loops are done
  } cases[] = {
      {3, LoopType::Restart, 2.5f, 10},
      {2, LoopType::Yoyo, 7.5f, 0},  // an even yoyo ends where it began
      {3, LoopType::Yoyo, 7.5f, 10},
  };
  for (const Case& c : cases) {
    // A new engine for each case, so no clock or tween carries over from the one before.
    Engine e;
    float v = 0;
    int done = 0;
    Tweens(e)
        .To([&] { return v; }, [&](float x) { v = x; }, 10, 1)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnComplete([&] { ++done; });
    e.RunSeconds(1.25f);
    EXPECT_NEAR(v, c.at1_25, 0.05f) << c.loops;
    // Stops 0.1 s before the end. For three loops that is 1.25 + 1.65 = 2.9 s, and the next 0.2 s
    // cross the 3 s mark.
    e.RunSeconds(c.loops - 1.25f - 0.1f);
    EXPECT_EQ(done, 0) << c.loops;
    e.RunSeconds(0.2f);
    EXPECT_EQ(done, 1) << c.loops;
    EXPECT_EQ(v, c.end) << c.loops;
  }
}

TEST_F(TweenTest, EndlessYoyoRunsUntilKilled) {
  Tween t = Linear(10, 0.5f).SetLoops(-1, LoopType::Yoyo);
  engine.RunFrames(606);  // 10.1 s: 20 loops done and a fifth of the next, going up again
  EXPECT_TRUE(t.IsActive());
  EXPECT_NEAR(value, 2, 0.05f);
  engine.RunFrames(30);  // the next loop runs back down
  EXPECT_NEAR(value, 8, 0.05f);
  // An endless tween has no last loop to take a final value from, so completing it gives the end
  // value, even though this loop was heading back to 0.
  t.Kill(true);
  EXPECT_EQ(value, 10.0f);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, LongFrameCrossesSeveralLoops) {
  // Four loops of 0.05 s take 0.2 s and fit inside the single 0.25 s step below. OnComplete
  // belongs to the whole tween, not to each loop.
  Linear(10, 0.05f).SetLoops(4).OnComplete([&] { ++completes; });
  float y = 0;
  LinearOn(y, 10, 0.1f).SetLoops(-1, LoopType::Yoyo);
  engine.Tick(0.25f);  // 0.25 s: the yoyo is 2 loops and half way into the third (forward)
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(value, 10.0f);
  EXPECT_NEAR(y, 5, 0.01f);
}

TEST_F(TweenTest, FromFromToAndRelative) {
  float a = 0, b = 0;
  // Takes no getter: both ends are given, so there is no start value to read.
  tweens.FromTo([&](float v) { a = v; }, 2.0f, 6.0f, 1).SetEase(Ease::Linear);
  value = 0;
  Linear(20, 1).From(10);
  b = 5;
  // The end is an offset from the start value: 5 + 3 = 8. The rotation below works the same way,
  // 30 + 90 = 120 degrees.
  LinearOn(b, 3, 1).SetRelative();
  GameObject* g = engine.CreateObject("wheel");
  g->transform().SetLocalRotation(Quaternion::Euler(0, 30, 0));
  tweens.LocalRotateTo(g->transform(), Quaternion::Euler(0, 90, 0), 1).SetRelative();
  LogCapture log;
  float spare = 0;
  LinearOn(spare, 1, 1).From(Vector3{1, 2, 3});  // wrong kind: ignored, logged
  EXPECT_TRUE(log.Contains("another type"));

  engine.RunFrames(1);
  // One frame adds 10 / 60, about 0.17, to the start of 10, which fits the tolerance.
  EXPECT_NEAR(value, 10, 0.2f);  // starts at the From value, not at 0
  engine.RunFrames(29);
  EXPECT_NEAR(a, 4, 0.02f);
  EXPECT_NEAR(value, 15, 0.05f);
  engine.RunFrames(31);
  EXPECT_EQ(a, 6.0f);
  EXPECT_EQ(b, 8.0f);
  EXPECT_NEAR(g->transform().localEulerAngles().y, 120, 0.05f);
}

TEST_F(TweenTest, DelayedCallFiresOnceOnItsClock) {
  int scaled = 0, unscaled = 0, killed = 0, completed = 0;
  tweens.DelayedCall(0.5f, [&] { ++scaled; });
  tweens.DelayedCall(
      0.5f, [&] { ++unscaled; }, true);
  tweens.DelayedCall(0.5f, [&] { ++killed; }).SetId("k");
  tweens.DelayedCall(5, [&] { ++completed; }).SetId("c");
  engine.time().timeScale = 0;
  engine.RunSeconds(1);
  EXPECT_EQ(scaled, 0);
  EXPECT_EQ(unscaled, 1);
  tweens.Kill("k");
  tweens.Kill("c", true);  // completing a delayed call makes the call now
  EXPECT_EQ(completed, 1);
  engine.time().timeScale = 1;
  // Together with the next 0.1 s this straddles the 0.5 s mark at 0.55 s. The second spent at time
  // scale 0 must not count towards it.
  engine.RunSeconds(0.45f);
  EXPECT_EQ(scaled, 0);
  engine.RunSeconds(0.1f);
  EXPECT_EQ(scaled, 1);
  // Runs past the 5 s at which call "c" was due, to show that completing it early used it up.
  engine.RunSeconds(5);
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(unscaled, 1);
  EXPECT_EQ(killed, 0);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, StaleHandleDoesNotReachANewerTween) {
  Tween old = Linear(1, 0.1f);
  engine.RunFrames(10);  // over, and swept
  ASSERT_FALSE(old.IsActive());
  float b = 0;
  Tween fresh = LinearOn(b, 1, 1);  // may reuse the old tween's handle entry
  old.Kill();
  old.Pause();
  // Any of these reaching the newer tween would show: the delay would hold `b` at 0, and the
  // callback would raise `completes`.
  old.SetDelay(10).SetLoops(-1).OnComplete([&] { ++completes; });
  EXPECT_TRUE(fresh.IsPlaying());
  engine.RunFrames(61);
  EXPECT_EQ(b, 1.0f);
  EXPECT_EQ(completes, 0);
  Tween none;
  none.Kill(true);  // a default handle is inert
  EXPECT_FALSE(none.IsActive());
}

TEST_F(TweenTest, TransformShorthandsAndZeroDuration) {
  GameObject* parent = engine.CreateObject("parent");
  GameObject* child = engine.CreateObject("child", parent);
  parent->transform().SetPosition({10, 0, 0});
  // Must be created before the child's move. Run the other way round, each frame's scaling would
  // shift the child after its position had been written.
  tweens.ScaleTo(parent->transform(), 2, 0.5f);
  tweens.MoveTo(child->transform(), {10, 5, 0}, 0.5f);  // world, written after the scale each frame
  GameObject* wheel = engine.CreateObject("wheel");
  tweens.LocalEulerTo(wheel->transform(), {0, 270, 0}, 1).SetEase(Ease::Linear);  // past 180
  GameObject* turner = engine.CreateObject("turner");
  tweens.RotateTo(turner->transform(), Quaternion::Euler(0, 0, 90), 0);  // at once
  engine.RunFrames(1);
  EXPECT_NEAR(turner->transform().eulerAngles().z, 90, 0.01f);
  engine.RunFrames(29);
  // Halfway between the angles 0 and 270. Interpolating the rotations instead would take the short
  // way round, through -45 degrees.
  EXPECT_NEAR(wheel->transform().localEulerAngles().y, 135, 0.5f);
  engine.RunFrames(31);
  EXPECT_NEAR(wheel->transform().localEulerAngles().y, 270, 0.01f);
  EXPECT_EQ(parent->transform().localScale(), (Vector3{2, 2, 2}));
  // The world target was read and written in world space even though the parent scaled meanwhile.
  Vector3 p = child->transform().position();
  EXPECT_NEAR(p.x, 10, 1e-3f);
  // With the parent scaled to 2, the child's local height has to end at 2.5 to give 5 in world
  // space.
  EXPECT_NEAR(p.y, 5, 1e-3f);
}

TEST_F(TweenTest, CustomCurve) {
  Linear(10, 1).SetEase([](float t) { return t * t; });
  float punch = 1;
  LinearOn(punch, 3, 1).SetEase([](float t) { return std::sin(t * 3.14159265f); });  // out and back
  engine.RunFrames(30);
  // At t = 0.5 the square gives 0.25, so 2.5 of 10. The sine peaks at 1 there, which puts `punch`
  // at its full 3.
  EXPECT_NEAR(value, 2.5f, 0.05f);
  EXPECT_NEAR(punch, 3, 0.01f);
  engine.RunFrames(31);
  EXPECT_EQ(value, 10.0f);
  EXPECT_NEAR(punch, 1, 1e-5f);  // ends where the curve ends, not on the end value
}
