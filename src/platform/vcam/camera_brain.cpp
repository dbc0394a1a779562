#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/render/render.h"
#include "platform/vcam/vcam.h"

// ---- CameraBrain
// ----------------------------------------------------------------------------------

void CameraBrain::OnEnable() {
  Vcams(engine()).RegisterBrain(this);
}

float CameraBrain::BlendProgress() const {
  return IsBlending() ? VcamEaseInOut(blendElapsed_ / blendDuration_) : 1.0f;
}

void CameraBrain::ManualUpdate(float unscaledDt) {
  VirtualCamera* best = Vcams(engine()).ChooseLive();
  if (best && best != live_.get()) {
    if (!placedOnce_) {
      blendDuration_ = 0;  // the first view is cut to
    } else {
      // From where the picture is now: a blend cut short by another switch starts from its
      // mid-point, not from either end.
      VirtualCamera* previous = live_.get();
      from_ = output_;
      blendFrom_ = IsBlending() ? nullptr : previous;
      blendDuration_ = best->blendTime >= 0 ? best->blendTime : defaultBlend;
      blendElapsed_ = 0;
    }
    live_ = best;
  }
  VirtualCamera* live = live_.get();
  if (!live || !live->isActiveAndEnabled()) return;  // nothing live: the camera stays put

  if (IsBlending()) {
    blendElapsed_ += std::max(0.0f, unscaledDt);
    // The camera we leave keeps moving while it stays enabled, so a blend between two cameras
    // that follow a fast car does not drag behind it.
    VirtualCamera* from = blendFrom_.get();
    if (from && from->isActiveAndEnabled()) from_ = from->state();
    output_ = BlendCameraStates(from_, live->state(), BlendProgress());
    if (blendElapsed_ >= blendDuration_ - 1e-4f) blendDuration_ = 0;  // frame sums fall short
  } else {
    output_ = live->state();
  }
  placedOnce_ = true;
  transform().SetPositionAndRotation(output_.position, output_.rotation);
  if (Camera* cam = GetComponent<Camera>()) cam->fieldOfView = output_.fieldOfView;
}

// ---- VcamSystem
// -----------------------------------------------------------------------------------

VcamSystem& Vcams(Engine& engine) {
  if (VcamSystem* s = engine.GetSystem<VcamSystem>()) return *s;
  return engine.AddSystem<VcamSystem>();
}

uint64_t VcamSystem::Register(VirtualCamera* c) {
  Unregister(c);
  cameras_.push_back(c);
  return nextOrder_++;
}

void VcamSystem::Unregister(VirtualCamera* c) {
  std::erase_if(cameras_, [c](const Ref<VirtualCamera>& r) { return !r || r.get() == c; });
}

void VcamSystem::RegisterBrain(CameraBrain* b) {
  std::erase_if(brains_, [b](const Ref<CameraBrain>& r) { return !r || r.get() == b; });
  brains_.push_back(b);
}

VirtualCamera* VcamSystem::ChooseLive() const {
  VirtualCamera* best = nullptr;
  for (const Ref<VirtualCamera>& r : cameras_) {
    VirtualCamera* c = r.get();
    if (!c || !c->isActiveAndEnabled() || c->parentCamera()) continue;
    if (!best || c->priority > best->priority ||
        (c->priority == best->priority && c->activationOrder() > best->activationOrder()))
      best = c;
  }
  return best;
}

void VcamSystem::Draw(Engine& engine) {
  Step(engine);
}

void VcamSystem::Step(Engine& engine) {
  if (engine.time().frameCount == lastStepFrame_) return;  // once a frame, whoever asks first
  lastStepFrame_ = engine.time().frameCount;
  const float dt = engine.time().deltaTime;
  // A copy: a camera's update may enable or disable others.
  std::vector<Ref<VirtualCamera>> cams = cameras_;
  for (const Ref<VirtualCamera>& r : cams)
    if (VirtualCamera* c = r.get(); c && c->isActiveAndEnabled() && !c->parentCamera())
      c->UpdateNow(dt);
  std::erase_if(brains_, [](const Ref<CameraBrain>& r) { return !r; });
  std::vector<Ref<CameraBrain>> brains = brains_;
  for (const Ref<CameraBrain>& r : brains)
    if (CameraBrain* b = r.get(); b && b->isActiveAndEnabled())
      b->ManualUpdate(engine.time().unscaledDeltaTime);
}
