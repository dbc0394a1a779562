#pragma once
// Physics on Bullet: rigid bodies, colliders, trigger and collision contacts, casts.
//
// Reaching it: Physics(engine) returns the engine's physics system and adds it on first use.
//
//   auto* rb = car->AddComponent<Rigidbody>();  rb->mass = 1200;
//   auto* box = car->AddComponent<BoxCollider>();  box->size = {2, 1, 4};
//   RaycastHit hit;  // a wheel's ray, skipping the car's own colliders
//   if (Physics(engine).Raycast(origin, Vector3::down(), 5, hit, ~0, false, rb)) ...
//
// Rules that callers rely on:
// - Settings (mass, isTrigger, size, ..., an object's layer) and transforms set by game code are
//   taken at the start of the next physics step; the step looks only at what changed (collider
//   settings tell it on writing, transforms through the engine's list of moved ones). A moved
//   transform teleports its body or static collider; SyncTransforms() takes them at once (a cast
//   right after a teleport).
// - A collider with no enabled Rigidbody on its object or an ancestor is static. With one, it is
//   a shape of the nearest such body (several combine into one compound); a trigger rides along
//   with its body and never pushes anything. Sizes are scaled by the transform's lossyScale.
// - After each step a dynamic body's transform takes the body's pose. A kinematic body stays
//   exactly where its transform is and is never moved by physics; MovePosition moves it with a
//   velocity (it pushes what it meets), setting its transform teleports it.
// - Forces and impulses are gathered and applied at the next step (velocity reads the old value
//   until then). A body turning from kinematic to dynamic starts at rest, unless a velocity was
//   set since the last step.
// - Contacts: OnTriggerEnter / OnTriggerExit / OnCollisionEnter reach the components of the
//   collider's object and, when it is another object, of its rigid body's object (disabled
//   components too, as in the engine the game was designed on): once per pair of colliders,
//   after the step, on the main thread, in a deterministic order. A pair needs a body on one
//   side; two solid colliders need a non-kinematic body on one side.
// - A collider that is disabled, deactivated or destroyed while in a trigger gives OnTriggerExit
//   on both sides, from the next step (a destroyed collider's exits come just before it is freed,
//   so the pointer is still good). Objects that are inactive or being destroyed hear nothing.
// - Changing the world from a callback (destroy, disable, move, add bodies) is safe: the events
//   of a step are collected first and each is checked for dead colliders before delivery.
// - Layers: a mask has bit (1 << GameObject::layer). Bodies collide with the layer of the
//   rigid body's object; casts test the layer of each collider's own object.
// - Main thread only, like the engine. Pointers in RaycastHit and Collision are good until the
//   objects are destroyed; keep a Ref<> to hold on to one.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btRigidBody;
class Collider;
class Rigidbody;

// ---- values --------------------------------------------------------------------------------

enum class ForceMode : uint8_t {
  Force,           // newtons, over the next step (mass matters)
  Acceleration,    // metres per second squared, over the next step (mass ignored)
  Impulse,         // newton-seconds, at once (mass matters)
  VelocityChange,  // metres per second, at once (mass ignored)
};

// Bits of Rigidbody::constraints (world axes).
struct RigidbodyConstraints {
  static constexpr int None = 0;
  static constexpr int FreezePositionX = 2, FreezePositionY = 4, FreezePositionZ = 8;
  static constexpr int FreezeRotationX = 16, FreezeRotationY = 32, FreezeRotationZ = 64;
  static constexpr int FreezePosition = 14, FreezeRotation = 112, FreezeAll = 126;
};

// Surface of a collider. A contact uses the mean of its two colliders' values.
struct PhysicsMaterial {
  float friction = 0.6f;    // Coulomb coefficient, 0 = ice
  float bounciness = 0.0f;  // 0 = no bounce, 1 = elastic
};

