// Contact pairs: found in Bullet's manifolds after each sub-step, diffed against the last step,
// and delivered to components as enter and exit events.

#include <algorithm>

#include "platform/physics/physics_internal.h"

namespace {

constexpr size_t kMaxContacts = 16;  // per collision event; enough to see where it touched

// Orders by id, not by address, so a pair gets the same a and b whichever way round Bullet lists
// it.
bool Before(const Collider* x, const Collider* y) {
  ObjectId a = x->id(), b = y->id();
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

// The pointer may dangle, so it is only compared and never read; the id decides whether the object
// still exists.
bool Alive(const Collider* c, ObjectId id) {
  return ResolveObject(id) == static_cast<const Object*>(c);
}

// Reads ids and owners now, so both colliders must still exist; delivery can come after one of
// them is gone.
ContactEvent MakeEvent(ContactEvent::Kind kind, Collider* a, Collider* b) {
  return {kind,
          a,
          a->id(),
          b,
          b->id(),
          PhysicsSystem::Impl::S(*a).owner,
          PhysicsSystem::Impl::S(*b).owner,
          {},
          {}};
}

}  // namespace

// Clears the marks that GatherContacts sets again. Pairs still unmarked when EndContacts runs have
// parted, so the three must run in this order.
void PhysicsSystem::Impl::BeginContacts() {
  for (auto& [key, p] : pairs) p.seen = false;
}

void PhysicsSystem::Impl::GatherContacts() {
  auto velocityAt = [](const Collider* c, const btVector3& point) {
    Rigidbody* owner = S(*c).owner;
    if (!owner) return btVector3(0, 0, 0);
    const Rigidbody::State& s = S(*owner);
    // Uses the motion saved from before the step, because the solver has already changed the
    // current velocity by the time contacts are read. The cross product adds the speed due to spin
    // at that point.
    return s.preVelocity + s.preAngularVelocity.cross(point - s.preCom);
  };
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    // Bullet keeps manifolds for objects whose bounds overlap without touching; counting them
    // would keep parted pairs alive.
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!EntryOf(o0) || !EntryOf(o1)) continue;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      Collider* c0 = ColliderAt(o0, pt.m_index0);
      Collider* c1 = ColliderAt(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool flip = Before(c1, c0);
      Collider* a = flip ? c1 : c0;
      Collider* b = flip ? c0 : c1;
      // Several points or manifolds can lead to the same pair; only the first one adds it and
      // raises the enter event.
      auto [it, added] = pairs.try_emplace(PairKey{a, b});
      PairInfo& p = it->second;
      const btVector3 mid = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
      if (added) {
        // Decided once, when the pair begins, from the flag the collider was built with. The exit
        // later relies on this stored value.
        const bool trigger = S(*a).builtTrigger || S(*b).builtTrigger;
        p = {a, b, trigger, nextPairSeq++, true, -1};
        ++S(*a).pairCount;
        ++S(*b).pairCount;
        ContactEvent ev = MakeEvent(
            trigger ? ContactEvent::Kind::TriggerEnter : ContactEvent::Kind::CollisionEnter, a, b);
        // Seen from a: if b falls at (0, -3, 0) onto a static a, this is (0, -3, 0), and
        // DeliverSide negates it for b.
        if (!trigger) ev.relativeVelocity = FromBt(velocityAt(b, mid) - velocityAt(a, mid));
        events.push_back(std::move(ev));
        // An index, not a pointer, since events may reallocate as it grows.
        p.newEvent = static_cast<int>(events.size() - 1);
        opened.push_back(&p);
      }
      p.seen = true;
      // newEvent is set only for pairs begun in this call, so lasting contacts add no points.
      if (p.newEvent >= 0 && !p.trigger) {
        auto& contacts = events[static_cast<size_t>(p.newEvent)].contacts;
        // Bullet's normal points from body 1 towards body 0; ours from b towards a.
        btVector3 n = flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
        if (contacts.size() < kMaxContacts)
          contacts.push_back({FromBt(mid), FromBt(n), pt.getDistance(), a, b});
      }
    }
  }
  // An enter event describes the sub-step of first contact only.
  for (PairInfo* p : opened) p->newEvent = -1;
  opened.clear();
}

void PhysicsSystem::Impl::EndContacts() {
  EndPairs([](const PairInfo& p) { return !p.seen; });
}

// Ends the collider's pairs even if they still touch. It must run while the collider exists, as
// EndPairs writes its count and reads its id; the count saves walking the map when there is
// nothing to end.
void PhysicsSystem::Impl::DropPairsOf(Collider& c) {
  if (S(c).pairCount == 0) return;
  EndPairs([&c](const PairInfo& p) { return p.a == &c || p.b == &c; });
}

