#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/app/application.h"

// ---- HookList ----------------------------------------------------------------------------------

void HookList::Add(Component* c) {
  if (c->hookIndex_[slot_] >= 0) return;
  c->hookIndex_[slot_] = static_cast<int>(items_.size());
  items_.push_back(c);
}

void HookList::Remove(Component* c) {
  int i = c->hookIndex_[slot_];
  if (i < 0) return;
  items_[static_cast<size_t>(i)] = nullptr;
  c->hookIndex_[slot_] = -1;
  ++holes_;
  // Compacting on every removal made tearing down a big scene quadratic; the holes are skipped
  // by the passes and squeezed out once they are half of the list, or after the next pass.
  if (depth_ == 0 && holes_ * 2 > items_.size()) Compact();
}

void HookList::Compact() {
  size_t w = 0;
  for (size_t r = 0; r < items_.size(); ++r) {
    if (!items_[r]) continue;
    items_[w] = items_[r];
    items_[w]->hookIndex_[slot_] = static_cast<int>(w);
    ++w;
  }
  items_.resize(w);
  holes_ = 0;
}

// ---- Engine: construction and the frame
// ----------------------------------------------------------

Engine::Engine(EngineOptions options)
    : random_(options.seed), application_(std::make_unique<Application>()) {
  if (options.realClock) {
    clock_ = std::make_unique<RealClock>();
  } else {
    clock_ = std::make_unique<VirtualClock>(
        options.utcStart.value_or(std::chrono::system_clock::now()), time_);
  }
  scenes_ = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
  shuttingDown_ = true;
  scenes_->UnloadAll();
  DestroyDue(true);
  for (auto& t : tasks_)
    if (t->root) t->root.destroy();
  tasks_.clear();
  invokes_.clear();
  for (auto& stage : stageSystems_) stage.clear();
  systems_.clear();
}

void Engine::Tick(float unscaledDt) {
  Time& t = time_;
  if (!std::isfinite(unscaledDt) || unscaledDt < 0) unscaledDt = 0;
  ++t.frameCount;
  // Only scaled time is clipped: a stall must not ask physics for a burst of steps, but the
  // clock, realtime waits and unscaled tweens stay true to the time that really went by.
  t.unscaledDeltaTime = unscaledDt;
  t.unscaledTimeAsDouble += unscaledDt;
  t.unscaledTime = static_cast<float>(t.unscaledTimeAsDouble);
  float scale = std::max(0.0f, t.timeScale);
  t.deltaTime = std::min(unscaledDt, t.maximumDeltaTime) * scale;
  t.timeAsDouble += t.deltaTime;
  t.time = static_cast<float>(t.timeAsDouble);

  // 1. posted work, input
  mainThread_.Drain();
  RunStage(EngineSystem::kBeforeFrame, [&](EngineSystem& s) { s.BeforeFrame(*this); });
  // Components made since the last frame start before the fixed steps, so that their first
  // FixedUpdate (and the physics step after it) finds their Start done.
  RunStarts();
  // 2. fixed steps
  RunFixedSteps();
  // 3. scenes, Start, Update
  scenes_->Step();
  RunStarts();
  updateList_.ForEach([](Component* c) {
    if (!c->started_) return;  // created this frame by another Update: starts next frame
    c->Update();
    if (c->unusedHooks_ & Component::kUpdateBit) c->engine().updateList_.Remove(c);
  });
  // 4. routines and delayed calls
  ResumeRoutines(false);
  RunInvokes();
  // 5. tweens
  RunStage(EngineSystem::kAnimate, [&](EngineSystem& s) { s.Animate(*this); });
  // 6. LateUpdate
  lateUpdateList_.ForEach([](Component* c) {
    if (!c->started_) return;
    c->LateUpdate();
    if (c->unusedHooks_ & Component::kLateUpdateBit) c->engine().lateUpdateList_.Remove(c);
  });
  // 7. drawing
  RunStage(EngineSystem::kDraw, [&](EngineSystem& s) { s.Draw(*this); });
  // 8. end of frame
  ResumeRoutines(true);
  DestroyDue(false);
}

