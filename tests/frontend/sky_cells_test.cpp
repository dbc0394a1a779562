// Which cells of the view the sky is drawn in, and which of them take the gradient per pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frontend/sky_cells.h"

namespace {

const int kW = 1280, kH = 720;

// A camera at `eye` looking at `target` the way the renderer sets one up (GL view: -z ahead).
struct View {
  Matrix4x4 viewProj, invViewRotProj;
  View(Vector3 eye, Vector3 target, float farClip = 300) {
    Matrix4x4 flip;
    flip.at(2, 2) = -1;
    Quaternion rot = Quaternion::LookRotation(target - eye);
    Matrix4x4 view = flip * Matrix4x4::TRS(eye, rot, Vector3::one()).inverse();
    Matrix4x4 proj =
        Matrix4x4::Perspective(60, static_cast<float>(kW) / static_cast<float>(kH), 0.3f, farClip);
    viewProj = proj * view;
    Matrix4x4 rotOnly = view;
    rotOnly.at(0, 3) = rotOnly.at(1, 3) = rotOnly.at(2, 3) = 0;
    invViewRotProj = (proj * rotOnly).inverse();
  }
};

// A level square of ground, `half` metres to each side of `centre`.
std::vector<Vector3> Ground(Vector3 centre, float half) {
  return {centre + Vector3{-half, 0, -half}, centre + Vector3{half, 0, -half},
          centre + Vector3{half, 0, half}, centre + Vector3{-half, 0, half}};
}

// Whether the pixel centre lies in one of the triangles (device coordinates).
bool Drawn(const std::vector<Vector2>& triangles, float px, float py) {
  float x = (px + 0.5f) / kW * 2 - 1, y = (py + 0.5f) / kH * 2 - 1;
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const Vector2 &a = triangles[i], &b = triangles[i + 1], &c = triangles[i + 2];
    auto edge = [&](Vector2 p, Vector2 q) {
      return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
    if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) return true;
  }
  return false;
}

float Elevation(const View& v, float px, float py) {
  float x = (px + 0.5f) / kW * 2 - 1, y = (py + 0.5f) / kH * 2 - 1;
  Vector3 far = v.invViewRotProj.MultiplyPoint({x, y, 1});
  return far.normalized().y;
}

}  // namespace

TEST(RenderSky, GroundOnScreenIsTheClippedQuad) {
  struct Case {
    const char* what;
    Vector3 centre;
    float half;
    bool onScreen;
    Vector2 coveredPixel;  // checked when on screen
  };
  const Case cases[] = {
      {"ground under and ahead", {0, 0, 40}, 200, true, {640, 40}},
      {"behind the camera", {0, 0, -500}, 100, false, {}},
      {"beyond the far plane", {0, 0, 900}, 100, false, {}},
  };
  View v({0, 6, -14}, {0, 0, 10});
  for (const Case& c : cases) {
    std::vector<Vector2> poly = ProjectConvex(v.viewProj, Ground(c.centre, c.half), kW, kH);
    EXPECT_EQ(!poly.empty(), c.onScreen) << c.what;
    if (!c.onScreen) continue;
    float x = c.coveredPixel.x, y = c.coveredPixel.y;
    EXPECT_TRUE(ConvexCovers(poly, x, y, x + 8, y + 8, 1)) << c.what;
    // The horizon row and above are sky: the ground cannot reach them.
    EXPECT_FALSE(ConvexCovers(poly, 0, kH - 40, 64, kH - 8, 1)) << c.what;
  }
}

TEST(RenderSky, CoverNeedsTheWholeRectangleWithMargin) {
  std::vector<Vector2> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  std::vector<Vector2> reversed(square.rbegin(), square.rend());
  for (const auto& poly : {square, reversed}) {
    EXPECT_TRUE(ConvexCovers(poly, 10, 10, 90, 90, 1));
    EXPECT_FALSE(ConvexCovers(poly, 10, 10, 99.5f, 90, 1));  // within the margin of an edge
    EXPECT_FALSE(ConvexCovers(poly, 50, 50, 150, 60, 1));    // partly outside
  }
  EXPECT_FALSE(ConvexCovers({{0, 0}, {100, 0}, {200, 0}}, 10, 0, 20, 0, 0));  // no area
}

// Every pixel is drawn by the sky or surely under the ground; the ground saves cells; the
// cells that take their corners' gradient stay clear of the horizon.
TEST(RenderSky, CellsLeaveOutOnlyWhatTheGroundCovers) {
  struct Case {
    const char* what;
    Vector3 eye, target;
    float farClip;
    bool groundSavesCells;
  };
  const Case cases[] = {
      {"looking down the track", {0, 6, -14}, {0, 0, 10}, 300, true},
      {"looking level", {0, 2, 0}, {0, 2, 10}, 300, true},
      {"looking up", {0, 2, 0}, {0, 30, 10}, 300, false},
      {"ground cut by a near far plane", {0, 6, -14}, {0, 0, 10}, 40, true},
  };
  for (const Case& c : cases) {
    View v(c.eye, c.target, c.farClip);
    std::vector<Vector2> ground = ProjectConvex(v.viewProj, Ground({0, 0, 40}, 200), kW, kH);
    SkyCells open, cells;
    BuildSkyCells(v.invViewRotProj, kW, kH, {}, open);
    BuildSkyCells(v.invViewRotProj, kW, kH, {ground}, cells);
    size_t all = (kW / SkyCells::kWidth) * ((kH + SkyCells::kHeight - 1) / SkyCells::kHeight) * 6;
    EXPECT_EQ(open.smooth.size() + open.exact.size(), all) << c.what;
    size_t drawn = cells.smooth.size() + cells.exact.size();
    EXPECT_EQ(drawn < all, c.groundSavesCells) << c.what;
    for (int py = 0; py < kH; py += 7)
      for (int px = 0; px < kW; px += 13) {
        auto at = [&](const std::vector<Vector2>& t) {
          return Drawn(t, static_cast<float>(px), static_cast<float>(py));
        };
        float fx = static_cast<float>(px), fy = static_cast<float>(py);
        bool sky = at(cells.smooth) || at(cells.exact);
        ASSERT_TRUE(sky || ConvexCovers(ground, fx, fy, fx + 1, fy + 1, 0))
            << c.what << ": pixel " << px << "," << py << " has neither sky nor ground";
        if (at(cells.smooth)) {
          ASSERT_GT(std::fabs(Elevation(v, fx, fy)), 0.05f)
              << c.what << ": pixel " << px << "," << py << " at the horizon takes its corners'";
        }
      }
  }
}
