/*
 * Plain value types for positions, rotations, colours, rectangles and matrices, with the scalar
 * helpers they rest on. Arithmetic returns new values, and the defaults are neutral: zero vectors,
 * identity rotation and matrix, opaque black. Blends clamp t to [0, 1] unless their name ends in
 * Unclamped. Quaternions rotate vectors through operator*, and Matrix4x4::TRS joins a position, a
 * rotation and a scale into one transform. Very short vectors normalize to zero, which the
 * rotation builders test for.
 */
#pragma once
// Vectors, quaternions, colours and rectangles. Y is up, Z is forward, X is right; angles that
// people read (Euler angles, fields of view) are in degrees, everything internal in radians.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1e-6f;

// The upper bound is applied last, so it wins if the bounds are swapped: Clamp(5, 10, 0) is 0. NaN
// passes through unchanged.
inline float Clamp(float v, float lo, float hi) {
  return std::min(std::max(v, lo), hi);
}  // v into [lo, hi]
inline int Clamp(int v, int lo, int hi) {
  return std::min(std::max(v, lo), hi);
}
inline float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}  // clamped t
inline float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
// The inverse of Lerp: where v lies between a and b. It also works downwards, as InverseLerp(10,
// 0, 4) is 0.6, and equal ends give 0 instead of a division by zero.
inline float InverseLerp(float a, float b, float v) {
  return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
inline float MoveTowards(float cur, float target, float maxDelta) {  // step at most maxDelta
  // Returns target itself, not a sum near it, so callers can test for arrival with ==.
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + (target > cur ? maxDelta : -maxDelta);
}
// Uses floor so that negative values wrap upwards: Repeat(-30, 360) is -30 + 360 = 330. The clamp
// absorbs rounding, which means length itself can come back. length must not be zero.
inline float Repeat(float t, float length) {
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
inline float DeltaAngle(float a, float b) {  // shortest signed difference in degrees
  // From 350 to 10 the difference of -340 wraps to 20; from 10 to 350 it is 340, which becomes
  // -20. Exactly half a turn stays +180.
  float d = Repeat(b - a, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}
// Takes the short way round and does not wrap the result: from 350 to 10 it ends at 370.
inline float LerpAngle(float a, float b, float t) {
  return a + DeltaAngle(a, b) * Clamp01(t);
}
inline float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The curve 3t^2 - 2t^3 is flat at both ends, so motion starts and stops gently: t = 0.25 gives
  // about 0.156.
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}
inline bool Approximately(float a, float b) {
  // The tolerance grows with the larger value, 0.001 at 1000, but never drops below 8e-6, so that
  // values near zero can still match.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8);
}
inline float Sign(float v) {
  return v >= 0.0f ? 1.0f : -1.0f;
}  // 1 for zero, as games expect
// 2.5 gives 2 and 3.5 gives 4 in the default rounding mode. Here and in the two functions below,
// the value must fit an int.
inline int RoundToInt(float v) {
  return static_cast<int>(std::nearbyint(v));
}  // half to even
inline int FloorToInt(float v) {
  return static_cast<int>(std::floor(v));
}
inline int CeilToInt(float v) {
  return static_cast<int>(std::ceil(v));
}
// Sine and cosine of `radians` at once, within 2e-6 of the library's over thousands of turns,
// several times cheaper: for what is drawn every frame (a car's spinning wheels). Not a number
// counts as 0.
inline void SinCos(float radians, float& s, float& c) {
  float x = std::isfinite(radians) ? radians : 0.0f;
  // Whole turns are taken off in double while the digits are still there. It also keeps q small
  // enough for the subtraction and the int conversion below.
  if (std::fabs(x) > 1e6f) x = static_cast<float>(std::fmod(double{x}, 6.283185307179586));
  // The nearest quarter turn, and what is left of it (at most an eighth of a turn either way).
  const float q = std::nearbyint(x * (2 / PI));
  // The quarter turn in two parts, the float nearest it and what that misses, so that far from
  // zero the rest keeps its digits.
  const float r = (x - q * 1.57079637050628662f) - q * -4.37113900018624283e-8f;
  const float r2 = r * r;
  // Taylor series up to r^7 here and r^8 below. With r at most about 0.785, the first term left
  // out is near 3e-7 for the sine and less for the cosine.
  const float sr = r * (1 + r2 * (-1.0f / 6 + r2 * (1.0f / 120 - r2 / 5040)));
  const float cr = 1 + r2 * (-0.5f + r2 * (1.0f / 24 + r2 * (-1.0f / 720 + r2 / 40320)));
  // The low two bits pick the quadrant, for negative q as well: -90 degrees gives q = -1, and -1 &
  // 3 is 3, so s = -1 and c = 0.
  switch (static_cast<int>(q) & 3) {
    case 0:
      s = sr, c = cr;
      break;
    case 1:
      s = cr, c = -sr;
      break;
    case 2:
      s = -sr, c = -cr;
      break;
    default:
      s = -cr, c = sr;
      break;
  }
}
// Frame-rate independent damping of `current` towards `target` (critically damped spring).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
}  // namespace Mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  // Compares exactly, without tolerance, so results of different calculations seldom match.
  constexpr bool operator==(const Vector2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
  // Saves the square root: compare it with a squared distance.
  float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const {
    float m = magnitude();
    // Too short to have a reliable direction; zero comes back instead of a huge or NaN result.
    return m > 1e-5f ? *this / m : Vector2{};
  }
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
    t = Mathf::Clamp01(t);
    return a + (b - a) * t;
  }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
};
inline constexpr Vector2 operator*(float s, Vector2 v) {
  return v * s;
}

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  Vector3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vector3&) const = default;
  // Reads only, as it returns a copy. There is no range check: any index other than 0 or 1 gives
  // z.
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const {
    float m = magnitude();
    return m > 1e-5f ? *this / m : Vector3{};
  }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Perpendicular to both inputs, and swapping them flips the sign. Cross(up, forward) is right,
  // which LookRotation builds on.
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
  }
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 MoveTowards(Vector3 cur, Vector3 target, float maxDelta);
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  // Removes the part of v along the normal, which need not be unit length: (3, 4, 0) on the plane
  // with normal up gives (3, 0, 0).
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    return v - Project(v, planeNormal);
  }
  static float Angle(Vector3 from, Vector3 to);  // unsigned, degrees
  // The sign follows axis; if axis is perpendicular to the cross product of the two, the angle
  // stays positive.
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  // velocity is both read and written: keep one per damped value and pass it back each time,
  // starting at zero for rest.
  static Vector3 SmoothDamp(Vector3 cur, Vector3 target, Vector3& velocity, float smoothTime,
                            float dt);
};
inline constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vector4&) const = default;
};

