/*
 * Keeps a Bullet world in line with the engine's colliders and bodies, and carries the simulated
 * poses back to their transforms. Registration and changed settings only fill queues and set dirty
 * flags; Sync works through them, rebuilding collider shapes first, then the bodies that hold
 * them, then teleporting bodies whose transform was moved. Step starts with a Sync, applies the
 * gathered impulses and forces over one or more sub-steps, writes poses back and delivers contact
 * events last. The State behind each component owns its Bullet shapes and objects, so an object
 * has to leave the world, and a body has to let go of a shape, before either is freed.
 */
#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/physics/physics_internal.h"

namespace {

constexpr int kUserIndex = 0x5354;  // marks the Bullet objects this module made
// Bounds the cost of a long step: beyond this the sub-steps get longer instead of more numerous.
// With a limit of 1/60 s, a step of 0.5 s asks for 30 sub-steps and gets 16 of 31.25 ms.
constexpr int kMaxSubSteps = 16;

using Entry = ObjectEntry;

// A non-finite mass counts as 1, and zero or less becomes 1e-6, because Bullet reads a mass of
// zero as immovable. Sync clamps before it compares with builtMass, so a bad value does not cause
// a rebuild at each sync.
float ClampMass(float m) {
  return std::max(Finite(m, 1), 1e-6f);
}

// Bullet puts a body's origin at its centre of mass. Object pose * ComFrame gives the Bullet pose,
// and multiplying by the inverse leads back to the object; the axes are the same in both.
btTransform ComFrame(const Rigidbody::State& s) {
  return btTransform(btQuaternion::getIdentity(), ToBt(s.com));
}

// Positions may differ by up to 1e-5 units. The absolute value of the dot product is used because
// q and -q are the same rotation.
bool NearlySame(const btTransform& a, const btTransform& b) {
  if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
  return std::fabs(a.getRotation().dot(b.getRotation())) > 1 - 1e-7f;
}

bool IsIdentity(const btTransform& t) {
  return NearlySame(t, btTransform::getIdentity());
}

// Changes anywhere up an object's parent chain (a move, a new parent) change the stamp.
uint64_t Mix(uint64_t h, uint64_t v) {
  // The multiplication after the xor makes the order of the values count, so the same objects
  // chained differently give another stamp.
  return (h ^ v) * 1099511628211ull;
}

// Takes the bit of the x axis and finds y and z in the next two; a set bit gives factor 0, which
// stops motion on that axis. With xBit 2 and constraints 4 the result is (1, 0, 1): y is frozen.
btVector3 FactorOf(int constraints, int xBit) {
  return {(constraints & xBit) ? 0.0f : 1.0f, (constraints & (xBit << 1)) ? 0.0f : 1.0f,
          (constraints & (xBit << 2)) ? 0.0f : 1.0f};
}

// Per-sub-step damping for Bullet, v *= (1 - d)^h, matching v *= 1 / (1 + drag * h).
float DampingFor(float drag, float h) {
  // Example: drag 1 and h 0.02 give d = 1 - (1/1.02)^50, about 0.63; Bullet then scales the
  // velocity by (1 - d)^0.02 = 1/1.02 per sub-step. Negative or non-finite drag means no damping.
  drag = Finite(drag);
  if (drag <= 0 || h <= 0) return 0;
  return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * h), 1.0f / h), 0.0f, 1.0f);
}

// Material of a new contact: the mean of the two colliders', as the header promises.
bool OnContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                    const btCollisionObjectWrapper* w1, int, int index1) {
  // Null for an object this module did not make; the point then keeps the friction and restitution
  // Bullet combined itself.
  Collider* c0 = PhysicsSystem::Impl::ColliderAt(w0->getCollisionObject(), index0);
  Collider* c1 = PhysicsSystem::Impl::ColliderAt(w1->getCollisionObject(), index1);
  if (c0 && c1) {
    // Frictions of 0.4 and 0.8 give 0.6. Friction has no upper limit here, while restitution is
    // held to 0..1 below.
    cp.m_combinedFriction = std::max(0.0f, (c0->material.friction + c1->material.friction) * 0.5f);
    cp.m_combinedRestitution =
        std::clamp((c0->material.bounciness + c1->material.bounciness) * 0.5f, 0.0f, 1.0f);
  }
  return true;
}

}  // namespace

// ---- entries and filtering --------------------------------------------------------------------

ObjectEntry* PhysicsSystem::Impl::EntryOf(const btCollisionObject* o) {
  // The index is compared before the cast: another owner's user pointer may point to something
  // that is not an ObjectEntry.
  if (!o || o->getUserIndex() != kUserIndex) return nullptr;
  return static_cast<ObjectEntry*>(o->getUserPointer());
}

// An own object names its collider directly. For a body the child index selects from solids, which
// works because RebuildBody adds the compound's children in that order; a body using one shape
// directly ignores the index.
Collider* PhysicsSystem::Impl::ColliderAt(const btCollisionObject* o, int index) {
  Entry* e = EntryOf(o);
  if (!e) return nullptr;
  if (e->collider) return e->collider;
  if (!e->body) return nullptr;
  const Rigidbody::State& s = S(*e->body);
  if (s.compound) {
    if (index < 0 || static_cast<size_t>(index) >= s.solids.size()) return nullptr;
    return s.solids[static_cast<size_t>(index)];
  }
  return s.solids.empty() ? nullptr : s.solids[0];
}

// Solid colliders inside a body are filtered by the body's layer, since the broadphase sees just
// one object for all of them. The layer is the one recorded at the last build, not the object's
// current one. The entry must name a collider or a body.
int PhysicsSystem::Impl::LayerOf(const ObjectEntry& e) {
  return e.collider ? S(*e.collider).builtLayer : S(*e.body).builtLayer;
}

