// The frame as a player sees it: a small scene and UI drawn in a hidden window, read back.

#include <set>

#include "frontend/shadow_cache.h"
#include "frontend_fixture.h"

namespace {
bool Reddish(Rgb c) {
  return c.r > 120 && c.r > 2 * c.g && c.r > 2 * c.b;
}
int Luma(Rgb c) {
  return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}
}  // namespace

TEST_F(FrontendTest, DrawsTheSceneAndTheUiOverIt) {
  ASSERT_TRUE(Open());
  MakeCamera({0, 2, -6}, {0, 0.5f, 0});
  MakeSun({50, 30, 0});
  MakeShape(PrimitiveType::Plane, {0, 0, 0}, {40, 1, 40}, {0.35f, 0.55f, 0.30f, 1});
  MakeShape(PrimitiveType::Box, {0, 0.5f, 0}, {1.2f, 1.2f, 1.2f}, {0.9f, 0.1f, 0.1f, 1});
  GameObject* canvas = MakeCanvas();
  Image* panel = Panel(canvas, {10, 10, 200, 50}, {0.1f, 0.1f, 0.45f, 1}, "panel");
  GameObject* label = Box(&panel->gameObject(), {0, 0, 200, 50}, "Label");
  Text* text = label->AddComponent<Text>();
  text->text = "HELLO";
  text->fontSize = 30;
  text->alignment = TextAnchor::MiddleCenter;
  engine.RunFrames(2);

  PixelImage img = frontend->ReadFrame();
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 240);
  EXPECT_EQ(engine.application().screenWidth, 320);

  std::set<int> colours;
  for (int y = 0; y < img.height; y += 4)
    for (int x = 0; x < img.width; x += 4) {
      Rgb c = At(img, x, y);
      colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
    }
  EXPECT_GT(colours.size(), 20u) << "the frame is nearly one colour";

  // The box sits where the camera looks.
  EXPECT_GT(Count(img, {150, 110, 20, 20}, Reddish), 300);
  EXPECT_EQ(Count(img, {0, 200, 320, 40}, Reddish), 0) << "sky above the box is not red";

  // Text: white ink in the middle of the panel, plain panel colour at its edges.
  int ink =
      Count(img, {50, 20, 120, 30}, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; });
  EXPECT_GT(ink, 150);
  EXPECT_TRUE(Near(At(img, 25, 35), {26, 26, 115})) << "panel colour beside the text";
  EXPECT_EQ(Count(img, {12, 12, 30, 46}, [](Rgb c) { return c.r > 200; }), 0);
  // The rounded corner leaves the scene behind it.
  EXPECT_FALSE(Near(At(img, 10, 10), {26, 26, 115}, 20));
}

TEST_F(FrontendTest, SceneAtHalfResolutionFillsTheWindowUnderASharpUi) {
  FrontendOptions options = Defaults();
  options.renderScale = 0.5f;
  ASSERT_TRUE(Open(options));
  EXPECT_FLOAT_EQ(frontend->renderScale(), 0.5f);
  MakeCamera({0, 2, -6}, {0, 0.5f, 0});
  MakeSun({50, 30, 0});
  MakeShape(PrimitiveType::Plane, {0, 0, 0}, {40, 1, 40}, {0.35f, 0.55f, 0.30f, 1});
  MakeShape(PrimitiveType::Box, {0, 0.5f, 0}, {1.2f, 1.2f, 1.2f}, {0.9f, 0.1f, 0.1f, 1});
  GameObject* canvas = MakeCanvas();
  Panel(canvas, {10, 10, 200, 50}, {0.1f, 0.1f, 0.45f, 1}, "panel");
  engine.RunFrames(2);

  PixelImage img = frontend->ReadFrame();
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 240);
  // The scene is stretched over the whole window: the box where the camera looks, ground below.
  EXPECT_GT(Count(img, {150, 110, 20, 20}, Reddish), 300);
  EXPECT_EQ(Count(img, {0, 200, 320, 40}, Reddish), 0);
  EXPECT_FALSE(Near(At(img, 300, 5), {0, 0, 0}, 10)) << "the bottom right corner was left black";
  // The panel is drawn at full resolution: its colour runs right up to its straight edge.
  EXPECT_TRUE(Near(At(img, 205, 35), {26, 26, 115}));
}

