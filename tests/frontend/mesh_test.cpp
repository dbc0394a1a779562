// The unit meshes behind the render model's primitives.

#include <gtest/gtest.h>

#include <cmath>

#include "frontend/frontend.h"
#include "frontend/primitive_mesh.h"
#include "frontend/scene_renderer.h"
#include "platform/core/core.h"

namespace {
Vector3 Pos(const MeshData& m, uint32_t i) {
  return {m.vertices[i].px, m.vertices[i].py, m.vertices[i].pz};
}
}  // namespace

TEST(PrimitiveMesh, ClosedConvexShapesFaceOutwardInsideTheUnitBox) {
  const PrimitiveType types[] = {PrimitiveType::Box,    PrimitiveType::Cylinder,
                                 PrimitiveType::Sphere, PrimitiveType::Wedge,
                                 PrimitiveType::Plane,  PrimitiveType::Capsule};
  for (int detail = 0; detail <= kMaxMeshDetail; ++detail)
    for (PrimitiveType t : types) {
      SCOPED_TRACE(detail);
      MeshData m = BuildPrimitiveMesh(MeshKeyFor(t, {1, 3, 1}, detail));
      ASSERT_FALSE(m.indices.empty());
      ASSERT_EQ(m.indices.size() % 3, 0u);
      Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
      for (const MeshVertex& v : m.vertices) {
        lo = {std::min(lo.x, v.px), std::min(lo.y, v.py), std::min(lo.z, v.pz)};
        hi = {std::max(hi.x, v.px), std::max(hi.y, v.py), std::max(hi.z, v.pz)};
      }
      // Every shape fills the box it is scaled from, so the model's bounds are the drawn ones.
      EXPECT_NEAR(lo.x, -0.5f, 1e-5f) << static_cast<int>(t);
      EXPECT_NEAR(hi.x, 0.5f, 1e-5f) << static_cast<int>(t);
      EXPECT_NEAR(hi.z, 0.5f, 1e-5f) << static_cast<int>(t);
      EXPECT_NEAR(hi.y, t == PrimitiveType::Plane ? 0.0f : 0.5f, 1e-5f) << static_cast<int>(t);
      // All of them are convex: every face points away from the middle.
      Vector3 middle = t == PrimitiveType::Plane ? Vector3{0, -1, 0} : Vector3{0, 0, 0};
      if (t == PrimitiveType::Wedge) middle = {0, -0.2f, 0.2f};  // inside the ramp's body
      // And none is without area (at a pole, or a sphere's equator): each costs its setup.
      int inward = 0, flat = 0;
      for (size_t i = 0; i < m.indices.size(); i += 3) {
        Vector3 a = Pos(m, m.indices[i]), b = Pos(m, m.indices[i + 1]),
                c = Pos(m, m.indices[i + 2]);
        Vector3 n = Vector3::Cross(b - a, c - a);
        if (n.sqrMagnitude() < 1e-12f) {
          ++flat;
          continue;
        }
        if (Vector3::Dot(n, (a + b + c) / 3 - middle) < 0) ++inward;
      }
      EXPECT_EQ(inward, 0) << static_cast<int>(t);
      EXPECT_EQ(flat, 0) << static_cast<int>(t);
    }
}

TEST(PrimitiveMesh, ScaledShapesMatchTheModelsBounds) {
  Engine engine;
  GameObject* g = engine.CreateObject("ramp");
  auto* r = g->AddComponent<MeshRenderer>();
  const PrimitiveType types[] = {PrimitiveType::Box, PrimitiveType::Cylinder, PrimitiveType::Sphere,
                                 PrimitiveType::Wedge, PrimitiveType::Capsule};
  for (PrimitiveType t : types) {
    r->primitive = t;
    r->size = {2, 3, 4};
    Vector3 lo, hi;
    r->GetWorldBounds(lo, hi);
    Vector3 s = PrimitiveScale(t, r->size);
    EXPECT_NEAR(hi.x - lo.x, s.x, 1e-4f) << static_cast<int>(t);
    EXPECT_NEAR(hi.y - lo.y, s.y, 1e-4f) << static_cast<int>(t);
    EXPECT_NEAR(hi.z - lo.z, s.z, 1e-4f) << static_cast<int>(t);
  }
  // A capsule's caps keep their roundness: the mesh follows the diameter to height ratio.
  EXPECT_NE(MeshKeyFor(PrimitiveType::Capsule, {1, 2, 1}),
            MeshKeyFor(PrimitiveType::Capsule, {1, 4, 1}));
  EXPECT_EQ(MeshKeyFor(PrimitiveType::Box, {1, 2, 1}), MeshKeyFor(PrimitiveType::Box, {1, 4, 1}));
}

