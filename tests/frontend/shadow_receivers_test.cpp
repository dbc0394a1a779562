// Which shapes a shadow can fall on: the ones drawn with the shadow lookup.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frontend/shadow_receivers.h"

namespace {

// The sun 40 degrees up, shining towards +x: a shape's shadow falls on its +x side, 1.19 times
// as long as it is tall.
const Vector3 kLight = Vector3{std::cos(40 * Mathf::Deg2Rad), -std::sin(40 * Mathf::Deg2Rad), 0};
const float kRadius = 20;
const float kBias = 0.0015f * (6 * kRadius - 0.1f);  // the shader's, in metres

Matrix4x4 LightViewProj() {
  Quaternion rot = Quaternion::LookRotation(kLight, Vector3::up());
  Matrix4x4 view = Matrix4x4::TRS(-kLight * (3 * kRadius), rot, Vector3::one()).inverse();
  Matrix4x4 flip;
  flip.at(2, 2) = -1;
  return Matrix4x4::Ortho(-kRadius, kRadius, -kRadius, kRadius, 0.1f, 6 * kRadius) * flip * view;
}

ShadowShape Shape(int id, PrimitiveType type, Vector3 at, Vector3 scale, Vector3 euler = {}) {
  static int ids[64];
  return {&ids[id], type, Matrix4x4::TRS(at, Quaternion::Euler(euler), scale)};
}

ShadowShape Ground() {
  return Shape(0, PrimitiveType::Plane, {0, 0, 0}, {60, 1, 60});
}
ShadowShape Block() {  // 2 m on each side, standing on the ground
  return Shape(1, PrimitiveType::Box, {0, 1, 0}, {2, 2, 2});
}
ShadowShape Small(Vector3 at) {  // half a metre on each side
  return Shape(2, PrimitiveType::Box, at, {0.5f, 0.5f, 0.5f});
}

bool MayBeShadowed(const ShadowShape& shape, const std::vector<ShadowShape>& casters) {
  ShadowReceivers receivers;
  receivers.Build(LightViewProj(), kLight, 2048, kBias, casters);
  return receivers.MayBeShadowed(shape);
}

}  // namespace

TEST(ShadowReceivers, OnlyWhatAnotherCasterCanReachNeedsTheLookup) {
  ShadowShape ramp = Shape(3, PrimitiveType::Wedge, {10, 1, 0}, {4, 2, 4});  // rising to +z
  ShadowShape mirrored = Shape(4, PrimitiveType::Box, {-10, 1, 0}, {-2, 2, 2});
  ShadowShape turned = Shape(5, PrimitiveType::Box, {0, 1, 10}, {2, 2, 2}, {0, 45, 0});
  ShadowShape overhead = Shape(7, PrimitiveType::Box, {499, 3, 0}, {1, 1, 1});
  struct Case {
    std::string what;
    ShadowShape shape;
    std::vector<ShadowShape> casters;
    bool shadowed;
  };
  const Case cases[] = {
      {"the ground under a block", Ground(), {Ground(), Block()}, true},
      {"a block standing on the ground", Block(), {Ground(), Block()}, false},
      {"a block alone: a shape never shadows itself", Block(), {Block()}, false},
      {"a small box in the block's shadow", Small({2, 0.25f, 0}), {Ground(), Block()}, true},
      {"a small box on the sunny side", Small({-3, 0.25f, 0}), {Ground(), Block()}, false},
      {"a small box beside the shadow", Small({2, 0.25f, 3}), {Ground(), Block()}, false},
      {"a small box on the block's top", Small({0, 2.25f, 0}), {Ground(), Block()}, false},
      {"the block under a small box on its top",
       Block(),
       {Ground(), Block(), Small({0, 2.25f, 0})},
       true},
      {"the block under a box floating over it", Block(), {Block(), Small({-2, 5, 0})}, true},
      {"a small box sunk half a metre into the ground", Small({4, -0.25f, 4}), {Ground()}, true},
      {"a small box a millimetre into the ground", Small({4, 0.249f, 4}), {Ground()}, false},
      {"a small box over the ramp's low end", Small({10, 0.9f, -1.5f}), {ramp}, false},
      {"a small box in the ramp's shadow", Small({13, 0.25f, 1.5f}), {ramp}, true},
      {"a small box in a mirrored block's shadow", Small({-8, 0.5f, 0}), {mirrored}, true},
      {"a small box on a mirrored block's top", Small({-10, 2.25f, 0}), {mirrored}, false},
      {"a small box in a turned block's shadow", Small({2, 0.25f, 10}), {turned}, true},
      {"a small box on a turned block's top", Small({0, 2.25f, 10}), {turned}, false},
      {"a small box off the map", Small({500, 0.25f, 0}), {Ground(), overhead}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MayBeShadowed(c.shape, c.casters), c.shadowed) << c.what;
}

TEST(ShadowReceivers, NothingIsShadowedBeforeAMapIsBuilt) {
  ShadowReceivers receivers;
  EXPECT_FALSE(receivers.MayBeShadowed(Ground()));
  receivers.Build(LightViewProj(), kLight, 2048, kBias, {});
  EXPECT_FALSE(receivers.MayBeShadowed(Ground()));
}

// A shape whose place is not a number could be anywhere: it keeps the lookup, and as a caster
// it may shadow anything on the map.
TEST(ShadowReceivers, AShapeNowhereIsTakenToBeAnywhere) {
  ShadowShape lost = Shape(6, PrimitiveType::Box, {NAN, 0, 0}, {0.5f, 0.5f, 0.5f});
  EXPECT_TRUE(MayBeShadowed(lost, {Ground()}));
  EXPECT_TRUE(MayBeShadowed(Small({-3, 0.25f, 0}), {lost}));
}

namespace {

bool Inside(const std::vector<Vector2>& polygon, Vector2 p) {  // anticlockwise, convex
  if (polygon.size() < 3) return false;
  for (size_t i = 0; i < polygon.size(); ++i) {
    Vector2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0) return false;
  }
  return true;
}

}  // namespace