TEST_F(FrontendTest, ShadowsDarkenTheGroundBesideTheBox) {
  ASSERT_TRUE(Open());
  Camera* cam = MakeCamera({0, 6, -6}, {0, 0, 0});
  // Light from the left and above: the shadow falls on the right of the box.
  MakeSun({40, 90, 0});
  MakeShape(PrimitiveType::Plane, {0, 0, 0}, {40, 1, 40}, {0.8f, 0.8f, 0.8f, 1});
  MakeShape(PrimitiveType::Box, {0, 1, 0}, {1, 2, 1}, {0.9f, 0.1f, 0.1f, 1});
  Vector3 spot = cam->WorldToScreenPoint({1.4f, 0, 0});
  Vector3 lit = cam->WorldToScreenPoint({-1.4f, 0, 0});

  engine.RunFrames(1);
  PixelImage on = frontend->ReadFrame();
  frontend->SetShadows(false);
  engine.RunFrames(1);
  PixelImage off = frontend->ReadFrame();

  int sx = static_cast<int>(spot.x), sy = static_cast<int>(spot.y);
  int lx = static_cast<int>(lit.x), ly = static_cast<int>(lit.y);
  EXPECT_LT(Luma(At(on, sx, sy)), Luma(At(off, sx, sy)) - 40) << "no shadow where it falls";
  EXPECT_NEAR(Luma(At(on, lx, ly)), Luma(At(off, lx, ly)), 4) << "the sunny side changed";
}

// Only shapes a shadow can reach are drawn with the shadow lookup, and the picture is the one
// with the lookup everywhere: the box in the tower's shadow stays dark.
TEST_F(FrontendTest, ShapesOutOfEveryShadowSkipTheLookupWithTheSamePicture) {
  ASSERT_TRUE(Open());
  Camera* cam = MakeCamera({0, 7, -8}, {0, 0, 1});
  MakeSun({40, 90, 0});  // from the left: shadows fall to the right
  MakeShape(PrimitiveType::Plane, {0, 0, 0}, {40, 1, 40}, {0.8f, 0.8f, 0.8f, 1});
  MakeShape(PrimitiveType::Box, {0, 1.5f, 0}, {1, 3, 1}, {0.9f, 0.1f, 0.1f, 1});  // a tower
  MakeShape(PrimitiveType::Box, {2, 0.3f, 0}, {0.6f, 0.6f, 0.6f}, {0.9f, 0.9f, 0.2f, 1});
  MakeShape(PrimitiveType::Box, {-2, 0.3f, 0}, {0.6f, 0.6f, 0.6f}, {0.9f, 0.9f, 0.2f, 1});
  // A ball on a block, a ramp with a box over its low end, a capsule lying in the sun.
  MakeShape(PrimitiveType::Box, {-3, 0.5f, 3}, {1, 1, 1}, {0.2f, 0.6f, 0.9f, 1});
  MakeShape(PrimitiveType::Sphere, {-3, 1.4f, 3}, {0.8f, 0.8f, 0.8f}, {0.9f, 0.5f, 0.1f, 1});
  MakeShape(PrimitiveType::Wedge, {2, 0.5f, 3}, {1.5f, 1, 2}, {0.5f, 0.5f, 0.9f, 1});
  MakeShape(PrimitiveType::Box, {2, 0.55f, 2.4f}, {0.4f, 0.3f, 0.4f}, {0.2f, 0.9f, 0.3f, 1});
  MakeShape(PrimitiveType::Capsule, {0, 0.3f, -2}, {0.6f, 2, 0.6f}, {0.7f, 0.2f, 0.8f, 1})
      ->transform()
      .SetEulerAngles({0, 0, 90});
  Vector3 shaded = cam->WorldToScreenPoint({2, 0.6f, 0});
  int sx = static_cast<int>(shaded.x), sy = static_cast<int>(shaded.y);

  engine.RunFrames(1);
  PixelImage skipped = frontend->ReadFrame();
  int shadowed = frontend->lastStats().shadowed;
  frontend->SetSkipUnshadowed(false);
  engine.RunFrames(1);
  PixelImage everywhere = frontend->ReadFrame();
  EXPECT_EQ(frontend->lastStats().shadowed, frontend->lastStats().renderers);
  // The ground, the box in the shadow, the ramp and the block under the ball; the capsule
  // and the box on the ramp lie at the edge of other shapes' reach and may count too.
  EXPECT_GE(shadowed, 4);
  EXPECT_LE(shadowed, 6);
  frontend->SetShadows(false);
  engine.RunFrames(1);
  PixelImage off = frontend->ReadFrame();

  EXPECT_LT(Luma(At(skipped, sx, sy)), Luma(At(off, sx, sy)) - 40)
      << "the box in the shadow is lit";
  int differ = 0;
  for (int y = 0; y < skipped.height; ++y)
    for (int x = 0; x < skipped.width; ++x)
      if (std::abs(Luma(At(skipped, x, y)) - Luma(At(everywhere, x, y))) > 8) ++differ;
  EXPECT_LE(differ, skipped.width * skipped.height / 1000) << "the picture changed";
}

