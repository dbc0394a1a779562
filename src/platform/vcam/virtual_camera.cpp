/*
 * Computes each virtual camera's pose and publishes it in state_. UpdateNow is the way in: it
 * decides whether to snap and calls the virtual UpdateCamera. A plain camera moves its own
 * transform, body first and aim second, then copies the result into state_. Mixing and sequence
 * cameras run UpdateNow on their children first and combine the children's finished states, while
 * the free look camera only works out followOffset and leaves the rest to the base update.
 */
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/vcam/vcam.h"

namespace {

// The target's heading as a rotation about world up; a car standing on its nose keeps the last
// heading instead of spinning the camera round.
Quaternion Heading(const Quaternion& rotation, Quaternion& last) {
  Vector3 f = rotation * Vector3::forward();
  f.y = 0;
  // The limit is a horizontal length of 0.01, so a unit forward must be within about 0.6 degrees
  // of vertical before the old heading is kept.
  if (f.sqrMagnitude() > 1e-4f) last = Quaternion::LookRotation(f.normalized(), Vector3::up());
  return last;
}

// Exponential, so two half steps close the same share as one whole step. With dt equal to seconds,
// about 63% of the gap closes.
float DampFactor(float dt, float seconds) {  // share of a gap closed in dt
  return seconds <= 0 ? 1.0f : 1.0f - std::exp(-dt / seconds);
}

}  // namespace

// Slope is zero at 0 and 1, so blends start and stop without a jerk; 0.25 gives about 0.156.
float VcamEaseInOut(float t) {
  t = Mathf::Clamp01(t);
  return t * t * (3.0f - 2.0f * t);
}

CameraState BlendCameraStates(const CameraState& a, const CameraState& b, float t) {
  t = Mathf::Clamp01(t);
  return {Vector3::LerpUnclamped(a.position, b.position, t),
          Quaternion::Slerp(a.rotation, b.rotation, t),
          Mathf::LerpUnclamped(a.fieldOfView, b.fieldOfView, t)};
}

// ---- VirtualCamera ------------------------------------------------------------------------------

GameObject* VirtualCamera::followTarget() const {
  // A destroyed target reads as null here, so a child camera then moves on to its parent's target.
  // The search climbs through every ancestor, so parents must not form a loop.
  if (GameObject* f = follow.get()) return f;
  VirtualCamera* p = parent_.get();
  return p ? p->followTarget() : nullptr;
}

GameObject* VirtualCamera::lookAtTarget() const {
  if (GameObject* l = lookAt.get()) return l;
  VirtualCamera* p = parent_.get();
  return p ? p->lookAtTarget() : nullptr;
}

VirtualCamera* VirtualCamera::parentCamera() const {
  return parent_.get();
}

void VirtualCamera::OnEnable() {
  // Registering again on every enable gives a new order, which lets the latest camera win a tie of
  // priority.
  order_ = Vcams(engine()).Register(this);
  needsSnap_ = true;
  // Makes state() valid even if it is read before the first update.
  Snapshot();
}

void VirtualCamera::OnDisable() {
  Vcams(engine()).Unregister(this);
}

void VirtualCamera::UpdateNow(float dt, bool forceSnap) {
  UpdateCamera(dt, forceSnap || needsSnap_);
  needsSnap_ = false;
}