struct ContactPoint {
  Vector3 point;                     // world position, midway between the two surfaces
  Vector3 normal;                    // unit, from the other collider towards this one
  float separation = 0;              // distance between the surfaces; negative when overlapping
  Collider* thisCollider = nullptr;  // the receiver's side
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter receives, seen from the receiver's side.
struct Collision {
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other collider's body; null when it is static
  GameObject* gameObject = nullptr;  // the other collider's object
  Vector3 relativeVelocity;  // other side's velocity minus ours at the contact, before the step
  std::vector<ContactPoint> contacts;
};

struct RaycastHit {
  Vector3 point;       // world position of the hit
  Vector3 normal;      // unit surface normal at the hit, facing the cast
  float distance = 0;  // from the cast's origin along its direction
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;    // the collider's body; null when static
  GameObject* gameObject = nullptr;  // the collider's object
  int triangleIndex = -1;            // triangle of a triangle-mesh collider, else -1
};

// ---- the system ----------------------------------------------------------------------------

class PhysicsSystem : public EngineSystem {
 public:
  static constexpr int AllLayers = -1;

  PhysicsSystem();
  ~PhysicsSystem() override;

  // world settings
  Vector3 gravity() const;       // default (0, -9.81, 0)
  void SetGravity(Vector3 g);    // wakes every body
  float maxSubStep = 1.0f / 60;  // a longer fixed step is split into equal sub-steps
  void IgnoreLayerCollision(int a, int b, bool ignore = true);  // layers 0..31; both ways
  bool GetIgnoreLayerCollision(int a, int b) const;

  // the step (the engine calls FixedStep after FixedUpdate)
  void FixedStep(Engine& engine, float dt) override;  // sync, step, write transforms, contacts
  void SyncTransforms();                              // take settings and moved transforms now

  // casts: direction need not be unit length; triggers are skipped unless includeTriggers;
  // ignore skips every collider of that body (a car's own); hits are nearest first
  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
               int layerMask = AllLayers, bool includeTriggers = false,
               const Rigidbody* ignore = nullptr);
  bool Linecast(Vector3 from, Vector3 to, RaycastHit& hit, int layerMask = AllLayers,
                bool includeTriggers = false, const Rigidbody* ignore = nullptr);
  std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                     int layerMask = AllLayers, bool includeTriggers = false,
                                     const Rigidbody* ignore = nullptr);  // one hit a collider
  bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                  RaycastHit& hit, int layerMask = AllLayers, bool includeTriggers = false,
                  const Rigidbody* ignore = nullptr);  // misses what the sphere starts in

  // Bullet access, for the vehicle controller
  btDiscreteDynamicsWorld& world();  // add actions; do not add or remove our objects
  // The collider behind a Bullet hit (childIndex: a compound's child); null if not ours.
  Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;

  // counters for tests and benchmarks
  size_t bodyCount() const;          // enabled rigid bodies
  size_t colliderCount() const;      // enabled colliders
  size_t touchingPairCount() const;  // collider pairs in contact after the last step

  void OnComponentDestroyed(Component& c) override;

  struct Impl;

 private:
  friend class Rigidbody;
  friend class Collider;
  std::unique_ptr<Impl> impl_;
};

PhysicsSystem& Physics(Engine& engine);  // the engine's physics system, added on first use

// ---- bodies --------------------------------------------------------------------------------