// Shapes that keep still are drawn into the shadow map once; one that moves again must take
// its shadow along.
TEST_F(FrontendTest, AShadowFollowsABoxThatMovesAfterStandingStill) {
  ASSERT_TRUE(Open());
  Camera* cam = MakeCamera({0, 6, -6}, {0, 0, 0});
  MakeSun({40, 90, 0});
  MakeShape(PrimitiveType::Plane, {0, 0, 0}, {40, 1, 40}, {0.8f, 0.8f, 0.8f, 1});
  MeshRenderer* box = MakeShape(PrimitiveType::Box, {0, 1, 0}, {1, 2, 1}, {0.9f, 0.1f, 0.1f, 1});
  Vector3 first = cam->WorldToScreenPoint({1.4f, 0, 0});
  Vector3 second = cam->WorldToScreenPoint({-1.6f, 0, 0});
  int fx = static_cast<int>(first.x), fy = static_cast<int>(first.y);
  int sx = static_cast<int>(second.x), sy = static_cast<int>(second.y);

  engine.RunFrames(20);  // long enough for the still shapes to be cached
  PixelImage before = frontend->ReadFrame();
  box->transform().SetPosition({-3, 1, 0});
  engine.RunFrames(1);
  PixelImage moved = frontend->ReadFrame();
  engine.RunFrames(20);  // and cached again where it stands now
  PixelImage settled = frontend->ReadFrame();

  EXPECT_LT(Luma(At(before, fx, fy)), Luma(At(moved, fx, fy)) - 40) << "the old shadow stayed";
  EXPECT_LT(Luma(At(moved, sx, sy)), Luma(At(before, sx, sy)) - 40) << "no shadow at the new place";
  EXPECT_NEAR(Luma(At(settled, fx, fy)), Luma(At(moved, fx, fy)), 4);
  EXPECT_NEAR(Luma(At(settled, sx, sy)), Luma(At(moved, sx, sy)), 4);
}

// A shape that moves on every frame is drawn over the cached map's still shapes; where its
// shadow was on earlier frames is lit again, where it is now stays dark.
TEST_F(FrontendTest, AShadowThatMovesEveryFrameLeavesNoTrail) {
  ASSERT_TRUE(Open());
  Camera* cam = MakeCamera({0, 6, -6}, {0, 0, 0});
  MakeSun({40, 90, 0});  // the shadow of a 2 m box falls ~2.9 m to its right
  MakeShape(PrimitiveType::Plane, {0, 0, 0}, {40, 1, 40}, {0.8f, 0.8f, 0.8f, 1});
  MakeShape(PrimitiveType::Box, {-4, 1, 4}, {1, 2, 1}, {0.2f, 0.2f, 0.9f, 1});  // keeps still
  MeshRenderer* car = MakeShape(PrimitiveType::Box, {-3, 1, 0}, {1, 2, 1}, {0.9f, 0.1f, 0.1f, 1});
  float x = -3;
  for (int f = 0; f < 20; ++f, x += 0.25f) {  // the still shapes are cached within these
    car->transform().SetPosition({x, 1, 0});
    engine.RunFrames(1);
  }
  PixelImage on = frontend->ReadFrame();
  frontend->SetShadows(false);
  engine.RunFrames(1);
  PixelImage off = frontend->ReadFrame();

  auto luma = [&](const PixelImage& img, float at) {
    Vector3 p = cam->WorldToScreenPoint({at, 0, 0});
    return Luma(At(img, static_cast<int>(p.x), static_cast<int>(p.y)));
  };
  for (float was : {-1.6f, -0.5f, 0.6f}) {  // shadows of the car at -3, -2 and -1
    SCOPED_TRACE(was);
    EXPECT_NEAR(luma(on, was), luma(off, was), 4) << "an earlier frame's shadow stayed";
  }
  float now = x - 0.25f + 2;  // in the shadow of the car where it stands
  EXPECT_LT(luma(on, now), luma(off, now) - 40) << "no shadow where the car is now";
}