void Engine::RunFrames(int frames, float dt) {
  for (int i = 0; i < frames; ++i) Tick(dt);
}

void Engine::RunSeconds(float seconds, float dt) {
  double end = time_.unscaledTimeAsDouble + seconds - 1e-9;
  while (time_.unscaledTimeAsDouble < end) Tick(dt);
}

void Engine::RunFixedSteps() {
  Time& t = time_;
  fixedAccumulator_ += t.deltaTime;
  // Tolerance: sixty frames of 1/60 s must give sixty steps despite rounding.
  const double step = t.fixedDeltaTime;
  int guard = 0;
  while (fixedAccumulator_ + 1e-7 >= step && guard++ < 64) {
    fixedAccumulator_ -= step;
    t.inFixedTimeStep = true;
    t.fixedTimeAsDouble += step;
    t.fixedTime = static_cast<float>(t.fixedTimeAsDouble);
    fixedUpdateList_.ForEach([](Component* c) {
      if (!c->started_) return;
      c->FixedUpdate();
      if (c->unusedHooks_ & Component::kFixedUpdateBit) c->engine().fixedUpdateList_.Remove(c);
    });
    RunStage(EngineSystem::kFixedStep,
             [&](EngineSystem& s) { s.FixedStep(*this, t.fixedDeltaTime); });
    t.inFixedTimeStep = false;
  }
  if (guard > 64) fixedAccumulator_ = 0;  // a tiny fixedDeltaTime: drop the backlog, never spiral
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
}

void Engine::RunStarts() {
  // Start may create components; theirs run in this same pass.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c) continue;
    c->startQueued_ = false;
    // A component destroyed since it was queued (in its own Awake, say) never starts.
    if (c->started_ || c->destroyed_ || c->destroyPending_ || c->gameObject_->destroyPending_ ||
        !c->isActiveAndEnabled())
      continue;
    c->started_ = true;
    c->Start();
  }
  startQueue_.clear();
}

// ---- life cycle -------------------------------------------------------------------------------

void Engine::OnAttached(Component* c) {
  if (constructionDepth_ > 0) {
    awakeQueue_.push_back(c);
    return;
  }
  RefreshComponent(c);
}

void Engine::EndConstruction() {
  if (--constructionDepth_ > 0) return;
  // Awake then OnEnable per component, in the order they were added.
  std::vector<Component*> queue;
  queue.swap(awakeQueue_);
  std::vector<ObjectId> ids;
  ids.reserve(queue.size());
  for (Component* c : queue) ids.push_back(c->id());
  for (size_t i = 0; i < queue.size(); ++i)
    if (ResolveObject(ids[i])) RefreshComponent(queue[i]);
}

void Engine::RefreshComponent(Component* c) {
  if (c->destroyed_) return;
  GameObject& g = *c->gameObject_;
  if (constructionDepth_ > 0 && !c->awoken_) {  // still being built: the queue handles it
    if (!g.activeInHierarchy()) StopRoutinesOf(c);
    return;
  }
  bool active = g.activeInHierarchy() && !g.destroyPending_;
  ObjectId id = c->id();
  if (active && !c->awoken_) {
    c->awoken_ = true;
    c->Awake();
    if (!ResolveObject(id) || c->destroyed_) return;
    active = g.activeInHierarchy();
  }
  bool want = active && c->enabled_ && c->awoken_;
  if (want && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    updateList_.Add(c);
    lateUpdateList_.Add(c);
    fixedUpdateList_.Add(c);
    if (!c->started_ && !c->startQueued_) {
      c->startQueued_ = true;
      startQueue_.push_back(c);
    }
    c->OnEnable();
  } else if (!want && c->enabledCalled_) {
    c->enabledCalled_ = false;
    updateList_.Remove(c);
    lateUpdateList_.Remove(c);
    fixedUpdateList_.Remove(c);
    c->OnDisable();
  }
  if (ResolveObject(id) && !g.activeInHierarchy())
    StopRoutinesOf(c);  // deactivation stops routines
}