// Decides whether two objects with overlapping boxes become a pair. A yes stays in Bullet's pair
// cache until the boxes part or an object leaves the world, so changing what this reads, such as
// layers, requires removing and adding the objects again.
bool BroadphaseFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  using Impl = PhysicsSystem::Impl;
  auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
  Entry* e0 = Impl::EntryOf(o0);
  Entry* e1 = Impl::EntryOf(o1);
  if (!e0 || !e1) {  // someone else's object: Bullet's own group and mask rule
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
  }
  // Also covers two triggers riding on the same body.
  if (e0->body && e0->body == e1->body) return false;  // a body never meets its own triggers
  // A body with no solid shape has only an empty placeholder in the world.
  if (!e0->collider && Impl::S(*e0->body).solids.empty()) return false;
  if (!e1->collider && Impl::S(*e1->body).solids.empty()) return false;
  // This holds for triggers too: a static trigger does not notice static colliders.
  if (!e0->body && !e1->body) return false;  // static meets static: nothing can happen
  // With a trigger on either side this test is skipped, so a kinematic body can still enter a
  // static trigger.
  if (!e0->trigger && !e1->trigger) {
    // Two solids need a dynamic side; kinematic against static or kinematic is ignored.
    bool dyn0 = e0->body && !Impl::S(*e0->body).builtKinematic;
    bool dyn1 = e1->body && !Impl::S(*e1->body).builtKinematic;
    if (!dyn0 && !dyn1) return false;
  }
  return sys_.LayersCollide(Impl::LayerOf(*e0), Impl::LayerOf(*e1));
}

// ---- construction -----------------------------------------------------------------------------

PhysicsSystem::Impl::Impl() {
  // Set before anything is added, so the first pairs already go through the filter.
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity({0, -9.81f, 0});
  // Static colliders are many and rarely move; their boxes are updated when they do.
  world.setForceUpdateAllAabbs(false);
  // Bullet has one such callback for the whole process, shared by all worlds. It is called for a
  // contact when at least one of the objects has CF_CUSTOM_MATERIAL_CALLBACK, a flag set on solid
  // objects and bodies when they are built.
  gContactAddedCallback = &OnContactAdded;
}

// Runs while the world member still exists, which the removals below need. Colliders go first
// because releasing one also detaches it from its body. With sys null, a later Unregister returns
// at once.
PhysicsSystem::Impl::~Impl() {
  // Components may outlive the system (they normally do not): leave them holding nothing of it.
  for (Collider* c : colliders) {
    ReleaseCollider(*c);
    S(*c).sys = nullptr;
  }
  for (Rigidbody* rb : bodies) {
    RemoveBodyFromWorld(*rb);
    S(*rb).sys = nullptr;
  }
  colliders.clear();
  bodies.clear();
}

// ---- registration -----------------------------------------------------------------------------

void PhysicsSystem::Impl::Register(Rigidbody& rb) {
  // Creates no Bullet body yet: the component is only listed and marked dirty, and the next Sync
  // builds it. A second call while registered does nothing.
  Rigidbody::State& s = S(rb);
  if (s.sys) return;
  s.sys = this;
  s.slot = bodies.size();
  bodies.push_back(&rb);
  // The placeholder has to exist before shapes are attached or detached, since the body points at
  // it whenever its real shapes are being replaced.
  if (!s.empty) s.empty = std::make_unique<btEmptyShape>();
  s.entry = {nullptr, &rb, false};
  s.dirty = true;
  structureDirty = true;
  // Makes colliders look up their owner again when Sync next checks them, even if no transform
  // changed.
  ++bodyGeneration;
  if (!engine) engine = &rb.engine();
  newBodies.push_back(&rb);
  Mark(rb.gameObject());
  // try_emplace keeps an earlier body of the same object in the map, so that one goes on owning
  // the colliders.
  auto [it, added] = bodyByObject.try_emplace(&rb.gameObject(), &rb);
  if (!added && !s.warnedDuplicate) {
    s.warnedDuplicate = true;
    spdlog::warn("'{}' has two rigid bodies; its colliders go with the first", rb.name());
  }
}

// Takes the body out of all lists and frees its Bullet side, but hands its colliders back to the
// queue so they find a new owner or become static.
void PhysicsSystem::Impl::Unregister(Rigidbody& rb) {
  Rigidbody::State& s = S(rb);
  if (s.sys != this) return;
  // Its colliders turn static at the next sync; their contacts carry on.
  std::vector<Collider*> riders = s.solids;
  // The loop needs this separate list, because ReleaseCollider erases from solids and triggers as
  // it goes.
  riders.insert(riders.end(), s.triggers.begin(), s.triggers.end());
  for (Collider* c : riders) {
    ReleaseCollider(*c);
    Queue(*c);
  }
  // Sync dereferences what these lists hold, so a pointer left in newBodies or moveChecks would
  // outlive the registration.
  std::erase(newBodies, &rb);
  Unmark(rb.gameObject());
  std::erase(moveChecks, &rb);
  s.moveCheck = false;
  RemoveBodyFromWorld(rb);
  // The body goes after it has left the world and before the compound it might refer to.
  s.body.reset();
  s.compound.reset();
  s.solids.clear();
  s.triggers.clear();
  // Velocities and forces do not survive a disable: when registered again the body is created from
  // the pending velocity, which is zero unless it is set anew.
  s.pendingVelocity = s.pendingAngularVelocity = {};
  s.force = s.torque = s.linearImpulse = s.angularImpulse = {};
  s.velocityChange = s.angularVelocityChange = s.acceleration = s.angularAcceleration = {};
  s.hasMovePosition = s.hasMoveRotation = s.moving = false;
  ++bodyGeneration;
  auto it = bodyByObject.find(&rb.gameObject());
  if (it != bodyByObject.end() && it->second == &rb) {
    bodyByObject.erase(it);
    // Another body on the same object takes over.
    for (Rigidbody* other : bodies)
      if (other != &rb && &other->gameObject() == &rb.gameObject()) {
        // The first remaining one in list order. rb itself is still in the list here, hence the
        // test that skips it.
        bodyByObject[&rb.gameObject()] = other;
        break;
      }
  }
  // The last entry fills the gap, so removal needs no shifting, and its slot must follow. If rb is
  // the last one, it is written onto itself and popped.
  Rigidbody* last = bodies.back();
  bodies[s.slot] = last;
  S(*last).slot = s.slot;
  bodies.pop_back();
  s.sys = nullptr;
  structureDirty = true;
}

void PhysicsSystem::Impl::Register(Collider& c) {
  // As with bodies, only listed here; built = false makes Sync find an owner and build the shape.
  Collider::State& s = S(c);
  if (s.sys) return;
  s.sys = this;
  s.slot = colliders.size();
  colliders.push_back(&c);
  s.built = false;
  structureDirty = true;
  if (!engine) engine = &c.engine();
  Mark(c.gameObject());
  Queue(c);
}