void VirtualCamera::UpdateCamera(float dt, bool snap) {
  Transform& t = transform();
  GameObject* f = followTarget();
  if (!f) hasRel_ = false;  // a new target later starts from where the camera is
  if (f) {
    const Transform& ft = f->transform();
    const Quaternion frame = headingOnly ? Heading(ft.rotation(), heading_) : ft.rotation();
    const Vector3 wanted = frame * followOffset;
    // Damped in the target's own terms (last frame's offset from it), so a fast straight run
    // never leaves the camera behind; only turns and bumps are smoothed.
    Vector3 rel = hasRel_ ? lastRel_ : t.position() - ft.position();
    // Clearing the velocity stops motion from before the snap leaking into later damping. With dt
    // at 0 the offset stays as it is, yet the camera still moves along with its target.
    if (snap || positionDamping <= 0) {
      rel = wanted;
      velocity_ = {};
    } else if (dt > 0) {
      rel = Vector3::SmoothDamp(rel, wanted, velocity_, positionDamping, dt);
    }
    lastRel_ = rel;
    hasRel_ = true;
    t.SetPosition(ft.position() + rel);
  }
  if (GameObject* l = lookAtTarget()) {
    const Vector3 aim = l->transform().position() + lookAtOffset;
    const Vector3 dir = aim - t.position();
    // Closer than a millimetre there is no usable direction, so the rotation stays.
    if (dir.sqrMagnitude() > 1e-6f) {
      const Quaternion wanted = Quaternion::LookRotation(dir, Vector3::up());
      t.SetRotation(snap ? wanted
                         : Quaternion::Slerp(t.rotation(), wanted, DampFactor(dt, aimDamping)));
    }
  }
  Snapshot();
}

CameraState VirtualCamera::ApplyOffset(CameraState s) const {
  // Only the returned pose is shifted, never the transform, so the offset does not build up from
  // frame to frame or disturb the damping.
  if (const CameraOffset* o = GetComponent<CameraOffset>()) s.position += s.rotation * o->m_Offset;
  return s;
}

void VirtualCamera::Snapshot() {
  state_ = ApplyOffset({transform().position(), transform().rotation(), fieldOfView});
}

// ---- MixingVirtualCamera
// --------------------------------------------------------------------------

void MixingVirtualCamera::AddChild(VirtualCamera* child, float weight) {
  if (!child) return;
  child->SetParentCamera(this);
  // children_ and weights_ share an index and must grow together.
  children_.push_back(child);
  weights_.push_back(std::max(0.0f, weight));
}

VirtualCamera* MixingVirtualCamera::GetChild(int i) const {
  return i >= 0 && i < childCount() ? children_[i].get() : nullptr;
}

float MixingVirtualCamera::GetWeight(int i) const {
  return i >= 0 && i < childCount() ? weights_[i] : 0.0f;
}

void MixingVirtualCamera::SetWeight(int i, float w) {
  if (i < 0 || i >= childCount()) return;
  // An infinite or NaN weight would spoil the total and with it the whole pose.
  weights_[i] = std::isfinite(w) ? std::max(0.0f, w) : 0.0f;
}

void MixingVirtualCamera::UpdateCamera(float dt, bool snap) {
  Vector3 position;
  float fov = 0, total = 0;
  Quaternion sum{0, 0, 0, 0};
  const VirtualCamera* first = nullptr;
  for (int i = 0; i < childCount(); ++i) {
    VirtualCamera* c = children_[i].get();
    if (!c) continue;
    // Children of zero weight are updated too, so they are already in place when their weight
    // rises.
    c->UpdateNow(dt, snap);
    if (!first) first = c;
    const float w = weights_[i];
    if (w <= 0) continue;
    const CameraState& s = c->state();
    // Sums are divided by the total weight after the loop, so weights need not add up to 1: fields
    // of view 60 and 40 weighted 1 and 3 give 180 / 4 = 45.
    position += s.position * w;
    fov += s.fieldOfView * w;
    // Quaternions q and -q are the same turn: add each on the side of the running sum.
    Quaternion q = s.rotation;
    if (total > 0 && Quaternion::Dot(sum, q) < 0) q = {-q.x, -q.y, -q.z, -q.w};
    sum = {sum.x + q.x * w, sum.y + q.y * w, sum.z + q.z * w, sum.w + q.w * w};
    total += w;
  }
  // The mix keeps its pose in its state only: its children are objects below it, and moving it
  // would carry them along.
  if (total > 0)
    state_ = ApplyOffset({position / total, sum.normalized(), fov / total});
  else if (first)
    state_ = ApplyOffset(first->state());
}

// ---- SequenceVirtualCamera
// ------------------------------------------------------------------------