// Driving on, the shadowed region moves after the camera and its cached map moves with it;
// the picture is the one a map drawn afresh for that region gives.
TEST_F(FrontendTest, ShadowsOfAMovedRegionAreWhereAFreshMapPutsThem) {
  ASSERT_TRUE(Open(Defaults(), 480, 360));
  // High over the way, looking far ahead: the region's far edge is in the picture.
  Camera* cam = MakeCamera({0, 30, -10}, {0, 0, 50});
  MakeSun({40, 60, 0});
  MakeShape(PrimitiveType::Plane, {0, 0, 100}, {120, 1, 300}, {0.8f, 0.8f, 0.8f, 1});
  // A wall all along the way reaches past every edge the region will have.
  MakeShape(PrimitiveType::Box, {-8, 1.5f, 100}, {1, 3, 260}, {0.9f, 0.5f, 0.1f, 1});
  std::vector<MeshRenderer*> posts;
  for (int i = 0; i < 30; ++i)  // both sides of the way, on past where the shadows end
    posts.push_back(MakeShape(PrimitiveType::Box, {i % 2 ? 4.0f : -4.0f, 1, 5.0f * i}, {1, 2, 1},
                              {0.2f, 0.3f, 0.9f, 1}));
  for (int f = 0; f < 80; ++f) {  // 40 m on: the region moves several times
    cam->transform().SetPosition({0, 30, -10 + 0.5f * f});
    cam->transform().LookAt({0, 0, 50 + 0.5f * f});
    engine.RunFrames(1);
  }
  PixelImage moved = frontend->ReadFrame();
  // A post that stirs and stands again makes the cache start over for the same region.
  Vector3 at = posts[10]->transform().position();
  posts[10]->transform().SetPosition(at + Vector3{0, 0, 0.01f});
  engine.RunFrames(1);
  posts[10]->transform().SetPosition(at);
  engine.RunFrames(ShadowCache::kSettleFrames + 3);
  PixelImage fresh = frontend->ReadFrame();

  ASSERT_EQ(moved.width, fresh.width);
  int differ = 0;
  for (int y = 0; y < moved.height; ++y)
    for (int x = 0; x < moved.width; ++x)
      if (std::abs(Luma(At(moved, x, y)) - Luma(At(fresh, x, y))) > 8) ++differ;
  EXPECT_LE(differ, moved.width * moved.height / 1000) << "shadows out of place";
  int shaded = 0;
  for (int y = 0; y < fresh.height; ++y)
    for (int x = 0; x < fresh.width; ++x)
      if (Luma(At(fresh, x, y)) < 120) ++shaded;
  EXPECT_GT(shaded, 200) << "the scene has shadows to compare";
}

