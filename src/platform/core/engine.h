#pragma once
// The engine: object tree, scenes, time, routines, delayed calls and the frame.
//
// Engine::Tick(dt) runs, in this order:
//   1. posted main-thread work; systems' BeforeFrame (input sampled); Start for components
//      created since the last frame, so their first fixed step finds them started
//   2. fixed steps while the accumulator allows: FixedUpdate, systems' FixedStep (physics and
//      its contact hooks)
//   3. the scene queue steps; Start for components created since step 1, then Update
//   4. routines resumed (scaled, real, next-frame and predicate waits), delayed invokes
//   5. systems' Animate (tweens)
//   6. LateUpdate
//   7. systems' Draw (the frontend, windowed only)
//   8. end-of-frame routines; deferred destroys carried out
// Everything runs on the main thread.

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/main_thread.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/template.h"
#include "platform/core/time.h"

class Application;

// A part of the platform that takes a slot in the frame (physics, tweens, input, drawing).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // The frame's stages a system takes part in, in the order they run.
  enum Stage : unsigned { kBeforeFrame, kFixedStep, kAnimate, kDraw, kStageCount };
  // The frame's hooks. Left alone, one says so the first time it runs, and the engine calls it
  // no more: most systems use one or two of them, and this runs every frame.
  virtual void BeforeFrame(Engine&) { Unused(kBeforeFrame); }            // step 1
  virtual void FixedStep(Engine&, float /*dt*/) { Unused(kFixedStep); }  // step 2
  virtual void Animate(Engine&) { Unused(kAnimate); }                    // step 5
  virtual void Draw(Engine&) { Unused(kDraw); }                          // step 7
  virtual void OnObjectDestroyed(GameObject&) {}    // before the object is freed
  virtual void OnComponentDestroyed(Component&) {}  // before the component is freed

 private:
  friend class Engine;
  void Unused(Stage stage) { unusedStages_ |= 1u << stage; }
  unsigned unusedStages_ = 0;
};

struct EngineOptions {
  bool realClock = false;                    // wall clock: real, or virtual from utcStart
  std::optional<Clock::TimePoint> utcStart;  // virtual clock's start; default: now
  uint64_t seed = 0x5EED;
};

// Ordered list of components with one hook (Update, LateUpdate or FixedUpdate). Removal leaves
// a hole that is compacted after the pass, so a component removed mid-pass is never called and
// the order of the others is kept.
class HookList {
 public:
  explicit HookList(int slot) : slot_(slot) {}
  void Add(Component* c);
  void Remove(Component* c);
  template <class F>
  void ForEach(F&& f);
  size_t size() const { return items_.size() - holes_; }

 private:
  void Compact();
  int slot_;
  std::vector<Component*> items_;
  size_t holes_ = 0;
  int depth_ = 0;
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- the frame -----------------------------------------------------------------------------
  void Tick(float unscaledDt);  // one frame of unscaledDt seconds
  void RunFrames(int frames, float dt = 1.0f / 60);
  void RunSeconds(float seconds, float dt = 1.0f / 60);  // unscaled seconds of frames
  template <class Pred>
  bool RunUntil(Pred pred, float maxSeconds, float dt = 1.0f / 60);

  // ---- services ------------------------------------------------------------------------------
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  const Clock& clock() const { return *clock_; }
  Clock::TimePoint UtcNow() const { return clock_->UtcNow(); }
  Random& random() { return random_; }
  MainThread& mainThread() { return mainThread_; }
  SceneManager& scenes() { return *scenes_; }
  Application& application() { return *application_; }
  bool quitRequested() const { return quitRequested_; }
  void Quit() { quitRequested_ = true; }

  template <class T, class... Args>
  T& AddSystem(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *s;
    for (auto& stage : stageSystems_) stage.push_back(s.get());
    systems_.push_back({SystemKey<T>(), std::move(s)});
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    for (auto& [key, s] : systems_)
      if (key == SystemKey<T>()) return static_cast<T*>(s.get());
    return nullptr;
  }

