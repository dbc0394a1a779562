/*
 * Computes damping, rotations and 4x4 transforms for the value types of the header. Rotations come
 * from an axis and angle, or from three perpendicular axes turned into a quaternion, and both
 * Slerp and RotateTowards end in SlerpUnclamped. Nothing is kept between calls except the velocity
 * that callers of the damping functions hold and pass back each time. Degenerate input, such as a
 * zero axis or a singular matrix, is caught before the division and gives a fixed result such as
 * identity.
 */
#include "platform/core/math.h"

namespace Mathf {
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  // Critically damped spring, solved approximately (Game Programming Gems 4, 1.10).
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Capping the distance caps the speed, since the spring's pull grows with it. With the default
  // infinite maxSpeed this changes nothing.
  change = Clamp(change, -maxChange, maxChange);
  // The spring aims at this nearer point for the current step; originalTo keeps the real goal for
  // the overshoot test below.
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Never overshoot the target.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    // output already equals originalTo here, so the velocity becomes 0 and the next call starts
    // from rest.
    velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : 0.0f;
  }
  return output;
}
}  // namespace Mathf

Vector3 Vector3::MoveTowards(Vector3 cur, Vector3 target, float maxDelta) {
  Vector3 d = target - cur;
  float m = d.magnitude();
  // The second test matters when a negative maxDelta, which moves away from the target, lets a
  // zero distance past the first one: it would be divided by below.
  if (m <= maxDelta || m < 1e-9f) return target;
  return cur + d / m * maxDelta;
}

Vector3 Vector3::Project(Vector3 v, Vector3 n) {
  float sq = Dot(n, n);
  // Dividing by the squared length means n need not be a unit vector. A near-zero n gives zero, so
  // ProjectOnPlane then returns its vector unchanged.
  if (sq < 1e-12f) return zero();
  return n * (Dot(v, n) / sq);
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN.
  float dot = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(dot) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float a = Angle(from, to);
  // Positive when axis points to the same side as the cross product: forward to right about up is
  // +90, right to forward is -90.
  return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  float m = v.magnitude();
  return m > maxLength && m > 0 ? v * (maxLength / m) : v;
}

Vector3 Vector3::SmoothDamp(Vector3 cur, Vector3 target, Vector3& velocity, float smoothTime,
                            float dt) {
  // Each axis is damped on its own with its own part of velocity, and no speed limit is passed on.
  return {Mathf::SmoothDamp(cur.x, target.x, velocity.x, smoothTime, dt),
          Mathf::SmoothDamp(cur.y, target.y, velocity.y, smoothTime, dt),
          Mathf::SmoothDamp(cur.z, target.z, velocity.z, smoothTime, dt)};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 u{x, y, z};
  // Expands q * v * inverse(q) into two cross products, which holds only for a unit quaternion.
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
  Vector3 n = axis.normalized();
  // normalized() returns zero for a very short axis, so this catches every axis without a usable
  // direction.
  if (n.sqrMagnitude() < 1e-12f) return identity();
  // Quaternions store half the angle: 90 degrees about up gives y and w of about 0.707 each.
  float half = deg * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
         AngleAxis(zDeg, Vector3::forward());
}

namespace {
// Brings an angle into [0, 360): -90 becomes 270. A tiny negative angle plus 360 can round to 360
// itself, so values within 1e-4 of a full turn snap to 0.
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f - 1e-4f) r = 0.0f;
  return r;
}

