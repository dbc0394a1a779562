/*
 * Checks how anchors, pivot, anchored position and size delta give a rectangle, in local units and
 * in screen pixels. The size is the anchor span in the parent plus the size delta, and the local
 * origin is the pivot. The tests set these values, or move and re-parent the transform underneath,
 * and expect both views to agree at once; a changed screen size needs a frame or Refresh first.
 */
#include <cmath>

#include "ui_fixture.h"

using UiRectTransformTest = UiFixture;

TEST_F(UiRectTransformTest, RectanglesUnderAnchorsAndPivots) {
  struct Case {
    const char* what;
    // In the margins case the anchors span 800 x 600, so the size is 800 - 20 = 780 by 600 - 40 =
    // 560, and the local x is -0.5 * 780 = -390. With the pivot at the canvas centre, the world x
    // is 400 - 390 = 10.
    Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
    Rect local;  // rect()
    Rect world;  // screen pixels in the 800 x 600 canvas
  } cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {100, 50},
       {-50, -25, 100, 50},
       {350, 275, 100, 50}},
      {"stretched with margins",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -40},
       {-390, -280, 780, 560},
       {10, 20, 780, 560}},
      {"bottom-left corner",
       {0, 0},
       {0, 0},
       {0, 0},
       {10, 20},
       {100, 50},
       {0, 0, 100, 50},
       {10, 20, 100, 50}},
      {"top-right corner",
       {1, 1},
       {1, 1},
       {1, 1},
       {-10, -10},
       {100, 50},
       {-100, -50, 100, 50},
       {690, 540, 100, 50}},
      {"top bar",
       {0, 1},
       {1, 1},
       {0.5f, 1},
       {0, 0},
       {0, 80},
       {-400, -80, 800, 80},
       {0, 520, 800, 80}},
      {"pivot top-left at the centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 1},
       {0, 0},
       {100, 50},
       {0, -50, 100, 50},
       {400, 250, 100, 50}},
      {"stretched and moved",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {30, -600},
       {0, 0},
       {-400, -300, 800, 600},
       {30, -600, 800, 600}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* g = CreateUiObject(engine, c.what, canvasObj);
    RectTransform& rt = UiRect(*g);
    rt.SetAnchors(c.anchorMin, c.anchorMax);
    rt.SetPivot(c.pivot);
    rt.SetSizeDelta(c.sizeDelta);
    rt.SetAnchoredPosition(c.position);
    ExpectRect(rt.rect(), c.local);
    ExpectRect(rt.worldRect(), c.world);
    // The offsets describe the same corners from the anchors.
    Vector2 omin = rt.offsetMin(), omax = rt.offsetMax();
    // The copy gets its size and position through the offsets alone. The margins case yields (10,
    // 20) and (-10, -20), each corner measured from its own anchor.
    RectTransform& copy = UiRect(*CreateUiObject(engine, "copy", canvasObj));
    copy.SetAnchors(c.anchorMin, c.anchorMax);
    copy.SetPivot(c.pivot);
    copy.SetOffsetMin(omin);
    copy.SetOffsetMax(omax);
    ExpectRect(copy.worldRect(), c.world);
  }
}

TEST_F(UiRectTransformTest, ChildrenFollowTheirParentsSize) {
  GameObject* panel = CreateUiObject(engine, "Panel", canvasObj);
  UiRect(*panel).SetAnchors({0, 0}, {1, 1});
  UiRect(*panel).SetSizeDelta({0, 0});
  GameObject* corner = CreateUiObject(engine, "Corner", panel);
  RectTransform& rt = UiRect(*corner);
  rt.SetAnchors({1, 1}, {1, 1});
  rt.SetPivot({1, 1});
  rt.SetSizeDelta({40, 40});
  ExpectRect(rt.worldRect(), {760, 560, 40, 40});

  UiRect(*panel).SetSizeDelta({-200, -100});  // 600 x 500, centred
  ExpectRect(rt.worldRect(), {660, 510, 40, 40});
  // The pivot is the top-right corner, so the position is the panel's right edge, 400 + 300 = 700,
  // and not the left edge of the rect at 660.
  EXPECT_NEAR(corner->transform().position().x, 700, 1e-3f);  // the Transform moved at once

  engine.application().SetScreenSize(1000, 700);
  engine.RunFrames(1);
  // The panel keeps its size delta, so it is now 800 x 600 and spans 100..900 by 50..650, with the
  // corner box ending at (900, 650).
  ExpectRect(rt.worldRect(), {860, 610, 40, 40});
  ExpectRect(UiRect(*canvasObj).worldRect(), {0, 0, 1000, 700});
}

TEST_F(UiRectTransformTest, ParentRectAddedAfterTheChildIsFollowed) {
  // The parent starts as a plain object, so the child is set up before there is a parent rect to
  // anchor to and must follow it once it appears.
  GameObject* parent = engine.CreateObject("Late", canvasObj);
  GameObject* child = CreateUiObject(engine, "Child", parent);
  UiRect(*child).SetAnchors({0, 0}, {0, 0});
  UiRect(*child).SetPivot({0, 0});
  UiRect(*child).SetSizeDelta({10, 10});
  RectTransform& late = UiRect(*parent);  // default 100 x 100, centred on the canvas
  late.SetSizeDelta({200, 100});
  // 200 x 100 around (400, 300) puts the parent's lower-left corner, and with it the child, at
  // (300, 250).
  ExpectRect(UiRect(*child).worldRect(), {300, 250, 10, 10});
}