// On the ground (60 m square, its unit square's x and z times 60) the part shadows can fall on
// holds the block's shadow and leaves out what the sun reaches round it.
TEST(ShadowReceivers, TheShadowedPartOfTheGroundHoldsEveryShadowAndLittleMore) {
  ShadowReceivers receivers;
  receivers.Build(LightViewProj(), kLight, 2048, kBias, {Ground(), Block(), Small({6, 0.25f, 2})});
  std::vector<Vector2> part;
  ASSERT_TRUE(receivers.ShadowedPart(Ground(), part));
  auto at = [](float x, float z) { return Vector2{x / 60, z / 60}; };
  for (Vector2 shaded : {at(1.5f, 0), at(3.2f, 0.9f), at(0, -0.9f), at(6.5f, 2)})
    EXPECT_TRUE(Inside(part, shaded)) << shaded.x * 60 << " " << shaded.y * 60;
  for (Vector2 sunny : {at(-3, 0), at(0, 6), at(10, -5), at(20, 20)})
    EXPECT_FALSE(Inside(part, sunny)) << sunny.x * 60 << " " << sunny.y * 60;

  receivers.Build(LightViewProj(), kLight, 2048, kBias, {Ground()});
  ASSERT_TRUE(receivers.ShadowedPart(Ground(), part));
  EXPECT_TRUE(part.empty()) << "nothing casts on it";
  // A box beside a turned plane, within its box in the light's view, shadowing the ground past
  // the plane's corner.
  ShadowShape diamond = Shape(9, PrimitiveType::Plane, {0, 0, 0}, {4, 1, 4}, {0, 45, 0});
  receivers.Build(LightViewProj(), kLight, 2048, kBias, {diamond, Small({2.2f, 0.25f, 2.2f})});
  EXPECT_TRUE(receivers.MayBeShadowed(diamond));
  ASSERT_TRUE(receivers.ShadowedPart(diamond, part));
  EXPECT_TRUE(part.empty()) << "the shadow falls beside the plane";
  // A wall along the light: no part of it can be worked out, so all of it keeps the lookup.
  ShadowShape wall = Shape(8, PrimitiveType::Plane, {0, 5, 3}, {20, 1, 10}, {90, 0, 0});
  receivers.Build(LightViewProj(), kLight, 2048, kBias, {wall, Small({0, 5, 2})});
  EXPECT_FALSE(receivers.ShadowedPart(wall, part));
}

TEST(ShadowReceivers, TheRestOfTheScreenRoundABoxIsCoveredOnce) {
  const int w = 64, h = 48;
  const ScissorRect boxes[] = {{10, 8, 20, 16}, {0, 0, 20, 16}, {40, 30, 24, 18}, {0, 0, w, h}, {}};
  for (const ScissorRect& box : boxes) {
    ScissorRect rest[4];
    int n = Around(box, w, h, rest);
    std::vector<int> times(w * h, 0);
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x) ++times[static_cast<size_t>(y * w + x)];
    for (int k = 0; k < n; ++k)
      for (int y = rest[k].y; y < rest[k].y + rest[k].height; ++y)
        for (int x = rest[k].x; x < rest[k].x + rest[k].width; ++x)
          ++times[static_cast<size_t>(y * w + x)];
    int wrong = 0;
    for (int t : times) wrong += t != 1;
    EXPECT_EQ(wrong, 0) << "box at " << box.x << ", " << box.y << " of " << box.width << " x "
                        << box.height;
  }
  // A polygon's box of pixels: what it touches and a pixel more, inside the screen.
  EXPECT_EQ(PixelBox({{10.5f, 4.2f}, {30, 4.2f}, {20, 20.7f}}, w, h), (ScissorRect{9, 3, 22, 19}));
  EXPECT_EQ(PixelBox({{-10, -10}, {100, -10}, {100, 100}}, w, h), (ScissorRect{0, 0, w, h}));
  EXPECT_EQ(PixelBox({}, w, h), ScissorRect{});
}
