// How a camera pass's shapes are grouped into instanced draws and in what order they are drawn.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/draw_batches.h"

namespace {

const int kBox = 1, kSphere = 2;  // stand-ins for meshes

DrawEntry Opaque(const int& mesh, int variant, float distance) {
  return {&mesh, variant, distance, 0, false};
}

DrawEntry Blended(const int& mesh, float distance, int slot) {
  return {&mesh, 0, distance, slot, true};
}

// The entries of each batch, in drawing order.
std::vector<std::vector<size_t>> Batches(const DrawPlan& plan) {
  std::vector<std::vector<size_t>> out;
  for (const DrawBatch& b : plan.batches)
    out.emplace_back(plan.order.begin() + static_cast<long>(b.first),
                     plan.order.begin() + static_cast<long>(b.first + b.count));
  return out;
}

}  // namespace

TEST(DrawPlan, OpaqueShapesShareADrawPerMeshAndVariantNearestFirst) {
  std::vector<DrawEntry> entries = {
      Opaque(kBox, 0, 30),     // 0
      Opaque(kSphere, 0, 10),  // 1
      Opaque(kBox, 0, 5),      // 2
      Opaque(kBox, 4, 20),     // 3: a box with a pattern: another shader
      Opaque(kSphere, 0, 40),  // 4
      Opaque(kBox, 0, 12),     // 5
  };
  DrawPlan plan = PlanDraws(entries);
  // Inside a draw near to far; the draws by their nearest shape (5, 10, 20).
  std::vector<std::vector<size_t>> want = {{2, 5, 0}, {1, 4}, {3}};
  EXPECT_EQ(Batches(plan), want);
  for (const DrawBatch& b : plan.batches) EXPECT_FALSE(b.blended);
}

TEST(DrawPlan, BlendedSlotsStayDrawsOfTheirOwnFarToNearAfterTheOpaqueOnes) {
  std::vector<DrawEntry> entries = {
      Blended(kBox, 8, 0),   // 0: glass, near
      Opaque(kBox, 0, 8),    // 1: the body under the overlays below
      Blended(kBox, 8, 2),   // 2: second overlay on it
      Blended(kBox, 8, 1),   // 3: first overlay on it
      Blended(kBox, 30, 0),  // 4: far glass
      Opaque(kBox, 0, 3),    // 5
  };
  DrawPlan plan = PlanDraws(entries);
  // At the same distance the base goes before its overlays, in slot order.
  std::vector<std::vector<size_t>> want = {{5, 1}, {4}, {0}, {3}, {2}};
  EXPECT_EQ(Batches(plan), want);
  ASSERT_EQ(plan.batches.size(), 5u);
  EXPECT_FALSE(plan.batches[0].blended);
  for (size_t i = 1; i < plan.batches.size(); ++i) EXPECT_TRUE(plan.batches[i].blended) << i;
}

TEST(DrawPlan, NothingToDrawPlansNothing) {
  DrawPlan plan = PlanDraws({});
  EXPECT_TRUE(plan.order.empty());
  EXPECT_TRUE(plan.batches.empty());
}

// A plane drawn in pieces under scissor rectangles keeps a draw of its own, in its place by
// distance; the others with its mesh and variant still share one.
TEST(DrawPlan, AnEntryDrawnAloneKeepsABatchOfItsOwn) {
  std::vector<DrawEntry> entries = {Opaque(kBox, 0, 10), Opaque(kBox, 0, 20), Opaque(kBox, 0, 30)};
  entries[1].alone = true;
  EXPECT_EQ(Batches(PlanDraws(entries)), (std::vector<std::vector<size_t>>{{0, 2}, {1}}));
}
