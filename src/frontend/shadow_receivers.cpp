#include "frontend/shadow_receivers.h"

#include <algorithm>
#include <cmath>

#include "frontend/convex_clip.h"
#include "frontend/primitive_mesh.h"

float ShadowReceivers::Lowest(const Placed& p, Vector3 n) {
  return Vector3::Dot(n, p.center) - std::fabs(Vector3::Dot(n, p.half[0])) -
         std::fabs(Vector3::Dot(n, p.half[1])) - std::fabs(Vector3::Dot(n, p.half[2]));
}

ShadowReceivers::Placed ShadowReceivers::Place(PrimitiveType primitive, const Matrix4x4& model) {
  return {
      model.MultiplyPoint({0, 0, 0}),
      {model.MultiplyVector({0.5f, 0, 0}), model.MultiplyVector({0, UnitHalfHeight(primitive), 0}),
       model.MultiplyVector({0, 0, 0.5f})}};
}

ShadowReceivers::Box ShadowReceivers::LightBox(const Placed& p) const {
  // The light's view is orthographic: the box's middle goes through it, the half axes reach.
  const Matrix4x4& m = lightViewProj_;
  float mid[3], reach[3];
  for (int r = 0; r < 3; ++r) {
    Vector3 row{m.at(r, 0), m.at(r, 1), m.at(r, 2)};
    mid[r] = Vector3::Dot(row, p.center) + m.at(r, 3);
    reach[r] = std::fabs(Vector3::Dot(row, p.half[0])) + std::fabs(Vector3::Dot(row, p.half[1])) +
               std::fabs(Vector3::Dot(row, p.half[2]));
  }
  // Depth from 0 at the light to 1 at the far end, as the shader has it.
  return {mid[0] - reach[0], mid[1] - reach[1], (mid[2] - reach[2]) * 0.5f + 0.5f,
          mid[0] + reach[0], mid[1] + reach[1], (mid[2] + reach[2]) * 0.5f + 0.5f};
}

void ShadowReceivers::CellRange(const Box& b, int& cx0, int& cy0, int& cx1, int& cy1) const {
  auto cell = [](float v) {
    return static_cast<int>(std::clamp((v * 0.5f + 0.5f) * kCells, 0.0f, kCells - 1.0f));
  };
  cx0 = cell(b.x0 - margin_);
  cy0 = cell(b.y0 - margin_);
  cx1 = cell(b.x1 + margin_);
  cy1 = cell(b.y1 + margin_);
}

