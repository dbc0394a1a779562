#pragma once
// Small holders, each keeping one of the rig's virtual cameras (and, for the front views, its
// offset extension), so the rig reaches them by role.

#include "platform/core/component.h"
#include "platform/core/object.h"

class CameraOffset;
class FreeLookVirtualCamera;
class GameObject;
class VirtualCamera;

// Sets both targets of `cam` when it exists.
void SetCameraTargets(VirtualCamera* cam, GameObject* follow, GameObject* lookAt);

class FontLeftCamera : public Component {
 public:
  Ref<VirtualCamera> fontLeftCamera;
  Ref<CameraOffset> offset;
  VirtualCamera* FontLeftVCam() const { return fontLeftCamera.get(); }
  CameraOffset* Offset() const { return offset.get(); }
  void Init(GameObject* follow, GameObject* lookAt);
};

class FontRightCamera : public Component {
 public:
  Ref<VirtualCamera> fontRightCamera;
  Ref<CameraOffset> offset;
  VirtualCamera* FontRightVCam() const { return fontRightCamera.get(); }
  CameraOffset* Offset() const { return offset.get(); }
  void Init(GameObject* follow, GameObject* lookAt);
};

class TPSCamera : public Component {
 public:
  Ref<VirtualCamera> tpsCamera;
  VirtualCamera* TpsCamera() const { return tpsCamera.get(); }
  void Init(GameObject* follow, GameObject* lookAt);
};

class FlyingCarCamera : public Component {
 public:
  Ref<VirtualCamera> flyCarCamera;
  VirtualCamera* FlyCarCamera() const { return flyCarCamera.get(); }
  void Init(GameObject* follow, GameObject* lookAt);
};

class FreeLookCamera : public Component {
 public:
  Ref<FreeLookVirtualCamera> freeLook;
  float orbitXSpeed = 50;  // drag gains
  float orbitYSpeed = 50;
  FreeLookVirtualCamera* FreeLook() const { return freeLook.get(); }
  void Init(GameObject* follow, GameObject* lookAt);
};