// The axes must be unit length, perpendicular and ordered so that xa cross ya is za. Each branch
// solves for a component that is large enough to divide by. A half turn about up has trace -1, so
// the third branch runs with s = 4 and gives y = 1, where the first would divide by zero.
Quaternion FromBasis(Vector3 xa, Vector3 ya, Vector3 za) {
  // Rotation matrix with columns xa, ya, za.
  float m00 = xa.x, m01 = ya.x, m02 = za.x;
  float m10 = xa.y, m11 = ya.y, m12 = za.y;
  float m20 = xa.z, m21 = ya.z, m22 = za.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}
}  // namespace

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = normalized();
  float r02 = 2 * (q.x * q.z + q.w * q.y);
  float r10 = 2 * (q.x * q.y + q.w * q.z);
  float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float r12 = 2 * (q.y * q.z - q.w * q.x);
  float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float r20 = 2 * (q.x * q.z - q.w * q.y);
  // In this rotation order r12 is minus the sine of the pitch; the clamp keeps rounding from
  // making asin return NaN.
  float sx = Mathf::Clamp(-r12, -1.0f, 1.0f);
  float ex = std::asin(sx);
  float ey, ez;
  // The limit is a pitch of about 89.7 degrees. Beyond it r02, r22, r10 and r11 all approach zero
  // and can't tell yaw from roll. Yaw 50 with roll 20 at pitch 90 then reads as yaw 30, roll 0,
  // which is the same rotation.
  if (std::fabs(sx) < 0.99999f) {
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  } else {  // gimbal lock: fold the roll into the yaw
    ey = std::atan2(-r20, r00);
    ez = 0;
  }
  return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 za = forward.normalized();
  if (za.sqrMagnitude() < 1e-12f) return identity();
  // up only settles the roll, so it need be neither unit length nor perpendicular to forward.
  Vector3 xa = Vector3::Cross(up, za).normalized();
  if (xa.sqrMagnitude() < 1e-12f) {  // forward parallel to up: any perpendicular will do
    xa = Vector3::Cross(std::fabs(za.y) < 0.9f ? Vector3::up() : Vector3::right(), za).normalized();
  }
  // Already unit length, as za and xa are perpendicular unit vectors.
  Vector3 ya = Vector3::Cross(za, xa);
  return FromBasis(xa, ya, za);
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // A quaternion and its negation are the same rotation, hence the absolute value.
  float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
  // Near 1 the cosine is too coarse to measure by, so angles under about 0.16 degrees read as 0.
  // RotateTowards then returns its goal exactly.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
  Quaternion b = b0;
  float cosom = Dot(a, b);
  // Negating b keeps its rotation but makes the blend take the shorter way round.
  if (cosom < 0) {
    cosom = -cosom;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float s0, s1;
  // For nearly equal rotations sinom goes to zero, so plain linear weights replace the division;
  // the final normalization corrects the length.
  if (1.0f - cosom > 1e-5f) {
    float omega = std::acos(std::min(cosom, 1.0f));
    float sinom = std::sin(omega);
    s0 = std::sin((1 - t) * omega) / sinom;
    s1 = std::sin(t * omega) / sinom;
  } else {
    s0 = 1 - t;
    s1 = t;
  }
  return Quaternion{s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z,
                    s0 * a.w + s1 * b.w}
      .normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

// Blends along the straight line between the two and normalizes, which needs no trigonometry but
// turns at an uneven rate: fastest halfway.
Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b0, float t) {
  t = Mathf::Clamp01(t);
  Quaternion b = Dot(a, b0) < 0 ? Quaternion{-b0.x, -b0.y, -b0.z, -b0.w} : b0;
  return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
      .normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg) {
  float angle = Angle(from, to);
  if (angle < 1e-6f) return to;
  // A gap of 90 degrees with maxDeg 30 gives t = 1/3; the cap at 1 stops a large step from passing
  // the goal.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDeg / angle));
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 f = from.normalized(), t = to.normalized();
  float d = Vector3::Dot(f, t);
  if (d > 1.0f - 1e-6f) return identity();
  // Opposite vectors have a cross product near zero and so no axis. Any axis perpendicular to f
  // serves for the half turn; up replaces right when f lies along X.
  if (d < -1.0f + 1e-6f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), f);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), f);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(f, t);
  // The cross product has length sin and w is 1 + cos, which normalizes to the half angle: at 90
  // degrees both are 1, then 0.707. A zero input vector ends up as identity.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

// Vectors stand on the right, so a * b applies b first and then a.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
      r.at(rr, c) = s;
    }
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
  float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
  float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
  float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
  // Affine matrices give w = 1 and skip the division; a perspective matrix needs it. A w near zero
  // leaves the point undivided.
  if (std::fabs(w) > 1e-12f && w != 1.0f) return {x / w, y / w, z / w};
  return {x, y, z};
}

// Leaves out the fourth column, so directions turn and scale but don't move.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

// Scales first, then rotates, then translates. The first three columns are the scaled axes after
// rotation; the bottom row keeps its identity values.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
  Matrix4x4 r;
  Vector3 xa = q * Vector3{s.x, 0, 0}, ya = q * Vector3{0, s.y, 0}, za = q * Vector3{0, 0, s.z};
  r.at(0, 0) = xa.x;
  r.at(1, 0) = xa.y;
  r.at(2, 0) = xa.z;
  r.at(0, 1) = ya.x;
  r.at(1, 1) = ya.y;
  r.at(2, 1) = ya.z;
  r.at(0, 2) = za.x;
  r.at(1, 2) = za.y;
  r.at(2, 2) = za.z;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
  Matrix4x4 r;
  // The field of view is vertical, as aspect divides only the x scale; 90 degrees gives f = 1.
  float f = 1.0f / std::tan(fovDeg * Mathf::Deg2Rad * 0.5f);
  r.m[0] = f / aspect;
  r.m[5] = f;
  r.m[10] = (zFar + zNear) / (zNear - zFar);
  // Makes w = -z, so the camera looks down negative Z. A point at z = -zNear lands at depth -1 and
  // one at -zFar at 1.
  r.m[11] = -1;
  r.m[14] = 2 * zFar * zNear / (zNear - zFar);
  r.m[15] = 0;
  return r;
}

// Maps the box onto -1 to 1 on each axis, so no two opposite sides may be equal. With l = 0 and rt
// = 800, x = 800 gives 800 * 0.0025 - 1 = 1.
Matrix4x4 Matrix4x4::Ortho(float l, float rt, float b, float t, float n, float f) {
  Matrix4x4 r;
  r.m[0] = 2 / (rt - l);
  r.m[5] = 2 / (t - b);
  r.m[10] = -2 / (f - n);
  r.m[12] = -(rt + l) / (rt - l);
  r.m[13] = -(t + b) / (t - b);
  r.m[14] = -(f + n) / (f - n);
  return r;
}

Matrix4x4 Matrix4x4::inverse() const {
  // General 4x4 inverse by cofactors.
  const float* a = m;
  float inv[16];
  // inv first holds the cofactors, already transposed, and is divided by the determinant at the
  // end.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 r;
  // A singular matrix gives identity, as r is still at its default. Very small scales count too: a
  // uniform 1e-7 has determinant 1e-21.
  if (std::fabs(det) < 1e-20f) return r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}
