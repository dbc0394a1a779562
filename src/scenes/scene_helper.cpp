/*
 * Carries out scene swaps as routines on one persistent loader, with the main scene expected at
 * index 0 and the content scene at index 1. The static calls forward to the instance that Awake
 * sets, so they have an effect only after it has run. Swap works through its steps with a pause
 * after each, and its failure exits report false to the caller. Separately, the scene manager's
 * events drive the isLoaded_ flag, which Swap itself does not read.
 */
#include "scenes/scene_helper.h"

#include <memory>

#include <spdlog/spdlog.h>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace {

constexpr float kSettle = 0.25f;          // pause after each step, so the cover stays smooth
constexpr float kActivateTimeout = 3.0f;  // frame time the new scene gets to report loaded

// Calling an empty std::function throws, so a caller that passes no callback is caught here.
void Report(const SceneHelper::LoadCallback& callback, bool loaded) {
  if (callback) callback(loaded);
}

// Searches the scenes present now and returns null once the scene is gone, so a handle can be kept
// across waits where a pointer could dangle.
Scene* SceneWithHandle(SceneManager& scenes, int handle) {
  for (int i = 0; i < scenes.sceneCount(); ++i)
    if (Scene* s = scenes.GetSceneAt(i); s->handle() == handle) return s;
  return nullptr;
}

// A held load stops at 0.9, which float rounding can leave a hair below 0.9f.
bool ReachedHold(const AsyncOperation& op) {
  return op.progress() >= 0.9f - 1e-4f;
}

}  // namespace

// ---- operations --------------------------------------------------------------------------------

// Marks a swap as under way for as long as its routine lives, however it ends.
struct SwapInFlight {
  SwapInFlight(SceneHelper* helper, std::string name) : helper_(helper), name_(std::move(name)) {
    helper_->swapping_.insert(name_);
  }
  ~SwapInFlight() {
    // Erases through the iterator to remove one entry; erasing by name would drop every equal
    // entry from the multiset, including another swap's mark.
    auto it = helper_->swapping_.find(name_);
    if (it != helper_->swapping_.end()) helper_->swapping_.erase(it);
  }
  // A copy would remove the name a second time when it is destroyed.
  SwapInFlight(const SwapInFlight&) = delete;
  SwapInFlight& operator=(const SwapInFlight&) = delete;

 private:
  SceneHelper* helper_;
  std::string name_;
};

void SceneHelper::LoadScene(const std::string& sceneName, LoadCallback callback) {
  if (!instance) return;
  // Compares names only, so a swap to a different scene still starts its own routine.
  if (instance->swapping_.count(sceneName)) {
    spdlog::info("scene {} is already on its way; the second request is dropped", sceneName);
    return;
  }
  instance->StartRoutine(instance->Swap(sceneName, std::move(callback)));
}

void SceneHelper::Unload(int index) {
  if (!instance) return;
  instance->StartRoutine(instance->UnloadAt(index));
}

