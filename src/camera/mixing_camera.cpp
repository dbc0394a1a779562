/*
 * Moves between the chase and flying views by tweening a single number, the weight of child 0;
 * SetFollowPercent gives child 1 the rest, so the two weights add up to 1.
 */
#include "camera/mixing_camera.h"

#include "camera/camera_holders.h"
#include "platform/core/engine.h"
#include "platform/tween/tween.h"
#include "platform/vcam/vcam.h"

void MixingCamera::Awake() {
  instance = this;
}

void MixingCamera::OnDestroy() {
  // A newer instance may already hold the slot, and it must not be cleared by the old one going
  // away.
  if (instance == this) instance = nullptr;
}

float MixingCamera::FollowPercent() const {
  const MixingVirtualCamera* mix = mixingCamera.get();
  return mix ? mix->GetWeight(0) : 0.0f;
}

void MixingCamera::SetFollowPercent(float v) {
  MixingVirtualCamera* mix = mixingCamera.get();
  if (!mix) return;
  mix->SetWeight(0, v);
  mix->SetWeight(1, 1 - v);
}

void MixingCamera::Init(GameObject* follow, GameObject* lookAt) {
  SetCameraTargets(mixingCamera.get(), follow, lookAt);
}

namespace {

void TweenFollowPercent(MixingCamera& m, float end) {
  // Weak handle: the tween callbacks do nothing once the component is gone.
  Ref<MixingCamera> ref = &m;
  Tweens(m.engine())
      .To([ref] { return ref ? ref->FollowPercent() : 0.0f; },
          [ref](float v) {
            if (ref) ref->SetFollowPercent(v);
          },
          end, m.mixTime)
      .SetEase(Ease::InOutSine)
      .SetTarget(&m);
}

}  // namespace

void MixingCamera::ToCarFlyingCamera() {
  TweenFollowPercent(*this, 0);
}

void MixingCamera::ToTPSCamera() {
  TweenFollowPercent(*this, 1);
}