void PhysicsSystem::Impl::Unregister(Collider& c) {
  Collider::State& s = S(c);
  if (s.sys != this) return;
  DropPairsOf(c);  // first: the exits name the body it was part of
  ReleaseCollider(c);
  Collider* last = colliders.back();
  colliders[s.slot] = last;
  S(*last).slot = s.slot;
  colliders.pop_back();
  // The entry is nulled instead of erased, since erasing would shift the others and make their
  // queueSlot wrong. Sync skips nulls.
  if (s.queueSlot >= 0) {
    checkQueue[static_cast<size_t>(s.queueSlot)] = nullptr;
    s.queueSlot = -1;
  }
  Unmark(c.gameObject());
  s.sys = nullptr;
}

// Counts components per object: a body and two colliders on one object make 3, so the object stays
// known until the third is unregistered.
void PhysicsSystem::Impl::Mark(const GameObject& g) {
  ++physicsObjects[&g];
  // Without this, a remembered "not physics" answer would hide the object from QueueSubtree.
  if (const GameObject*& slot = notPhysics[AddressSlot(&g)]; slot == &g) slot = nullptr;
}

// Each address has one possible slot, so a newer miss overwrites an older one. Address 0x1230, for
// example, uses slot 0x123 & 63 = 35. A lost entry costs one map lookup and never changes the
// answer.
bool PhysicsSystem::Impl::IsPhysicsObject(const GameObject* g) {
  const GameObject*& slot = notPhysics[AddressSlot(g)];
  if (slot == g) return false;
  if (physicsObjects.count(g)) return true;
  slot = g;
  return false;
}

// Needs no change to notPhysics, which only remembers absences; the next lookup fills it in.
void PhysicsSystem::Impl::Unmark(const GameObject& g) {
  if (auto it = physicsObjects.find(&g); it != physicsObjects.end() && --it->second <= 0)
    physicsObjects.erase(it);
}

// queueSlot keeps a collider from being queued twice and lets Unregister find its entry without a
// search.
void PhysicsSystem::Impl::Queue(Collider& c) {
  Collider::State& s = S(c);
  if (s.sys != this || s.queueSlot >= 0) return;
  s.queueSlot = static_cast<int>(checkQueue.size());
  checkQueue.push_back(&c);
}

// Walks the tree depth first on a shared stack, so it must not be called from within itself.
// Besides the colliders it lists the bodies it meets in moveChecks, for the teleport check at the
// end of Sync.
void PhysicsSystem::Impl::QueueSubtree(const GameObject& top) {
  std::vector<const GameObject*>& stack = subtreeScratch;
  stack.assign(1, &top);
  while (!stack.empty()) {
    const GameObject* g = stack.back();
    stack.pop_back();
    for (const auto& child : g->children()) stack.push_back(child.get());
    // The children are already on the stack, since an object without physics can have colliders or
    // bodies further down.
    if (!IsPhysicsObject(g)) continue;
    // Disabled colliders turn up here as well; Queue rejects them because they are not registered.
    for (const auto& comp : g->components())
      if (auto* c = dynamic_cast<Collider*>(comp.get())) Queue(*c);
    if (auto it = bodyByObject.find(g); it != bodyByObject.end()) {
      Rigidbody::State& bs = S(*it->second);
      if (!bs.moveCheck) {
        bs.moveCheck = true;
        moveChecks.push_back(it->second);
      }
      // A body's write-back may only skip its own tree when no other body rides in it.
      for (const GameObject* up = g->parent(); up; up = up->parent())
        if (auto above = bodyByObject.find(up); above != bodyByObject.end())
          S(*above->second).nestedBodies = true;
    }
  }
}

void PhysicsSystem::Impl::NoteChanged(Collider& c) {
  // Unregistered colliders need no note, since registering queues them anyway.
  if (Impl* sys = S(c).sys) sys->Queue(c);
}

// ---- world membership -------------------------------------------------------------------------

void PhysicsSystem::Impl::WakeBodiesIn(btVector3 min, btVector3 max) {
  // Compares boxes, not shapes, so it may wake bodies that only come near. Static and kinematic
  // objects are passed over, and returning true keeps the search going.
  struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* p) override {
      if (auto* b = btRigidBody::upcast(static_cast<btCollisionObject*>(p->m_clientObject));
          b && !b->isStaticOrKinematicObject())
        b->activate(true);
      return true;
    }
  } waker;
  // A little larger, so bodies resting on the surface are included.
  btVector3 pad(0.05f, 0.05f, 0.05f);
  broadphase.aabbTest(min - pad, max + pad, waker);
}

// The object's shape and pose must be set beforehand: they give the box in which sleeping bodies
// are woken to notice it. Group 1 and mask -1 matter only against objects of others; between our
// own the filter decides.
void PhysicsSystem::Impl::AddObject(btCollisionObject& o) {
  world.addCollisionObject(&o, 1, -1);
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  WakeBodiesIn(lo, hi);
}

// The box is taken while the object is still in place, and bodies are woken once it is gone, so
// what rested on it starts to fall.
void PhysicsSystem::Impl::RemoveObject(btCollisionObject& o) {
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  world.removeCollisionObject(&o);
  WakeBodiesIn(lo, hi);
}

// The Bullet body survives with its velocities and can be added again. Its shape must still be
// alive, because getAabb reads it.
void PhysicsSystem::Impl::RemoveBodyFromWorld(Rigidbody& rb) {
  Rigidbody::State& s = S(rb);
  if (!s.inWorld) return;
  btVector3 lo, hi;
  s.body->getAabb(lo, hi);
  world.removeRigidBody(s.body.get());
  s.inWorld = false;
  WakeBodiesIn(lo, hi);
}

// Pairs already in Bullet's cache stay when the filter's answer changes, so the objects must leave
// and come back. Colliders with an object of their own do so now; bodies are marked dirty and do
// so in the next Sync.
void PhysicsSystem::Impl::Readd() {
  for (Collider* c : colliders) {
    Collider::State& s = S(*c);
    if (s.object && s.object->getBroadphaseHandle()) {
      world.removeCollisionObject(s.object.get());
      AddObject(*s.object);
    }
  }
  for (Rigidbody* rb : bodies) S(*rb).dirty = true;
  structureDirty = true;
}

// ---- colliders --------------------------------------------------------------------------------

