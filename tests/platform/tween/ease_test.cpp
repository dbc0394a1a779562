#include <gtest/gtest.h>

#include <cmath>

#include "platform/tween/tween.h"

namespace {
struct Family {
  const char* name;
  Ease in, out, inOut;
};

const Family kFamilies[] = {
    {"Quad", Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {"Cubic", Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
    {"Quart", Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {"Sine", Ease::InSine, Ease::OutSine, Ease::InOutSine},
    {"Expo", Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {"Back", Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {"Elastic", Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
    {"Bounce", Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};
}  // namespace

TEST(Ease, EndPointsAreExact) {
  // A finished tween lands on its end value only if every curve hits 0 and 1 exactly.
  for (int e = 0; e <= static_cast<int>(Ease::Custom); ++e) {
    Ease ease = static_cast<Ease>(e);
    EXPECT_EQ(EaseValue(ease, 0.0f), 0.0f) << e;
    EXPECT_EQ(EaseValue(ease, 1.0f), 1.0f) << e;
    EXPECT_EQ(EaseValue(ease, -0.5f), 0.0f) << e;  // out of range clamps
    EXPECT_EQ(EaseValue(ease, 2.0f), 1.0f) << e;
  }
}

TEST(Ease, KnownMidValues) {
  struct Case {
    Ease ease;
    float t, expected;
  } cases[] = {
      {Ease::Linear, 0.5f, 0.5f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InOutQuart, 0.75f, 0.96875f},
      {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.25f, 0.015625f},
      {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::InOutBack, 0.5f, 0.5f},
      {Ease::InElastic, 0.5f, -0.015625f},
      {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::InOutElastic, 0.5f, 0.5f},
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::OutBounce, 0.25f, 0.47265625f},
      {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::Custom, 0.3f, 0.3f},  // a custom ease without its curve falls back to linear
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-4f)
        << static_cast<int>(c.ease) << " at " << c.t;
}

TEST(Ease, OutMirrorsInAndInOutIsSymmetric) {
  // Out(t) = 1 - In(1 - t), and the in-out curve is point-symmetric about (0.5, 0.5).
  for (const Family& f : kFamilies) {
    for (float t = 0.05f; t < 1.0f; t += 0.05f) {
      EXPECT_NEAR(EaseValue(f.out, t), 1 - EaseValue(f.in, 1 - t), 1e-4f) << f.name << " at " << t;
      EXPECT_NEAR(EaseValue(f.inOut, t), 1 - EaseValue(f.inOut, 1 - t), 1e-4f)
          << f.name << " at " << t;
    }
  }
}

TEST(Ease, BackAndElasticOvershootOthersStayInRange) {
  float maxBack = 0, maxElastic = 0;
  for (float t = 0.01f; t < 1.0f; t += 0.01f) {
    maxBack = std::max(maxBack, EaseValue(Ease::OutBack, t));
    maxElastic = std::max(maxElastic, EaseValue(Ease::OutElastic, t));
    for (Ease e : {Ease::OutQuad, Ease::OutCubic, Ease::OutSine, Ease::OutExpo, Ease::OutBounce}) {
      EXPECT_GE(EaseValue(e, t), 0.0f);
      EXPECT_LE(EaseValue(e, t), 1.0f);
    }
  }
  EXPECT_NEAR(maxBack, 1.1f, 0.01f);  // the classic 10% overshoot
  EXPECT_GT(maxElastic, 1.3f);
}