void Engine::RefreshTree(GameObject* root) {
  // Parent first, then children, as a depth-first walk by handle: a hook may destroy or move
  // objects while the walk runs.
  std::vector<Ref<GameObject>> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back().get();
    stack.pop_back();
    if (!g) continue;
    std::vector<Ref<Component>> refs;
    refs.reserve(g->components_.size());
    for (auto& c : g->components_) refs.emplace_back(c.get());
    for (auto& r : refs)
      if (Component* c = r.get()) RefreshComponent(c);
    if (!ResolveObject(root->id())) return;
    for (auto it = g->children_.rbegin(); it != g->children_.rend(); ++it)
      stack.emplace_back(it->get());
  }
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
  auto node = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* g = node.get();
  if (parent) {
    g->parent_ = parent;
    parent->children_.push_back(std::move(node));
  } else {
    Scene* s = buildingScene_ ? buildingScene_ : scenes_->GetActiveScene();
    if (!s) s = scenes_->persistentScene();
    g->scene_ = s;
    s->roots_.push_back(std::move(node));
  }
  return g;
}

GameObject* Engine::Instantiate(const Template& t, GameObject* parent) {
  ConstructionScope scope(*this);
  GameObject* g = CreateObject(t.name, parent);
  if (t.build) t.build(*g);
  return g;
}

GameObject* Engine::Instantiate(const Template& t, Vector3 position, Quaternion rotation,
                                GameObject* parent) {
  ConstructionScope scope(*this);
  GameObject* g = CreateObject(t.name, parent);
  g->transform().SetPosition(position);
  g->transform().SetRotation(rotation);
  if (t.build) t.build(*g);
  return g;
}

void Engine::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  GameObject* root = &obj->transform().root()->gameObject();
  Scene* from = root->scene_;
  Scene* to = scenes_->persistentScene();
  if (from == to) return;
  auto& roots = from->roots_;
  for (size_t i = 0; i < roots.size(); ++i)
    if (roots[i].get() == root) {
      auto node = std::move(roots[i]);
      roots.erase(roots.begin() + static_cast<long>(i));
      root->scene_ = to;
      to->roots_.push_back(std::move(node));
      return;
    }
}

std::unique_ptr<GameObject> Engine::Detach(GameObject* g) {
  auto& list = g->parent_ ? g->parent_->children_ : g->scene_->roots_;
  // From the back: an unload frees roots newest first, and a forward search made that quadratic.
  for (size_t i = list.size(); i-- > 0;)
    if (list[i].get() == g) {
      auto node = std::move(list[i]);
      list.erase(list.begin() + static_cast<long>(i));
      return node;
    }
  return nullptr;
}

// ---- destroy ----------------------------------------------------------------------------------

void Engine::Destroy(GameObject* obj, float delay) {
  if (!obj) return;
  if (delay <= 0) obj->destroyPending_ = true;
  destroys_.push_back({obj->id(), time_.timeAsDouble + std::max(0.0f, delay), false});
  nextDestroy_ = std::min(nextDestroy_, destroys_.back().due);
}

void Engine::Destroy(Component* c, float delay) {
  if (!c) return;
  if (delay <= 0) c->destroyPending_ = true;
  destroys_.push_back({c->id(), time_.timeAsDouble + std::max(0.0f, delay), true});
  nextDestroy_ = std::min(nextDestroy_, destroys_.back().due);
}

void Engine::DestroyImmediate(GameObject* obj) {
  if (obj) DestroyNow(obj);
}

void Engine::DestroyImmediate(Component* c) {
  if (c) DestroyComponentNow(c);
}

