#include "frontend/primitive_mesh.h"

#include <algorithm>
#include <cmath>

namespace {
// Around the y axis by detail; a half sphere has a quarter as many rings, pole to equator. The
// steps are small so that a shape on screen can have about the segments it needs.
constexpr int kSegments[kMaxMeshDetail + 1] = {32, 24, 16, 12, 8};

void Push(MeshData& m, Vector3 p, Vector3 n) {
  m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
}

// Four corners in order around the face; the winding is settled by Orient.
void AddQuad(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  for (Vector3 p : {a, b, c, d}) Push(m, p, n);
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

void AddTriangle(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 n) {
  auto base = static_cast<uint32_t>(m.vertices.size());
  for (Vector3 p : {a, b, c}) Push(m, p, n);
  for (uint32_t i : {0u, 1u, 2u}) m.indices.push_back(base + i);
}

// Makes every triangle face the way its normals point, so generators need not track winding.
void Orient(MeshData& m) {
  auto pos = [&](uint32_t i) {
    const MeshVertex& v = m.vertices[i];
    return Vector3{v.px, v.py, v.pz};
  };
  auto nrm = [&](uint32_t i) {
    const MeshVertex& v = m.vertices[i];
    return Vector3{v.nx, v.ny, v.nz};
  };
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
    Vector3 face = Vector3::Cross(pos(b) - pos(a), pos(c) - pos(a));
    if (Vector3::Dot(face, nrm(a) + nrm(b) + nrm(c)) < 0)
      std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}

void Box(MeshData& m) {
  for (int axis = 0; axis < 3; ++axis)
    for (float s : {-1.0f, 1.0f}) {
      Vector3 n, u, v;
      if (axis == 0) n = {s, 0, 0}, u = {0, 1, 0}, v = {0, 0, 1};
      if (axis == 1) n = {0, s, 0}, u = {0, 0, 1}, v = {1, 0, 0};
      if (axis == 2) n = {0, 0, s}, u = {1, 0, 0}, v = {0, 1, 0};
      Vector3 c = n * 0.5f;
      u = u * 0.5f;
      v = v * 0.5f;
      AddQuad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
}

void Plane(MeshData& m) {
  AddQuad(m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
}

void Wedge(MeshData& m) {
  const float h = 0.5f;
  AddQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});  // bottom
  AddQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});       // front wall
  Vector3 slope = Vector3{0, 1, -1}.normalized();
  AddQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, h, h}, {-h, h, h}, slope);
  AddTriangle(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-1, 0, 0});
  AddTriangle(m, {h, -h, -h}, {h, -h, h}, {h, h, h}, {1, 0, 0});
}

void Cylinder(MeshData& m, int segments) {
  auto side = static_cast<uint32_t>(m.vertices.size());
  for (int j = 0; j <= segments; ++j) {
    float phi = 2 * Mathf::PI * static_cast<float>(j) / segments;
    Vector3 n{std::cos(phi), 0, std::sin(phi)};
    Push(m, {n.x * 0.5f, -0.5f, n.z * 0.5f}, n);
    Push(m, {n.x * 0.5f, 0.5f, n.z * 0.5f}, n);
  }
  for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
    uint32_t a = side + 2 * j, b = a + 1, c = a + 3, d = a + 2;
    for (uint32_t i : {a, b, c, a, c, d}) m.indices.push_back(i);
  }
  for (float s : {-1.0f, 1.0f}) {
    auto center = static_cast<uint32_t>(m.vertices.size());
    Push(m, {0, 0.5f * s, 0}, {0, s, 0});
    for (int j = 0; j <= segments; ++j) {
      float phi = 2 * Mathf::PI * static_cast<float>(j) / segments;
      Push(m, {0.5f * std::cos(phi), 0.5f * s, 0.5f * std::sin(phi)}, {0, s, 0});
    }
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j)
      for (uint32_t i : {center, center + 1 + j, center + 2 + j}) m.indices.push_back(i);
  }
}

