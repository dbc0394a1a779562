/*
 * World polygons go through ProjectConvex to become viewport pixels, and BuildSkyCells then takes
 * such polygons as covers. It walks the viewport in cells, drops one when ConvexCovers finds it
 * inside a single cover, and samples the view ray's elevation at the corners of the others. Those
 * elevations decide which of the two triangle lists in SkyCells gets the cell. Nothing is kept
 * between calls, and both lists are emptied at the start of each build.
 */
#include "frontend/sky_cells.h"

#include <algorithm>
#include <cmath>

#include "frontend/convex_clip.h"

namespace {

Vector4 Transform(const Matrix4x4& m, Vector4 p) {
  auto row = [&](int r) {
    return m.at(r, 0) * p.x + m.at(r, 1) * p.y + m.at(r, 2) * p.z + m.at(r, 3) * p.w;
  };
  return {row(0), row(1), row(2), row(3)};
}

// Keeps the part of a polygon in clip space where d(p) >= 0 (d linear).
template <typename Distance>
std::vector<Vector4> ClipPolygon(const std::vector<Vector4>& in, Distance d) {
  return ClipConvex(in, d, [](const Vector4& a, const Vector4& b, float t) {
    return Vector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                   a.w + (b.w - a.w) * t};
  });
}

// Within this of the horizon (the sine of the view ray's elevation) the gradient is drawn per
// pixel: its curve there is too sharp for a cell's corners to carry.
constexpr float kBend = 0.06f;

// The length divides out the size of w, so only its sign matters: a negative w would point the ray
// backwards. A ray without length counts as level, which sends its cell to the per-pixel list.
float Elevation(const Matrix4x4& invViewRotProj, float x, float y) {
  Vector4 far = Transform(invViewRotProj, {x, y, 1, 1});
  float len = std::sqrt(far.x * far.x + far.y * far.y + far.z * far.z);
  if (!(len > 0)) return 0;
  return (far.w < 0 ? -far.y : far.y) / len;  // the ray is far.xyz / far.w
}

}  // namespace

std::vector<Vector2> ProjectConvex(const Matrix4x4& viewProj, std::span<const Vector3> corners,
                                   int width, int height) {
  std::vector<Vector4> clip;
  for (const Vector3& c : corners) clip.push_back(Transform(viewProj, {c.x, c.y, c.z, 1}));
  // Clipping must come before the division by w, which would mirror points behind the camera. The
  // sides are not clipped, so the result may reach beyond the viewport.
  clip = ClipPolygon(clip, [](const Vector4& p) { return p.z + p.w; });  // near
  clip = ClipPolygon(clip, [](const Vector4& p) { return p.w - p.z; });  // far
  std::vector<Vector2> out;
  if (clip.size() < 3) return out;
  for (const Vector4& p : clip) {
    if (!(p.w > 0)) return {};  // only where the camera looks through it: nothing safe to say
    out.push_back({(p.x / p.w + 1) * 0.5f * static_cast<float>(width),
                   (p.y / p.w + 1) * 0.5f * static_cast<float>(height)});
  }
  return out;
}

bool ConvexCovers(const std::vector<Vector2>& polygon, float x0, float y0, float x1, float y1,
                  float margin) {
  size_t n = polygon.size();
  if (n < 3) return false;
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2& a = polygon[i];
    const Vector2& b = polygon[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  if (!(std::fabs(area) > 1e-6f)) return false;
  float turn = area > 0 ? 1.0f : -1.0f;
  const Vector2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (size_t i = 0; i < n; ++i) {
    const Vector2& a = polygon[i];
    const Vector2& b = polygon[(i + 1) % n];
    float ex = b.x - a.x, ey = b.y - a.y;
    float len = std::sqrt(ex * ex + ey * ey);
    if (len <= 0) continue;  // a repeated point
    for (const Vector2& c : corners) {
      // This is the corner's distance from the edge in pixels, positive inside for either winding
      // because of `turn`. On an anticlockwise polygon with an edge from (0, 0) to (100, 0), the
      // corner (10, 5) gives 100 * 5 / 100 = 5.
      float side = (ex * (c.y - a.y) - ey * (c.x - a.x)) * turn / len;
      if (!(side >= margin)) return false;
    }
  }
  return true;
}

void BuildSkyCells(const Matrix4x4& invViewRotProj, int width, int height,
                   const std::vector<std::vector<Vector2>>& covers, SkyCells& out) {
  out.smooth.clear();
  out.exact.clear();
  if (width <= 0 || height <= 0) return;
  auto ndcX = [&](int px) { return static_cast<float>(px) / static_cast<float>(width) * 2 - 1; };
  auto ndcY = [&](int px) { return static_cast<float>(px) / static_cast<float>(height) * 2 - 1; };
  for (int y = 0; y < height; y += SkyCells::kHeight) {
    // Cells at the far edges are cut short: at height 100 the last row runs from 96 to 100.
    int y1 = std::min(height, y + SkyCells::kHeight);
    for (int x = 0; x < width; x += SkyCells::kWidth) {
      int x1 = std::min(width, x + SkyCells::kWidth);
      bool covered = std::any_of(covers.begin(), covers.end(), [&](const auto& poly) {
        return ConvexCovers(poly, static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(x1), static_cast<float>(y1), 1.0f);
      });
      if (covered) continue;
      Vector2 bl{ndcX(x), ndcY(y)}, br{ndcX(x1), ndcY(y)}, tr{ndcX(x1), ndcY(y1)},
          tl{ndcX(x), ndcY(y1)};
      float lo = 2, hi = -2;
      for (const Vector2& c : {bl, br, tr, tl}) {
        float e = Elevation(invViewRotProj, c.x, c.y);
        lo = std::min(lo, e);
        hi = std::max(hi, e);
      }
      // Corners from 0.05 to 0.2 go to the per-pixel list, while 0.1 to 0.3 can be interpolated.
      bool bends = lo < kBend && hi > -kBend;  // crosses or nears the horizon
      std::vector<Vector2>& to = bends ? out.exact : out.smooth;
      for (const Vector2& c : {bl, br, tr, bl, tr, tl}) to.push_back(c);
    }
  }
}