void Engine::DestroyDue(bool all) {
  // Most frames nothing is due: the earliest time is kept, so they look at no entry.
  if (destroys_.empty() || (!all && nextDestroy_ > time_.timeAsDouble + 1e-9)) return;
  std::vector<PendingDestroy> due;
  nextDestroy_ = std::numeric_limits<double>::infinity();
  std::erase_if(destroys_, [&](const PendingDestroy& d) {
    if (all || d.due <= time_.timeAsDouble + 1e-9) {
      due.push_back(d);
      return true;
    }
    nextDestroy_ = std::min(nextDestroy_, d.due);
    return false;
  });
  for (auto& d : due) {
    Object* o = ResolveObject(d.target);
    if (!o) continue;
    if (d.isComponent) {
      DestroyComponentNow(static_cast<Component*>(o));
    } else {
      DestroyNow(static_cast<GameObject*>(o));
    }
  }
}

void Engine::TearDownTree(GameObject* g) {
  // OnDisable then OnDestroy for every component below, parents first.
  g->destroyPending_ = true;
  for (size_t i = 0; i < g->components_.size(); ++i) {
    Component* c = g->components_[i].get();
    if (c->destroyed_) continue;
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      updateList_.Remove(c);
      lateUpdateList_.Remove(c);
      fixedUpdateList_.Remove(c);
      c->OnDisable();
    }
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
  }
  for (size_t i = 0; i < g->children_.size(); ++i) TearDownTree(g->children_[i].get());
}

namespace {
void CollectComponents(GameObject* g, std::vector<Component*>& out,
                       std::vector<GameObject*>& objs) {
  objs.push_back(g);
  for (auto& c : g->components()) out.push_back(c.get());
  for (auto& ch : g->children()) CollectComponents(ch.get(), out, objs);
}
}  // namespace

void Engine::DestroyNow(GameObject* g) {
  // A hook of the tree being torn down may ask again for it or for a part of it; the outer call
  // finishes the job, and freeing here would pull the tree from under it.
  for (const GameObject* a = g; a; a = a->parent_)
    if (a->destroying_) return;
  for (const GameObject* busy : tearingDown_)
    if (busy->transform().IsChildOf(&g->transform())) {  // a part of it is mid-teardown
      Destroy(g);
      return;
    }
  g->destroying_ = true;
  tearingDown_.push_back(g);
  TearDownTree(g);
  tearingDown_.pop_back();
  std::vector<Component*> comps;
  std::vector<GameObject*> objs;
  CollectComponents(g, comps, objs);
  for (Component* c : comps) {
    ReleaseRoutinesOf(c);
    CancelAllInvokesOf(c);
    updateList_.Remove(c);
    lateUpdateList_.Remove(c);
    fixedUpdateList_.Remove(c);
    ForEachSystem([&](EngineSystem& s) { s.OnComponentDestroyed(*c); });
  }
  for (GameObject* o : objs) ForEachSystem([&](EngineSystem& s) { s.OnObjectDestroyed(*o); });
  for (Component*& c : startQueue_)
    if (std::find(comps.begin(), comps.end(), c) != comps.end()) c = nullptr;
  std::erase_if(awakeQueue_, [&](Component* c) {
    return std::find(comps.begin(), comps.end(), c) != comps.end();
  });
  std::unique_ptr<GameObject> node = Detach(g);  // freed here, with its subtree
}

void Engine::DestroyComponentNow(Component* c) {
  if (c->destroying_) return;  // asked again from its own OnDisable / OnDestroy
  for (const GameObject* a = c->gameObject_; a; a = a->parent_)
    if (a->destroying_) return;  // its object's teardown takes it
  c->destroying_ = true;
  if (!c->destroyed_) {
    tearingDown_.push_back(c->gameObject_);  // its object must outlive these hooks
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      c->OnDisable();
    }
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
    tearingDown_.pop_back();
  }
  ReleaseRoutinesOf(c);
  CancelAllInvokesOf(c);
  updateList_.Remove(c);
  lateUpdateList_.Remove(c);
  fixedUpdateList_.Remove(c);
  ForEachSystem([&](EngineSystem& s) { s.OnComponentDestroyed(*c); });
  for (Component*& q : startQueue_)
    if (q == c) q = nullptr;
  std::erase(awakeQueue_, c);
  auto& list = c->gameObject_->components_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == c) {
      auto node = std::move(list[i]);
      list.erase(list.begin() + static_cast<long>(i));
      return;
    }
}

