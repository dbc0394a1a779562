#pragma once
// Unit-sized meshes of the render model's primitives. A unit mesh fills the box [-0.5, 0.5]^3
// (a plane lies at y = 0); PrimitiveScale stretches it to a renderer's size. Capsules cannot be
// stretched without squashing their caps, so each cap-to-height ratio has its own mesh.
// Triangles wind counter-clockwise seen from outside in a right-handed frame.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render.h"

struct MeshVertex {
  float px, py, pz;  // position in the unit box
  float nx, ny, nz;  // unit-space normal: the normal matrix takes it into the world
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
};

// Which mesh a renderer needs: the primitive, for capsules the quantised ratio, and for round
// shapes how finely they are cut (0 full, each step fewer segments; flat shapes ignore it).
struct MeshKey {
  PrimitiveType type = PrimitiveType::Box;
  int capsuleSteps = 0;  // capsules: diameter / height in 1/64ths (1..64); 0 for others
  int detail = 0;        // 0..kMaxMeshDetail
  bool operator==(const MeshKey&) const = default;
};
inline constexpr int kMaxMeshDetail = 4;
int MeshSegments(int detail);  // around a round shape at that detail: 32, 24, 16, 12, 8

MeshKey MeshKeyFor(PrimitiveType type, Vector3 size, int detail = 0);
// The coarsest detail a round shape this many pixels across on screen can have while its outline
// stays within `tolerance` pixels of the true curve.
inline constexpr float kMeshTolerance = 1.25f;
int MeshDetailFor(float pixels, float tolerance = kMeshTolerance);
MeshData BuildPrimitiveMesh(MeshKey key);
Vector3 PrimitiveScale(PrimitiveType type, Vector3 size);  // unit box -> the shape's extents
// Half the unit mesh's height: 0.5, but nothing for a plane, which is flat.
inline float UnitHalfHeight(PrimitiveType type) {
  return type == PrimitiveType::Plane ? 0.0f : 0.5f;
}