  // ---- objects -------------------------------------------------------------------------------
  GameObject* CreateObject(std::string name,
                           GameObject* parent = nullptr);  // root of the active (or building) scene
  GameObject* Instantiate(const Template& t, GameObject* parent = nullptr);
  GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation,
                          GameObject* parent = nullptr);
  void Destroy(GameObject* obj, float delay = 0);  // at the end of the frame (or after delay)
  void Destroy(Component* c, float delay = 0);
  void DestroyImmediate(GameObject* obj);  // now; never on the object running this call
  void DestroyImmediate(Component* c);
  void DontDestroyOnLoad(GameObject* obj);  // moves its root to the persistent scene

  GameObject* Find(std::string_view nameOrPath) const;  // active objects only
  GameObject* FindWithTag(std::string_view tag) const;  // active objects only
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  template <class F>
  void ForEachObject(F&& f, bool includeInactive) const;  // f(GameObject&)

  // Objects built inside a construction scope get Awake/OnEnable when the outermost scope ends.
  class ConstructionScope {
   public:
    explicit ConstructionScope(Engine& e) : e_(e) { ++e_.constructionDepth_; }
    ~ConstructionScope() { e_.EndConstruction(); }
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

   private:
    Engine& e_;
  };

  // ---- moved transforms ----------------------------------------------------------------------
  // Transforms changed (or re-parented) since the last clear, each once, in order of their first
  // change; an entry is null when its object was freed since. The physics system reads and clears
  // it at each step, so a step visits only what moved.
  const std::vector<Transform*>& movedTransforms() const { return movedTransforms_; }
  void ClearMovedTransforms();

  // ---- counters for tests and benchmarks ------------------------------------------------------
  size_t liveRoutineCount() const;
  size_t pendingInvokeCount() const { return invokes_.size(); }
  size_t updateListSize() { return updateList_.size(); }

 private:
  friend class Component;
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  struct Invocation {
    uint64_t seq;
    Component* owner;
    ObjectId ownerId;
    std::string name;
    double due;
    float rate;  // > 0: repeating
    std::function<void()> fn;
  };
  struct PendingDestroy {
    ObjectId target;
    double due;
    bool isComponent;
  };

  // life cycle plumbing
  void OnAttached(Component* c);
  void RefreshComponent(Component* c);
  void RefreshTree(GameObject* g);
  void DestroyNow(GameObject* g);
  void DestroyComponentNow(Component* c);
  void TearDownTree(GameObject* g);
  void EndConstruction();
  void RunStarts();
  void RunFixedSteps();
  void DestroyDue(bool all);
  std::unique_ptr<GameObject> Detach(GameObject* g);

  // routines
  RoutineHandle StartRoutine(Component* owner, Routine r);
  void StopRoutine(Component* owner, RoutineHandle h);
  void StopRoutinesOf(Component* owner);
  void ReleaseRoutinesOf(Component* owner);  // stop, and forget the owner: it is being freed
  bool IsRunning(RoutineHandle h) const;
  bool PredicateHolds(RoutineTask& t);  // a WaitUntil predicate; a throw ends the routine
  void ResumeRoutines(bool endOfFrame);
  void Resume(RoutineTask& t);
  void FinishTask(RoutineTask& t);
  void RunInvokes();
  // By index: a hook may add a system (the first Tweens(engine) from a callback, say); the new
  // one takes part from the next frame's stage on.
  template <class F>
  void ForEachSystem(F&& f) {
    size_t n = systems_.size();
    for (size_t i = 0; i < n; ++i) f(*systems_[i].second);
  }
  // One of the frame's stages, by index as above, over the systems that use it; those that turn
  // out not to leave it afterwards.
  template <class F>
  void RunStage(EngineSystem::Stage stage, F&& f) {
    std::vector<EngineSystem*>& list = stageSystems_[stage];
    const unsigned bit = 1u << stage;
    bool unused = false;
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
      EngineSystem* s = list[i];
      f(*s);
      unused = unused || (s->unusedStages_ & bit);
    }
    if (unused)
      std::erase_if(list, [bit](EngineSystem* s) { return (s->unusedStages_ & bit) != 0; });
  }
  void CancelAllInvokesOf(Component* c);

  Time time_;
  std::vector<Transform*> movedTransforms_;  // outlives the objects: they leave it when freed
  size_t movedHoles_ = 0;                    // null entries in it
  std::unique_ptr<Clock> clock_;
  Random random_;
  MainThread mainThread_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<SceneManager> scenes_;
  // A system's kind, by the address of a variable of its own: a type_index would compare names
  // (strcmp) for every other system passed on the way, and systems are asked for every frame.
  template <class T>
  static const void* SystemKey() {
    static const char key = 0;
    return &key;
  }
  std::vector<std::pair<const void*, std::unique_ptr<EngineSystem>>> systems_;
  std::array<std::vector<EngineSystem*>, EngineSystem::kStageCount>
      stageSystems_;  // of systems_, in the same order
  HookList updateList_{0}, lateUpdateList_{1}, fixedUpdateList_{2};
  std::vector<Component*> startQueue_;
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  uint64_t nextTaskId_ = 1;
  std::vector<Invocation> invokes_;
  uint64_t nextInvokeSeq_ = 1;
  std::vector<PendingDestroy> destroys_;
  double nextDestroy_ = std::numeric_limits<double>::infinity();  // the earliest due of them
  std::vector<GameObject*> tearingDown_;  // objects whose destroy hooks are running, innermost last
  std::vector<Component*> awakeQueue_;    // components attached inside a construction scope
  int constructionDepth_ = 0;
  Scene* buildingScene_ = nullptr;  // where CreateObject puts roots while a scene builds
  double fixedAccumulator_ = 0;
  bool quitRequested_ = false;
  bool shuttingDown_ = false;
};