void SequenceVirtualCamera::AddShot(VirtualCamera* child, float hold, float blend) {
  if (!child) return;
  child->SetParentCamera(this);
  // Lengths held at zero or more keep the shot start times in order.
  shots_.push_back({child, std::max(0.0f, hold), std::max(0.0f, blend)});
}

void SequenceVirtualCamera::OnEnable() {
  elapsed_ = 0;
  current_ = -1;
  VirtualCamera::OnEnable();
}

void SequenceVirtualCamera::UpdateCamera(float dt, bool snap) {
  if (shots_.empty()) return;
  // Every shot keeps tracking, so both sides of a blend are current.
  for (Shot& s : shots_)
    if (VirtualCamera* c = s.camera.get()) c->UpdateNow(dt, snap);
  elapsed_ += std::max(0.0f, dt);

  // The first shot's blend is not counted, since nothing precedes it; a loop therefore cuts back
  // to it.
  float total = 0;
  for (size_t i = 0; i < shots_.size(); ++i)
    total += shots_[i].hold + (i > 0 ? shots_[i].blend : 0);
  float t = elapsed_;
  if (loop && total > 0) t = std::fmod(t, total);

  // Which shot runs at t, and how far into it.
  size_t index = shots_.size() - 1;
  float local = 0, start = 0;
  for (size_t i = 0; i < shots_.size(); ++i) {
    const float length = shots_[i].hold + (i > 0 ? shots_[i].blend : 0);
    // With holds 2 and 3 and a second blend of 1, t = 2.5 lands in the second shot at local 0.5,
    // halfway through its blend. The last shot takes any later time, which is how it holds.
    if (t < start + length || i + 1 == shots_.size()) {
      index = i;
      local = t - start;
      break;
    }
    start += length;
  }
  current_ = static_cast<int>(index);
  const VirtualCamera* now = shots_[index].camera.get();
  const VirtualCamera* before = index > 0 ? shots_[index - 1].camera.get() : nullptr;
  CameraState out = now ? now->state() : state_;
  const float blend = index > 0 ? shots_[index].blend : 0;
  // If the previous shot's camera is gone, the change is a cut.
  if (now && before && blend > 0 && local < blend)
    out = BlendCameraStates(before->state(), now->state(), VcamEaseInOut(local / blend));
  state_ = ApplyOffset(out);  // as a mix: its shots are objects below it
}

// ---- FreeLookVirtualCamera
// ------------------------------------------------------------------------

Vector3 FreeLookVirtualCamera::OrbitOffset() const {
  const float y = Mathf::Clamp01(yAxis);
  const Orbit& lo = y < 0.5f ? bottomRig : middleRig;
  const Orbit& hi = y < 0.5f ? middleRig : topRig;
  // Stretches each half of the axis to 0..1: yAxis 0.75 gives k = 0.5, which with the default rigs
  // is height 3.35 and radius 4.
  const float k = y < 0.5f ? y * 2 : (y - 0.5f) * 2;
  const float height = Mathf::LerpUnclamped(lo.height, hi.height, k);
  const float radius = Mathf::LerpUnclamped(lo.radius, hi.radius, k);
  return Quaternion::AngleAxis(xAxis, Vector3::up()) * Vector3{0, height, -radius};
}

void FreeLookVirtualCamera::UpdateCamera(float dt, bool snap) {
  // NaN would pass through the wrap below and reach the camera's position.
  if (!std::isfinite(xAxis)) xAxis = 0;
  if (!std::isfinite(yAxis)) yAxis = 0.5f;
  // For example 190 becomes 370, repeats to 10 and ends as -170.
  xAxis = Mathf::Repeat(xAxis + 180.0f, 360.0f) - 180.0f;  // [-180, 180)
  if (xAxis <= -180.0f) xAxis += 360.0f;                   // (-180, 180]
  yAxis = Mathf::Clamp01(yAxis);
  // Overwritten on each update, so the orbit is steered through the axes and rigs, not by setting
  // followOffset.
  followOffset = OrbitOffset();
  VirtualCamera::UpdateCamera(dt, snap);
}
