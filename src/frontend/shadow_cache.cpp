#include "frontend/shadow_cache.h"

#include <algorithm>
#include <cstring>

ShadowRegion HoldShadowRegion(const ShadowRegion& held, const ShadowRegion& wanted, float slack) {
  slack = std::max(0.0f, slack);
  ShadowRegion widened = wanted;
  widened.radius = wanted.radius * (1 + slack);
  if (slack <= 0) return widened;
  bool sameView =
      held.lightDir == wanted.lightDir && held.size == wanted.size && held.radius == widened.radius;
  if (sameView && Vector3::Distance(held.center, wanted.center) <= slack * wanted.radius)
    return held;
  return widened;
}

bool ShadowCache::Same(const Seen& s, const ShadowCaster& c) {
  return s.mesh == c.mesh && std::memcmp(s.model.m, c.model.m, sizeof s.model.m) == 0;
}

void ShadowCache::Drop() {
  cache_.clear();
}

ShadowPlan ShadowCache::Plan(const ShadowRegion& region, const std::vector<ShadowCaster>& casters) {
  // How long each caster has kept still; a caster not seen last frame starts from nothing.
  std::unordered_map<const void*, Seen> now;
  now.reserve(casters.size());
  for (const ShadowCaster& c : casters) {
    auto it = seen_.find(c.id);
    int still = it != seen_.end() && Same(it->second, c) ? it->second.stillFrames + 1 : 0;
    now[c.id] = {c.mesh, c.model, still};
  }
  seen_ = std::move(now);

  if (!hasRegion_ || !(region == region_)) {
    region_ = region;
    hasRegion_ = true;
    regionFrames_ = 0;
    cache_.clear();  // drawn from another view
  } else {
    ++regionFrames_;
  }

  // The cache stands while every shape in it is still there, unchanged.
  size_t unchanged = 0;
  for (const ShadowCaster& c : casters) {
    auto it = cache_.find(c.id);
    if (c.inView && it != cache_.end() && Same(it->second, c)) ++unchanged;
  }
  if (unchanged != cache_.size()) cache_.clear();

  auto settled = [&](const ShadowCaster& c) { return seen_[c.id].stillFrames >= kSettleFrames; };
  bool newlySettled = false;
  for (const ShadowCaster& c : casters)
    if (c.inView && settled(c) && !cache_.count(c.id)) newlySettled = true;

  ShadowPlan plan;
  if (!cache_.empty() && !newlySettled) {
    plan.draw = ShadowDraw::Reuse;
    for (size_t i = 0; i < casters.size(); ++i)
      if (casters[i].inView && !cache_.count(casters[i].id)) plan.moving.push_back(i);
    return plan;
  }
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
