/*
 * Assembles a race scene under a single root, with the controllers on the root itself, the light,
 * ground and coin burst below it, and the camera rig and HUD added last by their own builders.
 */
#include "level/race_scene.h"

#include "car/car_controller.h"
#include "hud/level_hud.h"
#include "level/level_controller.h"
#include "level/outside_calls.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"

namespace {

// Far below every track: something to see under a jump, never something to land on (the fail
// zones catch a car that leaves the road).
constexpr float kGroundDepth = -40;

}  // namespace

void BuildRaceScene(Engine& engine, Scene&) {
  GameObject* root = engine.CreateObject("LevelRoot");
  root->AddComponent<CarController>();
  LevelController* level = root->AddComponent<LevelController>();

  GameObject* sun = engine.CreateObject("Directional Light", root);
  sun->transform().SetLocalEulerAngles({50, -30, 0});
  Light* light = sun->AddComponent<Light>();
  light->type = LightType::Directional;
  light->shadows = LightShadows::Soft;

  GameObject* ground = engine.CreateObject("Ground", root);
  // The plane gets a renderer and no collider, so it is only drawn, 2000 units each way from the
  // root's origin.
  ground->transform().SetLocalPosition({0, kGroundDepth, 0});
  MeshRenderer* plane = ground->AddComponent<MeshRenderer>();
  plane->primitive = PrimitiveType::Plane;
  plane->size = {4000, 0, 4000};
  plane->SetSharedMaterial(MakeMaterial("Ground", Color{0.35f, 0.4f, 0.35f, 1}));

  GameObject* coins = engine.CreateObject("CoinParticle", root);
  coins->transform().SetLocalEulerAngles({-90, 0, 0});
  ParticleSystem* burst = coins->AddComponent<ParticleSystem>();
  burst->loop = false;
  burst->playOnAwake = false;
  burst->duration = 0.5f;
  burst->startLifetime = 0.5f;
  burst->startSpeed = 4;
  burst->startSize = 0.25f;
  burst->startColor = Color{1, 0.8f, 0.1f, 1};
  // No steady stream: each play gives one burst of 12 particles at time 0. With loop and
  // playOnAwake off, nothing shows until the system is told to play.
  burst->rateOverTime = 0;
  burst->bursts = {{0, 12}};
  level->coinParticle = burst;

  BuildLevelCameraRig(engine, *root);
  BuildLevelHud(engine, *root);
}
