/*
 * Each holder's Init passes its own camera to SetCameraTargets, which sets the follow and look-at
 * targets and returns early on a null camera, so a holder whose Ref is empty can be initialised
 * like the others.
 */
#include "camera/camera_holders.h"

#include "platform/vcam/vcam.h"

void SetCameraTargets(VirtualCamera* cam, GameObject* follow, GameObject* lookAt) {
  if (!cam) return;
  cam->Follow(follow);
  cam->LookAt(lookAt);
}

void FontLeftCamera::Init(GameObject* follow, GameObject* lookAt) {
  SetCameraTargets(fontLeftCamera.get(), follow, lookAt);
}

void FontRightCamera::Init(GameObject* follow, GameObject* lookAt) {
  SetCameraTargets(fontRightCamera.get(), follow, lookAt);
}

void TPSCamera::Init(GameObject* follow, GameObject* lookAt) {
  SetCameraTargets(tpsCamera.get(), follow, lookAt);
}

void FlyingCarCamera::Init(GameObject* follow, GameObject* lookAt) {
  SetCameraTargets(flyCarCamera.get(), follow, lookAt);
}

void FreeLookCamera::Init(GameObject* follow, GameObject* lookAt) {
  SetCameraTargets(freeLook.get(), follow, lookAt);
}