namespace {

// Uses the signed scale so that a mirrored object moves the centre to the other side: centre (1,
// 0, 0) with scale (-2, 1, 1) on an unrotated object at x = 5 puts the shape at x = 3.
btTransform StaticPoseOf(const Collider& c, Vector3 signedScale) {
  const Transform& t = c.transform();
  Quaternion r = t.rotation();
  return MakeBtTransform(t.position() + r * Vector3::Scale(CenterOf(c), signedScale), r);
}

// Gives the shape's pose in the owner's frame, with the owner's rotation undone: an unrotated
// owner at (10, 0, 0) and a collider at (12, 1, 0) with centre zero give (2, 1, 0).
btTransform RelativePose(const Collider& c, const Rigidbody& owner, Vector3 signedScale) {
  Vector3 center = Vector3::Scale(CenterOf(c), signedScale);
  // On the same object only the centre remains, and leaving out the world pose avoids its
  // rounding.
  if (&c.gameObject() == &owner.gameObject())
    return MakeBtTransform(center, Quaternion::identity());
  const Transform& ct = c.transform();
  const Transform& ot = owner.transform();
  Quaternion cr = ct.rotation();
  Quaternion inv = Quaternion::Inverse(ot.rotation());
  return MakeBtTransform(inv * (ct.position() + cr * center - ot.position()), inv * cr);
}

btTransform ObjectPoseOf(const Rigidbody& rb) {
  return MakeBtTransform(rb.transform().position(), rb.transform().rotation());
}

}  // namespace

// Expects a released collider: it is appended to the owner's list without a search for an earlier
// entry. Ends in one of three states: no shape, a solid waiting for RebuildBody, or an own object
// in the world.
void PhysicsSystem::Impl::BuildCollider(Collider& c, Rigidbody* owner, uint64_t stamp) {
  Collider::State& s = S(c);
  s.signedScale = Finite(c.transform().lossyScale());
  s.builtScale = Abs(s.signedScale);
  s.builtKey = KeyOf(c);
  s.builtTrigger = c.isTrigger;
  s.builtLayer = c.gameObject().layer();
  s.stamp = stamp;
  // Set even when no shape results, so Sync does not try again until a setting, the scale or the
  // owner changes.
  s.built = true;
  s.owner = owner;
  s.childIndex = -1;
  BuiltShape b = BuildShape(c, s.builtScale, owner != nullptr);
  s.shape = std::move(b.shape);
  s.mesh = std::move(b.mesh);
  s.volume = b.volume;
  if (!s.shape) return;
  if (owner) s.objLocal = RelativePose(c, *owner, s.signedScale);
  // A solid on a body gets no collision object. It joins the list, and the body, now dirty, takes
  // the shape in when it is rebuilt later in the same Sync.
  if (owner && !c.isTrigger) {
    S(*owner).solids.push_back(&c);
    DetachBodyShapes(*owner);
    return;
  }
  s.object = std::make_unique<btCollisionObject>();
  s.object->setCollisionShape(s.shape.get());
  // The entry lives in the collider's State next to the object, so the pointer stays valid for as
  // long as the object exists.
  s.entry = {&c, owner, c.isTrigger};
  s.object->setUserPointer(&s.entry);
  s.object->setUserIndex(kUserIndex);
  // A riding trigger is kinematic because PlaceTriggers moves it, not Bullet's solver.
  int flags = owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  flags |= c.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE
                       : btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  s.object->setCollisionFlags(flags);
  if (owner) {
    S(*owner).triggers.push_back(&c);
    // Bullet skips a pair when both sides are inactive. Static colliders are put to sleep below,
    // so the trigger has to stay awake to be tested against them.
    s.object->forceActivationState(DISABLE_DEACTIVATION);
    s.object->setWorldTransform(ObjectPoseOf(*owner) * s.objLocal);
  } else {
    // Asleep, so a sleeping body resting on it costs nothing.
    s.object->forceActivationState(ISLAND_SLEEPING);
    s.object->setWorldTransform(StaticPoseOf(c, s.signedScale));
  }
  AddObject(*s.object);
}

// Undoes BuildCollider and may be called on an unbuilt collider. Contact pairs are left alone so
// they carry on across a rebuild; callers that want them ended call DropPairsOf first.
void PhysicsSystem::Impl::ReleaseCollider(Collider& c) {
  Collider::State& s = S(c);
  if (s.object) {
    if (s.object->getBroadphaseHandle()) RemoveObject(*s.object);
    s.object.reset();
  }
  if (s.owner) {
    Rigidbody::State& rs = S(*s.owner);
    std::erase(rs.triggers, &c);
    if (std::find(rs.solids.begin(), rs.solids.end(), &c) != rs.solids.end()) {
      DetachBodyShapes(*s.owner);  // before the shape goes: the body may use it
      std::erase(rs.solids, &c);
    }
  }
  s.owner = nullptr;
  s.childIndex = -1;
  s.shape.reset();
  s.mesh.reset();
  s.built = false;
  structureDirty = true;
}

// Wakes bodies around both the old and the new place: those that rested on the collider lose
// support, and those it moves into have to react.
void PhysicsSystem::Impl::PlaceStatic(Collider& c) {
  Collider::State& s = S(c);
  if (!s.object) return;
  btVector3 lo, hi;
  s.object->getCollisionShape()->getAabb(s.object->getWorldTransform(), lo, hi);
  WakeBodiesIn(lo, hi);
  s.object->setWorldTransform(StaticPoseOf(c, s.signedScale));
  // Needed because the world does not update the boxes of sleeping objects; without it the
  // broadphase would go on using the old place.
  world.updateSingleAabb(s.object.get());
  s.object->getCollisionShape()->getAabb(s.object->getWorldTransform(), lo, hi);
  WakeBodiesIn(lo, hi);
}

// ---- bodies -----------------------------------------------------------------------------------

void PhysicsSystem::Impl::DetachBodyShapes(Rigidbody& rb) {
  Rigidbody::State& s = S(rb);
  s.dirty = true;
  structureDirty = true;
  if (!s.body) return;
  // The order matters: removal still reads the current shape for its box, then the body is
  // switched to the placeholder, and only then is the compound freed. The body keeps its
  // velocities until RebuildBody.
  RemoveBodyFromWorld(rb);
  s.body->setCollisionShape(s.empty.get());
  s.compound.reset();
  for (Collider* c : s.solids) S(*c).childIndex = -1;
}

// Bullet's damping factor depends on the sub-step length, so Step calls this again when h changes
// as well as when a drag does.
void PhysicsSystem::Impl::ApplyDamping(Rigidbody& rb, float h) {
  Rigidbody::State& s = S(rb);
  s.builtDrag = rb.drag;
  s.builtAngularDrag = rb.angularDrag;
  s.builtStep = h;
  if (s.body) s.body->setDamping(DampingFor(rb.drag, h), DampingFor(rb.angularDrag, h));
}

