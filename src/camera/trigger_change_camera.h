#pragma once
// TriggerChangeCamera: a flight zone on the track. A fast car entering a "Flying" zone gets the
// flying view and slow motion; a "TPS" zone (at a landing) brings the chase view and normal time
// back and announces a perfect landing.

#include "camera/player_overlap.h"
#include "level/track_format.h"
#include "platform/core/component.h"

class TriggerChangeCamera : public Component {
 public:
  static constexpr float kFlightSpeed = 70;  // km/h a car needs for the flying view

  ChangeType type = ChangeType::Flying;
  float timeSlow = 0.33f;  // time scale during a flight

  void Flying();
  void TPS();
  void ShowPopupWow();
  void ShowPopupPerfectLand();

  void OnTriggerEnter(Collider* other) override;  // the first of the car's colliders only
  void OnTriggerExit(Collider* other) override;

 private:
  PlayerOverlap player_;
};