// Takes the name by value because the routine outlives the call: a reference could dangle after
// the first wait.
Routine SceneHelper::Swap(std::string sceneName, LoadCallback callback) {
  // Lives in the routine's frame, so each co_return below removes the mark without a call of its
  // own.
  SwapInFlight inFlight(this, sceneName);
  SceneManager& scenes = engine().scenes();
  co_await WaitForSeconds(kSettle);

  // With just the main scene present, as on a first load, there is nothing to unload and the load
  // starts directly.
  if (scenes.sceneCount() >= 2) {
    std::shared_ptr<AsyncOperation> unload = scenes.UnloadSceneAsync(scenes.GetSceneAt(1));
    if (!unload) {
      Report(callback, false);
      co_return;
    }
    while (!ReachedHold(*unload)) co_await NextFrame{};
    while (!unload->isDone()) co_await NextFrame{};
    co_await WaitForSeconds(kSettle);
  }

  std::shared_ptr<AsyncOperation> load = scenes.LoadSceneAsync(sceneName, LoadSceneMode::Additive);
  if (!load) {
    Report(callback, false);
    co_return;
  }
  // Without this the load would stay at its 0.9 hold, and the isDone loop below would not end.
  load->allowSceneActivation = true;
  while (!ReachedHold(*load)) co_await NextFrame{};
  while (!load->isDone()) co_await NextFrame{};
  co_await WaitForSeconds(kSettle);

  if (scenes.sceneCount() < 2) {
    co_await WaitForSeconds(kSettle);
    Report(callback, true);
    co_return;
  }

  // Held by handle across the waits: the scene may be unloaded meanwhile.
  const int handle = scenes.GetSceneAt(1)->handle();
  co_await EndOfFrame{};
  // Counted down by each frame's deltaTime: at 0.05 s a frame that is about 60 passes.
  float timeLeft = kActivateTimeout;
  Scene* scene = SceneWithHandle(scenes, handle);
  while (!(scene && scene->isLoaded()) && timeLeft > 0) {
    timeLeft -= time().deltaTime;
    co_await NextFrame{};
    // Looked up again after the wait, since the earlier pointer may no longer be valid.
    scene = SceneWithHandle(scenes, handle);
  }
  // The loop ends on success or on timeout, so the condition is tested again; a scene unloaded
  // meanwhile is null and takes this exit too.
  if (!(scene && scene->isLoaded())) {
    spdlog::error("scene {} did not report loaded within {} s", sceneName, kActivateTimeout);
    Report(callback, false);
    co_return;
  }
  if (!scenes.SetActiveScene(scene)) {
    spdlog::error("scene {} could not be made the active scene", sceneName);
    Report(callback, false);
    co_return;
  }
  co_await WaitForSeconds(kSettle);
  Report(callback, true);
}

Routine SceneHelper::UnloadAt(int index) {
  SceneManager& scenes = engine().scenes();
  // An index past the end skips the unload, but the main scene is still made active below.
  if (index < scenes.sceneCount()) {
    std::shared_ptr<AsyncOperation> unload = scenes.UnloadSceneAsync(scenes.GetSceneAt(index));
    if (!unload) co_return;
    while (!ReachedHold(*unload)) co_await NextFrame{};
    while (!unload->isDone()) co_await NextFrame{};
    co_await WaitForSeconds(kSettle);
  }
  if (Scene* main = scenes.GetSceneAt(0)) scenes.SetActiveScene(main);
  co_await WaitForSeconds(kSettle);
}

// ---- scene reports -----------------------------------------------------------------------------

void SceneHelper::OnSceneLoaded(Scene* scene) {
  spdlog::info("OnSceneLoaded: {}", scene ? scene->name() : std::string());
  isLoaded_ = false;
  // A second report in the same frame replaces the pending step, so the flag rises one frame after
  // the latest report.
  StopRoutine(markLoaded_);
  markLoaded_ = StartRoutine(MarkLoadedNextFrame());
}

void SceneHelper::OnSceneUnloaded(Scene* scene) {
  spdlog::info("OnSceneUnloaded: {}", scene ? scene->name() : std::string());
  isLoaded_ = false;
}

Routine SceneHelper::MarkLoadedNextFrame() {
  co_await NextFrame{};
  isLoaded_ = true;
}

// ---- hooks -------------------------------------------------------------------------------------

void SceneHelper::Awake() {
  // A second copy leaves before subscribing, so scene events are not handled twice.
  if (instance && instance != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  isLoaded_ = false;
  engine().DontDestroyOnLoad(&gameObject());
  SceneManager& scenes = engine().scenes();
  scenes.sceneLoaded.Subscribe([this](Scene* s, LoadSceneMode) { OnSceneLoaded(s); }, this);
  scenes.sceneUnloaded.Subscribe([this](Scene* s) { OnSceneUnloaded(s); }, this);
}

void SceneHelper::OnDestroy() {
  Release();
}

SceneHelper::~SceneHelper() {
  // OnDestroy never runs for a loader that was never awake; nothing may keep pointing here.
  Release();
}

void SceneHelper::Release() {
  // Reached from both OnDestroy and the destructor: the first call clears instance and the second
  // stops here. A rejected second copy stops here as well, leaving the live loader in place.
  if (instance != this) return;
  instance = nullptr;
  isLoaded_ = false;
}
