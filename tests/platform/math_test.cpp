#include <gtest/gtest.h>

#include "platform/core/math.h"

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, SinCosMatchesTheLibraryOnEveryQuarterTurn) {
  // Both sides of every quarter turn over many turns, then far out, then what is not a number.
  for (float x = -40; x <= 40; x += 0.0137f) {
    float s, c;
    Mathf::SinCos(x, s, c);
    ASSERT_NEAR(s, std::sin(x), 2e-6f) << x;
    ASSERT_NEAR(c, std::cos(x), 2e-6f) << x;
  }
  for (float x : {Mathf::PI / 4, 3 * Mathf::PI / 4, -Mathf::PI / 4, 5000.5f, -12345.6f, 2.5e6f}) {
    float s, c;
    Mathf::SinCos(x, s, c);
    EXPECT_NEAR(s, std::sin(x), 2e-3f) << x;  // far out, a float angle itself is that coarse
    EXPECT_NEAR(c, std::cos(x), 2e-3f) << x;
  }
  float s = 1, c = 0;
  Mathf::SinCos(NAN, s, c);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(c, 1);
}

TEST(Math, EulerRoundTripAndAxes) {
  struct Case {
    Vector3 euler;
  } cases[] = {{{0, 90, 0}}, {{30, 45, 10}}, {{350, 10, 200}}, {{0, 0, 90}}, {{89, 0, 0}}};
  for (auto& c : cases) {
    Quaternion q = Quaternion::Euler(c.euler);
    Quaternion back = Quaternion::Euler(q.eulerAngles());
    EXPECT_NEAR(Quaternion::Angle(q, back), 0.0f, 0.05f)
        << c.euler.x << "," << c.euler.y << "," << c.euler.z;
  }
  // Yaw of 90 turns forward into right; pitch of 90 turns forward down.
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
}

TEST(Math, LookRotationAndSlerp) {
  Quaternion q = Quaternion::LookRotation({1, 0, 0});
  ExpectNear(q * Vector3::forward(), {1, 0, 0});
  ExpectNear(q * Vector3::up(), {0, 1, 0});
  Quaternion half = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(half.eulerAngles().y, 45.0f, 1e-3f);
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 2, 2});
  ExpectNear(m.inverse().MultiplyPoint(m.MultiplyPoint({4, 5, 6})), {4, 5, 6}, 1e-3f);
}