// A capsule in the unit box: caps of height `capHalf` (unit units) above and below a straight
// middle. capHalf 0.5 with no middle is a sphere. No triangle is left with no area (a software
// renderer sets each one up): the bands at the poles are fans, a sphere has one equator ring.
void Capsule(MeshData& m, float capHalf, int segments, int ringsPerHalf) {
  float offset = 0.5f - capHalf;
  const bool middle = offset > 0;
  auto first = static_cast<uint32_t>(m.vertices.size());
  // Two equator rings bound the straight part; a sphere has one.
  const int rings = 2 * ringsPerHalf + (middle ? 2 : 1);
  for (int r = 0; r < rings; ++r) {
    bool top = r <= ringsPerHalf;
    // 0..ringsPerHalf on top, ringsPerHalf..2*ringsPerHalf below
    int k = top || !middle ? r : r - 1;
    float theta = Mathf::PI * 0.5f * static_cast<float>(k) / ringsPerHalf;
    float y0 = top ? offset : -offset;
    for (int j = 0; j <= segments; ++j) {
      float phi = 2 * Mathf::PI * static_cast<float>(j) / segments;
      float sx = std::sin(theta) * std::cos(phi), sz = std::sin(theta) * std::sin(phi);
      float cy = std::cos(theta);
      // The gradient of the stretched cap, so that the normal matrix restores a round normal.
      Vector3 n = Vector3{sx / 0.5f, cy / capHalf, sz / 0.5f}.normalized();
      Push(m, {0.5f * sx, y0 + capHalf * cy, 0.5f * sz}, n);
    }
  }
  const uint32_t stride = segments + 1;
  const auto last = static_cast<uint32_t>(rings - 1);
  for (uint32_t r = 0; r < last; ++r)
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
      uint32_t a = first + r * stride + j, b = a + stride, c = b + 1, d = a + 1;
      // Ring 0 and the last ring are the poles: a and d, or b and c, are the same point there.
      if (r + 1 < last)
        for (uint32_t i : {a, b, c}) m.indices.push_back(i);
      if (r > 0)
        for (uint32_t i : {a, c, d}) m.indices.push_back(i);
    }
}
}  // namespace

MeshKey MeshKeyFor(PrimitiveType type, Vector3 size, int detail) {
  MeshKey key{type, 0, 0};
  if (type == PrimitiveType::Sphere || type == PrimitiveType::Capsule ||
      type == PrimitiveType::Cylinder)
    key.detail = std::clamp(detail, 0, kMaxMeshDetail);
  if (type == PrimitiveType::Capsule) {
    float ratio = size.y > 1e-6f ? std::fabs(size.x) / std::fabs(size.y) : 1.0f;
    key.capsuleSteps = std::clamp(static_cast<int>(std::lround(ratio * 64)), 1, 64);
  }
  return key;
}

int MeshSegments(int detail) {
  return kSegments[std::clamp(detail, 0, kMaxMeshDetail)];
}

int MeshDetailFor(float pixels, float tolerance) {
  // A chord of n segments strays r (1 - cos(pi / n)) inside a circle of radius r.
  float radius = 0.5f * std::max(pixels, 0.0f);
  for (int detail = kMaxMeshDetail; detail > 0; --detail)
    if (radius * (1 - std::cos(Mathf::PI / static_cast<float>(kSegments[detail]))) <= tolerance)
      return detail;
  return 0;
}

MeshData BuildPrimitiveMesh(MeshKey key) {
  MeshData m;
  int detail = std::clamp(key.detail, 0, kMaxMeshDetail);
  int segments = kSegments[detail], rings = segments / 4;
  switch (key.type) {
    case PrimitiveType::Box:
      Box(m);
      break;
    case PrimitiveType::Plane:
      Plane(m);
      break;
    case PrimitiveType::Wedge:
      Wedge(m);
      break;
    case PrimitiveType::Cylinder:
      Cylinder(m, segments);
      break;
    case PrimitiveType::Sphere:
      Capsule(m, 0.5f, segments, rings);
      break;
    case PrimitiveType::Capsule:
      Capsule(m, 0.5f * static_cast<float>(std::clamp(key.capsuleSteps, 1, 64)) / 64.0f, segments,
              rings);
      break;
  }
  Orient(m);
  return m;
}

Vector3 PrimitiveScale(PrimitiveType type, Vector3 size) {
  switch (type) {
    case PrimitiveType::Sphere:
      return {size.x, size.x, size.x};
    case PrimitiveType::Cylinder:
      return {size.x, size.y, size.x};
    case PrimitiveType::Capsule:  // a capsule shorter than wide is a sphere
      return {size.x, std::max(size.y, size.x), size.x};
    case PrimitiveType::Plane:
      return {size.x, 1, size.z};
    default:
      return size;
  }
}