// Rotation as a unit quaternion. Euler angles follow the usual game-engine order: a rotation by
// z about Z, then x about X, then y about Y (so yaw is applied last, in world space).
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  // a * b turns by b first and then by a, so the order matters. Rounding slowly moves long chains
  // of products off unit length; normalized() restores it.
  Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vector3 operator*(Vector3 v) const;  // rotate v
  // Compares components, so q and -q differ here although they rotate alike; Angle gives 0 for
  // such a pair.
  constexpr bool operator==(const Quaternion&) const = default;
  Quaternion normalized() const {  // inline: every rotation set on a transform passes here
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    // An all-zero quaternion has no rotation to recover, so it becomes identity instead of NaN.
    if (m < 1e-12f) return identity();
    return {x / m, y / m, z / m, w / m};
  }
  Vector3 eulerAngles() const;  // degrees in [0, 360)
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
  static Quaternion AngleAxis(float deg, Vector3 axis);
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  // Negating the vector part inverts only a unit quaternion; any other must be normalized first.
  static Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
  static float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static float Angle(const Quaternion& a, const Quaternion& b);                // degrees
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // clamped t
  // A t outside [0, 1] carries on turning past either end.
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  // A negative maxDeg turns away from the goal.
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg);
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
};

// Colour with float channels in [0, 1].
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  // Alpha is scaled too, and neither this nor the sum clamps: white times 2 has 2 in all four
  // channels.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  // 255 maps to exactly 1 and 128 to about 0.502.
  static Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  static Color Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
  }
};

// Axis-aligned rectangle, x/y at the bottom-left corner (UI space grows up and right).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const Rect&) const = default;
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // All four edges count as inside, so a point on the border shared by two touching rectangles is
  // in both. A negative width or height contains nothing.
  bool Contains(Vector2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
};

// Column-major 4x4 matrix (OpenGL layout) for transforms and cameras.
struct Matrix4x4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Columns lie one after another in m: row 0, column 3, the x translation, is m[12]. Indices are
  // not checked.
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Matrix4x4 operator*(const Matrix4x4& o) const;
  // Applies translation and, where w calls for it, the perspective division; MultiplyVector does
  // neither.
  Vector3 MultiplyPoint(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
  static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  // Returns identity when there is no inverse, so a caller can't tell that case from the inverse
  // of identity.
  Matrix4x4 inverse() const;
};