// Turns the component's settings and its built solids into a Bullet body in the world. An existing
// body is reused, so a dynamic one keeps its velocity when a shape or its mass changes.
void PhysicsSystem::Impl::RebuildBody(Rigidbody& rb) {
  Rigidbody::State& s = S(rb);
  RemoveBodyFromWorld(rb);
  if (s.body) s.body->setCollisionShape(s.empty.get());
  s.compound.reset();
  const bool existed = s.body != nullptr;
  const bool wasKinematic = s.builtKinematic;
  const bool kinematic = rb.isKinematic;
  const float mass = ClampMass(rb.mass);

  // Centre of mass: volume-weighted centre of the solid shapes unless set by hand.
  if (!s.manualCom) {
    Vector3 sum;
    float volume = 0;
    for (Collider* c : s.solids) {
      // Weights the centres by volume: volume 1 at x = 0 and volume 3 at x = 2 give a centre of
      // mass at x = 1.5.
      float v = std::max(S(*c).volume, 0.0f);
      sum += FromBt(S(*c).objLocal.getOrigin()) * v;
      volume += v;
    }
    if (volume > 0) {
      s.com = sum / volume;
    } else {
      // With no volume to weigh by, the plain average of the centres is used, or the object's
      // origin when there are no solids.
      s.com = {};
      for (Collider* c : s.solids) s.com += FromBt(S(*c).objLocal.getOrigin());
      if (!s.solids.empty()) s.com = s.com / static_cast<float>(s.solids.size());
    }
  }

  // One centred shape is used as it is; anything else becomes a compound.
  btCollisionShape* shape = s.empty.get();
  // Leads from the object's frame to the body's: with the centre of mass at x = 1.5, a shape at x
  // = 2 becomes a child at x = 0.5.
  btTransform toBody = ComFrame(s).inverse();
  if (s.solids.size() == 1 && IsIdentity(toBody * S(*s.solids[0]).objLocal)) {
    shape = S(*s.solids[0]).shape.get();
    S(*s.solids[0]).childIndex = 0;
  } else if (!s.solids.empty()) {
    s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.solids.size()));
    for (size_t i = 0; i < s.solids.size(); ++i) {
      s.compound->addChildShape(toBody * S(*s.solids[i]).objLocal, S(*s.solids[i]).shape.get());
      S(*s.solids[i]).childIndex = static_cast<int>(i);
    }
    shape = s.compound.get();
  }

  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    if (s.solids.empty()) {
      inertia = btVector3(1, 1, 1) * (mass / 6);  // a unit cube's, so torques still turn it
    } else {
      shape->calculateLocalInertia(mass, inertia);
    }
    // Bullet gives an axis with zero inertia an inverse of zero, so it could not turn at all. The
    // floor keeps the three axes responsive and replaces non-finite results.
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(inertia[i]) || inertia[i] < mass * 1e-6f) inertia[i] = mass * 1e-6f;
  }
  // Bullet expects a kinematic body to have zero mass.
  const float bulletMass = kinematic ? 0 : mass;
  // Created without a motion state: poses are set on the body directly and read back by WriteBack.
  if (!existed) {
    btRigidBody::btRigidBodyConstructionInfo info(bulletMass, nullptr, shape, inertia);
    s.body = std::make_unique<btRigidBody>(info);
    s.body->setUserPointer(&s.entry);
    s.body->setUserIndex(kUserIndex);
  } else {
    s.body->setCollisionShape(shape);
    s.body->setMassProps(bulletMass, inertia);
  }
  btRigidBody& b = *s.body;
  // setMassProps marks a massless body static; ours is kinematic or dynamic, never static.
  int flags = b.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.setCollisionFlags(flags);

  // Recorded here so that the teleport check later in the same Sync finds no difference.
  s.lastPosition = rb.transform().position();
  s.lastRotation = rb.transform().rotation();
  btTransform frame = ObjectPoseOf(rb) * ComFrame(s);
  b.setWorldTransform(frame);
  // Bullet derives a kinematic body's velocity from the gap between this pose and the world pose.
  // An old value would turn the new placement into a sudden fast move.
  b.setInterpolationWorldTransform(frame);
  b.updateInertiaTensor();

  if (!existed) {
    b.setLinearVelocity(ToBt(s.pendingVelocity));
    b.setAngularVelocity(ToBt(s.pendingAngularVelocity));
    s.pendingVelocity = s.pendingAngularVelocity = {};
  }
  // A body that has just turned dynamic drops the velocity Bullet derived from its kinematic
  // moves, unless a velocity was set since the last step.
  if (kinematic || (existed && wasKinematic && !s.userVelocity)) {
    b.setLinearVelocity({0, 0, 0});
    b.setAngularVelocity({0, 0, 0});
  }
  b.setInterpolationLinearVelocity(b.getLinearVelocity());
  b.setInterpolationAngularVelocity(b.getAngularVelocity());

  const bool gravity = rb.useGravity && !kinematic;
  // Set before the body is added, because addRigidBody gives the world's gravity to dynamic bodies
  // without this flag.
  b.setFlags(gravity ? (b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                     : (b.getFlags() | BT_DISABLE_WORLD_GRAVITY));
  ApplyDamping(rb, subStep);
  b.setLinearFactor(FactorOf(rb.constraints, RigidbodyConstraints::FreezePositionX));
  b.setAngularFactor(FactorOf(rb.constraints, RigidbodyConstraints::FreezeRotationX));
  // Bullet's own 0.8 m/s would put a creeping car to sleep.
  const float sleep = std::max(Finite(rb.sleepThreshold), 0.0f);
  b.setSleepingThresholds(sleep, sleep);
  if (kinematic || sleep <= 0) {
    b.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Forced, since a plain state change cannot leave DISABLE_DEACTIVATION, which a body has while
    // kinematic or when its threshold was zero.
    b.forceActivationState(ACTIVE_TAG);
    b.setDeactivationTime(0);
  }

  // The broadphase filter reads these while the body is added.
  s.builtMass = mass;
  s.builtKinematic = kinematic;
  s.builtGravity = rb.useGravity;
  s.builtConstraints = rb.constraints;
  s.builtLayer = rb.gameObject().layer();
  s.builtSleep = rb.sleepThreshold;
  s.dirty = false;

  world.addRigidBody(&b, 1, -1);
  // The flag only stops the world from handing out gravity; a value the body received earlier
  // would still act.
  if (!gravity) b.setGravity({0, 0, 0});
  s.inWorld = true;
  btVector3 lo, hi;
  b.getAabb(lo, hi);
  WakeBodiesIn(lo, hi);
  // The riding triggers follow the pose just read from the transform.
  PlaceTriggers(rb, true);
}

