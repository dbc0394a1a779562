// How the scene's resolution follows the frame time: in steps on a graphics card, between full
// size and the smallest scale on a software renderer.

#include <gtest/gtest.h>

#include <vector>

#include "frontend/scene_scale.h"

namespace {

constexpr double kBudget = 1.0 / 60;

// Feeds `decisions` half seconds of frames that each take `busy`; the scale after each.
std::vector<float> Decisions(SceneScale& s, double busy, int decisions) {
  std::vector<float> seen;
  for (int d = 0; d < decisions; ++d) {
    for (int f = 0; f < SceneScale::kFramesPerDecision; ++f) s.AddFrame(busy, kBudget);
    seen.push_back(s.scale());
  }
  return seen;
}

void ExpectScales(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "decision " << i;
}

TEST(SceneScale, StepsDownWhileFramesMissTheBudgetAndUpWhileTheyHaveTimeToSpare) {
  SceneScale s(1, false);
  ExpectScales(Decisions(s, kBudget * 1.5, 7), {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.5f, 0.5f});
  ExpectScales(Decisions(s, kBudget * 0.9, 2), {0.5f, 0.5f});  // within the band: held
  ExpectScales(Decisions(s, kBudget * 0.5, 3), {0.55f, 0.6f, 0.65f});
  ExpectScales(Decisions(s, kBudget * 0.1, 8), {0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 0.95f, 1, 1});
}

TEST(SceneScale, OnASoftwareRendererGoesStraightBetweenFullSizeAndTheSmallest) {
  // Stretching a scene over the frame is a full-screen pass there, dearer than a scene a little
  // smaller saves: only the smallest scale is worth it.
  SceneScale s(1, true);
  ExpectScales(Decisions(s, kBudget * 1.2, 2), {kMinRenderScale, kMinRenderScale});
  ExpectScales(Decisions(s, kBudget * 0.8, 2), {kMinRenderScale, kMinRenderScale});
  ExpectScales(Decisions(s, kBudget * 0.6, 2), {1, 1});
  ExpectScales(Decisions(s, kBudget * 0.9, 1), {1});
}

TEST(SceneScale, DecidesOnTheMeanOfHalfASecond) {
  SceneScale s(1, false);
  // One long frame among quick ones is not a frame rate that misses.
  EXPECT_FALSE(s.AddFrame(kBudget * 10, kBudget));
  for (int f = 1; f < SceneScale::kFramesPerDecision; ++f) EXPECT_FALSE(s.AddFrame(0.005, kBudget));
  EXPECT_FLOAT_EQ(s.scale(), 1);
  // A change is reported once, on the frame that makes it.
  for (int f = 1; f < SceneScale::kFramesPerDecision; ++f) EXPECT_FALSE(s.AddFrame(0.05, kBudget));
  EXPECT_TRUE(s.AddFrame(0.05, kBudget));
  EXPECT_FLOAT_EQ(s.scale(), 0.9f);
}

TEST(SceneScale, StartsInsideItsRange) {
  struct Case {
    float start;
    bool coarse;
    float scale;
  };
  for (const Case& c :
       {Case{0.2f, false, kMinRenderScale}, Case{3, false, 1}, Case{0.8f, false, 0.8f},
        Case{0.8f, true, kMinRenderScale}, Case{1, true, 1}})
    EXPECT_FLOAT_EQ(SceneScale(c.start, c.coarse).scale(), c.scale)
        << c.start << (c.coarse ? " coarse" : "");
}

}  // namespace
