#pragma once
// The player's colliders inside one trigger volume. A car is several colliders, and each one that
// crosses the boundary reports its own entry; a zone acts on the first only, so its effects (a
// sound, a pop-up, a slow motion) happen once per pass.

#include <vector>

#include "platform/core/object.h"

class Collider;

class PlayerOverlap {
 public:
  bool Enter(Collider* c);  // true when it is the first of the player's colliders inside
  void Exit(Collider* c);

 private:
  std::vector<Ref<Collider>> inside_;  // destroyed ones are dropped on the next entry
};
