#pragma once
// The showroom camera: an orbit around the stage car that turns slowly by itself and faster
// while the player drags across the screen (UIDragGarage forwards the drags).

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

// A camera circling a target: `xAxisValue` is the angle around it in degrees.
class GarageOrbitCamera : public Component {
 public:
  Ref<GameObject> target;   // what it circles and looks at
  float xAxisValue = 0;     // degrees around the target's vertical axis
  float radius = 7.5f;      // metres from the target, level
  float height = 2.2f;      // metres above the target
  float lookHeight = 0.6f;  // metres above the target it looks at

  void LateUpdate() override;  // place and aim the camera
};

class CameraFreeLookGarage : public Component {
 public:
  Ref<GarageOrbitCamera> cameraFreeLook;  // the camera circling the car
  float orbitXSpeedAuto = 1;              // idle turning, degrees per second
  float orbitXSpeed = 50;                 // turning at full drag, degrees per second
  float durationAutoDrag = 0.5f;          // seconds after a drag before idle turning resumes
  float orbitX = 0;                       // turning rate while dragging
  bool isDrag = false;                    // a drag is in progress
  float x = 0;                            // drag direction factor, -1..1, eased
  float x1 = 0;                           // target of x: 1 or -1
  float xValue() const { return x; }

  void OnDrag(const PointerEventData& e);
  void OnEndDrag(const PointerEventData& e);
  void FixedUpdate() override;  // turns the orbit

 private:
  Routine EndDrag();
  RoutineHandle endDrag_;  // the pending end-of-drag sequence
  Tween xTween_;
  float tweenTarget_ = 0;  // where xTween_ is taking x
};

// The screen-wide drag surface of the garage screen.
class UIDragGarage : public Component, public IDragHandler, public IEndDragHandler {
 public:
  Ref<CameraFreeLookGarage> freeLookGarage;  // found again at each event

  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 private:
  CameraFreeLookGarage* Find();  // logs "freeLookGarage null" when there is none
};