// Shapes that share a mesh are drawn as instances of one draw: each keeps its own place and
// colour, also with other meshes between them in distance.
TEST_F(FrontendTest, ShapesDrawnTogetherKeepTheirOwnPlaceAndColour) {
  ASSERT_TRUE(Open());
  Camera* cam = MakeCamera({0, 3, -9}, {0, 0.5f, 0});
  MakeSun({50, 30, 0});
  MakeShape(PrimitiveType::Plane, {0, 0, 0}, {40, 1, 40}, {0.5f, 0.5f, 0.5f, 1});
  struct Placed {
    Vector3 at;
    Color color;
    bool (*is)(Rgb);
  };
  const Placed boxes[] = {
      {{-3, 0.5f, 0}, {0.9f, 0.1f, 0.1f, 1}, [](Rgb c) { return c.r > 2 * c.g && c.r > 2 * c.b; }},
      {{-1, 0.5f, 1}, {0.1f, 0.9f, 0.1f, 1}, [](Rgb c) { return c.g > 2 * c.r && c.g > 2 * c.b; }},
      {{1, 0.5f, 2}, {0.1f, 0.1f, 0.9f, 1}, [](Rgb c) { return c.b > 2 * c.r && c.b > 2 * c.g; }},
      {{3, 0.5f, 3},
       {0.9f, 0.9f, 0.1f, 1},
       [](Rgb c) { return c.r > 2 * c.b && c.g > 2 * c.b && c.r > 80; }},
  };
  for (const Placed& b : boxes) {
    MakeShape(PrimitiveType::Box, b.at, {1, 1, 1}, b.color);
    // A white ball just behind each box, so the boxes are not neighbours in distance.
    MakeShape(PrimitiveType::Sphere, b.at + Vector3{0, 0, 0.6f}, {0.6f, 0.6f, 0.6f},
              Color::white());
  }
  engine.RunFrames(1);
  PixelImage img = frontend->ReadFrame();
  for (const Placed& b : boxes) {
    Vector3 p = cam->WorldToScreenPoint(b.at);
    Rect around{p.x - 4, p.y - 4, 8, 8};
    EXPECT_GT(Count(img, around, b.is), 50) << "box at x " << b.at.x;
  }
  // Drawn one by one, the eight would be twelve draws more, in the scene and the shadow pass;
  // the ground may take up to five (in and round the part that shadows can fall on).
  EXPECT_LT(frontend->lastStats().drawCalls, 16)
      << "the boxes and the balls were not drawn together";
}

TEST_F(FrontendTest, CamerasDrawInDepthOrderInTheirViewports) {
  ASSERT_TRUE(Open());
  Camera* back = MakeCamera({0, 0, -5}, {0, 0, 0});
  back->clearFlags = CameraClearFlags::SolidColor;
  back->backgroundColor = {1, 0, 0, 1};
  back->depth = 0;
  Camera* right = MakeCamera({0, 0, -5}, {0, 0, 0});
  right->clearFlags = CameraClearFlags::SolidColor;
  right->backgroundColor = {0, 0, 1, 1};
  right->depth = 1;
  right->rect = {0.5f, 0, 0.5f, 1};
  // Made first but deepest-lowest: a full-screen camera under both, wholly hidden.
  Camera* hidden = MakeCamera({0, 0, -5}, {0, 0, 0});
  hidden->clearFlags = CameraClearFlags::SolidColor;
  hidden->backgroundColor = {0, 1, 0, 1};
  hidden->depth = -1;
  engine.RunFrames(1);
  PixelImage img = frontend->ReadFrame();
  EXPECT_TRUE(Near(At(img, 40, 120), {255, 0, 0}, 2));
  EXPECT_TRUE(Near(At(img, 280, 120), {0, 0, 255}, 2));
  EXPECT_EQ(Count(img, {0, 0, 320, 240}, [](Rgb c) { return c.g > 100; }), 0);
  EXPECT_EQ(frontend->lastStats().cameras, 2);
}

