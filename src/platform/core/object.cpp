#include "platform/core/object.h"

#include <vector>

namespace {
using object_slots::Slot;

// Main-thread only, like every other object operation. Slot 0 of the table stays unused so that
// a zero-initialised id means "none".
struct Registry {
  std::vector<uint32_t> free;
  size_t live = 0;
};

Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

Object::Object() {
  Registry& r = registry();
  std::vector<Slot>& slots = object_slots::table;
  if (slots.empty()) slots.push_back(Slot{});
  uint32_t index;
  if (!r.free.empty()) {
    index = r.free.back();
    r.free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.push_back(Slot{});
  }
  slots[index].object = this;
  id_ = {index, slots[index].generation};
  ++r.live;
}

Object::~Object() {
  Registry& r = registry();
  Slot& s = object_slots::table[id_.index];
  s.object = nullptr;
  ++s.generation;
  r.free.push_back(id_.index);
  --r.live;
}

size_t LiveObjectCount() {
  return registry().live;
}
