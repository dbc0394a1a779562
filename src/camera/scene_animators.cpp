/*
 * Three independent animators driven by game time, so their pace does not depend on the frame
 * rate.
 */
#include "camera/scene_animators.h"

#include "platform/core/game_object.h"
#include "platform/render/render.h"

void Rotate::Start() {
  angle = transform().eulerAngles();
}

void Rotate::Update() {
  // Adds to the stored angle instead of reading the transform back, so a rotation set elsewhere is
  // overwritten.
  angle.y += 100 * time().deltaTime;
  transform().SetEulerAngles(angle);
}

void BasicRotate::Awake() {
  switch (rotateType) {
    case RotateType::X:
      axis_ = Vector3::right();
      break;
    case RotateType::Y:
      axis_ = Vector3::up();
      break;
    case RotateType::Z:
      axis_ = Vector3::forward();
      break;
  }
}

void BasicRotate::Update() {
  transform().Rotate(axis_ * (speed * time().deltaTime), Space::Self);
}

// Time 0.5 gives t = 0.5, time 1 gives 1 and time 1.5 gives 0.5 again.
void colorChange::Update() {
  // Ping-pong over a length of 1: 0 -> 1 -> 0 every 2 s of game time.
  const float t = 1 - std::fabs(Mathf::Repeat(time().time, 2) - 1);
  MeshRenderer* r = GetComponent<MeshRenderer>();
  if (!r || r->materialCount() == 0) return;
  Material& m = r->material();
  const Color c = Color::Lerp(color01, color02, t);
  m.color = c;
  m.SetColor("_EmissionColor", c);
}