TEST_F(FrontendTest, DecalPatternsAndParticlesShow) {
  ASSERT_TRUE(Open());
  MakeCamera({0, 0, -3}, {0, 0, 0});
  MakeSun({0, 0, 0});  // straight along +z: onto the faces the camera sees
  MeshRenderer* wall = MakeShape(PrimitiveType::Box, {0, 0, 0}, {6, 6, 0.2f}, Color::white());
  Material& m = wall->material();
  m.texture = "checker";
  m.SetColor("_PatternColor", {0, 0, 0, 1});

  GameObject* fx = engine.CreateObject("Sparks");
  fx->transform().SetPosition({0.6f, 0, -1.5f});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->startColor = {0, 1, 0, 1};
  ps->startSpeed = 0;
  ps->startSize = 0.4f;
  ps->startLifetime = 10;
  ps->rateOverTime = 0;
  ps->Emit(5);
  engine.RunFrames(1);
  PixelImage img = frontend->ReadFrame();

  Rect left{20, 60, 120, 120};
  int bright = Count(img, left, [](Rgb c) { return Luma(c) > 150; });
  int dark = Count(img, left, [](Rgb c) { return Luma(c) < 40; });
  EXPECT_GT(bright, 1000) << "no body colour";
  EXPECT_GT(dark, 1000) << "no pattern ink";
  EXPECT_GT(
      Count(img, {160, 0, 160, 240}, [](Rgb c) { return c.g > 150 && c.r < 100 && c.b < 100; }), 20)
      << "no particles";
  EXPECT_EQ(frontend->lastStats().particles, 5);
}

TEST_F(FrontendTest, UiFillsGroupsAndDrawOrder) {
  ASSERT_TRUE(Open());
  GameObject* canvas = MakeCanvas();
  Panel(canvas, {0, 0, 320, 240}, Color::black());
  // A bar filled halfway from the left.
  Image* bar = Panel(canvas, {20, 200, 200, 20}, Color::white());
  bar->type = ImageType::Filled;
  bar->fillMethod = FillMethod::Horizontal;
  bar->SetFillAmount(0.5f);
  // A quarter of a radial fill, clockwise from the top: the top-right quarter.
  Image* dial = Panel(canvas, {20, 60, 100, 100}, Color::white());
  dial->type = ImageType::Filled;
  dial->fillMethod = FillMethod::Radial360;
  dial->fillOrigin = 2;
  dial->SetFillAmount(0.25f);
  // A faded group: half-visible red.
  GameObject* group = Box(canvas, {160, 60, 60, 60});
  group->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Panel(group, {0, 0, 60, 60}, Color::red());
  // Later siblings draw on top.
  Panel(canvas, {240, 60, 60, 60}, Color::blue());
  Panel(canvas, {260, 60, 60, 60}, Color::green());
  engine.RunFrames(1);
  PixelImage img = frontend->ReadFrame();

  EXPECT_TRUE(Near(At(img, 60, 210), {255, 255, 255}, 2));
  EXPECT_TRUE(Near(At(img, 180, 210), {0, 0, 0}, 2));
  EXPECT_TRUE(Near(At(img, 90, 130), {255, 255, 255}, 2)) << "top-right quarter";
  EXPECT_TRUE(Near(At(img, 50, 130), {0, 0, 0}, 2)) << "top-left quarter";
  EXPECT_TRUE(Near(At(img, 90, 90), {0, 0, 0}, 2)) << "bottom-right quarter";
  EXPECT_TRUE(Near(At(img, 190, 90), {128, 0, 0}, 3));
  EXPECT_TRUE(Near(At(img, 250, 90), {0, 0, 255}, 2));
  EXPECT_TRUE(Near(At(img, 270, 90), {0, 255, 0}, 2));
}

TEST_F(FrontendTest, IconsAreShapesNotBlocks) {
  ASSERT_TRUE(Open());
  GameObject* canvas = MakeCanvas();
  Panel(canvas, {0, 0, 320, 240}, Color::black());
  const char* sprites[] = {"coin", "star", "lock", "ads", "icon"};
  for (int i = 0; i < 5; ++i)
    Panel(canvas, {10.0f + 60 * i, 90, 50, 50}, Color::white(), sprites[i]);
  engine.RunFrames(1);
  PixelImage img = frontend->ReadFrame();
  for (int i = 0; i < 5; ++i) {
    Rect r{10.0f + 60 * i, 90, 50, 50};
    int covered = Count(img, r, [](Rgb c) { return Luma(c) > 30; });
    // Each icon covers some of its box but not all of it: a shape, not a plain rectangle.
    EXPECT_GT(covered, 300) << sprites[i];
    EXPECT_LT(covered, 2400) << sprites[i];
  }
}

