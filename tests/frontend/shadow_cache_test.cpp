// The shadow cache's bookkeeping: what is drawn into the cached map and what every frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "frontend/shadow_cache.h"

namespace {

const int kTrack = 1, kRamp = 2, kCar = 3;  // stand-ins for renderers
const int kBox = 7;                         // and for a mesh

ShadowCaster At(const int& id, float x) {
  ShadowCaster c;
  c.id = &id;
  c.mesh = &kBox;
  c.model.at(0, 3) = x;
  return c;
}

ShadowRegion Region(float x = 0) {
  return {{0, -1, 0}, {x, 0, 0}, 40, 1024};
}

bool Has(const std::vector<size_t>& v, size_t i) {
  return std::find(v.begin(), v.end(), i) != v.end();
}

// Frames with a still track and ramp and a car that moves every frame, until the cache holds.
ShadowPlan Settle(ShadowCache& cache, float& carX) {
  ShadowPlan plan;
  for (int f = 0; f <= ShadowCache::kSettleFrames; ++f)
    plan = cache.Plan(Region(), {At(kTrack, 0), At(kRamp, 5), At(kCar, carX += 1)});
  return plan;
}

}  // namespace

TEST(ShadowCache, StillCastersAreCachedOnceAndOnlyMoversAreRedrawn) {
  ShadowCache cache;
  float carX = 0;
  for (int f = 0; f < ShadowCache::kSettleFrames; ++f) {
    ShadowPlan p = cache.Plan(Region(), {At(kTrack, 0), At(kRamp, 5), At(kCar, carX += 1)});
    EXPECT_EQ(p.draw, ShadowDraw::Direct) << "frame " << f << ": nothing has kept still yet";
    EXPECT_EQ(p.moving.size(), 3u);
  }
  ShadowPlan rebuild = cache.Plan(Region(), {At(kTrack, 0), At(kRamp, 5), At(kCar, carX += 1)});
  ASSERT_EQ(rebuild.draw, ShadowDraw::Rebuild);
  EXPECT_EQ(rebuild.cached, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(rebuild.moving, (std::vector<size_t>{2}));
  for (int f = 0; f < 3; ++f) {
    // Casters may come in another order; the plan follows the renderers, not the positions.
    ShadowPlan p = cache.Plan(Region(), {At(kCar, carX += 1), At(kRamp, 5), At(kTrack, 0)});
    ASSERT_EQ(p.draw, ShadowDraw::Reuse);
    EXPECT_EQ(p.moving, (std::vector<size_t>{0}));
  }
}

TEST(ShadowCache, TheCacheGoesWhenWhatItShowsIsNoLongerSo) {
  struct Case {
    const char* what;
    std::vector<ShadowCaster> next;  // the frame after the cache holds the track and the ramp
    ShadowRegion region;
  };
  float x = 100;
  ShadowCaster otherMesh = At(kRamp, 5);
  otherMesh.mesh = &kTrack;
  const Case cases[] = {
      {"the ramp moved", {At(kTrack, 0), At(kRamp, 6), At(kCar, x)}, Region()},
      {"the ramp went", {At(kTrack, 0), At(kCar, x)}, Region()},
      {"the ramp's mesh changed", {At(kTrack, 0), otherMesh, At(kCar, x)}, Region()},
      {"the light's view moved", {At(kTrack, 0), At(kRamp, 5), At(kCar, x)}, Region(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShadowCache cache;
    float carX = 0;
    ASSERT_EQ(Settle(cache, carX).draw, ShadowDraw::Rebuild);
    ShadowPlan p = cache.Plan(c.region, c.next);
    EXPECT_NE(p.draw, ShadowDraw::Reuse);
    // Whatever is drawn, every caster is in the map exactly once and the changed one is drawn.
    std::vector<size_t> all = p.cached;
    all.insert(all.end(), p.moving.begin(), p.moving.end());
    std::sort(all.begin(), all.end());
    std::vector<size_t> each(c.next.size());
    for (size_t i = 0; i < each.size(); ++i) each[i] = i;
    EXPECT_EQ(all, each);
    if (c.next.size() == 3 && !(c.region == Region())) {
      EXPECT_EQ(p.draw, ShadowDraw::Direct) << "a view that just moved is not cached";
    }
  }
}

TEST(ShadowCache, ANewCasterIsDrawnEveryFrameUntilItHasKeptStill) {
  ShadowCache cache;
  float carX = 0;
  Settle(cache, carX);
  const int kCrate = 4;
  ShadowPlan p = cache.Plan(Region(), {At(kTrack, 0), At(kRamp, 5), At(kCrate, 9)});
  ASSERT_EQ(p.draw, ShadowDraw::Reuse);
  EXPECT_TRUE(Has(p.moving, 2));
  for (int f = 0; f < ShadowCache::kSettleFrames - 1; ++f)
    p = cache.Plan(Region(), {At(kTrack, 0), At(kRamp, 5), At(kCrate, 9)});
  EXPECT_EQ(p.draw, ShadowDraw::Reuse);
  p = cache.Plan(Region(), {At(kTrack, 0), At(kRamp, 5), At(kCrate, 9)});
  ASSERT_EQ(p.draw, ShadowDraw::Rebuild) << "a caster that has settled joins the cache";
  EXPECT_EQ(p.cached.size(), 3u);
  EXPECT_TRUE(p.moving.empty());
  p = cache.Plan(Region(), {At(kTrack, 0), At(kRamp, 5), At(kCrate, 9)});
  EXPECT_EQ(p.draw, ShadowDraw::Reuse);
  EXPECT_TRUE(p.moving.empty());
}

TEST(ShadowCache, DroppingTheMapStartsOver) {
  ShadowCache cache;
  float carX = 0;
  Settle(cache, carX);
  cache.Drop();
  ShadowPlan p = cache.Plan(Region(), {At(kTrack, 0), At(kRamp, 5), At(kCar, carX += 1)});
  EXPECT_EQ(p.draw, ShadowDraw::Rebuild) << "the settled casters are drawn again";
  EXPECT_EQ(p.cached.size(), 2u);
}

// Where the region lags the camera, it holds for many frames once taken: a new one is cached
// at once, with the still shapes it takes in from outside the old one among them.
TEST(ShadowCache, HeldRegionsAreCachedAtOnceWithWhatKeptStillOutsideThem) {
  const int kCrate = 4;
  for (bool hold : {false, true}) {
    SCOPED_TRACE(hold);
    ShadowCache cache;
    cache.regionsHold = hold;
    float carX = 0;
    ShadowCaster crate = At(kCrate, 60);
    crate.inView = false;  // beyond the region, still all along
    ShadowPlan p;
    for (int f = 0; f <= ShadowCache::kSettleFrames; ++f) {
      p = cache.Plan(Region(), {At(kTrack, 0), At(kRamp, 5), At(kCar, carX += 1), crate});
      EXPECT_FALSE(Has(p.cached, 3) || Has(p.moving, 3)) << "a caster out of view is not drawn";
    }
    ASSERT_EQ(p.draw, ShadowDraw::Rebuild);

    crate.inView = true;  // the camera went on and the region with it
    p = cache.Plan(Region(20), {At(kTrack, 0), At(kRamp, 5), At(kCar, carX += 1), crate});
    if (!hold) {
      EXPECT_EQ(p.draw, ShadowDraw::Direct) << "a region that follows the camera is not cached";
      continue;
    }
    ASSERT_EQ(p.draw, ShadowDraw::Rebuild);
    EXPECT_EQ(p.cached, (std::vector<size_t>{0, 1, 3})) << "the crate had kept still";
    EXPECT_EQ(p.moving, (std::vector<size_t>{2}));
    p = cache.Plan(Region(20), {At(kTrack, 0), At(kRamp, 5), At(kCar, carX += 1), crate});
    EXPECT_EQ(p.draw, ShadowDraw::Reuse) << "and the cache holds from the next frame on";
  }
}

// A held region that moved across the light keeps its cache, shifted: the cached casters it
// still sees are drawn where its edges uncovered new ground, those it takes in are added.
TEST(ShadowCache, ARegionMovedAcrossTheLightKeepsItsCacheShifted) {
  const int kCrate = 4, kPost = 5;
  ShadowCaster crate = At(kCrate, 60), post = At(kPost, -30);
  crate.inView = false;
  auto frame = [&](ShadowCache& cache, float& carX, float region, bool shiftable,
                   bool withRamp = true) {
    std::vector<ShadowCaster> cs{At(kTrack, 0), At(kCar, carX += 1), crate, post};
    if (withRamp) cs.push_back(At(kRamp, 5));
    return cache.Plan(Region(region), cs, shiftable);
  };
  ShadowCache cache;
  cache.regionsHold = true;
  float carX = 0;
  for (int f = 0; f <= ShadowCache::kSettleFrames; ++f) frame(cache, carX, 0, false);
  ASSERT_EQ(frame(cache, carX, 0, false).draw, ShadowDraw::Reuse);

  crate.inView = true;  // taken in by the move
  post.inView = false;  // left behind by it
  ShadowPlan p = frame(cache, carX, 10, true);
  ASSERT_EQ(p.draw, ShadowDraw::Shift);
  EXPECT_EQ(p.cached, (std::vector<size_t>{0, 4})) << "the track and the ramp, at the edges";
  EXPECT_EQ(p.added, (std::vector<size_t>{2})) << "the crate, whole";
  EXPECT_EQ(p.moving, (std::vector<size_t>{1}));
  EXPECT_EQ(frame(cache, carX, 10, true).draw, ShadowDraw::Reuse) << "then it holds";

  ShadowPlan notShiftable = frame(cache, carX, 20, false);
  EXPECT_EQ(notShiftable.draw, ShadowDraw::Rebuild) << "another depth or size: drawn afresh";
  EXPECT_EQ(frame(cache, carX, 30, true, false).draw, ShadowDraw::Rebuild)
      << "a cached caster that is gone cannot be shifted out";
}

TEST(ShadowRegionHold, TheRegionHoldsWithinItsSlackAndCoversWhatIsWanted) {
  ShadowRegion wanted = Region();
  ShadowRegion held = HoldShadowRegion({}, wanted, 0.25f);
  EXPECT_FLOAT_EQ(held.radius, 50) << "drawn wider by the slack";
  EXPECT_EQ(held.center, wanted.center);
  struct Case {
    float drift;
    bool holds;
  };
  for (Case c : {Case{5, true}, Case{10, true}, Case{10.5f, false}, Case{30, false}}) {
    SCOPED_TRACE(c.drift);
    ShadowRegion next = HoldShadowRegion(held, Region(c.drift), 0.25f);
    EXPECT_EQ(next == held, c.holds);
    // Held or moved, the wanted region lies inside the one drawn.
    EXPECT_LE(std::abs(next.center.x - c.drift) + wanted.radius, next.radius + 1e-4f);
  }
  ShadowRegion along = wanted;  // the light points down: drifting down it moves nothing across
  along.center.y = -30;
  EXPECT_EQ(HoldShadowRegion(held, along, 0.25f), held) << "along the light the box reaches far";
  ShadowRegion turned = Region(1);
  turned.lightDir = {0, -1, 0.1f};
  EXPECT_FALSE(HoldShadowRegion(held, turned, 0.25f) == held) << "another light direction";
  EXPECT_EQ(HoldShadowRegion(held, Region(1), 0), Region(1)) << "no slack: exactly as wanted";
}

TEST(ShadowTexels, ABoxCoversItsTexelsWithOneToSpareClippedToTheMap) {
  // A light looking down -z over [-10, 10] in x and y: a 100-texel map is 5 texels a metre.
  Matrix4x4 light = Matrix4x4::Ortho(-10, 10, -10, 10, -10, 10);
  struct Case {
    Vector3 bmin, bmax;
    TexelRect texels;
  };
  for (Case c : {
           Case{{1.1f, 2.1f, 0}, {2.1f, 3.1f, 1}, {54, 59, 62, 67}},  // 55.5..60.5 x 60.5..65.5
           Case{{-12, -1.1f, 0}, {-9.1f, 1.1f, 1}, {0, 43, 6, 57}},   // over the left edge
           Case{{-30, 0.1f, 0}, {-20, 1.1f, 1}, {0, 49, 0, 57}},      // wholly off the map
           Case{{9.5f, 9.5f, 0}, {11, 11, 1}, {96, 96, 100, 100}},
       }) {
    SCOPED_TRACE(c.bmin.x);
    EXPECT_EQ(BoxTexels(light, c.bmin, c.bmax, 100), c.texels);
  }
  EXPECT_EQ(BoxTexels(light, {NAN, 0, 0}, {1, 1, 1}, 100), (TexelRect{0, 0, 100, 100}))
      << "a box that is not a number may be anywhere";
  const TexelRect strip{90, 0, 100, 100};
  EXPECT_TRUE(strip.Overlaps({96, 96, 100, 100}));
  EXPECT_FALSE(strip.Overlaps({54, 59, 62, 67}));
  EXPECT_FALSE(strip.Overlaps({0, 49, 0, 57})) << "an empty rectangle overlaps nothing";
}