void ShadowReceivers::Build(const Matrix4x4& lightViewProj, Vector3 lightDir, int size,
                            float depthBias, const std::vector<ShadowShape>& casters) {
  lightViewProj_ = lightViewProj;
  margin_ = 2 * 2.0f / static_cast<float>(std::max(1, size));
  casters_.clear();
  faces_.clear();
  Vector3 toLight = -lightDir.normalized();
  for (const ShadowShape& s : casters) {
    Placed placed = Place(s.primitive, s.model);
    Box box = LightBox(placed);
    if (!std::isfinite(box.x0 + box.y0 + box.z0 + box.x1 + box.y1 + box.z1)) {
      box = {-INFINITY, -INFINITY, -INFINITY, INFINITY, INFINITY, INFINITY};  // anywhere
    } else if (box.x1 < -1 - margin_ || box.x0 > 1 + margin_ || box.y1 < -1 - margin_ ||
               box.y0 > 1 + margin_ || box.z1 < 0 || box.z0 > 1) {
      continue;  // outside the map: not drawn into it
    }
    Caster c{s.id, box, static_cast<uint32_t>(faces_.size()), 0};
    // The faces of the shape's box (and a ramp's slope) that are turned to the light. The
    // normals go through the inverse transpose of the model's linear part, by its cofactors.
    Vector3 a0 = placed.half[0] * 2, a1 = s.model.MultiplyVector({0, 1, 0}),
            a2 = placed.half[2] * 2;
    Vector3 c0 = Vector3::Cross(a1, a2), c1 = Vector3::Cross(a2, a0), c2 = Vector3::Cross(a0, a1);
    float det = Vector3::Dot(a0, c0);
    bool flat = s.primitive == PrimitiveType::Plane;
    float sign = det < 0 ? -1.0f : 1.0f;
    auto face = [&](Vector3 unitNormal, Vector3 unitPoint) {
      Vector3 nw = (c0 * unitNormal.x + c1 * unitNormal.y + c2 * unitNormal.z) * sign;
      if (!(Vector3::Dot(nw, toLight) > 0)) return;  // turned away (or not a number)
      float len = nw.magnitude();
      if (!(len > 1e-12f)) return;
      nw = nw / len;
      float facing = Vector3::Dot(nw, toLight);
      if (!(facing > 1e-4f)) return;
      Vector3 at = placed.center + a0 * unitPoint.x + a1 * unitPoint.y + a2 * unitPoint.z;
      faces_.push_back({nw, Vector3::Dot(nw, at), 0.5f * depthBias * facing});
    };
    if (flat) {  // both sides of it; nothing to go by at its edges
      face({0, 1, 0}, {0, 0, 0});
      face({0, -1, 0}, {0, 0, 0});
    } else if (std::fabs(det) > 1e-12f) {
      float y = UnitHalfHeight(s.primitive);
      face({1, 0, 0}, {0.5f, 0, 0});
      face({-1, 0, 0}, {-0.5f, 0, 0});
      face({0, 1, 0}, {0, y, 0});
      face({0, -1, 0}, {0, -y, 0});
      face({0, 0, 1}, {0, 0, 0.5f});
      face({0, 0, -1}, {0, 0, -0.5f});
      if (s.primitive == PrimitiveType::Wedge) face(Vector3{0, 1, -1}.normalized(), {0, 0, 0});
    }
    c.faceCount = static_cast<uint32_t>(faces_.size()) - c.firstFace;
    casters_.push_back(c);
  }

  // Each caster listed in the grid cells its box covers.
  cellStart_.assign(kCells * kCells + 1, 0);
  std::vector<uint32_t> counts(kCells * kCells, 0);
  for (const Caster& c : casters_) {
    int x0, y0, x1, y1;
    CellRange(c.box, x0, y0, x1, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ++counts[static_cast<size_t>(y * kCells + x)];
  }
  for (size_t i = 0; i < counts.size(); ++i) cellStart_[i + 1] = cellStart_[i] + counts[i];
  cellCasters_.assign(cellStart_.back(), 0);
  std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (uint32_t ci = 0; ci < casters_.size(); ++ci) {
    int x0, y0, x1, y1;
    CellRange(casters_[ci].box, x0, y0, x1, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) cellCasters_[fill[static_cast<size_t>(y * kCells + x)]++] = ci;
  }
  seen_.assign(casters_.size(), 0);
  query_ = 0;
}

template <class Visit>
bool ShadowReceivers::ForReaching(const ShadowShape& shape, Visit visit) const {
  if (cellStart_.empty()) return true;
  Placed placed = Place(shape.primitive, shape.model);
  Box r = LightBox(placed);
  if (!std::isfinite(r.x0 + r.y0 + r.z0 + r.x1 + r.y1 + r.z1)) return false;
  if (r.x1 < -1 || r.x0 > 1 || r.y1 < -1 || r.y0 > 1 || r.z0 >= 1) return true;  // off the map
  if (++query_ == 0) {  // wrapped: start the marks again
    std::fill(seen_.begin(), seen_.end(), 0);
    query_ = 1;
  }
  int x0, y0, x1, y1;
  CellRange(r, x0, y0, x1, y1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      size_t cell = static_cast<size_t>(y * kCells + x);
      for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
        uint32_t ci = cellCasters_[k];
        if (seen_[ci] == query_) continue;
        seen_[ci] = query_;
        const Caster& c = casters_[ci];
        if (c.id == shape.id) continue;
        const Box& b = c.box;
        if (b.x1 + margin_ < r.x0 || r.x1 + margin_ < b.x0 || b.y1 + margin_ < r.y0 ||
            r.y1 + margin_ < b.y0 || b.z0 >= r.z1)
          continue;  // beside it in the light's view, or wholly behind it
        bool outside = false;
        for (uint32_t f = c.firstFace; f < c.firstFace + c.faceCount && !outside; ++f) {
          const Face& face = faces_[f];
          outside = Lowest(placed, face.normal) - face.offset > -face.reach;
        }
        if (!outside && !visit(c)) return true;
      }
    }
  }
  return true;
}

bool ShadowReceivers::MayBeShadowed(const ShadowShape& shape) const {
  bool reached = false;
  bool somewhere = ForReaching(shape, [&](const Caster&) {
    reached = true;
    return false;
  });
  return reached || !somewhere;
}

