/*
 * Sorts the opaque entries near to far and gathers them into groups, then appends the blended
 * entries one by one, all into a single order list that the batches address by range.
 */
#include "frontend/draw_batches.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

DrawPlan PlanDraws(const std::vector<DrawEntry>& entries) {
  DrawPlan plan;
  std::vector<size_t> opaque, blended;
  for (size_t i = 0; i < entries.size(); ++i) (entries[i].blended ? blended : opaque).push_back(i);

  auto nearer = [&](size_t a, size_t b) { return entries[a].distance < entries[b].distance; };
  std::stable_sort(opaque.begin(), opaque.end(), nearer);
  // Walking near to far, a group is placed where its nearest shape is.
  std::map<std::tuple<const void*, int, size_t>, size_t> groupOf;
  std::vector<std::vector<size_t>> groups;
  for (size_t i : opaque) {
    // A lone entry puts its own index in the key. The others share entries.size(), which is no
    // valid index, so nothing can merge with a lone entry.
    auto key =
        std::make_tuple(entries[i].mesh, entries[i].variant, entries[i].alone ? i : entries.size());
    auto [it, fresh] = groupOf.emplace(key, groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  for (const std::vector<size_t>& g : groups) {
    plan.batches.push_back({plan.order.size(), g.size(), false});
    plan.order.insert(plan.order.end(), g.begin(), g.end());
  }

  std::stable_sort(blended.begin(), blended.end(), [&](size_t a, size_t b) {
    if (entries[a].distance != entries[b].distance)
      return entries[a].distance > entries[b].distance;
    // At equal distance the lower slot is drawn first, so an overlay lands on the surface it
    // covers.
    return entries[a].slot < entries[b].slot;
  });
  for (size_t i : blended) {
    plan.batches.push_back({plan.order.size(), 1, true});
    plan.order.push_back(i);
  }
  return plan;
}
