/*
 * Keeps one RenderSettings per scene handle, made on first request and dropped by the next lookup
 * after its scene has gone.
 */
#include "platform/core/scene.h"
#include "platform/render/render.h"

RenderSystem& Render(Engine& engine) {
  if (auto* r = engine.GetSystem<RenderSystem>()) return *r;
  return engine.AddSystem<RenderSystem>(engine);
}

void RenderSystem::Prune() {
  SceneManager& sm = engine_.scenes();
  std::erase_if(byScene_, [&](const auto& entry) {
    if (sm.persistentScene() && sm.persistentScene()->handle() == entry.first) return false;
    for (int i = 0; i < sm.sceneCount(); ++i)
      if (sm.GetSceneAt(i)->handle() == entry.first) return false;
    return true;
  });
}

RenderSettings& RenderSystem::SettingsFor(const Scene& scene) {
  Prune();
  for (auto& [handle, settings] : byScene_)
    if (handle == scene.handle()) return *settings;
  // The vector holds pointers, so growing it leaves references returned earlier valid; pruning the
  // scene's entry ends them.
  byScene_.emplace_back(scene.handle(), std::make_unique<RenderSettings>());
  return *byScene_.back().second;
}

// Returns a copy, so lasting edits must go through SettingsFor.
RenderSettings RenderSystem::active() {
  Scene* s = engine_.scenes().GetActiveScene();
  if (!s) return {};
  return SettingsFor(*s);
}
