#pragma once
// Events with any number of arguments (the game uses none or one). Handlers run in the order
// they subscribed. Subscribing or unsubscribing during a raise is safe: a handler removed during
// the raise is not called afterwards, one added during it waits for the next raise. A handler
// given an owner dies with that owner.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/object.h"

using SubscriptionId = uint64_t;  // 0 is never issued

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  SubscriptionId Subscribe(Handler fn, const Object* owner = nullptr) {
    SubscriptionId id = ++lastId_;
    subs_.push_back({id, std::move(fn), owner ? owner->id() : ObjectId{}, owner != nullptr});
    return id;
  }
  void Unsubscribe(SubscriptionId id) {
    for (auto& s : subs_)
      if (s.id == id) s.id = 0;
    if (depth_ == 0) Compact();
  }
  void UnsubscribeOwner(const Object* owner) {  // every handler of that owner
    for (auto& s : subs_)
      if (s.owned && s.owner == owner->id()) s.id = 0;
    if (depth_ == 0) Compact();
  }
  void Clear() {
    for (auto& s : subs_) s.id = 0;
    if (depth_ == 0) Compact();
  }
  void Raise(Args... args) {
    struct Depth {  // a throwing handler must not leave the event thinking it is still raising
      Event& e;
      ~Depth() {
        if (--e.depth_ == 0) e.Compact();
      }
    } depth{*this};
    ++depth_;
    size_t n = subs_.size();  // handlers added by a handler wait for the next raise
    for (size_t i = 0; i < n; ++i) {
      if (subs_[i].id == 0) continue;
      if (subs_[i].owned && !ResolveObject(subs_[i].owner)) {
        subs_[i].id = 0;
        continue;
      }
      Handler fn = subs_[i].fn;  // the vector may grow while it runs
      fn(args...);
    }
  }
  size_t count() const {
    size_t c = 0;
    for (auto& s : subs_)
      if (s.id != 0 && (!s.owned || ResolveObject(s.owner))) ++c;
    return c;
  }
  bool empty() const { return count() == 0; }

 private:
  struct Sub {
    SubscriptionId id;  // 0 once removed
    Handler fn;
    ObjectId owner;  // the handler dies with this object when `owned`
    bool owned;
  };
  void Compact() {
    std::erase_if(subs_,
                  [](const Sub& s) { return s.id == 0 || (s.owned && !ResolveObject(s.owner)); });
  }
  std::vector<Sub> subs_;
  SubscriptionId lastId_ = 0;
  int depth_ = 0;
};
