#pragma once
// FixCamera: a trigger volume that fixes the vehicle package's camera where it is and makes the
// car float up (a heavy, draggy body without gravity, pushed upwards while addForce is set).

#include "camera/player_overlap.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class Rigidbody;

class FixCamera : public Component {
 public:
  bool addForce = false;      // push the car upwards every physics step
  Ref<Rigidbody> playerRigi;  // the car's body, found on entry

  void OnTriggerEnter(Collider* other) override;  // the first of the car's colliders only
  void OnTriggerExit(Collider* other) override;
  void FixedUpdate() override;

 private:
  PlayerOverlap player_;
};
