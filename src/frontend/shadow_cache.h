#pragma once
// Which shadow casters must be drawn this frame. A level is mostly track that never moves, so
// the casters that have kept still are drawn once into a cached depth map; a frame copies it
// and draws only what moves on top. The cache is dropped when the light's view changes or a
// cached caster moves, appears or goes. Plain bookkeeping: the renderer does the drawing.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

// The light's view a shadow map is drawn from: an orthographic box along the light.
struct ShadowRegion {
  Vector3 lightDir;  // the way the light travels
  Vector3 center;    // middle of the box, world
  float radius = 0;  // half its width, metres
  int size = 0;      // texels along each side of the map
  bool operator==(const ShadowRegion&) const = default;
};

// Shadow-map texels [x0, x1) x [y0, y1), rows counted from the map's first (bottom) row.
struct TexelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool Overlaps(const TexelRect& o) const {
    return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  bool operator==(const TexelRect&) const = default;
};
// The texels a world box can cover in a map of `size` texels drawn through `lightViewProj`,
// with one to spare on each side, clipped to the map.
TexelRect BoxTexels(const Matrix4x4& lightViewProj, Vector3 bmin, Vector3 bmax, int size);

// Keeps `held` while the wanted region has drifted less than `slack` x its radius from it
// across the light (the held one is drawn that much wider, so it still covers what is wanted;
// along the light the box reaches three radii either way); otherwise the wanted one, widened
// the same way. Slack 0 always takes the wanted region as it is.
ShadowRegion HoldShadowRegion(const ShadowRegion& held, const ShadowRegion& wanted, float slack);

// One shape that casts a shadow this frame. Those outside the light's view are not drawn, but
// are followed all the same: one that has kept still out there is ready for the cache as soon
// as the view takes it in.
struct ShadowCaster {
  const void* id = nullptr;    // the renderer: the same one frame to frame
  const void* mesh = nullptr;  // the mesh it is drawn with
  Matrix4x4 model;             // where it is
  bool inView = true;          // inside the light's view of the region
};

enum class ShadowDraw {
  Direct,   // everything straight into the live map; nothing is cached
  Rebuild,  // `cached` into the cache, then the cache copied and `moving` drawn over it
  Reuse,    // the cache as it is, copied and `moving` drawn over it
  // The region moved across the light by whole texels: the cache is shifted with it, `cached`
  // drawn where its edges uncovered new ground and `added` drawn whole; then as Reuse.
  Shift,
};

struct ShadowPlan {
  ShadowDraw draw = ShadowDraw::Direct;
  std::vector<size_t> cached;  // caster indices to draw into the cache (Rebuild; Shift: edges)
  std::vector<size_t> added;   // caster indices to draw whole into the shifted cache (Shift)
  std::vector<size_t> moving;  // caster indices to draw into the live map (all in view: Direct)
};

class ShadowCache {
 public:
  // A caster this many frames still is worth caching. More than one, so a shape that moves on
  // every other frame (physics steps slower than frames) does not rebuild the cache each time.
  static constexpr int kSettleFrames = 4;

  // Whether a region, once taken, is held for a while (the renderer lets it lag the camera).
  // Then a new region is cached at once; otherwise it is likely to change again next frame and
  // caching it would only add a copy.
  bool regionsHold = false;

  // This frame's plan for the casters in the light's view of `region`. `shiftable`: a region
  // other than the cache's is the cache's moved across the light by whole texels.
  ShadowPlan Plan(const ShadowRegion& region, const std::vector<ShadowCaster>& casters,
                  bool shiftable = false);
  void Drop();  // the cached map is gone or was not drawn: start again

  const ShadowRegion& region() const { return region_; }  // the one the cache was drawn for

 private:
  struct Seen {
    const void* mesh;
    Matrix4x4 model;
    int stillFrames;  // frames in a row it has been seen unchanged
  };
  static bool Same(const Seen& s, const ShadowCaster& c);

  ShadowRegion region_;
  bool hasRegion_ = false;
  int regionFrames_ = 0;                         // frames in a row with this region
  std::unordered_map<const void*, Seen> seen_;   // every caster of the last frame
  std::unordered_map<const void*, Seen> cache_;  // what the cached map holds, as drawn
};