// Moves the Bullet body without changing its velocity. The transform is not written: in Sync it is
// where the pose comes from, and in Step WriteBack follows.
void PhysicsSystem::Impl::Teleport(Rigidbody& rb, Vector3 p, Quaternion q) {
  Rigidbody::State& s = S(rb);
  s.lastPosition = p;
  s.lastRotation = q;
  // A body not made yet takes its pose from the transform in RebuildBody.
  if (!s.body) return;
  btTransform frame = MakeBtTransform(p, q) * ComFrame(s);
  s.body->setWorldTransform(frame);
  s.body->setInterpolationWorldTransform(frame);
  s.body->updateInertiaTensor();
  if (s.inWorld) world.updateSingleAabb(s.body.get());
  if (!s.builtKinematic) s.body->activate(true);
  PlaceTriggers(rb, true);
}

void PhysicsSystem::Impl::PlaceTriggers(Rigidbody& rb, bool updateAabbs) {
  Rigidbody::State& s = S(rb);
  if (s.triggers.empty()) return;
  // The centre-of-mass offset is taken off again because objLocal is relative to the object, not
  // to the Bullet body.
  btTransform objectPose =
      s.body ? s.body->getWorldTransform() * ComFrame(s).inverse() : ObjectPoseOf(rb);
  for (Collider* t : s.triggers) {
    Collider::State& ts = S(*t);
    if (!ts.object) continue;
    ts.object->setWorldTransform(objectPose * ts.objLocal);
    // Left out between sub-steps, where Bullet refreshes the boxes of active objects itself and
    // riding triggers are kept active.
    if (updateAabbs && ts.object->getBroadphaseHandle()) world.updateSingleAabb(ts.object.get());
  }
}

// ---- sync -------------------------------------------------------------------------------------

void PhysicsSystem::Impl::Sync() {
  // Settings of bodies that change what Bullet holds.
  for (Rigidbody* rb : bodies) {
    Rigidbody::State& s = S(*rb);
    // These are rebuilt anyway, so there is nothing to compare.
    if (s.dirty || !s.body) continue;
    if (ClampMass(rb->mass) != s.builtMass || rb->isKinematic != s.builtKinematic ||
        rb->useGravity != s.builtGravity || rb->constraints != s.builtConstraints ||
        rb->gameObject().layer() != s.builtLayer || rb->sleepThreshold != s.builtSleep)
      s.dirty = true;
  }

  // Which colliders to look at: those registered, changed, losing their body (queued as it
  // happened), below a body that joined, and at or below a transform that moved.
  for (Rigidbody* rb : newBodies) QueueSubtree(rb->gameObject());
  newBodies.clear();
  if (engine) {
    for (Transform* t : engine->movedTransforms())
      if (t) QueueSubtree(t->gameObject());
    engine->ClearMovedTransforms();
  }
  // Takes the whole queue, including what QueueSubtree has just added. Swapping lets both vectors
  // keep their storage.
  checking.swap(checkQueue);
  checkQueue.clear();

  // Those colliders: which body they belong to, their settings, scale and pose.
  rebuildScratch.clear();
  const bool anyBodies = !bodyByObject.empty();
  // Stamps of the chains above, by parent: siblings share them, and nothing moves in this loop.
  // Cleared only when there is something to check (most frames there is not).
  std::array<ChainMemo, 64>& memo = chainMemo;
  // The stamps hold for one Sync only: transforms change afterwards, and an address may then
  // belong to another object.
  if (!checking.empty()) memo.fill({});
  auto chainStamp = [&memo](const GameObject* parent) {
    // Parents that share a slot overwrite each other, so the stored address is compared before the
    // stamp is used.
    ChainMemo& m = memo[AddressSlot(parent)];
    if (m.parent == parent && parent) return m.stamp;
    uint64_t stamp = 1469598103934665603ull;
    for (const GameObject* g = parent; g; g = g->parent())
      stamp = Mix(Mix(stamp, reinterpret_cast<uintptr_t>(g)), g->transform().version());
    m = {parent, stamp};
    return stamp;
  };
  for (Collider* c : checking) {
    if (!c) continue;  // unregistered since it was queued
    Collider::State& s = S(*c);
    s.queueSlot = -1;
    const GameObject* self = &c->gameObject();
    // The object's own part is mixed in last, on top of the parent's stamp, which is what lets
    // siblings share that stamp.
    const uint64_t stamp = Mix(Mix(chainStamp(self->parent()), reinterpret_cast<uintptr_t>(self)),
                               self->transform().version());
    // The owner can only change with the chain (its stamp) or the set of bodies.
    Rigidbody* owner = s.owner;
    if (!s.built || stamp != s.stamp || s.ownerGeneration != bodyGeneration) {
      owner = nullptr;
      // The nearest body upward wins, starting with the collider's own object; without one the
      // collider is static.
      for (const GameObject* g = &c->gameObject(); anyBodies && g && !owner; g = g->parent()) {
        auto it = bodyByObject.find(g);
        if (it != bodyByObject.end()) owner = it->second;
      }
      s.ownerGeneration = bodyGeneration;
    }
    // These differences need a new shape or attachment. They are gathered first and built after
    // the loop.
    if (!s.built || owner != s.owner || c->isTrigger != s.builtTrigger ||
        c->gameObject().layer() != s.builtLayer || !(KeyOf(*c) == s.builtKey)) {
      rebuildScratch.emplace_back(c, owner, stamp);
      continue;
    }
    if (stamp == s.stamp) continue;
    s.stamp = stamp;
    // Shapes are built at their final size, so a new scale means a new shape, while a plain move
    // only needs a new pose.
    if (Finite(c->transform().lossyScale()) != s.signedScale) {
      rebuildScratch.emplace_back(c, owner, stamp);
      continue;
    }
    if (!s.shape) continue;
    if (!owner) {
      PlaceStatic(*c);
    } else if (&c->gameObject() != &owner->gameObject()) {
      btTransform rel = RelativePose(*c, *owner, s.signedScale);
      // When the whole body moved, the collider's place relative to it is unchanged and the
      // teleport below does the rest.
      if (NearlySame(rel, s.objLocal)) continue;
      s.objLocal = rel;
      // A trigger needs only the new objLocal; PlaceTriggers applies it when it next runs.
      if (c->isTrigger) continue;
      Rigidbody::State& rs = S(*owner);
      // Moves the child within the compound while the body stays in the world. Centre of mass and
      // inertia keep their values until the next rebuild.
      if (rs.compound && s.childIndex >= 0) {
        rs.compound->updateChildTransform(s.childIndex, ComFrame(rs).inverse() * rel, true);
      } else {
        // A shape used directly has no child pose to change, so the body must be rebuilt, probably
        // as a compound now that it is off centre.
        DetachBodyShapes(*owner);
      }
    }
  }
  checking.clear();
  for (auto& [c, owner, stamp] : rebuildScratch) {
    Collider::State& s = S(*c);
    // A solid's pairs do not fit a trigger, or the reverse, so they end here; other rebuilds let
    // pairs continue.
    if (s.built && c->isTrigger != s.builtTrigger) DropPairsOf(*c);
    ReleaseCollider(*c);
    BuildCollider(*c, owner, stamp);
  }

  // Comes after all colliders, so a body with several changed shapes is rebuilt once. From here on
  // each registered body has a Bullet body, which Step and WriteBack rely on.
  for (Rigidbody* rb : bodies)
    if (S(*rb).dirty || !S(*rb).body) RebuildBody(*rb);

  // Transforms that game code moved: teleports.
  for (Rigidbody* rb : moveChecks) {
    Rigidbody::State& s = S(*rb);
    s.moveCheck = false;
    if (!s.body) continue;
    Vector3 p = rb->transform().position();
    Quaternion q = rb->transform().rotation();
    // An exact comparison works because WriteBack stores the values the transform will answer, so
    // the simulation's own moves do not count as teleports.
    if (p != s.lastPosition || q != s.lastRotation) Teleport(*rb, p, q);
  }
  moveChecks.clear();
  structureDirty = false;
}

