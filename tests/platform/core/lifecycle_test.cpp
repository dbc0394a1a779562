/*
 * Fixes the order and timing of component hooks, destruction, object handles, fixed steps and
 * engine systems. Most tests attach Recorders that write their hooks to a journal, step the engine
 * by hand with Tick or RunFrames, and compare the journal with the exact list expected. Awake and
 * OnEnable come as soon as an active object is complete, while Start waits for the next frame.
 * Destroy only queues, and the object goes at the end of a frame, whereas DestroyImmediate acts at
 * once. Ref handles and live object counts show that what was destroyed is really gone.
 */
#include <gtest/gtest.h>

#include "core_test_util.h"

namespace {

// An endless routine that counts once each time it is resumed, so the count shows whether it still
// runs. The int must outlive the routine, which keeps only the pointer.
Routine CountFrames(int* frames) {
  for (;;) {
    ++*frames;
    co_await NextFrame{};
  }
}

TEST(Lifecycle, HooksRunInOrderOverAWholeLife) {
  Journal j;
  Engine engine;
  GameObject* obj = engine.CreateObject("car");
  obj->AddComponent<Recorder>(&j);
  EXPECT_EQ(j, (Journal{"Awake", "OnEnable"}));  // at once, outside any build

  engine.Tick(1.0f / 60);
  engine.Tick(1.0f / 60);
  // The object is only queued here, so the third frame still gives it a full set of hooks before
  // OnDisable and OnDestroy.
  engine.Destroy(obj);
  engine.Tick(1.0f / 60);
  // Start comes before the first fixed step of the frame, as physics code expects its
  // set-up to be done before it is first stepped.
  EXPECT_EQ(j, (Journal{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate",
                        "FixedUpdate", "Update", "LateUpdate", "FixedUpdate", "Update",
                        "LateUpdate", "OnDisable", "OnDestroy"}));
}

TEST(Lifecycle, AwakeInsideABuildSeesTheWholeBuild) {
  Journal j, k;
  Engine engine;
  bool sawSibling = false, sawChild = false;
  {
    // While this scope is open Awake is held back. That is why onAwake can be set after
    // AddComponent has returned, and why the sibling and the child added later are there when it
    // runs.
    Engine::ConstructionScope scope(engine);
    GameObject* obj = engine.CreateObject("car");
    auto* rec = obj->AddComponent<Recorder>(&j);
    rec->onAwake = [&](Recorder& r) {
      sawSibling = r.GetComponent<Host>() != nullptr;
      sawChild = r.transform().Find("wheel") != nullptr;
    };
    obj->AddComponent<Host>();
    engine.CreateObject("wheel", obj);
    EXPECT_TRUE(j.empty());
  }
  EXPECT_EQ(j, (Journal{"Awake", "OnEnable"}));
  EXPECT_TRUE(sawSibling);
  EXPECT_TRUE(sawChild);

  // A template is a build too.
  bool templSawSibling = false;
  // The root's Awake must likewise wait until the whole build function has returned, or the Host
  // added last would not be found.
  Template t{"coin", [&](GameObject& root) {
               auto* rec = root.AddComponent<Recorder>(&k);
               rec->onAwake = [&](Recorder& r) {
                 templSawSibling = r.GetComponent<Host>() != nullptr;
               };
               root.AddComponent<Host>();
             }};
  GameObject* coin = engine.Instantiate(t, Vector3{1, 2, 3}, Quaternion::identity());
  EXPECT_EQ(k, (Journal{"Awake", "OnEnable"}));
  EXPECT_TRUE(templSawSibling);
  EXPECT_EQ(coin->name, "coin");
  EXPECT_FLOAT_EQ(coin->transform().position().y, 2);
}

TEST(Lifecycle, ObjectCreatedInactiveAwakesOnlyWhenActivated) {
  Journal j;
  Engine engine;
  GameObject* parent = nullptr;
  GameObject* child = nullptr;
  {
    Engine::ConstructionScope scope(engine);
    parent = engine.CreateObject("panel");
    parent->AddComponent<Recorder>(&j, "parent");
    child = engine.CreateObject("button", parent);
    child->AddComponent<Recorder>(&j, "child");
    // Switched off before the scope closes, so the held-back Awake calls do not happen at the end
    // of the build but wait for activation.
    parent->SetActive(false);
  }
  engine.RunFrames(3);
  EXPECT_TRUE(j.empty());

  // Activating the child alone changes nothing while its parent is off.
  child->SetActive(false);
  child->SetActive(true);
  EXPECT_TRUE(j.empty());

  parent->SetActive(true);
  // The parent finishes both of its hooks before the child gets its first.
  EXPECT_EQ(j, (Journal{"parent.Awake", "parent.OnEnable", "child.Awake", "child.OnEnable"}));
  j.clear();
  engine.Tick(1.0f / 60);
  EXPECT_EQ(Only(j, "child"),
            (Journal{"child.Start", "child.FixedUpdate", "child.Update", "child.LateUpdate"}));
}

TEST(Lifecycle, DisablingAComponentKeepsItsRoutines) {
  Journal j;
  Engine engine;
  auto* rec = engine.CreateObject("hud")->AddComponent<Recorder>(&j);
  int frames = 0;
  RoutineHandle h = rec->StartRoutine(CountFrames(&frames));
  engine.Tick(1.0f / 60);
  j.clear();

  rec->SetEnabled(false);
  EXPECT_EQ(j, (Journal{"OnDisable"}));
  EXPECT_FALSE(rec->isActiveAndEnabled());
  int before = frames;
  engine.RunFrames(5);
  // One resumption per frame, exactly as if the component were enabled: a routine depends on its
  // object being active, not on its component being enabled.
  EXPECT_EQ(frames, before + 5);
  EXPECT_TRUE(rec->IsRunning(h));
  EXPECT_EQ(j, (Journal{"OnDisable"}));  // no Update while disabled

  rec->SetEnabled(true);
  engine.Tick(1.0f / 60);
  // Enabling again repeats OnEnable but neither Awake nor Start, which a component gets once in
  // its life.
  EXPECT_EQ(j, (Journal{"OnDisable", "OnEnable", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST(Lifecycle, DeactivationStopsRoutinesAndReactivationSkipsAwakeAndStart) {
  Journal j;
  Engine engine;
  GameObject* obj = engine.CreateObject("panel");
  GameObject* child = engine.CreateObject("icon", obj);
  auto* rec = child->AddComponent<Recorder>(&j);
  int frames = 0;
  RoutineHandle h = rec->StartRoutine(CountFrames(&frames));
  engine.Tick(1.0f / 60);
  j.clear();

  // Unlike disabling the component in the test above, this ends the routine for good, even though
  // it is the parent that was switched off.
  obj->SetActive(false);  // the parent: the child goes inactive with it
  EXPECT_EQ(j, (Journal{"OnDisable"}));
  EXPECT_FALSE(rec->IsRunning(h));
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
  int before = frames;
  engine.RunFrames(3);
  EXPECT_EQ(frames, before);

  // Refused while inactive, with a warning.
  {
    LogCapture log;
    // The refused call returns a handle that tests false, and the routine's body never runs, as
    // the unchanged count at the end confirms.
    EXPECT_FALSE(rec->StartRoutine(CountFrames(&frames)));
    EXPECT_TRUE(log.Contains("inactive"));
  }

  obj->SetActive(true);
  engine.Tick(1.0f / 60);
  EXPECT_EQ(j, (Journal{"OnDisable", "OnEnable", "FixedUpdate", "Update", "LateUpdate"}));
  EXPECT_EQ(frames, before);  // a stopped routine stays stopped
}

TEST(Lifecycle, ComponentsAddedDuringUpdateStartNextFrame) {
  Journal j;
  Engine engine;
  auto* spawner = engine.CreateObject("spawner")->AddComponent<Recorder>(&j, "a");
  spawner->onUpdate = [&](Recorder& r) {
    // The Host serves as a mark that the spawning is done; without it every later Update would add
    // another "b".
    if (r.GetComponent<Host>()) return;
    r.gameObject().AddComponent<Host>();
    r.gameObject().AddComponent<Recorder>(&j, "b");
  };
  engine.Tick(1.0f / 60);
  // Awake and OnEnable run inside AddComponent, but the newcomer gets neither Update nor
  // LateUpdate in the frame that created it. Its Start then comes before its first fixed step.
  EXPECT_EQ(Only(j, "b"), (Journal{"b.Awake", "b.OnEnable"}));
  engine.Tick(1.0f / 60);
  EXPECT_EQ(Only(j, "b"), (Journal{"b.Awake", "b.OnEnable", "b.Start", "b.FixedUpdate", "b.Update",
                                   "b.LateUpdate"}));
}

// ---- destroy ---------------------------------------------------------------------------------

TEST(Destroy, IsDeferredToTheEndOfTheFrame) {
  Journal j;
  Engine engine;
  GameObject* target = engine.CreateObject("target");
  target->AddComponent<Recorder>(&j, "t");
  Ref<GameObject> ref = target;
  bool aliveInLateUpdate = false;
  auto* killer = engine.CreateObject("killer")->AddComponent<Recorder>(&j, "k");
  killer->onUpdate = [&](Recorder& r) {
    if (ref) r.engine().Destroy(ref.get());
  };
  // Looks at the target in LateUpdate, after the killer's Update has asked for its destruction,
  // and so reports whether the object outlives the rest of that frame.
  class Watcher : public Component {
   public:
    Ref<GameObject>* ref;
    bool* alive;
    void LateUpdate() override { *alive = static_cast<bool>(*ref); }
  };
  auto* w = engine.CreateObject("watcher")->AddComponent<Watcher>();
  // Both pointers start out unset and LateUpdate follows them, so they have to be filled in before
  // the first Tick.
  w->ref = &ref;
  w->alive = &aliveInLateUpdate;

  engine.Tick(1.0f / 60);
  EXPECT_TRUE(aliveInLateUpdate);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Only(j, "t.OnDestroy").size(), 1u);
  EXPECT_EQ(engine.Find("target"), nullptr);
}

TEST(Destroy, WithADelayWaitsScaledSeconds) {
  Engine engine;
  Ref<GameObject> ref = engine.CreateObject("fx");
  engine.Destroy(ref.get(), 0.5f);
  // 0.45 s is short of the 0.5 s delay, and the 0.1 s below brings the total to 0.55 s, just past
  // it.
  engine.RunSeconds(0.45f);
  EXPECT_TRUE(ref);
  engine.RunSeconds(0.1f);
  EXPECT_FALSE(ref);

  engine.time().timeScale = 0;  // paused: a delayed destroy waits
  Ref<GameObject> paused = engine.CreateObject("fx2");
  engine.Destroy(paused.get(), 0.1f);
  // A full second of real time passes, ten times the delay, but at time scale 0 none of it counts.
  // After the scale is restored, the 0.2 s that follow are enough.
  engine.RunSeconds(1);
  EXPECT_TRUE(paused);
  engine.time().timeScale = 1;
  engine.RunSeconds(0.2f);
  EXPECT_FALSE(paused);
}

TEST(Destroy, DelaysGivenInAnyOrderEachFallDue) {
  // A later delay first, then earlier ones, then one queued by a destroy hook while the due
  // ones are carried out: each goes at its own time, none earlier, none forgotten.
  Engine engine;
  // Queues another delayed destroy from inside OnDestroy, which means the engine's list of pending
  // destroys grows while it is being worked through.
  class Chain : public Component {
   public:
    Ref<GameObject> next;
    void OnDestroy() override {
      if (next) engine().Destroy(next.get(), 0.3f);
    }
  };
  Ref<GameObject> late = engine.CreateObject("late"), early = engine.CreateObject("early");
  Ref<GameObject> soon = engine.CreateObject("soon"), chained = engine.CreateObject("chained");
  // Queued latest first, so handling them in the order of the calls would let the 2 s entry hold
  // up the others.
  engine.Destroy(late.get(), 2.0f);
  engine.Destroy(early.get(), 1.0f);
  engine.Destroy(soon.get(), 0.5f);
  // The 0.3 s delay is counted from the death of `soon` at about 0.5 s, not from the start of the
  // test.
  soon->AddComponent<Chain>()->next = chained.get();
  engine.RunSeconds(0.45f);
  EXPECT_TRUE(soon && early && late && chained);
  engine.RunSeconds(0.1f);  // 0.55 s
  EXPECT_FALSE(soon);
  EXPECT_TRUE(chained);
  engine.RunSeconds(0.35f);  // 0.9 s: the chained one fell due at about 0.8 s
  EXPECT_FALSE(chained);
  EXPECT_TRUE(early && late);
  engine.RunSeconds(0.15f);  // 1.05 s
  EXPECT_FALSE(early);
  EXPECT_TRUE(late);
  engine.RunSeconds(1.0f);
  EXPECT_FALSE(late);
}

TEST(Destroy, TakesRoutinesInvokesAndOwnedSubscriptionsWithIt) {
  Engine engine;
  Event<int> changed;
  int frames = 0, invoked = 0, raised = 0;
  GameObject* obj = engine.CreateObject("coin");
  auto* host = obj->AddComponent<Host>();
  host->StartRoutine(CountFrames(&frames));
  // The earliest of these calls is due at 0.1 s, and the object is gone after a single frame of
  // about 0.017 s, so none may ever fire.
  host->Invoke("Blink", 1, [&] { ++invoked; });
  host->InvokeRepeating("Spin", 0.1f, 0.1f, [&] { ++invoked; });
  changed.Subscribe([&](int) { ++raised; }, host);
  changed.Subscribe([&](int) { ++raised; });  // not owned: stays

  size_t objects = LiveObjectCount();
  engine.Destroy(obj);
  engine.Tick(1.0f / 60);
  EXPECT_EQ(engine.liveRoutineCount(), 0u);
  // Two fewer: the object and its Host are counted separately.
  EXPECT_EQ(LiveObjectCount(), objects - 2);
  int framesAfter = frames;
  // Long enough for both the 1 s call and the repeating one to have shown themselves, had they
  // survived.
  engine.RunSeconds(2);
  EXPECT_EQ(frames, framesAfter);
  EXPECT_EQ(invoked, 0);
  EXPECT_EQ(engine.pendingInvokeCount(), 0u);
  EXPECT_EQ(changed.count(), 1u);
  changed.Raise(1);
  EXPECT_EQ(raised, 1);
}

TEST(Destroy, FromItsOwnUpdateIsSafeAndOnDestroyRunsOnce) {
  Journal j;
  Engine engine;
  GameObject* obj = engine.CreateObject("bomb");
  auto* rec = obj->AddComponent<Recorder>(&j);
  // Three requests in one Update, two for the object and one for the component that goes with it
  // anyway. They must add up to one OnDisable and one OnDestroy, after this frame's LateUpdate.
  rec->onUpdate = [](Recorder& r) {
    r.engine().Destroy(&r.gameObject());
    r.engine().Destroy(&r.gameObject());  // twice: still one OnDestroy
    r.engine().Destroy(&r);
  };
  Ref<GameObject> ref = obj;
  engine.RunFrames(3);
  EXPECT_FALSE(ref);
  EXPECT_EQ(j, (Journal{"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate",
                        "OnDisable", "OnDestroy"}));
}

TEST(Destroy, AParentTakesItsChildrenParentsFirst) {
  Journal j;
  Engine engine;
  size_t objects = LiveObjectCount();
  GameObject* car = engine.CreateObject("car");
  car->AddComponent<Recorder>(&j, "car");
  GameObject* wheel = engine.CreateObject("wheel", car);
  wheel->AddComponent<Recorder>(&j, "wheel");
  Ref<GameObject> wheelRef = wheel;
  Ref<Recorder> wheelRec = wheel->GetComponent<Recorder>();
  engine.Tick(1.0f / 60);
  j.clear();

  engine.Destroy(car);
  EXPECT_TRUE(wheelRef);
  engine.Tick(1.0f / 60);
  EXPECT_FALSE(wheelRef);
  EXPECT_FALSE(wheelRec);
  // The journal was cleared after OnEnable, so the prefix "car.On" picks out just the two closing
  // hooks and leaves the update hooks aside.
  EXPECT_EQ(Only(j, "car.On"), (Journal{"car.OnDisable", "car.OnDestroy"}));
  Journal ends;
  for (auto& e : j)
    if (e.find("OnDestroy") != std::string::npos) ends.push_back(e);
  // The parent's OnDestroy runs while the child has not yet had its own.
  EXPECT_EQ(ends, (Journal{"car.OnDestroy", "wheel.OnDestroy"}));
  EXPECT_EQ(LiveObjectCount(), objects);
}

TEST(Destroy, ImmediateDestroyFromOnDestroyDoesNotFreeTwice) {
  // Ported code often tears itself down from OnDestroy; under a sanitizer a second free or a
  // read of a freed tree shows here.
  Journal j;
  Engine engine;
  size_t objects = LiveObjectCount();
  GameObject* obj = engine.CreateObject("rig");
  auto* a = obj->AddComponent<Recorder>(&j, "a");
  obj->AddComponent<Recorder>(&j, "b");
  GameObject* child = engine.CreateObject("cam", obj);
  child->AddComponent<Recorder>(&j, "c");
  // Runs while the object is already being torn down, and asks for the same object to be destroyed
  // again. The request has to be ignored, not started afresh.
  a->onDestroy = [](Recorder& r) {
    r.engine().DestroyImmediate(r.GetComponent<Host>());  // none: a no-op
    r.engine().DestroyImmediate(&r.gameObject());
  };
  // The same from below: the child asks for its parent, whose destruction brought it here, and
  // then for itself.
  child->GetComponent<Recorder>()->onDestroy = [](Recorder& r) {
    r.engine().DestroyImmediate(r.gameObject().parent());
    r.engine().DestroyImmediate(&r);
  };
  engine.DestroyImmediate(obj);
  // Back to the count taken before the rig was built, so nothing was left behind, and each
  // OnDestroy below is seen exactly once.
  EXPECT_EQ(LiveObjectCount(), objects);
  EXPECT_EQ(Only(j, "a.OnDestroy").size(), 1u);
  EXPECT_EQ(Only(j, "b.OnDestroy").size(), 1u);
  EXPECT_EQ(Only(j, "c.OnDestroy").size(), 1u);

  // A component destroying itself from OnDestroy.
  auto* lone = engine.CreateObject("lone")->AddComponent<Recorder>(&j, "d");
  lone->onDestroy = [](Recorder& r) { r.engine().DestroyImmediate(&r); };
  engine.DestroyImmediate(lone);
  EXPECT_EQ(Only(j, "d.OnDestroy").size(), 1u);
  // Only the component was destroyed, so its object can still be found, now with an empty
  // component list.
  EXPECT_TRUE(engine.Find("lone")->components().empty());
}

TEST(Destroy, ComponentAloneLeavesItsObject) {
  Journal j;
  Engine engine;
  GameObject* obj = engine.CreateObject("car");
  auto* rec = obj->AddComponent<Recorder>(&j);
  obj->AddComponent<Host>();
  Ref<Recorder> ref = rec;
  engine.Tick(1.0f / 60);
  j.clear();
  engine.Destroy(rec);
  // Destroying a component is deferred just like destroying an object, so the handle holds until
  // the frame ends, and the component still gets that frame's updates.
  EXPECT_TRUE(ref);
  engine.Tick(1.0f / 60);
  EXPECT_FALSE(ref);
  EXPECT_EQ(obj->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(obj->GetComponent<Host>(), nullptr);
  EXPECT_EQ(j, (Journal{"FixedUpdate", "Update", "LateUpdate", "OnDisable", "OnDestroy"}));
}

// ---- handles ---------------------------------------------------------------------------------

TEST(Ref, AReusedSlotNeverAnswersForItsOldOwner) {
  Engine engine;
  GameObject* first = engine.CreateObject("first");
  Ref<GameObject> old = first;
  Ref<Host> oldHost = first->AddComponent<Host>();
  ObjectId oldId = old.id();
  engine.DestroyImmediate(first);
  EXPECT_FALSE(old);
  EXPECT_FALSE(oldHost);
  EXPECT_EQ(old.get(), nullptr);

  // The freed slots are handed out again, with a new generation.
  GameObject* second = engine.CreateObject("second");
  Ref<GameObject> fresh = second;
  // The index has to be the same for this test to mean anything: only then does the generation
  // alone tell the old handle from the new object.
  EXPECT_EQ(fresh.id().index, oldId.index);
  EXPECT_NE(fresh.id().generation, oldId.generation);
  EXPECT_FALSE(old);
  EXPECT_TRUE(fresh);
  EXPECT_EQ(fresh.get(), second);
  EXPECT_FALSE(Ref<GameObject>());
  // An id that was never assigned resolves to nothing.
  EXPECT_EQ(ResolveObject(ObjectId{}), nullptr);
  EXPECT_EQ(ResolveObject(ObjectId{1u << 30, 1}), nullptr);  // out of the table

  Ref<Component> base = second->AddComponent<Host>();  // converts to a base handle
  EXPECT_TRUE(base);
  engine.DestroyImmediate(second);
  EXPECT_FALSE(base);
}

// ---- fixed steps -----------------------------------------------------------------------------

class StepCounter : public Component {
 public:
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

TEST(FixedSteps, FollowScaledTime) {
  // At scale 1 a 1/60 s frame gives one step, so a step is 1/60 s of scaled time. At scale 0.5
  // each frame adds half a step, hence none and then one; at 0.25 it takes four frames to fill a
  // step.
  struct Case {
    float timeScale;
    std::vector<int> pattern;  // fixed steps in consecutive frames, repeating
  } cases[] = {{1.0f, {1}}, {0.5f, {0, 1}}, {0.25f, {0, 0, 0, 1}}, {2.0f, {2}}, {0.0f, {0}}};
  for (const Case& c : cases) {
    Engine engine;
    auto* counter = engine.CreateObject("body")->AddComponent<StepCounter>();
    engine.time().timeScale = c.timeScale;
    bool steady = true;
    // Over 600 frames, small rounding errors in the accumulated time would have room to build up
    // and move a step into a neighbouring frame.
    for (int frame = 0; frame < 600; ++frame) {
      int before = counter->steps;
      engine.Tick(1.0f / 60);
      int got = counter->steps - before;
      if (got != c.pattern[static_cast<size_t>(frame) % c.pattern.size()]) {
        steady = false;
        ADD_FAILURE() << "timeScale " << c.timeScale << " frame " << frame << ": " << got
                      << " steps";
        // After one slip the rest of the pattern would probably be off as well, so only the first
        // mismatch is reported.
        break;
      }
    }
    EXPECT_TRUE(steady);
    // Physics time may not drift away from game time, even where the steps per frame look right.
    EXPECT_NEAR(engine.time().fixedTime, engine.time().time, 1e-3) << c.timeScale;
  }
}

// Systems that each use some of the frame's stages; the engine skips the others after one call.
class StageLog : public EngineSystem {
 public:
  // `stages` holds the letters of the stages this system uses: B for BeforeFrame, F for FixedStep,
  // A for Animate. "BA" logs the first and the last and leaves out the fixed step.
  StageLog(Journal* j, std::string name, std::string stages)
      : j_(j), name_(std::move(name)), stages_(std::move(stages)) {}
  // Does not fall back to the base class when the letter is missing, unlike the two stages below,
  // where reaching the base version is what marks the stage as unused.
  void BeforeFrame(Engine& e) override {
    if (Uses('B')) Log("B");
    if (onBeforeFrame) onBeforeFrame(e);
  }
  void FixedStep(Engine& e, float dt) override {
    if (Uses('F'))
      Log("F");
    else
      EngineSystem::FixedStep(e, dt);
  }
  void Animate(Engine& e) override {
    if (Uses('A'))
      Log("A");
    else
      EngineSystem::Animate(e);
  }
  std::function<void(Engine&)> onBeforeFrame;

 private:
  bool Uses(char c) const { return stages_.find(c) != std::string::npos; }
  void Log(const char* stage) { j_->push_back(name_ + "." + stage); }
  Journal* j_;
  std::string name_, stages_;
};

TEST(Systems, EachStageKeepsTheSystemsThatUseItInTheOrderAdded) {
  Journal j;
  Engine engine;
  auto& a = engine.AddSystem<StageLog>(&j, "a", "BA");
  engine.AddSystem<StageLog>(&j, "b", "F");
  engine.AddSystem<StageLog>(&j, "c", "BFA");
  bool added = false;
  a.onBeforeFrame = [&](Engine& e) {  // joins from the next stage on, after the others
    // The new system is added while the engine is going through its systems for this very stage,
    // so the list grows during the walk.
    if (!added) e.AddSystem<StageLog>(&j, "d", "BA");
    added = true;
  };
  for (int frame = 0; frame < 3; ++frame) engine.Tick(1.0f / 60);
  // In the first frame d has no "d.B", as it joined during that stage, but it does have "d.A".
  // From the second frame on it takes its place in both, after a and c. System b appears only in
  // the fixed step.
  const Journal frame1 = {"a.B", "c.B", "b.F", "c.F", "a.A", "c.A", "d.A"};
  const Journal later = {"a.B", "c.B", "d.B", "b.F", "c.F", "a.A", "c.A", "d.A"};
  Journal want = frame1;
  for (int frame = 1; frame < 3; ++frame) want.insert(want.end(), later.begin(), later.end());
  EXPECT_EQ(j, want);
}

TEST(FixedSteps, ALongFrameIsClippedForPhysicsButNotForRealTime) {
  Engine engine;
  auto* counter = engine.CreateObject("body")->AddComponent<StepCounter>();
  engine.Tick(5.0f);  // a stall, or a headless jump of the clock
  // Unclipped, 5 s would mean 300 steps of 1/60 s in a single frame. The limit on deltaTime keeps
  // the physics work of one frame small.
  EXPECT_LE(counter->steps, 20);
  EXPECT_NEAR(engine.time().deltaTime, engine.time().maximumDeltaTime, 1e-6);
  EXPECT_FLOAT_EQ(engine.time().unscaledDeltaTime, 5.0f);
  // The real clock still moves by the full 5 s, so whatever is timed by it does not fall behind
  // after a stall.
  EXPECT_NEAR(engine.time().unscaledTimeAsDouble, 5.0, 1e-6);
  engine.Tick(-1.0f);  // nonsense from a frontend: no time at all
  // A negative step counts as zero, so the clock never runs backwards.
  EXPECT_NEAR(engine.time().unscaledTimeAsDouble, 5.0, 1e-6);
}

}  // namespace
