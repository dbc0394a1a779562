#include "scenes/splash_scene.h"

#include <spdlog/spdlog.h>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace {

constexpr float kFillTarget = 0.9f;
constexpr float kFillSeconds = 4.5f;
constexpr float kPoll = 0.25f;  // how often the load is looked at

// A held load stops at 0.9, which float rounding can leave a hair below 0.9f.
bool ReachedHold(const AsyncOperation& op) {
  return op.progress() >= 0.9f - 1e-4f;
}

}  // namespace

void SplashScene::Start() {
  if (Image* image = imgFill.get()) {
    image->SetFillAmount(0);
    Ref<Image> target = imgFill;
    fill_ = Tweens(engine())
                .To([target] { return target ? target->fillAmount() : 0.0f; },
                    [target](float v) {
                      if (target) target->SetFillAmount(v);
                    },
                    kFillTarget, kFillSeconds)
                .SetTarget(image);
  }
  // Loads with or without a bar: a splash missing its picture must not keep the game from
  // starting.
  StartRoutine(LoadStartScene());
}

Routine SplashScene::LoadStartScene() {
  co_await EndOfFrame{};
  co_await WaitForSeconds(kPoll);
  SceneManager& scenes = engine().scenes();
  std::shared_ptr<AsyncOperation> load = scenes.LoadSceneAsync(startScene, LoadSceneMode::Single);
  if (!load) {
    spdlog::error("the splash cannot load {}", startScene);
    co_return;
  }
  load->allowSceneActivation = false;
  while (!ReachedHold(*load)) co_await WaitForSeconds(kPoll);
  load->allowSceneActivation = true;
  // The activation unloads this scene, and this routine with it; the engine has then already
  // made the new scene active. Should the splash outlive it, it does the same here.
  while (!load->isDone()) co_await WaitForSeconds(kPoll);
  if (Scene* scene = scenes.GetSceneByName(startScene)) scenes.SetActiveScene(scene);
}

void SplashScene::OnDestroy() {
  fill_.Kill();
}