// ---- the step ---------------------------------------------------------------------------------

void PhysicsSystem::Impl::Step(float dt) {
  // Written this way so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0)) return;
  Sync();
  // Example: 0.02 s with a limit of 1/60 s gives 1.2, rounded up to 2 sub-steps of 0.01 s. The
  // small subtraction keeps a ratio such as 1.00001 from costing a second sub-step.
  int n = std::clamp(static_cast<int>(std::ceil(dt / std::max(maxSubStep, 1e-4f) - 1e-4f)), 1,
                     kMaxSubSteps);
  const float h = dt / static_cast<float>(n);
  subStep = h;

  for (Rigidbody* rb : bodies) {
    Rigidbody::State& s = S(*rb);
    btRigidBody& b = *s.body;
    if (rb->drag != s.builtDrag || rb->angularDrag != s.builtAngularDrag || h != s.builtStep)
      ApplyDamping(*rb, h);
    // Taken before this step's impulses are added, so they describe the motion the body came with.
    s.preVelocity = b.getLinearVelocity();
    s.preAngularVelocity = b.getAngularVelocity();
    s.preCom = b.getWorldTransform().getOrigin();
    s.preActive = b.isActive();
    // A kinematic body glides to its target over the sub-steps; a dynamic one jumps there now. If
    // only one of position and rotation was given, the current value fills in the other.
    if (s.hasMovePosition || s.hasMoveRotation) {
      const btTransform& now = b.getWorldTransform();
      Vector3 p = s.hasMovePosition ? s.movePosition : rb->position();
      Quaternion q = s.hasMoveRotation ? s.moveRotation : FromBt(now.getRotation());
      if (s.builtKinematic) {
        s.moveFrom = now;
        s.moveTo = MakeBtTransform(p, q) * ComFrame(s);
        s.moving = true;
      } else {
        Teleport(*rb, p, q);
        // Makes WriteBack write the new pose even if the body was asleep.
        s.preActive = true;
      }
      s.hasMovePosition = s.hasMoveRotation = false;
    }
    if (s.builtKinematic) continue;
    if (s.linearImpulse != Vector3::zero() || s.velocityChange != Vector3::zero() ||
        s.angularImpulse != Vector3::zero() || s.angularVelocityChange != Vector3::zero()) {
      b.activate(true);
      s.preActive = true;
      // Impulses act once, before the first sub-step: 10 N·s on a mass of 2 adds 5 m/s, whereas a
      // velocity change ignores mass. The factor removes what falls on frozen axes.
      b.setLinearVelocity(b.getLinearVelocity() +
                          (ToBt(s.linearImpulse) * b.getInvMass() + ToBt(s.velocityChange)) *
                              b.getLinearFactor());
      b.setAngularVelocity(
          b.getAngularVelocity() +
          (b.getInvInertiaTensorWorld() * ToBt(s.angularImpulse) + ToBt(s.angularVelocityChange)) *
              b.getAngularFactor());
    }
  }

  // One begin and one end enclose all sub-steps, with a gather after each.
  BeginContacts();
  for (int k = 0; k < n; ++k) {
    for (Rigidbody* rb : bodies) {
      Rigidbody::State& s = S(*rb);
      btRigidBody& b = *s.body;
      if (s.builtKinematic) {
        if (s.moving) {
          // Through the sub-steps, so Bullet gives the body the velocity of its move.
          float t = static_cast<float>(k + 1) / static_cast<float>(n);
          btTransform f;
          // With 4 sub-steps t runs 0.25, 0.5, 0.75, 1, so the last one ends at the target.
          f.setOrigin(s.moveFrom.getOrigin().lerp(s.moveTo.getOrigin(), t));
          f.setRotation(s.moveFrom.getRotation().slerp(s.moveTo.getRotation(), t));
          b.setWorldTransform(f);
        }
      } else if (s.force != Vector3::zero() || s.acceleration != Vector3::zero() ||
                 s.torque != Vector3::zero() || s.angularAcceleration != Vector3::zero()) {
        if (k == 0) b.activate(true);
        s.preActive = true;
        float m = b.getInvMass() > 0 ? 1.0f / b.getInvMass() : 0.0f;
        // Applied again in each sub-step because Bullet clears forces at the end of
        // stepSimulation. Multiplying by the mass makes the acceleration independent of it.
        b.applyCentralForce(ToBt(s.force) + ToBt(s.acceleration) * m);
        const btMatrix3x3& r = b.getWorldTransform().getBasis();
        // Inertia is a plain per-axis factor only in the body's own axes, so the angular
        // acceleration is turned into them, scaled, and turned back as a torque.
        btVector3 alpha = r.transpose() * ToBt(s.angularAcceleration);
        b.applyTorque(ToBt(s.torque) + r * (b.getLocalInertia() * alpha));
      }
      // Done before the sub-step, so triggers are tested where the body stands when Bullet looks
      // for collisions.
      PlaceTriggers(*rb, false);
    }
    // Keeps EnsureBuilt from running a Sync that would add and remove objects while Bullet is
    // going through them.
    stepping = true;
    // A maximum of 0 makes Bullet take exactly one step of length h, with no time carried over and
    // no interpolation.
    world.stepSimulation(h, 0, h);
    stepping = false;
    GatherContacts();
  }

  for (Rigidbody* rb : bodies) {
    Rigidbody::State& s = S(*rb);
    // Cleared before Deliver, so what event handlers add counts for the next step. Kinematic
    // bodies lose their unused input here as well.
    s.userVelocity = false;
    s.force = s.torque = s.acceleration = s.angularAcceleration = {};
    s.linearImpulse = s.angularImpulse = s.velocityChange = s.angularVelocityChange = {};
  }
  WriteBack();
  EndContacts();
  // Last, after the loops over bodies: handlers see the new transforms and may register or
  // unregister components.
  Deliver();
}

