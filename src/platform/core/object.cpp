#include "platform/core/object.h"

#include <vector>

namespace {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

// Main-thread only, like every other object operation. Slot 0 stays unused so that a
// zero-initialised id means "none".
struct Registry {
  std::vector<Slot> slots{Slot{}};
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
  uint32_t index;
  if (!r.free.empty()) {
    index = r.free.back();
    r.free.pop_back();
  } else {
    index = static_cast<uint32_t>(r.slots.size());
    r.slots.push_back(Slot{});
  }
  r.slots[index].object = this;
  id_ = {index, r.slots[index].generation};
  ++r.live;
}

Object::~Object() {
  Registry& r = registry();
  Slot& s = r.slots[id_.index];
  s.object = nullptr;
  ++s.generation;
  r.free.push_back(id_.index);
  --r.live;
}

Object* ResolveObject(ObjectId id) {
  if (id.index == 0) return nullptr;
  Registry& r = registry();
  if (id.index >= r.slots.size()) return nullptr;
  const Slot& s = r.slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

size_t LiveObjectCount() {
  return registry().live;
}
