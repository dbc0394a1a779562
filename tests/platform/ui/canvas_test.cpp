/*
 * Checks how a canvas turns the screen size into a scale factor and how nested canvas groups
 * combine. The tests set the screen size or scaler fields, then run a frame or call Refresh so
 * that the canvas takes the new values in before its scale and rects are read. Group alpha and
 * switches are read straight after a change, with no frame between.
 */
#include <cmath>

#include "ui_fixture.h"

using UiCanvasTest = UiFixture;

TEST_F(UiCanvasTest, ScaleFollowsTheMatchValue) {
  auto* scaler = canvasObj->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  struct Case {
    int w, h;
    float match;
    // For match 0.5 the ratios 960/1920 = 0.5 and 1080/1080 = 1 blend as powers of two: 2^(-1 *
    // 0.5 + 0 * 0.5) = 0.707, where a linear blend would give 0.75.
    float scale;
  } cases[] = {
      {960, 1080, 0, 0.5f},                // width decides: half as wide
      {960, 1080, 1, 1.0f},                // height decides: as tall
      {960, 1080, 0.5f, std::sqrt(0.5f)},  // log blend between the two
      {3840, 2160, 0.3f, 2.0f},            // same aspect: every match agrees
      {960, 1080, 7, 1.0f},                // out-of-range match clamps to height
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " match " << c.match);
    engine.application().SetScreenSize(c.w, c.h);
    scaler->matchWidthOrHeight = c.match;
    engine.RunFrames(1);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
    Rect r = UiRect(*canvasObj).rect();
    // The canvas rect is in design units, so 960 x 1080 pixels at scale 0.5 are 1920 x 2160 units,
    // while the world rect below stays in pixels.
    EXPECT_NEAR(r.width * c.scale, static_cast<float>(c.w), 1e-2f);
    EXPECT_NEAR(r.height * c.scale, static_cast<float>(c.h), 1e-2f);
    ExpectRect(UiRect(*canvasObj).worldRect(),
               {0, 0, static_cast<float>(c.w), static_cast<float>(c.h)}, 1e-2f);
  }
}

TEST_F(UiCanvasTest, EmptyScreenKeepsTheDesignSize) {
  auto* scaler = canvasObj->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  GameObject* full = CreateUiObject(engine, "Full", canvasObj);
  UiRect(*full).SetAnchors({0, 0}, {1, 1});
  UiRect(*full).SetSizeDelta({0, 0});
  // Both ends of the match range are tried, since either ratio is 0 here and could bring a zero
  // scale into the layout.
  for (float match : {0.0f, 1.0f}) {
    scaler->matchWidthOrHeight = match;
    engine.application().SetScreenSize(0, 0);
    engine.RunFrames(1);
    EXPECT_EQ(canvas->scaleFactor(), 1.0f);
    Rect r = UiRect(*full).rect();
    EXPECT_EQ(r.width, 1080);
    EXPECT_EQ(r.height, 1920);
    Vector3 p = full->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
  // Without a scaler a zero screen gives a zero canvas, still without NaNs.
  canvasObj->engine().DestroyImmediate(scaler);
  canvas->Refresh();
  EXPECT_EQ(UiRect(*full).rect().width, 0);
  EXPECT_FALSE(std::isnan(UiRect(*full).worldRect().x));
}

TEST_F(UiCanvasTest, ConstantPixelSizeAndGroupRules) {
  auto* scaler = canvasObj->AddComponent<CanvasScaler>();
  scaler->scaleFactor = 2;
  engine.RunFrames(1);
  // 800 x 600 pixels at 2 pixels per unit make 400 x 300 units, measured from the centred pivot.
  ExpectRect(UiRect(*canvasObj).rect(), {-200, -150, 400, 300});

  // Groups multiply alpha and AND their switches, up to a group that ignores its parents.
  GameObject* outer = CreateUiObject(engine, "Outer", canvasObj);
  GameObject* inner = CreateUiObject(engine, "Inner", outer);
  GameObject* leaf = CreateUiObject(engine, "Leaf", inner);
  auto* og = outer->AddComponent<CanvasGroup>();
  og->alpha = 0.5f;
  og->interactable = false;
  auto* ig = inner->AddComponent<CanvasGroup>();
  ig->alpha = 0.5f;
  EXPECT_FLOAT_EQ(GroupAlpha(*leaf), 0.25f);
  EXPECT_FALSE(GroupsAllowInteraction(*leaf));
  ig->ignoreParentGroups = true;
  EXPECT_FLOAT_EQ(GroupAlpha(*leaf), 0.5f);
  EXPECT_TRUE(GroupsAllowInteraction(*leaf));
  ig->SetEnabled(false);  // a disabled group has no say
  // Both alphas are 0.5, so this value can't tell which group counts; the interaction check below
  // shows that it is the outer one.
  EXPECT_FLOAT_EQ(GroupAlpha(*leaf), 0.5f);
  EXPECT_FALSE(GroupsAllowInteraction(*leaf));
  og->alpha = 3;  // read clamped
  EXPECT_FLOAT_EQ(GroupAlpha(*leaf), 1.0f);
}