void PhysicsSystem::Impl::WriteBack() {
  // The pose of the last parent asked: a broken crate's pieces are siblings, next to each other
  // in the list, and each walk up the tree costs more than the rest of a body's write-back.
  const Transform* memoParent = nullptr;
  Matrix4x4 toWorld, toLocal;
  Quaternion parentRotation, parentInverse;
  auto usePoseOf = [&](const Transform& parent) {
    // A parent that is itself a body moves within this loop: never from the memo.
    if (memoParent == &parent && !bodyByObject.count(&parent.gameObject())) return;
    memoParent = &parent;
    toWorld = parent.localToWorldMatrix();
    toLocal = toWorld.inverse();
    parentRotation = parent.rotation();
    parentInverse = Quaternion::Inverse(parentRotation);
  };
  for (Rigidbody* rb : bodies) {
    Rigidbody::State& s = S(*rb);
    btRigidBody& b = *s.body;
    if (s.builtKinematic) {
      // A kinematic body without a move already stands where its transform put it.
      if (!s.moving) continue;
      s.moving = false;
    } else if (!s.preActive && !b.isActive()) {
      continue;  // asleep throughout: nothing moved
    }
    const btTransform& f = b.getWorldTransform();
    const Quaternion q = FromBt(f.getRotation());
    // Undoes the centre-of-mass offset: with com (0, 1, 0), no rotation and the body at y = 5, the
    // object belongs at y = 4.
    const Vector3 p = FromBt(f.getOrigin()) - q * s.com;
    Transform& t = rb->transform();
    // Its colliders ride along in Bullet already: this move is not one the next sync must follow
    // down the body's tree (a move by game code since the last sync still is).
    const bool movedBefore = t.moved();
    // What position() and rotation() will answer, for the teleport check.
    if (const Transform* parent = t.parent()) {
      usePoseOf(*parent);
      t.SetLocalPosition(toLocal.MultiplyPoint(p));
      t.SetLocalRotation(parentInverse * q);
      // Computed back from the local value instead of copying p, since the trip through the
      // parent's space changes the last digits and Sync compares exactly.
      s.lastPosition = toWorld.MultiplyPoint(t.localPosition());
      s.lastRotation = (parentRotation * t.localRotation()).normalized();
    } else {
      t.SetLocalPosition(p);
      t.SetLocalRotation(q);
      s.lastPosition = t.localPosition();
      s.lastRotation = t.localRotation();
    }
    // With another body below, the move stays on record so the next Sync walks the subtree and
    // checks that body's pose.
    if (!movedBefore && !s.nestedBodies) t.ForgetMove();
    PlaceTriggers(*rb, true);
  }
}

// ---- PhysicsSystem ----------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
PhysicsSystem::~PhysicsSystem() = default;

// The system is created on first use.
PhysicsSystem& Physics(Engine& engine) {
  if (auto* s = engine.GetSystem<PhysicsSystem>()) return *s;
  return engine.AddSystem<PhysicsSystem>();
}

Vector3 PhysicsSystem::gravity() const {
  return FromBt(impl_->world.getGravity());
}

void PhysicsSystem::SetGravity(Vector3 g) {
  g = Finite(g);
  impl_->world.setGravity(ToBt(g));
  // Bullet only hands the new gravity to awake bodies.
  for (Rigidbody* rb : impl_->bodies) {
    btRigidBody* b = rb->body();
    if (!b) continue;
    // Handed to sleeping bodies as well, and then they are woken so they react to it.
    if (!(b->getFlags() & BT_DISABLE_WORLD_GRAVITY)) b->setGravity(ToBt(g));
    if (!b->isKinematicObject()) b->activate(true);
  }
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
  // Refused here because the shift and the row index below are only valid for 0..31.
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    spdlog::warn("IgnoreLayerCollision: layers {} and {} are not in 0..31", a, b);
    return;
  }
  auto set = [&](int x, int y) {
    // The table is kept symmetric: layers 3 and 5 set bit 5 of row 3 and bit 3 of row 5, so
    // LayersCollide may be asked in either order.
    uint32_t bit = 1u << y;
    auto& row = impl_->ignoreLayers[static_cast<size_t>(x)];
    row = ignore ? (row | bit) : (row & ~bit);
  };
  set(a, b);
  set(b, a);
  impl_->Readd();
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
  // Without this, LayersCollide would wrap the number and answer for layer 0 when asked about 32.
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !impl_->LayersCollide(a, b);
}

void PhysicsSystem::FixedStep(Engine&, float dt) {
  // Copied at each step, so a new limit takes effect with the next one.
  impl_->maxSubStep = maxSubStep;
  impl_->Step(dt);
}

void PhysicsSystem::SyncTransforms() {
  impl_->Sync();
}

btDiscreteDynamicsWorld& PhysicsSystem::world() {
  // Runs a Sync only when structureDirty is set; to pick up transforms that merely moved,
  // SyncTransforms has to be called.
  impl_->EnsureBuilt();
  return impl_->world;
}

Collider* PhysicsSystem::ColliderOf(const btCollisionObject* object, int childIndex) const {
  return Impl::ColliderAt(object, childIndex);
}

size_t PhysicsSystem::bodyCount() const {
  return impl_->bodies.size();
}
size_t PhysicsSystem::colliderCount() const {
  return impl_->colliders.size();
}
size_t PhysicsSystem::touchingPairCount() const {
  return impl_->pairs.size();
}

void PhysicsSystem::OnComponentDestroyed(Component& c) {
  // Waiting events hold plain pointers to their colliders, so those naming this one are delivered
  // while it still exists.
  if (auto* col = dynamic_cast<Collider*>(&c)) impl_->FlushFor(*col);
}