TEST_F(FrontendTest, MissingFontsDrawBoxes) {
  FrontendOptions o = Defaults();
  o.fontDir = (dir_ / "no-fonts").string();
  LogCapture log;
  ASSERT_TRUE(Open(o));
  EXPECT_TRUE(log.Contains("cannot read the font"));
  GameObject* canvas = MakeCanvas();
  Panel(canvas, {0, 0, 320, 240}, Color::black());
  Text* t = Box(canvas, {20, 100, 280, 40})->AddComponent<Text>();
  t->text = "Boxes";
  t->fontSize = 24;
  engine.RunFrames(1);
  PixelImage img = frontend->ReadFrame();
  EXPECT_GT(Count(img, {20, 100, 280, 40}, [](Rgb c) { return c.r > 100; }), 100);
}

TEST_F(FrontendTest, PointLightsAndFogFollowTheSceneSettings) {
  ASSERT_TRUE(Open());
  engine.scenes().Register("Night", [](Engine&, Scene&) {});
  Scene* night = engine.scenes().LoadSceneNow("Night");
  ASSERT_NE(night, nullptr);
  RenderSettings& look = Render(engine).SettingsFor(*night);
  look.ambientLight = Color::black();
  look.fog = true;
  look.fogMode = FogMode::Linear;
  look.fogStartDistance = 20;
  look.fogEndDistance = 30;
  look.fogColor = {0, 0, 1, 1};
  Camera* cam = MakeCamera({0, 8, -8}, {0, 0, 8});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  MakeShape(PrimitiveType::Plane, {0, 0, 20}, {40, 1, 60}, Color::white());
  GameObject* lamp = engine.CreateObject("Lamp");
  lamp->transform().SetPosition({0, 1, 0});
  Light* l = lamp->AddComponent<Light>();
  l->type = LightType::Point;
  l->color = Color::red();
  l->range = 4;
  l->intensity = 2;
  engine.RunFrames(1);
  PixelImage img = frontend->ReadFrame();

  auto px = [&](Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return At(img, static_cast<int>(s.x), static_cast<int>(s.y));
  };
  Rgb under = px({0, 0, 0}), beside = px({6, 0, 0}), far = px({0, 0, 40});
  EXPECT_GT(under.r, 150) << "lit by the lamp";
  EXPECT_LT(under.g, 20);
  EXPECT_LT(beside.r, 10) << "outside its range";
  EXPECT_GT(far.b, 200) << "fogged";
  EXPECT_LT(far.r + far.g, 20);
}

// One to four lamps are each their own shader: every count lights the right places, and a spot
// only inside its cone, also when it is not the lamp nearest the camera.
TEST_F(FrontendTest, EachOfUpToFourLampsLightsItsOwnPlace) {
  ASSERT_TRUE(Open());
  engine.scenes().Register("Night", [](Engine&, Scene&) {});
  Scene* night = engine.scenes().LoadSceneNow("Night");
  ASSERT_NE(night, nullptr);
  Render(engine).SettingsFor(*night).ambientLight = Color::black();
  Camera* cam = MakeCamera({0, 10, -8}, {0, 0, 6});
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color::black();
  MakeShape(PrimitiveType::Plane, {0, 0, 10}, {40, 1, 60}, Color::white());
  struct Lamp {
    Vector3 at;  // the lamp; the place it lights is on the ground below
    Color color;
    bool spot;
  };
  const Lamp lamps[] = {{{-6, 1, 0}, Color::red(), false},
                        {{6, 1, 0}, Color::green(), false},
                        {{0, 3, 8}, Color::blue(), true},
                        {{0, 1, 12}, Color{1, 1, 0, 1}, false}};
  std::vector<GameObject*> objects;
  for (const Lamp& lamp : lamps) {
    GameObject* g = engine.CreateObject("Lamp");
    g->transform().SetPosition(lamp.at);
    g->transform().SetEulerAngles({90, 0, 0});  // a spot looks straight down
    Light* l = g->AddComponent<Light>();
    l->type = lamp.spot ? LightType::Spot : LightType::Point;
    l->color = lamp.color;
    l->range = lamp.spot ? 5 : 3;
    l->spotAngle = 40;  // a cone about a metre across on the ground
    l->intensity = 2;
    g->SetActive(false);
    objects.push_back(g);
  }
  auto px = [&](const PixelImage& img, Vector3 world) {
    Vector3 s = cam->WorldToScreenPoint(world);
    return At(img, static_cast<int>(s.x), static_cast<int>(s.y));
  };
  for (size_t count = 1; count <= objects.size(); ++count) {
    SCOPED_TRACE(count);
    objects[count - 1]->SetActive(true);
    engine.RunFrames(1);
    PixelImage img = frontend->ReadFrame();
    for (size_t i = 0; i < objects.size(); ++i) {
      SCOPED_TRACE(i);
      Vector3 below{lamps[i].at.x, 0, lamps[i].at.z};
      Rgb c = px(img, below);
      Rgb want{static_cast<int>(lamps[i].color.r * 255), static_cast<int>(lamps[i].color.g * 255),
               static_cast<int>(lamps[i].color.b * 255)};
      if (i < count) {
        EXPECT_NEAR(c.r, want.r, 110) << "lit by its lamp";
        EXPECT_NEAR(c.g, want.g, 110);
        EXPECT_NEAR(c.b, want.b, 110);
        EXPECT_GT(c.r + c.g + c.b, 150);
      } else {
        EXPECT_LT(c.r + c.g + c.b, 30) << "its lamp is off";
      }
    }
    if (count >= 3) {  // beside the spot's cone, inside its range: dark
      Rgb beside = px(img, {2.5f, 0, 8});
      EXPECT_LT(beside.b, 20);
    }
  }
}

