/*
 * Decides which shapes go into a cached depth map and which are drawn over it. Plan first updates
 * how long each caster has kept still, then tests the region and the cached shapes, and only then
 * picks a way to draw. It records the cache as if the plan had been carried out, so the caller has
 * to follow it or call Drop. The two functions before it keep no state.
 */
#include "frontend/shadow_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ShadowRegion HoldShadowRegion(const ShadowRegion& held, const ShadowRegion& wanted, float slack) {
  slack = std::max(0.0f, slack);
  ShadowRegion widened = wanted;
  widened.radius = wanted.radius * (1 + slack);
  if (slack <= 0) return widened;
  // The held radius is already widened, so it is compared with the widened one. With radius 80 and
  // slack 0.25 the region is drawn at 100 and holds for up to 20 of drift.
  bool sameView =
      held.lightDir == wanted.lightDir && held.size == wanted.size && held.radius == widened.radius;
  Vector3 drift = wanted.center - held.center;
  // Removes the whole part along the light only if lightDir has unit length.
  drift = drift - held.lightDir * Vector3::Dot(drift, held.lightDir);  // across the light
  if (sameView && drift.magnitude() <= slack * wanted.radius) return held;
  return widened;
}

TexelRect BoxTexels(const Matrix4x4& lightViewProj, Vector3 bmin, Vector3 bmax, int size) {
  float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (int corner = 0; corner < 8; ++corner) {
    Vector3 p{corner & 1 ? bmax.x : bmin.x, corner & 2 ? bmax.y : bmin.y,
              corner & 4 ? bmax.z : bmin.z};
    Vector3 ndc = lightViewProj.MultiplyPoint(p);  // orthographic: no divide to speak of
    float t[2] = {ndc.x, ndc.y};
    if (!std::isfinite(t[0]) || !std::isfinite(t[1])) return {0, 0, size, size};  // anywhere
    for (int k = 0; k < 2; ++k) {
      float texel = (t[k] * 0.5f + 0.5f) * static_cast<float>(size);
      lo[k] = std::min(lo[k], texel);
      hi[k] = std::max(hi[k], texel);
    }
  }
  // Clamped while still a float, since converting one outside int's range is undefined. A box
  // wholly off one side gets equal bounds there, hence an empty rectangle.
  auto clip = [size](float v) {
    return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(size)));
  };
  return {clip(std::floor(lo[0]) - 1), clip(std::floor(lo[1]) - 1), clip(std::ceil(hi[0]) + 1),
          clip(std::ceil(hi[1]) + 1)};
}

// Compares the matrices bit for bit, so the slightest change counts as movement.
bool ShadowCache::Same(const Seen& s, const ShadowCaster& c) {
  return s.mesh == c.mesh && std::memcmp(s.model.m, c.model.m, sizeof s.model.m) == 0;
}

// The still counts survive, so settled casters need not wait again before they are cached.
void ShadowCache::Drop() {
  cache_.clear();
}

ShadowPlan ShadowCache::Plan(const ShadowRegion& region, const std::vector<ShadowCaster>& casters,
                             bool shiftable) {
  // How long each caster has kept still; a caster not seen last frame starts from nothing.
  std::unordered_map<const void*, Seen> now;
  now.reserve(casters.size());
  for (const ShadowCaster& c : casters) {
    auto it = seen_.find(c.id);
    // The first sighting counts 0, so a caster settles on its fifth unchanged frame.
    int still = it != seen_.end() && Same(it->second, c) ? it->second.stillFrames + 1 : 0;
    now[c.id] = {c.mesh, c.model, still};
  }
  seen_ = std::move(now);

  bool shifted = false;
  if (!hasRegion_ || !(region == region_)) {
    shifted = shiftable && hasRegion_ && !cache_.empty();
    region_ = region;
    hasRegion_ = true;
    regionFrames_ = 0;
    if (shifted) {
      // What the moved region no longer sees has left the map; what is gone stays, and fails
      // the check below.
      for (const ShadowCaster& c : casters)
        if (!c.inView) cache_.erase(c.id);
    } else {
      cache_.clear();  // drawn from another view
    }
  } else {
    ++regionFrames_;
  }

  // The cache stands while every shape in it is still there, unchanged.
  size_t unchanged = 0;
  for (const ShadowCaster& c : casters) {
    auto it = cache_.find(c.id);
    if (c.inView && it != cache_.end() && Same(it->second, c)) ++unchanged;
  }
  // One shape cannot be taken out of a depth map, so a single cached caster that moved, left the
  // view or vanished costs the whole cache.
  if (unchanged != cache_.size()) cache_.clear();

  auto settled = [&](const ShadowCaster& c) { return seen_[c.id].stillFrames >= kSettleFrames; };
  bool newlySettled = false;
  for (const ShadowCaster& c : casters)
    if (c.inView && settled(c) && !cache_.count(c.id)) newlySettled = true;

  ShadowPlan plan;
  if (shifted && !cache_.empty()) {
    plan.draw = ShadowDraw::Shift;
    for (size_t i = 0; i < casters.size(); ++i) {
      const ShadowCaster& c = casters[i];
      if (!c.inView) continue;
      if (cache_.count(c.id)) {
        plan.cached.push_back(i);
      } else if (settled(c)) {
        plan.added.push_back(i);
        cache_[c.id] = seen_[c.id];
      } else {
        plan.moving.push_back(i);
      }
    }
    return plan;
  }
  // A settled caster the cache lacks is worth redrawing it; otherwise it stands.
  if (!cache_.empty() && !newlySettled) {
    plan.draw = ShadowDraw::Reuse;
    for (size_t i = 0; i < casters.size(); ++i)
      if (casters[i].inView && !cache_.count(casters[i].id)) plan.moving.push_back(i);
    return plan;
  }
  // Unless regions are held, a new one must last a second frame first: regionFrames_ is 0 on the
  // frame it changes.
  if (newlySettled && (regionsHold || regionFrames_ >= 1)) {
    plan.draw = ShadowDraw::Rebuild;
    cache_.clear();
    for (size_t i = 0; i < casters.size(); ++i) {
      if (!casters[i].inView) continue;
      if (settled(casters[i])) {
        plan.cached.push_back(i);
        cache_[casters[i].id] = seen_[casters[i].id];
      } else {
        plan.moving.push_back(i);
      }
    }
    return plan;
  }
  plan.draw = ShadowDraw::Direct;
  cache_.clear();
  for (size_t i = 0; i < casters.size(); ++i)
    if (casters[i].inView) plan.moving.push_back(i);
  return plan;
}
