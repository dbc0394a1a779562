/*
 * Keeps a list of colliders without duplicates, whose size tells a first entry from a later one.
 */
#include "camera/player_overlap.h"

#include <algorithm>

#include "platform/physics/physics.h"

bool PlayerOverlap::Enter(Collider* c) {
  // A dead entry left here would mask the next first entry.
  std::erase_if(inside_, [](const Ref<Collider>& r) { return !r; });
  if (std::find(inside_.begin(), inside_.end(), c) == inside_.end()) inside_.push_back(c);
  return inside_.size() == 1;
}

void PlayerOverlap::Exit(Collider* c) {
  std::erase_if(inside_, [c](const Ref<Collider>& r) { return !r || r.get() == c; });
}
