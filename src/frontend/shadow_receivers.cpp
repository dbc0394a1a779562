#include "frontend/shadow_receivers.h"

#include <algorithm>
#include <cmath>

namespace {

float UnitYLo(PrimitiveType p) {
  return p == PrimitiveType::Plane ? 0.0f : -0.5f;
}
float UnitYHi(PrimitiveType p) {
  return p == PrimitiveType::Plane ? 0.0f : 0.5f;
}

}  // namespace

float ShadowReceivers::Lowest(const Placed& p, Vector3 n) {
  return Vector3::Dot(n, p.center) - std::fabs(Vector3::Dot(n, p.half[0])) -
         std::fabs(Vector3::Dot(n, p.half[1])) - std::fabs(Vector3::Dot(n, p.half[2]));
}

ShadowReceivers::Placed ShadowReceivers::Place(PrimitiveType primitive, const Matrix4x4& model) {
  float height = primitive == PrimitiveType::Plane ? 0.0f : 0.5f;
  return {model.MultiplyPoint({0, 0, 0}),
          {model.MultiplyVector({0.5f, 0, 0}), model.MultiplyVector({0, height, 0}),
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
      float yLo = UnitYLo(s.primitive), yHi = UnitYHi(s.primitive);
      face({1, 0, 0}, {0.5f, 0, 0});
      face({-1, 0, 0}, {-0.5f, 0, 0});
      face({0, 1, 0}, {0, yHi, 0});
      face({0, -1, 0}, {0, yLo, 0});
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

bool ShadowReceivers::MayBeShadowed(const ShadowShape& shape) const {
  if (cellStart_.empty()) return false;
  Placed placed = Place(shape.primitive, shape.model);
  Box r = LightBox(placed);
  if (!std::isfinite(r.x0 + r.y0 + r.z0 + r.x1 + r.y1 + r.z1)) return true;
  if (r.x1 < -1 || r.x0 > 1 || r.y1 < -1 || r.y0 > 1 || r.z0 >= 1) return false;  // off the map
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
        if (!outside) return true;
      }
    }
  }
  return false;
}
