#include "platform/core/scene.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/core/engine.h"

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (auto& r : roots_) out.push_back(r.get());
  return out;
}

SceneManager::SceneManager(Engine& engine)
    : engine_(engine), persistent_(new Scene("DontDestroyOnLoad", 0)) {
  persistent_->loaded_ = true;
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(std::string name, SceneBuilder builder, int loadFrames) {
  for (auto& [n, e] : registry_)
    if (n == name) {
      e = {std::move(builder), std::max(1, loadFrames)};
      return;
    }
  registry_.push_back({std::move(name), {std::move(builder), std::max(1, loadFrames)}});
}

bool SceneManager::IsRegistered(std::string_view name) const {
  return std::any_of(registry_.begin(), registry_.end(), [&](auto& p) { return p.first == name; });
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name,
                                                             LoadSceneMode mode) {
  auto it =
      std::find_if(registry_.begin(), registry_.end(), [&](auto& p) { return p.first == name; });
  if (it == registry_.end()) {
    spdlog::error("Scene '{}' couldn't be loaded because it has not been registered", name);
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->kind_ = AsyncOperation::Kind::Load;
  op->mode_ = mode;
  op->sceneName_ = std::string(name);
  op->framesLeft_ = it->second.loadFrames;
  queue_.push_back(op);
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
  Scene* s = GetSceneByName(name);
  if (!s) {
    spdlog::error("Scene '{}' couldn't be unloaded because it is not loaded", name);
    return nullptr;
  }
  return UnloadSceneAsync(s);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene* scene) {
  bool loaded =
      std::any_of(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == scene; });
  bool queued = std::any_of(queue_.begin(), queue_.end(), [&](auto& op) {
    return op->kind_ == AsyncOperation::Kind::Unload && op->target_ == scene;
  });
  if (!scene || !loaded || queued) {
    spdlog::error("Scene couldn't be unloaded because it is not loaded");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->kind_ = AsyncOperation::Kind::Unload;
  op->sceneName_ = scene->name();
  op->target_ = scene;
  op->framesLeft_ = 1;
  queue_.push_back(op);
  return op;
}

Scene* SceneManager::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
  auto it =
      std::find_if(registry_.begin(), registry_.end(), [&](auto& p) { return p.first == name; });
  if (it == registry_.end()) {
    spdlog::error("Scene '{}' couldn't be loaded because it has not been registered", name);
    return nullptr;
  }
  AsyncOperation op;
  op.mode_ = mode;
  op.sceneName_ = std::string(name);
  return Activate(op);
}

Scene* SceneManager::GetSceneAt(int i) const {
  if (i < 0 || i >= sceneCount()) return nullptr;
  return scenes_[static_cast<size_t>(i)].get();
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->name() == name) return s.get();
  return nullptr;
}

bool SceneManager::SetActiveScene(Scene* scene) {
  bool loaded =
      std::any_of(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == scene; });
  if (!loaded) return false;
  if (active_ != scene) {
    Scene* old = active_;
    active_ = scene;
    activeSceneChanged.Raise(old, scene);
  }
  return true;
}

void SceneManager::Step() {
  if (queue_.empty()) return;
  std::shared_ptr<AsyncOperation> op = queue_.front();
  if (op->kind_ == AsyncOperation::Kind::Unload) {
    queue_.erase(queue_.begin());
    bool loaded = std::any_of(scenes_.begin(), scenes_.end(),
                              [&](auto& p) { return p.get() == op->target_; });
    if (loaded) Unload(op->target_);
    op->progress_ = 1;
    op->done_ = true;
    op->completed.Raise(*op);
    return;
  }
  // Loading: progress climbs to 0.9 over the scene's load frames, then waits for activation.
  if (op->framesLeft_ > 0) {
    auto it = std::find_if(registry_.begin(), registry_.end(),
                           [&](auto& p) { return p.first == op->sceneName_; });
    int total = it == registry_.end() ? 1 : it->second.loadFrames;
    --op->framesLeft_;
    // Exactly 0.9 at the end: callers wait for "progress >= 0.9", and 0.9f * 3 / 3 rounds below.
    op->progress_ = op->framesLeft_ == 0 ? 0.9f
                                         : 0.9f * static_cast<float>(total - op->framesLeft_) /
                                               static_cast<float>(total);
    return;
  }
  if (!op->allowSceneActivation) return;
  queue_.erase(queue_.begin());
  Activate(*op);
  op->progress_ = 1;
  op->done_ = true;
  op->completed.Raise(*op);
}