void Engine::CancelAllInvokesOf(Component* c) {
  for (auto& inv : invokes_)
    if (inv.owner == c) inv.owner = nullptr;
}

// ---- find -------------------------------------------------------------------------------------

GameObject* Engine::Find(std::string_view nameOrPath) const {
  GameObject* found = nullptr;
  if (nameOrPath.find('/') != std::string_view::npos) {
    // "/a/b" starts at a root; "a/b" may start at any object.
    std::string_view path = nameOrPath;
    bool fromRoot = path[0] == '/';
    if (fromRoot) path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    ForEachObject(
        [&](GameObject& g) {
          if (found || (fromRoot && g.parent()) || g.name != first) return;
          if (Transform* t = g.transform().Find(rest); t && t->gameObject().activeInHierarchy())
            found = &t->gameObject();
        },
        false);
    return found;
  }
  ForEachObject(
      [&](GameObject& g) {
        if (!found && g.name == nameOrPath) found = &g;
      },
      false);
  return found;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  ForEachObject(
      [&](GameObject& g) {
        if (!found && g.tag == tag) found = &g;
      },
      false);
  return found;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  ForEachObject(
      [&](GameObject& g) {
        if (g.tag == tag) out.push_back(&g);
      },
      false);
  return out;
}

// ---- routines ---------------------------------------------------------------------------------

double RoutineScaledNow(const RoutineTask& t) {
  return t.engine->time().timeAsDouble;
}
double RoutineRealNow(const RoutineTask& t) {
  return t.engine->time().unscaledTimeAsDouble;
}
int64_t RoutineFrame(const RoutineTask& t) {
  return t.engine->time().frameCount;
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.parent) {
    p.task->leaf = p.parent;
    return p.parent;
  }
  return std::noop_coroutine();
}

Routine::Handle Routine::await_suspend(Handle parent) noexcept {
  RoutineTask* task = parent.promise().task;
  h_.promise().task = task;
  h_.promise().parent = parent;
  task->leaf = h_;
  return h_;
}

RoutineHandle Engine::StartRoutine(Component* owner, Routine r) {
  if (!r) return {};
  if (!owner->gameObject().activeInHierarchy() || owner->destroyed_) {
    spdlog::warn("StartRoutine on inactive object '{}' ignored", owner->name());
    return {};
  }
  auto task = std::make_unique<RoutineTask>();
  task->id = nextTaskId_++;
  task->engine = this;
  task->owner = owner;
  task->root = r.release();
  task->root.promise().task = task.get();
  task->leaf = task->root;
  RoutineTask& t = *task;
  tasks_.push_back(std::move(task));
  ++owner->routineCount_;
  RoutineHandle handle{t.id};
  Resume(t);
  return handle;
}

void Engine::Resume(RoutineTask& t) {
  t.wait = {};
  t.running = true;
  t.leaf.resume();
  t.running = false;
  if (t.root.done() || t.stopped) FinishTask(t);
}

void Engine::FinishTask(RoutineTask& t) {
  if (!t.root) return;
  if (t.root.done() && t.root.promise().error) {
    try {
      std::rethrow_exception(t.root.promise().error);
    } catch (const std::exception& e) {
      spdlog::error("routine of '{}' failed: {}", t.owner ? t.owner->name() : "?", e.what());
    } catch (...) {
      spdlog::error("routine of '{}' failed", t.owner ? t.owner->name() : "?");
    }
  }
  t.root.destroy();
  t.root = {};
  t.leaf = {};
  t.stopped = true;
  if (t.owner) --t.owner->routineCount_;
  t.owner = nullptr;
}

void Engine::StopRoutine(Component* owner, RoutineHandle h) {
  if (!h) return;
  for (auto& t : tasks_)
    if (t->id == h.id && t->owner == owner && t->root) {
      t->stopped = true;
      if (!t->running) FinishTask(*t);
      return;
    }
}

void Engine::StopRoutinesOf(Component* owner) {
  if (owner->routineCount_ == 0) return;
  for (auto& t : tasks_)
    if (t->owner == owner && t->root) {
      t->stopped = true;
      if (!t->running) FinishTask(*t);
    }
}

