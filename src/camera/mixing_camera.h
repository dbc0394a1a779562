#pragma once
// MixingCamera: the rig's mix of the chase view (child 0) and the flying view (child 1).

#include "platform/core/component.h"
#include "platform/core/object.h"

class CameraOffset;
class GameObject;
class MixingVirtualCamera;
class VirtualCamera;

class MixingCamera : public Component {
 public:
  static inline MixingCamera* instance = nullptr;

  Ref<MixingVirtualCamera> mixingCamera;  // child 0 chase, child 1 flying
  Ref<VirtualCamera> virtualCamera[2];    // the children, as the scene set them
  Ref<CameraOffset> offset;               // the mix's offset extension
  float mixTime = 2;                      // s of a switch between chase and flying

  MixingVirtualCamera* MixingCamera1() const { return mixingCamera.get(); }
  CameraOffset* Offset() const { return offset.get(); }
  float FollowPercent() const;     // weight of the chase view
  void SetFollowPercent(float v);  // chase v, flying 1 - v

  void Init(GameObject* follow, GameObject* lookAt);
  void ToCarFlyingCamera();  // tween the chase weight to 0 over mixTime
  void ToTPSCamera();        // ... and to 1

  void Awake() override;
  void OnDestroy() override;
};