// ---- template members ------------------------------------------------------------------------
template <class F>
void HookList::ForEach(F&& f) {
  ++depth_;
  size_t n = items_.size();  // components added during the pass wait for the next one
  for (size_t i = 0; i < n; ++i)
    if (Component* c = items_[i]) f(c);
  if (--depth_ == 0 && holes_ > 0) Compact();
}

template <class Pred>
bool Engine::RunUntil(Pred pred, float maxSeconds, float dt) {
  double end = time_.unscaledTimeAsDouble + maxSeconds;
  while (!pred()) {
    if (time_.unscaledTimeAsDouble >= end) return false;
    Tick(dt);
  }
  return true;
}

template <class F>
void Engine::ForEachObject(F&& f, bool includeInactive) const {
  // Loaded scenes in load order, then the persistent one; depth first, parents first.
  std::vector<const GameObject*> stack;
  for (int i = 0; i <= scenes_->sceneCount(); ++i) {
    const Scene* s =
        i < scenes_->sceneCount() ? scenes_->GetSceneAt(i) : scenes_->persistentScene();
    for (auto it = s->roots_.rbegin(); it != s->roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      const GameObject* g = stack.back();
      stack.pop_back();
      if (!includeInactive && (g->destroyPending_ || !g->activeSelf_)) continue;
      f(const_cast<GameObject&>(*g));
      for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it)
        stack.push_back(it->get());
    }
  }
}

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
  T* found = nullptr;
  ForEachObject(
      [&](GameObject& g) {
        if (found) return;
        for (auto& c : g.components())
          if (auto* t = dynamic_cast<T*>(c.get());
              t && !c->destroyed_ && (includeInactive || c->enabled())) {
            found = t;
            return;
          }
      },
      includeInactive);
  return found;
}

template <class T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  ForEachObject(
      [&](GameObject& g) {
        for (auto& c : g.components())
          if (auto* t = dynamic_cast<T*>(c.get());
              t && !c->destroyed_ && (includeInactive || c->enabled()))
            out.push_back(t);
      },
      includeInactive);
  return out;
}