TEST_F(UiRectTransformTest, MovingTheTransformIsAdopted) {
  GameObject* g = Box("Popup", nullptr, {100, 100, 200, 100});
  RectTransform& rt = UiRect(*g);
  // A popup shown "in place" has its local position zeroed: relative to the canvas centre.
  g->transform().SetLocalPosition({0, 0, 0});
  Vector2 a = rt.anchoredPosition();
  EXPECT_NEAR(a.x, 400, 1e-3f);  // the lower-left anchor sits 400, 300 from the centre
  EXPECT_NEAR(a.y, 300, 1e-3f);
  ExpectRect(rt.worldRect(), {400, 300, 200, 100});

  // Re-parenting without keeping the world position keeps the layout values.
  GameObject* other = Box("Other", nullptr, {0, 0, 400, 300});
  g->transform().SetParent(&other->transform(), false);
  EXPECT_NEAR(rt.anchoredPosition().x, 400, 1e-3f);
  ExpectRect(rt.worldRect(), {400, 300, 200, 100});
  // Keeping the world position keeps the place on screen instead.
  GameObject* third = Box("Third", nullptr, {50, 50, 100, 100});
  g->transform().SetParent(&third->transform(), true);
  ExpectRect(rt.worldRect(), {400, 300, 200, 100});
  // Third starts at x 50, so staying at 400 on screen means an anchored x of 400 - 50 = 350.
  EXPECT_NEAR(rt.anchoredPosition().x, 350, 1e-3f);
}

TEST_F(UiRectTransformTest, InstantiatedAtAPositionStaysThere) {
  Template coin{"Coin", [](GameObject& g) { UiRect(g).SetSizeDelta({20, 20}); }};
  GameObject* g = engine.Instantiate(coin, {123, 45, 0}, Quaternion::identity(), canvasObj);
  // The given position is in screen pixels and places the pivot, here the centre: 123 - 10 = 113
  // and 45 - 10 = 35.
  ExpectRect(UiRect(*g).worldRect(), {113, 35, 20, 20});
  GameObject* fresh = engine.Instantiate(coin, canvasObj);  // not placed: anchored at (0, 0)
  EXPECT_EQ(UiRect(*fresh).anchoredPosition(), Vector2{});
  ExpectRect(UiRect(*fresh).worldRect(), {390, 290, 20, 20});
}

TEST_F(UiRectTransformTest, PopupPlacementHelpers) {
  // A 1080 x 1920 design canvas on a matching screen: off-screen slots are half the root plus
  // the pop-up's own extent past its pivot.
  engine.application().SetScreenSize(1080, 1920);
  auto* scaler = canvasObj->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1080, 1920};
  // Applies the scaler and the new screen size now, so that the root rect read below is 1080 x
  // 1920 without running a frame.
  canvas->Refresh();
  GameObject* popup = CreateUiObject(engine, "Popup", canvasObj);
  RectTransform& rt = UiRect(*popup);
  rt.SetSizeDelta({600, 300});
  Rect root = UiRect(*canvasObj).rect();
  // Half the root is 960 and the pop-up adds 300 * 0.5 = 150, so the pivot goes to -1110 from the
  // centre and the top edge to -960, right on the bottom of the screen.
  float below = -(root.height * 0.5f + rt.rect().height * rt.pivot().y);
  EXPECT_FLOAT_EQ(below, -1110);
  rt.SetAnchoredPosition({0, below});
  EXPECT_LE(rt.worldRect().max().y, 0.0f);  // entirely under the screen

  // A stretched pop-up moved one screen height down sits just below the screen.
  GameObject* full = CreateUiObject(engine, "Full", canvasObj);
  RectTransform& frt = UiRect(*full);
  frt.SetAnchors({0, 0}, {1, 1});
  frt.SetSizeDelta({0, 0});
  EXPECT_EQ(frt.parentRect().height, 1920);
  frt.SetAnchoredPosition({0, -frt.parentRect().height});
  ExpectRect(frt.worldRect(), {0, -1920, 1080, 1920});

  frt.SetSizeWithCurrentAnchors(RectAxis::Horizontal, 500);
  EXPECT_FLOAT_EQ(frt.rect().width, 500);
  // The anchors span 1080, so a width of 500 needs a size delta of 500 - 1080 = -580.
  EXPECT_FLOAT_EQ(frt.sizeDelta().x, -580);
}

TEST_F(UiRectTransformTest, ScreenPointsUnderRotationAndScale) {
  GameObject* g = CreateUiObject(engine, "Wheel", canvasObj);
  RectTransform& rt = UiRect(*g);
  rt.SetSizeDelta({200, 20});  // a bar through the centre (400, 300)
  EXPECT_TRUE(rt.ContainsScreenPoint({480, 300}));
  EXPECT_FALSE(rt.ContainsScreenPoint({400, 380}));
  g->transform().SetLocalEulerAngles({0, 0, 90});  // now upright
  EXPECT_FALSE(rt.ContainsScreenPoint({480, 300}));
  EXPECT_TRUE(rt.ContainsScreenPoint({400, 380}));
  ExpectRect(rt.worldRect(), {390, 200, 20, 200}, 1e-2f);
  // A zero scale has no inverse, so no screen point maps back to local space: even the centre
  // misses, and ScreenToLocal reports failure.
  g->transform().SetLocalScale({0, 0, 1});  // list items pop in from scale 0
  EXPECT_FALSE(rt.ContainsScreenPoint({400, 300}));
  Vector2 local;
  EXPECT_FALSE(rt.ScreenToLocal({400, 300}, local));
}