// Solid pairs end silently; only trigger pairs queue an exit event.
void PhysicsSystem::Impl::EndPairs(const std::function<bool(const PairInfo&)>& ends) {
  std::vector<PairInfo> gone;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (!ends(it->second)) {
      ++it;
      continue;
    }
    // Copied before the erase, which destroys the map's own entry.
    gone.push_back(it->second);
    --S(*it->second.a).pairCount;
    --S(*it->second.b).pairCount;
    it = pairs.erase(it);
  }
  // The map's order is its hash's: the exits go in the order the pairs began.
  std::sort(gone.begin(), gone.end(),
            [](const PairInfo& x, const PairInfo& y) { return x.seq < y.seq; });
  for (const PairInfo& p : gone)
    if (p.trigger) events.push_back(MakeEvent(ContactEvent::Kind::TriggerExit, p.a, p.b));
}

// ---- delivery ---------------------------------------------------------------------------------

void PhysicsSystem::Impl::Deliver() {
  // The outermost delivery empties the queue, even when a callback throws through it.
  struct Depth {
    Impl& impl;
    explicit Depth(Impl& i) : impl(i) { ++impl.delivering; }
    ~Depth() {
      // A nested delivery must leave the queue alone, since the outer loop still uses cursor as an
      // index into it. The outermost erases only what was taken: after a throw with 5 events
      // queued and cursor at 2, three remain for the next delivery.
      if (--impl.delivering > 0) return;
      impl.events.erase(impl.events.begin(), impl.events.begin() + static_cast<long>(impl.cursor));
      impl.cursor = 0;
    }
  } depth(*this);
  while (cursor < events.size()) {
    // Taken out first: a callback may add events (or deliver them, re-entering here).
    ContactEvent ev = std::move(events[cursor]);
    // Advanced before the callbacks run, so a nested Deliver goes on with the next event instead
    // of repeating this one.
    ++cursor;
    DeliverOne(ev);
  }
}

void PhysicsSystem::Impl::FlushFor(const Collider& c) {
  for (size_t i = cursor; i < events.size(); ++i)
    if (events[i].a == &c || events[i].b == &c) {
      // Delivers the whole queue, not just this collider's events, which keeps them in order.
      Deliver();
      return;
    }
}

void PhysicsSystem::Impl::DeliverOne(const ContactEvent& ev) {
  if (!Alive(ev.a, ev.aId) || !Alive(ev.b, ev.bId)) return;
  DeliverSide(ev, true);
  // Checked again because side a's callbacks may have destroyed either collider.
  if (!Alive(ev.a, ev.aId) || !Alive(ev.b, ev.bId)) return;
  DeliverSide(ev, false);
}

void PhysicsSystem::Impl::DeliverSide(const ContactEvent& ev, bool sideA) {
  Collider* self = sideA ? ev.a : ev.b;
  Collider* other = sideA ? ev.b : ev.a;
  // The second receiver stays null when the body sits on the collider's own object, so its
  // components are not called twice.
  Ref<GameObject> receivers[2] = {&self->gameObject(), nullptr};
  if (Rigidbody* rb = (sideA ? ev.aBody : ev.bBody).get();
      rb && &rb->gameObject() != &self->gameObject())
    receivers[1] = &rb->gameObject();

  Collision collision;
  if (ev.kind == ContactEvent::Kind::CollisionEnter) {
    collision.collider = other;
    collision.rigidbody = (sideA ? ev.bBody : ev.aBody).get();
    collision.gameObject = &other->gameObject();
    collision.relativeVelocity = sideA ? ev.relativeVelocity : -ev.relativeVelocity;
    collision.contacts = ev.contacts;
    if (!sideA)
      for (ContactPoint& cp : collision.contacts) {
        // Contacts are stored from a's side; for b the normal and the two colliders swap over.
        cp.normal = -cp.normal;
        std::swap(cp.thisCollider, cp.otherCollider);
      }
  }

  for (const Ref<GameObject>& ref : receivers) {
    GameObject* g = ref.get();
    if (!g) continue;
    // A snapshot, because callbacks may add or remove components while this runs; a destroyed one
    // then resolves to null and is skipped.
    std::vector<Ref<Component>> targets;
    for (Component* comp : g->GetComponents<Component>()) targets.emplace_back(comp);
    for (const Ref<Component>& t : targets) {
      // Earlier callbacks may have destroyed or deactivated anything involved.
      if (!Alive(ev.a, ev.aId) || !Alive(ev.b, ev.bId)) return;
      g = ref.get();
      // The break gives up on this object only and the other receiver still gets its turn, whereas
      // a dead collider above ends the whole side.
      if (!g || g->destroyPending() || !g->activeInHierarchy()) break;
      if (Scene* scene = g->scene(); scene && !scene->isLoaded()) break;  // its scene is unloading
      Component* comp = t.get();
      if (!comp) continue;
      switch (ev.kind) {
        case ContactEvent::Kind::TriggerEnter:
          comp->OnTriggerEnter(other);
          break;
        case ContactEvent::Kind::TriggerExit:
          comp->OnTriggerExit(other);
          break;
        case ContactEvent::Kind::CollisionEnter:
          comp->OnCollisionEnter(collision);
          break;
      }
    }
  }
}