void Engine::ReleaseRoutinesOf(Component* owner) {
  // The owner is about to be freed. A routine of its own that is running right now (it swapped
  // the scene away, say) can only be finished when it suspends, and must not find its owner then.
  StopRoutinesOf(owner);
  for (auto& t : tasks_)
    if (t->owner == owner) t->owner = nullptr;
  owner->routineCount_ = 0;
}

bool Engine::IsRunning(RoutineHandle h) const {
  if (!h) return false;
  for (auto& t : tasks_)
    if (t->id == h.id) return t->root && !t->stopped;
  return false;
}

void Engine::ClearMovedTransforms() {
  for (Transform* t : movedTransforms_)
    if (t) t->moveSlot_ = -1;
  movedTransforms_.clear();
  movedHoles_ = 0;
}

size_t Engine::liveRoutineCount() const {
  size_t n = 0;
  for (auto& t : tasks_)
    if (t->root) ++n;
  return n;
}

bool Engine::PredicateHolds(RoutineTask& t) {
  if (!t.wait.predicate) return true;
  // The predicate runs here, outside the coroutine, so its exception is not the routine's to
  // catch: it ends that routine alone, as a throw inside the routine would.
  try {
    return t.wait.predicate();
  } catch (const std::exception& e) {
    spdlog::error("routine of '{}' failed in its wait: {}", t.owner ? t.owner->name() : "?",
                  e.what());
  } catch (...) {
    spdlog::error("routine of '{}' failed in its wait", t.owner ? t.owner->name() : "?");
  }
  t.stopped = true;
  FinishTask(t);
  return false;
}

void Engine::ResumeRoutines(bool endOfFrame) {
  const double now = time_.timeAsDouble, real = time_.unscaledTimeAsDouble;
  const int64_t frame = time_.frameCount;
  size_t n = tasks_.size();  // routines started while resuming wait for the next pass
  for (size_t i = 0; i < n; ++i) {
    RoutineTask& t = *tasks_[i];
    if (!t.root || t.stopped || t.running) continue;
    const WaitState& w = t.wait;
    bool ready = false;
    if (endOfFrame) {
      ready = w.kind == WaitKind::EndOfFrame;
    } else {
      switch (w.kind) {
        case WaitKind::None:
          ready = true;
          break;
        case WaitKind::Seconds:
          ready = now + 1e-9 >= w.until && frame > w.frame;
          break;
        case WaitKind::Realtime:
          ready = real + 1e-9 >= w.until && frame > w.frame;
          break;
        case WaitKind::NextFrame:
          ready = frame > w.frame;
          break;
        case WaitKind::EndOfFrame:
          ready = false;
          break;
        case WaitKind::Until:
          ready = frame > w.frame && PredicateHolds(t);
          break;
      }
    }
    if (ready) Resume(t);
  }
  std::erase_if(tasks_,
                [](const std::unique_ptr<RoutineTask>& t) { return !t->root && !t->running; });
}

void Engine::RunInvokes() {
  if (invokes_.empty()) return;
  const double now = time_.timeAsDouble;
  size_t n = invokes_.size();
  std::vector<uint64_t> dueSeqs;
  for (size_t i = 0; i < n; ++i)
    if (invokes_[i].owner && invokes_[i].due <= now + 1e-9) dueSeqs.push_back(invokes_[i].seq);
  for (uint64_t seq : dueSeqs) {
    // Find it again: an earlier call may have cancelled it or added others.
    auto it = std::find_if(invokes_.begin(), invokes_.end(),
                           [&](const Invocation& v) { return v.seq == seq; });
    if (it == invokes_.end() || !it->owner || !ResolveObject(it->ownerId)) continue;
    std::function<void()> fn = it->fn;
    if (it->rate > 0) {
      it->due += it->rate;
    } else {
      it->owner = nullptr;
    }
    fn();
  }
  std::erase_if(invokes_,
                [](const Invocation& v) { return !v.owner || !ResolveObject(v.ownerId); });
}
