#pragma once
// Object identity and weak handles. Every GameObject and Component registers in a slot table;
// a handle is the slot index plus the slot's generation, so a handle to a destroyed object
// resolves to null instead of dangling, and a reused slot never answers for its old owner.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

struct ObjectId {
  uint32_t index = 0;       // slot in the registry; 0 means "no object"
  uint32_t generation = 0;  // bumped each time the slot is freed
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr explicit operator bool() const { return index != 0; }
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }  // stable while the object lives

 private:
  ObjectId id_;
};

// The registry's slots, filled by object.cpp (slot 0 stays unused). Constant-initialised, so
// there from before any static initialiser runs; here so that resolving a handle, which game code
// does everywhere every frame, is a few instructions instead of a call.
namespace object_slots {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
inline std::vector<Slot> table;
}  // namespace object_slots

// Null when the object is gone.
inline Object* ResolveObject(ObjectId id) {
  const std::vector<object_slots::Slot>& t = object_slots::table;
  if (id.index == 0 || id.index >= t.size()) return nullptr;
  const object_slots::Slot& s = t[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}
size_t LiveObjectCount();  // objects currently registered (leak checks in tests)

// Weak handle to an Object subclass. Tests false once the target is destroyed.
template <class T>
class Ref {
 public:
  constexpr Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return static_cast<T*>(ResolveObject(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }
  ObjectId id() const { return id_; }
  void reset() { id_ = {}; }

 private:
  ObjectId id_;
};