Scene* SceneManager::Activate(AsyncOperation& op) {
  auto it = std::find_if(registry_.begin(), registry_.end(),
                         [&](auto& p) { return p.first == op.sceneName_; });
  if (it == registry_.end()) return nullptr;
  if (op.mode_ == LoadSceneMode::Single) {
    // Newest first. A scene whose unload is already running (this load was asked for from
    // one of its destroy hooks) is left to that unload.
    std::vector<int> old;
    for (auto& sc : scenes_) old.push_back(sc->handle());
    for (auto h = old.rbegin(); h != old.rend(); ++h)
      for (auto& sc : scenes_)
        if (sc->handle() == *h) {
          Unload(sc.get());
          break;
        }
  }
  scenes_.push_back(std::unique_ptr<Scene>(new Scene(op.sceneName_, nextHandle_++)));
  Scene* scene = scenes_.back().get();
  // Awake and OnEnable of the new objects run as the scope closes, still building into this
  // scene: what they make belongs to it and goes when it unloads (a single load has no active
  // scene at that moment, so it would otherwise land in the persistent scene and leak).
  struct Building {
    Engine& e;
    Scene* previous;
    Building(Engine& engine, Scene* s) : e(engine), previous(engine.buildingScene_) {
      e.buildingScene_ = s;
    }
    ~Building() { e.buildingScene_ = previous; }
  } building(engine_, scene);
  {
    Engine::ConstructionScope scope(engine_);
    SceneBuilder builder = it->second.builder;  // a builder may register scenes
    builder(engine_, *scene);
  }
  scene->loaded_ = true;
  if (op.mode_ == LoadSceneMode::Single || !active_) SetActiveScene(scene);
  sceneLoaded.Raise(scene, op.mode_);
  return scene;
}

void SceneManager::Unload(Scene* scene) {
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == scene; });
  if (it == scenes_.end() || !scene->loaded_) return;  // not loaded, or its unload is running
  scene->loaded_ = false;
  DestroyRoots(*scene);
  // Left now: roots whose teardown is already running further up the stack (an unload asked
  // for from a destroy hook) and roots made by the hooks. They cannot go with the scene, so
  // they wait in the persistent scene for the end of the frame.
  while (!scene->roots_.empty()) {
    std::unique_ptr<GameObject> node = std::move(scene->roots_.back());
    scene->roots_.pop_back();
    node->scene_ = persistent_.get();
    engine_.Destroy(node.get());
    persistent_->roots_.push_back(std::move(node));
  }
  it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == scene; });
  std::unique_ptr<Scene> owned = std::move(*it);
  scenes_.erase(it);
  // Queued unloads of this scene have nothing left to do.
  for (auto& op : queue_)
    if (op->target_ == scene) op->target_ = nullptr;
  if (active_ == scene) {
    Scene* old = active_;
    active_ = scenes_.empty() ? nullptr : scenes_.front().get();
    activeSceneChanged.Raise(old, active_);
  }
  sceneUnloaded.Raise(owned.get());
}

void SceneManager::DestroyRoots(Scene& scene) {
  // Roots go last-first so later objects (which may reference earlier ones) go first. Hooks may
  // destroy or make objects meanwhile, so the walk goes by handle.
  std::vector<Ref<GameObject>> roots;
  roots.reserve(scene.roots_.size());
  for (auto& r : scene.roots_) roots.emplace_back(r.get());
  for (auto r = roots.rbegin(); r != roots.rend(); ++r)
    if (GameObject* g = r->get()) engine_.DestroyNow(g);
}

void SceneManager::UnloadAll() {
  queue_.clear();
  while (!scenes_.empty()) {
    Scene* s = scenes_.back().get();
    if (!s->loaded_) break;  // called from a hook of an unload that is still running
    Unload(s);
  }
  DestroyRoots(*persistent_);
}
