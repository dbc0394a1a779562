#pragma once
// Tiny animators used on scene objects: a turntable, a spin about one axis, a colour pulse.

#include "platform/core/component.h"
#include "platform/core/math.h"

// Turns the object about the world up axis at 100 degrees a second, keeping its tilt.
class Rotate : public Component {
 public:
  Vector3 angle;  // Euler angles, degrees; taken at Start
  void Start() override;
  void Update() override;
};

// Spins the object about one of its own axes.
class BasicRotate : public Component {
 public:
  enum class RotateType { X = 0, Y = 1, Z = 2 };
  RotateType rotateType = RotateType::Y;
  float speed = 10;  // degrees a second
  void Awake() override;
  void Update() override;

 private:
  Vector3 axis_ = Vector3::up();
};

// Pulses the material colour (and its emission) between two colours every 2 s.
class colorChange : public Component {
 public:
  Color color01 = Color::white();
  Color color02 = Color::black();
  void Update() override;
};