TEST_F(FrontendTest, TheSkyRunsFromTheGroundColourThroughTheHorizonToTheTop) {
  ASSERT_TRUE(Open());
  engine.scenes().Register("Open", [](Engine&, Scene&) {});
  Scene* open = engine.scenes().LoadSceneNow("Open");
  ASSERT_NE(open, nullptr);
  RenderSettings& look = Render(engine).SettingsFor(*open);
  look.skyTopColor = {0, 0, 1, 1};
  look.skyHorizonColor = {1, 1, 1, 1};
  look.skyBottomColor = {1, 0, 0, 1};
  // Looking level and turned aside: the horizon crosses the middle of the picture.
  Camera* cam = MakeCamera({0, 0, 0}, {10, 0, 10});
  cam->fieldOfView = 90;
  engine.RunFrames(1);
  PixelImage img = frontend->ReadFrame();

  Rgb top = At(img, 160, 236), middle = At(img, 160, 120), bottom = At(img, 160, 3);
  EXPECT_GT(top.b, 200);
  EXPECT_LT(top.r, 150) << "towards the top colour";
  EXPECT_GT(middle.r + middle.g + middle.b, 3 * 235) << "the horizon colour at the horizon";
  EXPECT_GT(bottom.r, 200);
  EXPECT_LT(bottom.b, 150) << "towards the bottom colour";
  // The same height on screen is the same colour across a level view.
  Rgb left = At(img, 10, 200), right = At(img, 310, 200);
  EXPECT_NEAR(left.b, right.b, 12);
  EXPECT_NEAR(left.r, right.r, 12);
}

// Quads of different shapes are drawn with different shaders; the UI's order must hold anyway.
TEST_F(FrontendTest, UiDrawOrderHoldsAcrossShapes) {
  ASSERT_TRUE(Open());
  GameObject* canvas = MakeCanvas();
  Panel(canvas, {0, 0, 320, 240}, Color::black());
  Panel(canvas, {40, 40, 120, 120}, Color::white(), "coin");
  Panel(canvas, {100, 40, 120, 120}, Color::blue());
  Panel(canvas, {180, 40, 100, 120}, Color::white(), "coin");
  engine.RunFrames(1);
  PixelImage img = frontend->ReadFrame();

  Rgb coin = At(img, 70, 100), covered = At(img, 130, 100), over = At(img, 215, 100);
  EXPECT_GT(coin.r, 180) << "the first coin shows gold";
  EXPECT_LT(coin.b, 120);
  EXPECT_TRUE(Near(covered, {0, 0, 255}, 2)) << "the panel drawn after the coin covers it";
  EXPECT_GT(over.r, 180) << "the coin drawn after the panel covers it";
  EXPECT_LT(over.b, 120);
}
