#pragma once
// Virtual cameras: poses that compete to drive the one engine camera. Each frame, after every
// LateUpdate, the vcam system updates the enabled virtual cameras and lets each CameraBrain (a
// component beside an engine Camera) place its camera from the live one, blending when the live
// camera changes.
//
//   VirtualCamera* chase = obj->AddComponent<VirtualCamera>();
//   chase->priority = 10;
//   chase->Follow(car); chase->LookAt(car);                  // body trails, aim centres the car
//   cameraObj->AddComponent<CameraBrain>();                  // beside the engine Camera
//
// Rules that callers rely on:
// - The live camera is the enabled top-level camera of highest priority; among equals the one
//   enabled most recently wins. A camera that belongs to a mixing or sequence camera (one of its
//   children) never goes live by itself; its parent drives it.
// - A change of the live camera blends position, rotation and field of view with an ease in-out
//   curve over the new camera's blendTime (a negative blendTime: the brain's defaultBlend). The
//   first camera a brain ever shows is cut to. Blends run on unscaled time, so a slow-motion
//   jump does not stretch a cut; bodies damp on scaled time, so a slow-motion jump looks slow.
// - Targets are weak: a destroyed or cleared target freezes the body or aim where it was.
// - A child camera without its own targets uses its parent's.
// - Camera offsets (CameraOffset beside a camera) shift the final pose in the camera's own space.
// - Mixing and sequence cameras keep their pose in state() only and leave their own transform
//   alone: their children are usually objects below them.
// - The system works in the Draw slot of the frame. A system that draws there (the window's
//   frontend) must be added after it, so `Vcams(engine)` comes before the frontend is added.

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Camera;
class CameraBrain;
class GameObject;

// ==== Poses ======================================================================================

struct CameraState {
  Vector3 position;
  Quaternion rotation;
  float fieldOfView = 60;  // vertical, degrees
};

float VcamEaseInOut(float t);  // 0..1 -> 0..1, smooth at both ends
CameraState BlendCameraStates(const CameraState& a, const CameraState& b, float t);  // t raw 0..1

// ==== Virtual cameras ============================================================================

class VirtualCamera : public Component {
 public:
  // ---- settings --------------------------------------------------------------------------------
  int priority = 10;       // higher wins among the enabled
  float fieldOfView = 60;  // vertical, degrees
  float blendTime = -1;    // seconds of the blend into this camera; < 0: the brain's default
  // body: keeps followOffset (in the follow target's heading frame) from the follow target
  Vector3 followOffset{0, 2.2f, -5.5f};  // metres: x right, y up, z forward of the target
  float positionDamping = 0.12f;         // seconds to close most of a gap; 0: rigid
  bool headingOnly = true;  // offset turns with the target's yaw only (a roll never rolls it)
  // aim: turns to keep the look-at target centred
  Vector3 lookAtOffset{0, 0.8f, 0};  // metres above the target's origin that the aim centres
  float aimDamping = 0.05f;          // seconds; 0: rigid

  // ---- targets ---------------------------------------------------------------------------------
  void Follow(GameObject* target) { follow = target; }
  void LookAt(GameObject* target) { lookAt = target; }
  GameObject* followTarget() const;  // its own, else its parent camera's; null: none
  GameObject* lookAtTarget() const;
  Ref<GameObject> follow;  // body target; null: the body keeps the pose it has
  Ref<GameObject> lookAt;  // aim target; null: the aim keeps the rotation it has

  // ---- state -----------------------------------------------------------------------------------
  const CameraState& state() const { return state_; }  // the pose of the last update, offset in
  uint64_t activationOrder() const { return order_; }  // grows each time a camera is enabled
  VirtualCamera* parentCamera() const;  // the mixing or sequence camera it belongs to, or null
  void SetParentCamera(VirtualCamera* p) { parent_ = p; }

  // ---- the update (called by the vcam system; tests may call it) ------------------------------
  virtual void UpdateCamera(float dt, bool snap);    // snap: no damping
  void UpdateNow(float dt, bool forceSnap = false);  // snaps on the first update after enabling
  void OnEnable() override;
  void OnDisable() override;

 protected:
  CameraState ApplyOffset(CameraState s) const;  // the CameraOffset beside it, if any
  void Snapshot();                               // state_ from the object's transform
  CameraState state_;

 private:
  Vector3 velocity_;  // body damping
  Vector3 lastRel_;   // last frame's offset from the follow target
  bool hasRel_ = false;
  Ref<VirtualCamera> parent_;
  uint64_t order_ = 0;
  Quaternion heading_;     // the follow target's last usable heading
  bool needsSnap_ = true;  // first update after being enabled: no damping from a stale pose
};