TEST(PrimitiveMesh, RoundShapesGetCoarserWithDistanceFlatOnesStayWhole) {
  for (PrimitiveType t : {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder})
    for (int detail = 1; detail <= kMaxMeshDetail; ++detail) {
      size_t finer = BuildPrimitiveMesh(MeshKeyFor(t, {1, 2, 1}, detail - 1)).indices.size();
      size_t coarser = BuildPrimitiveMesh(MeshKeyFor(t, {1, 2, 1}, detail)).indices.size();
      EXPECT_GT(finer, coarser) << static_cast<int>(t) << " at " << detail;
    }
  // Flat shapes have one mesh whatever the detail asked for, so no copies are made of them.
  for (PrimitiveType t : {PrimitiveType::Box, PrimitiveType::Wedge, PrimitiveType::Plane})
    EXPECT_EQ(MeshKeyFor(t, {1, 1, 1}, 0), MeshKeyFor(t, {1, 1, 1}, 2)) << static_cast<int>(t);
  EXPECT_EQ(MeshKeyFor(PrimitiveType::Sphere, {1, 1, 1}, 9).detail, kMaxMeshDetail);
}

TEST(PrimitiveMesh, DetailIsTheCoarsestThatKeepsTheOutlineWithinTolerance) {
  auto stray = [](float pixels, int detail) {  // how far the outline strays, in pixels
    return 0.5f * pixels * (1 - std::cos(Mathf::PI / static_cast<float>(MeshSegments(detail))));
  };
  for (float tolerance : {kMeshTolerance, 1.5f, 3.0f}) {
    int last = 0;
    for (float pixels : {2000.0f, 600.0f, 250.0f, 120.0f, 60.0f, 30.0f, 10.0f, 0.0f}) {
      SCOPED_TRACE(testing::Message() << pixels << " px, tolerance " << tolerance);
      int d = MeshDetailFor(pixels, tolerance);
      EXPECT_GE(d, last);  // smaller on screen: never finer
      if (d > 0) {
        EXPECT_LE(stray(pixels, d), tolerance);
      }
      if (d < kMaxMeshDetail) {
        EXPECT_GT(stray(pixels, d + 1), tolerance);
      }
      last = d;
    }
  }
  // Huge on screen: full detail, even when more error is allowed; a few pixels: the coarsest.
  EXPECT_EQ(MeshDetailFor(4000), 0);
  EXPECT_EQ(MeshDetailFor(5), kMaxMeshDetail);
  EXPECT_GE(MeshDetailFor(150, 1.5f), MeshDetailFor(150, kMeshTolerance));
}

TEST(Frontend, SoftwareRenderersAreKnownByName) {
  EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(IsSoftwareRenderer("softpipe"));
  EXPECT_TRUE(IsSoftwareRenderer("Google SwiftShader"));
  EXPECT_FALSE(IsSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
  EXPECT_FALSE(IsSoftwareRenderer(""));
}

TEST(SceneRenderer, DecalPatternsByTextureName) {
  EXPECT_EQ(SceneRenderer::PatternId("stripes"), 1);
  EXPECT_EQ(SceneRenderer::PatternId("Flames"), 2);
  EXPECT_EQ(SceneRenderer::PatternId("number"), 3);
  EXPECT_EQ(SceneRenderer::PatternId("checker"), 4);
  EXPECT_EQ(SceneRenderer::PatternId("lightning"), 5);
  EXPECT_EQ(SceneRenderer::PatternId("dots"), 6);
  EXPECT_EQ(SceneRenderer::PatternId(""), 0);
  EXPECT_EQ(SceneRenderer::PatternId("asphalt"), 0);
}