class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // settings, taken at the next step
  float mass = 1;             // kilograms, at least 1e-6
  float drag = 0;             // linear damping per second
  float angularDrag = 0.05f;  // angular damping per second
  bool useGravity = true;
  bool isKinematic = false;                      // moved only by its transform or MovePosition
  int constraints = RigidbodyConstraints::None;  // frozen world axes
  float sleepThreshold = 0.1f;  // m/s and rad/s under which it may fall asleep; 0 = never sleeps

  // motion (immediate)
  Vector3 velocity() const;            // metres per second, of the centre of mass
  void SetVelocity(Vector3 v);         // wakes the body
  Vector3 angularVelocity() const;     // radians per second, world axes
  void SetAngularVelocity(Vector3 w);  // wakes the body
  Vector3 GetPointVelocity(Vector3 worldPoint) const;
  Vector3 position() const;  // pose of the body's object, from the body
  Quaternion rotation() const;

  // forces (gathered until the next step)
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);  // world axes
  void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
  void MovePosition(Vector3 p);  // at the next step; kinematic: with velocity
  void MoveRotation(Quaternion q);

  // mass distribution
  Vector3 centerOfMass() const;         // local to the object, in metres
  void SetCenterOfMass(Vector3 local);  // fixed from now on
  void ResetCenterOfMass();             // back to the volume-weighted centre of the colliders
  Vector3 worldCenterOfMass() const;

  // sleep
  void Sleep();  // stops it until something touches or wakes it
  void WakeUp();
  bool IsSleeping() const;

  // The Bullet body: null until the first step after enabling; the same one until the
  // component is disabled (a new one after it is enabled again).
  btRigidBody* body() const;

  void OnEnable() final;
  void OnDisable() final;

  struct State;

 private:
  friend struct PhysicsSystem::Impl;
  std::unique_ptr<State> s_;
};

// ---- colliders -----------------------------------------------------------------------------

void NoteColliderChanged(Collider& c);  // the physics system looks at it again at the next step

// A collider's setting: reads and writes like the plain value. A write marks the collider, so a
// step looks only at the colliders that changed or moved, not at every collider of the track.
template <class T>
class ColliderSetting {
 public:
  ColliderSetting(Collider& owner, T value) : owner_(owner), value_(value) {}
  ColliderSetting(const ColliderSetting&) = delete;
  ColliderSetting& operator=(const ColliderSetting& other) { return *this = other.value_; }
  ColliderSetting& operator=(const T& value) {
    value_ = value;
    NoteColliderChanged(owner_);
    return *this;
  }
  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }  // box->size->x
  friend bool operator==(const ColliderSetting& a, const T& b) { return a.value_ == b; }

 private:
  Collider& owner_;
  T value_;
};

class Collider : public Component {
 public:
  enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh };

  ~Collider() override;

  ColliderSetting<bool> isTrigger{*this, false};  // reports overlaps, pushes nothing
  PhysicsMaterial material;                       // read at each contact

  Kind kind() const { return kind_; }
  Rigidbody* attachedRigidbody() const;  // its body as of the last sync; null when static
  bool isInWorld() const;                // built and added (not while disabled or shapeless)

  void OnEnable() final;
  void OnDisable() final;

  struct State;

 protected:
  explicit Collider(Kind kind);

 private:
  friend struct PhysicsSystem::Impl;
  Kind kind_;
  std::unique_ptr<State> s_;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(Kind::Box) {}
  ColliderSetting<Vector3> center{*this, {}};            // local to the object
  ColliderSetting<Vector3> size{*this, Vector3::one()};  // full extents, local
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(Kind::Sphere) {}
  ColliderSetting<Vector3> center{*this, {}};
  ColliderSetting<float> radius{*this, 0.5f};  // scaled by the largest axis of lossyScale
};

class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(Kind::Capsule) {}
  ColliderSetting<Vector3> center{*this, {}};
  ColliderSetting<float> radius{*this, 0.5f};
  ColliderSetting<float> height{*this, 2};   // end to end, caps included; at least 2 * radius
  ColliderSetting<int> direction{*this, 1};  // axis of the capsule: 0 = X, 1 = Y, 2 = Z
};

class MeshCollider final : public Collider {
 public:
  MeshCollider() : Collider(Kind::Mesh) {}
  // Convex hull of the vertices; a triangle mesh (false) is static only, on a body it falls back
  // to the hull.
  ColliderSetting<bool> convex{*this, false};
  void SetMesh(std::vector<Vector3> vertices,
               std::vector<uint32_t> indices);  // three indices a triangle
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  uint64_t meshRevision() const { return revision_; }  // bumps on every SetMesh

 private:
  std::vector<Vector3> vertices_;
  std::vector<uint32_t> indices_;
  uint64_t revision_ = 0;
};