// Output = children's poses mixed by their weights (normalised; all zero: the first child).
class MixingVirtualCamera : public VirtualCamera {
 public:
  void AddChild(VirtualCamera* child, float weight);  // the child becomes this camera's
  int childCount() const { return static_cast<int>(children_.size()); }
  VirtualCamera* GetChild(int i) const;  // null when out of range or gone
  float GetWeight(int i) const;          // 0 when out of range
  void SetWeight(int i, float w);        // ignored out of range; negatives count as 0
  void UpdateCamera(float dt, bool snap) override;

 private:
  std::vector<Ref<VirtualCamera>> children_;
  std::vector<float> weights_;
};

// Plays its shots in order from the moment it is enabled; the last one holds until disabled
// (or, with loop, the list starts again).
class SequenceVirtualCamera : public VirtualCamera {
 public:
  struct Shot {
    Ref<VirtualCamera> camera;  // a child camera
    float hold = 1;             // seconds on this shot, after its blend
    float blend = 0;            // seconds of the ease in-out blend from the previous shot
  };
  bool loop = false;
  void AddShot(VirtualCamera* child, float hold, float blend);
  const std::vector<Shot>& shots() const { return shots_; }
  int currentShot() const { return current_; }  // -1 before the first update
  void OnEnable() override;                     // starts again from the first shot
  void UpdateCamera(float dt, bool snap) override;

 private:
  std::vector<Shot> shots_;
  float elapsed_ = 0;  // seconds since enabled
  int current_ = -1;
};

// Orbits its follow target on a sphere-like rig: xAxis is the heading around the target
// (degrees, relative to the target's heading), yAxis 0..1 goes from the low rig to the high one.
class FreeLookVirtualCamera : public VirtualCamera {
 public:
  struct Orbit {
    float height;  // metres above the target
    float radius;  // metres from it, horizontally
  };
  float xAxis = 0;              // degrees; wrapped into (-180, 180]
  float yAxis = 0.5f;           // held within 0..1
  Orbit topRig{4.5f, 2.5f};     // yAxis 1
  Orbit middleRig{2.2f, 5.5f};  // yAxis 0.5
  Orbit bottomRig{0.4f, 4.5f};  // yAxis 0
  void UpdateCamera(float dt, bool snap) override;
  Vector3 OrbitOffset() const;  // offset for the axes, in the target's heading frame
};

// The offset extension: a final shift of its camera's pose, in the camera's own space.
class CameraOffset : public Component {
 public:
  Vector3 m_Offset;  // metres: x right, y up, z along the view
};

// ==== The brain ==================================================================================

class CameraBrain : public Component {
 public:
  float defaultBlend = 0.9f;  // seconds of a blend into a camera that does not choose its own

  VirtualCamera* ActiveVirtualCamera() const { return live_.get(); }  // null: none yet
  bool IsBlending() const { return blendDuration_ > 0 && blendElapsed_ < blendDuration_; }
  float BlendProgress() const;  // 0..1 of the running blend, eased; 1 when none runs
  const CameraState& output() const { return output_; }
  void ManualUpdate(float unscaledDt);  // choose, blend, place the engine camera
  void OnEnable() override;

 private:
  Ref<VirtualCamera> live_;
  Ref<VirtualCamera> blendFrom_;  // the camera the running blend leaves; null: from_ is frozen
  CameraState from_;              // the pose the running blend starts from
  float blendElapsed_ = 0, blendDuration_ = 0;
  CameraState output_;
  bool placedOnce_ = false;
};

// ==== The system =================================================================================

class VcamSystem : public EngineSystem {
 public:
  // The live camera among the enabled ones: highest priority, then the most recently enabled.
  VirtualCamera* ChooseLive() const;
  const std::vector<Ref<VirtualCamera>>& cameras() const { return cameras_; }
  void Draw(Engine& engine) override;  // after LateUpdate: update cameras, then brains
  void Step(Engine& engine);           // the same, for callers that place cameras themselves

  // bookkeeping (VirtualCamera's OnEnable/OnDisable)
  uint64_t Register(VirtualCamera* c);  // its activation order
  void Unregister(VirtualCamera* c);
  void RegisterBrain(CameraBrain* b);

 private:
  std::vector<Ref<VirtualCamera>> cameras_;  // enabled ones, in the order they were enabled
  std::vector<Ref<CameraBrain>> brains_;
  uint64_t nextOrder_ = 1;
  int64_t lastStepFrame_ = -1;
};

VcamSystem& Vcams(Engine& engine);  // the engine's vcam system, added on first use
