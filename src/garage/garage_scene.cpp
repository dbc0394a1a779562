/*
 * Builds the showroom under one root object: stage geometry, lights, two particle bursts, the
 * garage controller and the camera. An empty holder on the turntable ties them together, since the
 * controller places the car under it and the orbit camera aims at it. No car is made here; the
 * controller does that in its Start, using the references set below.
 */
#include "garage/garage_scene.h"

#include "garage/camera_free_look_garage.h"
#include "garage/garage_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"

namespace {

// The dimensions go into the mesh and the transform keeps its scale, so a child such as the ring
// under the turntable is not stretched by its parent.
GameObject* Shape(Engine& e, const char* name, GameObject* parent, PrimitiveType type, Vector3 size,
                  Vector3 position, Color color, float metallic = 0) {
  GameObject* obj = e.CreateObject(name, parent);
  obj->transform().SetLocalPosition(position);
  MeshRenderer* mesh = obj->AddComponent<MeshRenderer>();
  mesh->primitive = type;
  mesh->size = size;
  MaterialPtr m = MakeMaterial(name, color);
  m->SetFloat("_Metallic", metallic);
  mesh->SetSharedMaterial(m);
  return obj;
}

// Range and spot angle are set on every lamp for simplicity: a directional light uses neither, and
// a point light ignores the angle.
GameObject* Lamp(Engine& e, const char* name, GameObject* parent, LightType type, Vector3 position,
                 Vector3 euler, Color color, float intensity) {
  GameObject* obj = e.CreateObject(name, parent);
  obj->transform().SetLocalPosition(position);
  obj->transform().SetLocalEulerAngles(euler);
  Light* light = obj->AddComponent<Light>();
  light->type = type;
  light->color = color;
  light->intensity = intensity;
  light->range = 18;
  light->spotAngle = 50;
  return obj;
}

// Emits nothing by itself: no play on awake, no loop and a rate of 0. Each Play releases count
// particles at time 0.
ParticleSystem* Burst(Engine& e, const char* name, GameObject* parent, Color color, int count) {
  GameObject* obj = e.CreateObject(name, parent);
  obj->transform().SetLocalPosition({0, 0.3f, 0});
  obj->transform().SetLocalEulerAngles({-90, 0, 0});  // up
  ParticleSystem* p = obj->AddComponent<ParticleSystem>();
  p->playOnAwake = false;
  p->loop = false;
  p->duration = 1;
  p->rateOverTime = 0;
  p->bursts = {{0, count}};
  p->startLifetime = 1.2f;
  p->startSpeed = 6;
  p->startSize = 0.18f;
  p->startColor = color;
  p->gravityModifier = 0.6f;
  p->shapeAngle = 40;
  p->shapeRadius = 1.5f;
  // Keeps the burst moving while the game's time scale is 0.
  p->useUnscaledTime = true;
  return p;
}

}  // namespace

void BuildGarageScene(Engine& e, Scene& scene) {
  GameObject* root = e.CreateObject("GarageRoot");
  // Away from the world origin, where the main scene's UI camera sits looking down +z: the
  // stage stays out of its view.
  root->transform().SetPosition({0, 0, -80});
  RenderSettings& look = Render(e).SettingsFor(scene);
  look.ambientLight = Color{0.32f, 0.33f, 0.38f, 1};
  look.skyTopColor = Color{0.05f, 0.06f, 0.09f, 1};
  look.skyHorizonColor = Color{0.16f, 0.17f, 0.21f, 1};
  look.skyBottomColor = Color{0.08f, 0.08f, 0.1f, 1};

  // The showroom: a dark floor, a back wall, the turntable with a light ring round its edge.
  Shape(e, "Floor", root, PrimitiveType::Plane, {60, 0, 60}, {}, Color{0.12f, 0.12f, 0.14f, 1},
        0.3f);
  Shape(e, "BackWall", root, PrimitiveType::Box, {40, 12, 0.4f}, {0, 6, 14},
        Color{0.18f, 0.19f, 0.23f, 1});
  // The disc is 0.25 high and centred at 0.125, so it rests on the floor with its top at 0.25.
  GameObject* table = Shape(e, "Turntable", root, PrimitiveType::Cylinder, {7.5f, 0.25f, 7.5f},
                            {0, 0.125f, 0}, Color{0.28f, 0.29f, 0.32f, 1}, 0.7f);
  // Wider than the disc by 0.3 and lower than its top, so only the rim shows around the edge.
  Shape(e, "TurntableRing", table, PrimitiveType::Cylinder, {7.8f, 0.08f, 7.8f}, {0, -0.06f, 0},
        Color{1.0f, 0.62f, 0.1f, 1})
      ->GetComponent<MeshRenderer>()
      ->material()
      .SetColor("_EmissionColor", Color{1.0f, 0.5f, 0.05f, 1});
  GameObject* holder = e.CreateObject("CarModel", root);
  // Level with the top of the turntable. PlaceStageCar lifts the car by another 0.25 above this.
  holder->transform().SetLocalPosition({0, 0.25f, 0});
  holder->transform().SetLocalEulerAngles({0, 150, 0});  // three-quarter view to start with

  // Key light with shadows, two coloured rims and an overhead spot.
  Lamp(e, "KeyLight", root, LightType::Directional, {0, 10, 0}, {48, -35, 0}, Color::white(), 1.0f)
      ->GetComponent<Light>()
      ->shadows = LightShadows::Soft;
  Lamp(e, "RimLeft", root, LightType::Point, {-6, 3.5f, 4}, {}, Color{0.4f, 0.6f, 1, 1}, 1.4f);
  Lamp(e, "RimRight", root, LightType::Point, {6, 3.5f, 4}, {}, Color{1, 0.55f, 0.3f, 1}, 1.2f);
  Lamp(e, "TopSpot", root, LightType::Spot, {0, 8, 0}, {90, 0, 0}, Color::white(), 1.6f);

  GarageController* garage = root->AddComponent<GarageController>();
  // LoadCar destroys every child of this object, so nothing but the car may be parented to it.
  garage->carModel = holder;
  garage->carHolder = holder;
  // Both bursts hang under the root and not under the holder, so they survive a change of car.
  garage->loadCarParticle = Burst(e, "LoadCarParticle", root, Color{0.8f, 0.85f, 1, 1}, 40);
  garage->unlockCarParticle = Burst(e, "UnlockCarParticle", root, Color{1, 0.8f, 0.2f, 1}, 120);

  GameObject* cameraObject = e.CreateObject("GarageCamera", root);
  cameraObject->tag = "MainCamera";
  Camera* camera = cameraObject->AddComponent<Camera>();
  camera->fieldOfView = 40;
  camera->clearFlags = CameraClearFlags::Skybox;
  GarageOrbitCamera* orbit = cameraObject->AddComponent<GarageOrbitCamera>();
  // Aims at the holder, which outlives each car model, so the target needs no update when the car
  // changes.
  orbit->target = holder;
  orbit->xAxisValue = 20;
  orbit->radius = 11;
  orbit->height = 2.6f;
  orbit->lookHeight = -0.4f;  // the car sits above the middle, clear of the list below
  CameraFreeLookGarage* freeLook = cameraObject->AddComponent<CameraFreeLookGarage>();
  freeLook->cameraFreeLook = orbit;
}