namespace {

double Turn(Vector2 o, Vector2 a, Vector2 b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// The convex hull of `points`, anticlockwise (Andrew's monotone chain); `points` is reordered.
void Hull(std::vector<Vector2>& points, std::vector<Vector2>& hull) {
  std::sort(points.begin(), points.end(),
            [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  hull.clear();
  if (points.size() < 3) return;
  for (int pass = 0; pass < 2; ++pass) {
    size_t base = hull.size();
    for (size_t k = 0; k < points.size(); ++k) {
      Vector2 p = points[pass == 0 ? k : points.size() - 1 - k];
      while (hull.size() >= base + 2 && Turn(hull[hull.size() - 2], hull.back(), p) <= 0)
        hull.pop_back();
      hull.push_back(p);
    }
    hull.pop_back();  // the last point starts the other half
  }
}

// Keeps the part of the convex polygon `poly` where `side(p) >= 0` (`side` is linear).
template <class Side>
void Clip(std::vector<Vector2>& poly, Side side) {
  poly = ClipConvex(poly, side, [](Vector2 a, Vector2 b, float t) { return a + (b - a) * t; });
}

void ClipSquare(std::vector<Vector2>& poly, float half) {
  Clip(poly, [half](Vector2 q) { return q.x + half; });
  Clip(poly, [half](Vector2 q) { return half - q.x; });
  Clip(poly, [half](Vector2 q) { return q.y + half; });
  Clip(poly, [half](Vector2 q) { return half - q.y; });
}

}  // namespace

bool ShadowReceivers::ShadowedPart(const ShadowShape& plane, std::vector<Vector2>& polygon) const {
  polygon.clear();
  if (plane.primitive != PrimitiveType::Plane) return false;
  Placed p = Place(plane.primitive, plane.model);
  Vector3 normal = Vector3::Cross(p.half[2], p.half[0]);
  Matrix4x4 toUnit = plane.model.inverse();
  Matrix4x4 toWorld = lightViewProj_.inverse();
  // A point of the light's view (x, y, depth z) is at origin + x ex + y ey + z ez in the world.
  Vector3 origin = toWorld.MultiplyPoint({0, 0, 0});
  Vector3 ex = toWorld.MultiplyVector({1, 0, 0}), ey = toWorld.MultiplyVector({0, 1, 0}),
          ez = toWorld.MultiplyVector({0, 0, 1});
  float along = Vector3::Dot(normal, ez);
  if (!(std::fabs(along) > 1e-6f * normal.magnitude() * ez.magnitude()) ||
      !std::isfinite(toUnit.m[0] + toUnit.m[5] + toUnit.m[10] + toUnit.m[12] + toUnit.m[14]))
    return false;  // the light runs along the plane, or the plane has no size

  // The corners of every reaching caster's box in the light's view, widened by the margin.
  std::vector<Vector2> points;
  bool somewhere = ForReaching(plane, [&](const Caster& c) {
    for (float x : {c.box.x0 - margin_, c.box.x1 + margin_})
      for (float y : {c.box.y0 - margin_, c.box.y1 + margin_}) points.push_back({x, y});
    return true;
  });
  if (!somewhere) return false;
  if (points.empty()) return true;  // no shadow can fall on it
  Hull(points, polygon);
  ClipSquare(polygon, 1);  // beyond the map nothing is shadowed
  if (polygon.empty()) return true;
  // Down the light onto the plane, in its unit square.
  float level = Vector3::Dot(normal, p.center);
  for (Vector2& v : polygon) {
    Vector3 w = origin + ex * v.x + ey * v.y;
    w = w + ez * ((level - Vector3::Dot(normal, w)) / along);
    Vector3 u = toUnit.MultiplyPoint(w);
    v = {u.x, u.z};
  }
  ClipSquare(polygon, 0.5f);
  if (polygon.empty()) return true;  // the shadows fall beside it
  double area = 0;
  for (size_t i = 0; i < polygon.size(); ++i)
    area += Turn({0, 0}, polygon[i], polygon[(i + 1) % polygon.size()]);
  if (!(std::fabs(area) > 1e-9)) return false;  // a sliver, or not a number: all of it, then
  if (area < 0) std::reverse(polygon.begin(), polygon.end());  // anticlockwise
  return true;
}

ScissorRect PixelBox(const std::vector<Vector2>& polygon, int width, int height) {
  if (polygon.empty()) return {};
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (Vector2 v : polygon) {
    x0 = std::min(x0, v.x);
    y0 = std::min(y0, v.y);
    x1 = std::max(x1, v.x);
    y1 = std::max(y1, v.y);
  }
  if (!std::isfinite(x0 + y0 + x1 + y1)) return {0, 0, width, height};
  auto clampTo = [](float v, int most) {
    return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(most)));
  };
  int left = clampTo(std::floor(x0) - 1, width), bottom = clampTo(std::floor(y0) - 1, height);
  int right = clampTo(std::ceil(x1) + 1, width), top = clampTo(std::ceil(y1) + 1, height);
  if (right <= left || top <= bottom) return {};
  return {left, bottom, right - left, top - bottom};
}

int Around(const ScissorRect& inner, int width, int height, ScissorRect out[4]) {
  if (inner.width <= 0 || inner.height <= 0) {
    out[0] = {0, 0, width, height};
    return 1;
  }
  int n = 0;
  auto add = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0) out[n++] = {x, y, w, h};
  };
  int top = inner.y + inner.height, right = inner.x + inner.width;
  add(0, 0, width, inner.y);                         // below
  add(0, top, width, height - top);                  // above
  add(0, inner.y, inner.x, inner.height);            // left
  add(right, inner.y, width - right, inner.height);  // right
  return n;
}
