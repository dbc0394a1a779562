#pragma once
// DriveButton: one on-screen drive control (gas, brake, left, right, nitro). While a finger
// holds it, it sets its control in the vehicle package's on-screen state; letting go, or the
// control going away, clears it.

#include "platform/core/component.h"
#include "platform/ui/ui.h"

enum class DriveControl { Gas, Brake, Left, Right, Boost };

class DriveButton : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  DriveControl control = DriveControl::Gas;

  bool held() const { return held_; }
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnDisable() override;  // a hidden control is not held

 private:
  void Set(bool on);
  bool held_ = false;
};
