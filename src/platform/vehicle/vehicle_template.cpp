// A car's layout from its build, and the car template: body, cabin, bumpers and four wheels.

#include <algorithm>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicle/vehicle.h"

namespace {

constexpr const char* kWheelNames[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};

// The bottom of the body: low enough to look right, high enough to clear the road.
float Clearance(const VehicleSpec& s) {
  return std::clamp(0.6f * s.wheelRadius, 0.1f, 0.5f * s.height);
}

float BodyTop(const VehicleSpec& s) {
  const float bottom = Clearance(s);
  return bottom + 0.55f * (s.height - bottom);
}

GameObject* Part(GameObject& root, const char* name, PrimitiveType shape, Vector3 size,
                 Vector3 position, Color color) {
  GameObject* g = root.engine().CreateObject(name, &root);
  g->transform().SetLocalPosition(position);
  auto* mesh = g->AddComponent<MeshRenderer>();
  mesh->primitive = shape;
  mesh->size = size;
  mesh->SetSharedMaterial(MakeMaterial(std::string("Car") + name, color));
  return g;
}

BoxCollider* Box(GameObject& root, Vector3 center, Vector3 size) {
  auto* box = root.AddComponent<BoxCollider>();
  box->center = center;
  box->size = size;
  // Sliding on the roof or a flank should scrape, not stick.
  box->material.friction = 0.4f;
  box->material.bounciness = 0;
  return box;
}

}  // namespace

std::array<WheelPlacement, 4> WheelLayout(const VehicleSpec& spec) {
  const VehicleTuning& t = spec.tuning;
  // Under the car's weight each spring is pressed in by g / (4 k): the hard points sit that much
  // lower than a free spring's, so the wheels rest where the body was drawn around them.
  const float sag = std::min(9.81f / (4 * std::max(t.suspensionStiffness, 1.0f)),
                             std::max(t.suspensionTravel, 0.01f));
  const float rest = std::max(t.suspensionRestLength, 0.01f);
  std::array<WheelPlacement, 4> wheels{};
  for (int i = 0; i < 4; ++i) {
    WheelPlacement& w = wheels[static_cast<size_t>(i)];
    w.front = i < 2;
    w.left = i % 2 == 0;
    const float x = (w.left ? -0.5f : 0.5f) * spec.track;
    const float z = (w.front ? 0.5f : -0.5f) * spec.wheelBase;
    w.radius = std::max(spec.wheelRadius, 0.05f);
    w.position = {x, w.radius, z};
    w.hardPoint = {x, w.radius + rest - sag, z};
  }
  return wheels;
}

Vector3 DefaultCenterOfMass(const VehicleSpec& spec) {
  // Low, just above the axles: a stunt car should land on its wheels.
  return {0, std::max(spec.wheelRadius, 0.05f) + 0.08f, 0};
}

Template MakeCarTemplate(const VehicleSpec& spec) {
  Template t;
  t.name = "Car";
  t.build = [spec](GameObject& root) {
    root.tag = "Player";
    const float bottom = Clearance(spec);
    const float top = BodyTop(spec);
    const Vector3 bodySize{spec.width, top - bottom, spec.length};
    const Vector3 bodyCentre{0, 0.5f * (bottom + top), 0};
    const Vector3 cabinSize{0.86f * spec.width, spec.height - top, 0.48f * spec.length};
    const Vector3 cabinCentre{0, 0.5f * (top + spec.height), -0.08f * spec.length};

    auto* rb = root.AddComponent<Rigidbody>();
    rb->mass = spec.mass;
    rb->sleepThreshold = 0;
    rb->SetCenterOfMass(DefaultCenterOfMass(spec));
    Box(root, bodyCentre, bodySize);
    Box(root, cabinCentre, cabinSize);
    auto* controller = root.AddComponent<VehicleController>(spec);

    Part(root, "Body", PrimitiveType::Box, bodySize, bodyCentre, spec.bodyColor);
    Part(root, "Cabin", PrimitiveType::Box, cabinSize, cabinCentre, spec.trimColor);
    const Vector3 bumper{spec.width, 0.6f * (top - bottom), 0.12f};
    const float bumperY = bottom + 0.3f * (top - bottom);
    Part(root, "Bumper_F", PrimitiveType::Box, bumper, {0, bumperY, 0.5f * spec.length},
         spec.trimColor);
    Part(root, "Bumper_R", PrimitiveType::Box, bumper, {0, bumperY, -0.5f * spec.length},
         spec.trimColor);

    const std::array<WheelPlacement, 4> wheels = WheelLayout(spec);
    for (int i = 0; i < 4; ++i) {
      const WheelPlacement& w = wheels[static_cast<size_t>(i)];
      GameObject* pivot = root.engine().CreateObject(kWheelNames[i], &root);
      pivot->transform().SetLocalPosition(w.position);
      // A cylinder stands on its local y; lay it on its side so its axis is the axle.
      GameObject* tyre = Part(*pivot, "Tyre", PrimitiveType::Cylinder,
                              {2 * w.radius, spec.wheelWidth, 2 * w.radius}, {}, spec.wheelColor);
      tyre->transform().SetLocalRotation(Quaternion::AngleAxis(90, Vector3::forward()));
      controller->wheelObjects[static_cast<size_t>(i)] = pivot;
    }
  };
  return t;
}
