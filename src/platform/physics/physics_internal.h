#pragma once
// Shared inside the physics module only: the state behind each component, the system's world
// and contact book-keeping, and conversions to and from Bullet.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <functional>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

// ---- conversions ------------------------------------------------------------------------------

inline btVector3 ToBt(Vector3 v) {
  return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform MakeBtTransform(Vector3 p, Quaternion q) {
  return btTransform(ToBt(q), ToBt(p));
}
inline float Finite(float v, float fallback = 0) {
  return std::isfinite(v) ? v : fallback;
}
inline Vector3 Finite(Vector3 v) {
  return {Finite(v.x), Finite(v.y), Finite(v.z)};
}
inline Vector3 Abs(Vector3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// ---- user pointer of every Bullet object we add -------------------------------------------------

struct ObjectEntry {
  Collider* collider = nullptr;  // an own object's collider; null for a body's compound
  Rigidbody* body = nullptr;     // the body it moves with; null for a static collider
  bool trigger = false;          // no contact response
};

// What a collider's shape was built from; any difference means a rebuild.
struct ShapeKey {
  std::array<float, 8> v{};  // the kind's numbers (center, size, radius, ...)
  uint64_t revision = 0;     // mesh revision
  bool operator==(const ShapeKey&) const = default;
};

// ---- component state ----------------------------------------------------------------------------

struct Collider::State {
  PhysicsSystem::Impl* sys = nullptr;         // set while registered (enabled and active)
  size_t slot = 0;                            // index in the system's collider list
  Rigidbody* owner = nullptr;                 // body it belongs to as built; null: static
  std::unique_ptr<btCollisionShape> shape;    // scaled shape; null when there is nothing to build
  std::unique_ptr<btTriangleMesh> mesh;       // triangles behind a concave shape
  std::unique_ptr<btCollisionObject> object;  // own object: a static collider or any trigger
  ObjectEntry entry;
  bool built = false;  // shape and attachment match the settings below
  ShapeKey builtKey;
  bool builtTrigger = false;
  Vector3 builtScale;   // absolute lossyScale the shape was sized with
  Vector3 signedScale;  // lossyScale (signs kept), scales the center
  int builtLayer = 0;
  uint64_t stamp = 0;            // transform chain stamp at the last pose sync
  uint64_t ownerGeneration = 0;  // bodyGeneration when its owner was last looked up
  btTransform objLocal = btTransform::getIdentity();  // shape pose relative to the owner's object
  float volume = 0;                                   // for the automatic centre of mass
  int childIndex = -1;                                // in the owner's compound; -1 when not in one
  int pairCount = 0;                                  // contact pairs that name it
  int queueSlot = -1;        // in the system's check queue; -1 when not queued
  bool warnedShape = false;  // a bad shape was reported once
};

struct Rigidbody::State {
  PhysicsSystem::Impl* sys = nullptr;         // set while registered
  size_t slot = 0;                            // index in the system's body list
  std::unique_ptr<btRigidBody> body;          // made at the first sync
  std::unique_ptr<btCompoundShape> compound;  // when the shapes are not a single centred one
  std::unique_ptr<btEmptyShape> empty;        // a body with no solid shape (or mid-rebuild)
  std::vector<Collider*> solids;              // solid colliders, in compound child order
  std::vector<Collider*> triggers;            // trigger colliders riding on it
  ObjectEntry entry;
  bool inWorld = false;
  bool dirty = true;  // shapes or mass must be rebuilt
  // settings as built
  float builtMass = 0, builtDrag = -1, builtAngularDrag = -1;
  bool builtGravity = true, builtKinematic = false;
  int builtConstraints = 0, builtLayer = 0;
  float builtSleep = -1;
  float builtStep = 0;  // sub-step the damping was converted for
  // mass distribution
  bool manualCom = false;
  Vector3 com;  // local offset of the body frame from the object
  // pose of the object as last synced (teleport detection)
  Vector3 lastPosition;
  Quaternion lastRotation;
  // values set before the body exists
  Vector3 pendingVelocity, pendingAngularVelocity;
  bool userVelocity = false;  // a velocity was set since the last step
  // gathered until the next step
  Vector3 force, torque;                  // N, N·m, spread over the step
  Vector3 linearImpulse, angularImpulse;  // N·s, N·m·s
  Vector3 velocityChange, angularVelocityChange;
  Vector3 acceleration, angularAcceleration;  // mass independent, over the step
  bool hasMovePosition = false, hasMoveRotation = false;
  Vector3 movePosition;
  Quaternion moveRotation;
  // kinematic move in progress: from and to body frames across the sub-steps
  btTransform moveFrom, moveTo;
  bool moving = false;
  // before the step, for relative velocities at contacts
  btVector3 preVelocity{0, 0, 0}, preAngularVelocity{0, 0, 0}, preCom{0, 0, 0};
  bool preActive = false;     // awake when the step began
  bool moveCheck = false;     // in the system's list of bodies whose transform may have moved
  bool nestedBodies = false;  // another body was found below it (never cleared)
  bool warnedDuplicate = false;
};

// ---- contacts ---------------------------------------------------------------------------------

struct PairKey {
  const Collider* a;
  const Collider* b;
  bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
  size_t operator()(const PairKey& k) const {
    auto x = reinterpret_cast<uintptr_t>(k.a), y = reinterpret_cast<uintptr_t>(k.b);
    return std::hash<uintptr_t>()(x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull));
  }
};

struct PairInfo {
  Collider* a;  // lower object id of the two, delivered first
  Collider* b;
  bool trigger;  // either side is a trigger
  uint64_t seq;  // order of first contact, for a deterministic exit order
  bool seen;     // found in this step
  int newEvent;  // enter event made this step, or -1
};

struct ContactEvent {
  enum class Kind : uint8_t { TriggerEnter, TriggerExit, CollisionEnter } kind;
  Collider* a;
  ObjectId aId;
  Collider* b;
  ObjectId bId;
  Ref<Rigidbody> aBody, bBody;  // their bodies while they touched (a leaving one has none now)
  std::vector<ContactPoint> contacts;  // collisions, from a's side (normals from b towards a)
  Vector3 relativeVelocity;            // collisions: b's velocity minus a's, before the step
};

// ---- the system ---------------------------------------------------------------------------------

class BroadphaseFilter : public btOverlapFilterCallback {
 public:
  explicit BroadphaseFilter(const PhysicsSystem::Impl& sys) : sys_(sys) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

 private:
  const PhysicsSystem::Impl& sys_;
};

struct PhysicsSystem::Impl {
  Impl();
  ~Impl();

  // Bullet world (order matters: the world is torn down before what it uses)
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  BroadphaseFilter filter{*this};
  float maxSubStep = 1.0f / 60;

  // registered components
  std::vector<Rigidbody*> bodies;
  std::vector<Collider*> colliders;
  std::unordered_map<const GameObject*, Rigidbody*> bodyByObject;
  uint64_t bodyGeneration = 1;  // bumps whenever bodyByObject may answer differently
  Engine* engine = nullptr;     // of the first component registered
  // What the next sync looks at: colliders registered, changed, moved or losing their body;
  // bodies registered since (colliders below them may now be theirs); registered colliders and
  // bodies by object, so a moved subtree is searched only where they are.
  std::vector<Collider*> checkQueue;
  std::vector<Rigidbody*> newBodies;
  std::vector<Rigidbody*> moveChecks;  // bodies at or below a moved transform: teleport?
  std::unordered_map<const GameObject*, int> physicsObjects;
  // Objects lately found not to be in physicsObjects, by address: most moved transforms (wheels,
  // other visuals) hold nothing of the physics, and the map's lookup is the costliest part of
  // following them. An object joining the map leaves it (Mark).
  std::array<const GameObject*, 64> notPhysics{};
  // Where an address goes in those small by-address tables (this one and the chain memo).
  static size_t AddressSlot(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 4) & 63; }
  void Mark(const GameObject& g);
  bool IsPhysicsObject(const GameObject* g);
  bool structureDirty = true;               // something must be built before the next use
  std::array<uint32_t, 32> ignoreLayers{};  // bit b of [a]: layers a and b do not collide

  // contacts
  std::unordered_map<PairKey, PairInfo, PairKeyHash> pairs;  // touching as of the last step
  uint64_t nextPairSeq = 1;
  std::vector<ContactEvent> events;  // waiting for delivery
  size_t cursor = 0;                 // next event to deliver
  int delivering = 0;                // nesting depth of Deliver

  // state behind the components; Bullet objects we did not make answer null
  static Collider::State& S(const Collider& c) { return *c.s_; }
  static Rigidbody::State& S(const Rigidbody& rb) { return *rb.s_; }
  static ObjectEntry* EntryOf(const btCollisionObject* o);
  static Collider* ColliderAt(const btCollisionObject* o, int index);  // child index of a compound
  static int LayerOf(const ObjectEntry& e);

  // registration (components call these from OnEnable / OnDisable)
  void Register(Rigidbody& rb);
  void Unregister(Rigidbody& rb);
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Queue(Collider& c);                   // looked at by the next sync
  void Unmark(const GameObject& g);          // one collider or body fewer on it
  void QueueSubtree(const GameObject& top);  // every registered collider at or below top
  static void NoteChanged(Collider& c);      // a setting was written

  // building and syncing (physics_system.cpp)
  void Sync();  // settings, shapes, attachments, moved transforms
  void BuildCollider(Collider& c, Rigidbody* owner, uint64_t stamp);
  void ReleaseCollider(Collider& c);     // out of the world and out of its owner
  void DetachBodyShapes(Rigidbody& rb);  // out of the world until its rebuild
  void RebuildBody(Rigidbody& rb);
  void RemoveBodyFromWorld(Rigidbody& rb);
  void Teleport(Rigidbody& rb, Vector3 p, Quaternion q);
  void PlaceStatic(Collider& c);
  void PlaceTriggers(Rigidbody& rb, bool updateAabbs);  // triggers riding on rb follow it
  void ApplyDamping(Rigidbody& rb, float subStep);
  void AddObject(btCollisionObject& o);  // into the world, waking what its box touches
  void RemoveObject(btCollisionObject& o);
  void WakeBodiesIn(btVector3 min, btVector3 max);
  void Readd();  // every object out and in again (the filter changed)
  void Step(float dt);
  void WriteBack();
  void EnsureBuilt() {
    if (structureDirty && !stepping)
      Sync();  // a cast from inside the step (a vehicle action) must not
  }
  bool stepping = false;  // inside Bullet's step
  bool LayersCollide(int a, int b) const {
    return !((ignoreLayers[static_cast<size_t>(a & 31)] >> (b & 31)) & 1u);
  }

  // contacts (contacts.cpp)
  void BeginContacts();
  void GatherContacts();
  void EndContacts();
  void DropPairsOf(Collider& c);  // c left the world: exits for its trigger pairs
  // Ends the pairs `ends` picks; their triggers exit in the order the pairs began.
  void EndPairs(const std::function<bool(const PairInfo&)>& ends);
  void Deliver();                    // run waiting events; re-entrant
  void FlushFor(const Collider& c);  // deliver now if any waiting event names c
  void DeliverOne(const ContactEvent& ev);
  void DeliverSide(const ContactEvent& ev, bool sideA);

  std::vector<std::tuple<Collider*, Rigidbody*, uint64_t>> rebuildScratch;
  std::vector<Collider*> checking;                // the queue being worked through
  std::vector<const GameObject*> subtreeScratch;  // QueueSubtree's walk
  // Sync's stamps of the chains above the colliders it checks, by parent: siblings share them.
  struct ChainMemo {
    const GameObject* parent = nullptr;
    uint64_t stamp = 0;
  };
  std::array<ChainMemo, 64> chainMemo{};
  std::vector<PairInfo*> opened;  // pairs whose enter event takes contacts this sub-step
  float subStep = 1.0f / 60;      // length of the last sub-step
};

// Shape building (colliders.cpp).
struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  float volume = 0;
};
ShapeKey KeyOf(const Collider& c);
Vector3 CenterOf(const Collider& c);
BuiltShape BuildShape(const Collider& c, Vector3 absScale, bool onBody);
