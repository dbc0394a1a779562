// Driving cost, simulated seconds per wall second, with the whole engine and with bare Bullet:
// - BM_DriveTrack/<track>: the starter car driven by the autopilot over a shipped track from the
//   start to the finish (the track built, the trigger volumes watched), then the same track's
//   Bullet world stepped alone with the same car, its chassis put each step where the driven car
//   was, so both runs meet the same contacts. The bodies the game makes during the drive (a broken
//   crate's pieces) are made in the bare world too, at the same step, and put each step where
//   they were, turned into triggers when they were and removed when they went: the bare world
//   carries the same physics as the game's. Reports both, the game's cost over bare Bullet, and
//   for comparison its cost over a bare world with the car alone.
// - BM_DriveInCircles: a car at full throttle and full lock circling on flat ground, simulated
//   with the whole engine (the car template with its controller and wheels, the physics module;
//   the game brings its own cameras, so the package's are left out) and the same world stepped
//   bare (Bullet only: the same raycast vehicle, chassis and inputs).

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "bot/track_run.h"
#include "game/car_template.h"
#include "game/catalog_loader.h"
#include "level/track_format.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/raycast_car.h"
#include "platform/vehicle/vehicle.h"

namespace {

constexpr float kStep = 1.0f / 60;
constexpr int kStepsPerRound = 60;  // one simulated second
constexpr float kGroundSize = 200;  // metres; the circle stays well inside it

// ---- with the engine ---------------------------------------------------------------------------

struct EngineWorld {
  EngineWorld() {
    Physics(engine);
    GameObject* ground = engine.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {kGroundSize, 1, kGroundSize};
    GameObject* obj =
        engine.Instantiate(MakeCarTemplate(spec), {0, 0.2f, 0}, Quaternion::identity());
    car = Vehicles(engine).RegisterPlayerVehicle(obj);
    car->topSpeed = spec.topSpeed;
    DriveControls(engine).input = {1, 0, 1, false, false};  // the keys: full throttle, full right
    engine.RunSeconds(5);                                   // up to its circling speed
  }
  void Round() {
    for (int i = 0; i < kStepsPerRound; ++i) engine.Tick(kStep);
  }
  VehicleSpec spec;
  Engine engine;
  VehicleController* car = nullptr;
};

// ---- bare Bullet -------------------------------------------------------------------------------

// The chassis the template builds (two boxes about a lowered centre of mass), its wheels and
// suspension. With `assists` it is the module's own RaycastCar (Bullet's vehicle plus the
// anti-roll, drag, downforce and landing damping that run inside each Bullet step) fed fixed
// commands; without, Bullet's plain vehicle as an action. Either way the wheel rays are the
// module's: Bullet's own ray test is slower on boxes and misses on wide ones, so with it the bare
// run would measure a different (and wrong) ray, not the engine's overhead.
struct BareWorld {
  explicit BareWorld(bool assists) {
    world.setGravity({0, -9.81f, 0});
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, -0.5f, 0}));
    world.addRigidBody(&ground);

    const VehicleTuning& t = spec.tuning;
    const Vector3 com = DefaultCenterOfMass(spec);
    const float bottom = 0.6f * spec.wheelRadius;
    const float top = bottom + 0.55f * (spec.height - bottom);
    lower = std::make_unique<btBoxShape>(
        btVector3(spec.width / 2, (top - bottom) / 2, spec.length / 2));
    cabin = std::make_unique<btBoxShape>(
        btVector3(0.43f * spec.width, (spec.height - top) / 2, 0.24f * spec.length));
    chassis.addChildShape(
        btTransform(btQuaternion::getIdentity(), {0, 0.5f * (bottom + top) - com.y, 0}),
        lower.get());
    chassis.addChildShape(
        btTransform(btQuaternion::getIdentity(),
                    {0, 0.5f * (top + spec.height) - com.y, -0.08f * spec.length}),
        cabin.get());
    btVector3 inertia;
    chassis.calculateLocalInertia(spec.mass, inertia);
    car = std::make_unique<btRigidBody>(spec.mass, nullptr, &chassis, inertia);
    car->setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, 0.2f + com.y, 0}));
    car->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(car.get());

    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = t.suspensionStiffness;
    tuning.m_suspensionCompression = t.dampingCompression;
    tuning.m_suspensionDamping = t.dampingRelaxation;
    tuning.m_maxSuspensionTravelCm = t.suspensionTravel * 100;
    tuning.m_maxSuspensionForce = spec.mass * 9.81f * 6;
    tuning.m_frictionSlip = t.frontGrip;
    const std::array<WheelPlacement, 4> layout = WheelLayout(spec);
    if (assists) {
      std::array<RaycastCar::Wheel, 4> wheels;
      for (int i = 0; i < 4; ++i) {
        const Vector3 c = layout[i].hardPoint - com;
        wheels[i] = {{c.x, c.y, c.z}, layout[i].radius, layout[i].front};
      }
      const RaycastCar::Suspension suspension{t.suspensionRestLength, t.suspensionTravel,
                                              t.suspensionStiffness,  t.dampingCompression,
                                              t.dampingRelaxation,    tuning.m_maxSuspensionForce,
                                              t.rollInfluence};
      auto rc = std::make_unique<RaycastCar>(world, *car, wheels, suspension);
      CarCommands& c = rc->commands;
      for (int i = 0; i < 4; ++i) {
        c.engineForce[i] = 1800;
        c.frictionSlip[i] = i < 2 ? t.frontGrip : t.rearGrip;
      }
      c.steering = 0.75f * t.maxSteerAngle * Mathf::Deg2Rad;
      c.antiRoll = t.antiRoll * spec.mass;
      c.drag = t.drag * spec.mass;
      c.downforce = t.downforce * spec.mass;
      c.landingDamping = t.landingDamping;
      c.landingProbe = t.landingProbe;
      vehicle = std::move(rc);  // stepped by the world's pre-tick callback
    } else {
      raycaster = std::make_unique<WheelRaycaster>(world, car.get());
      vehicle = std::make_unique<btRaycastVehicle>(tuning, car.get(), raycaster.get());
      vehicle->setCoordinateSystem(0, 1, 2);
      for (const WheelPlacement& w : layout) {
        const Vector3 c = w.hardPoint - com;
        btWheelInfo& info = vehicle->addWheel({c.x, c.y, c.z}, {0, -1, 0}, {-1, 0, 0},
                                              t.suspensionRestLength, w.radius, tuning, w.front);
        info.m_rollInfluence = t.rollInfluence;
      }
      world.addAction(vehicle.get());
      plain = true;
    }
    for (int i = 0; i < 5 * 60; ++i) Step();
  }
  ~BareWorld() {
    if (plain) world.removeAction(vehicle.get());
    vehicle.reset();
    world.removeRigidBody(car.get());
    world.removeRigidBody(&ground);
  }
  void Step() {
    if (!plain) {
      world.stepSimulation(kStep, 0, kStep);
      return;
    }
    // About second gear's pull at circling speed and the lock the controller gives there.
    const float steer = 0.75f * spec.tuning.maxSteerAngle * Mathf::Deg2Rad;
    for (int i = 0; i < 4; ++i) {
      vehicle->applyEngineForce(1800, i);
      vehicle->setBrake(0, i);
    }
    vehicle->setSteeringValue(steer, 0);
    vehicle->setSteeringValue(steer, 1);
    world.stepSimulation(kStep, 0, kStep);
  }
  void Round() {
    for (int i = 0; i < kStepsPerRound; ++i) Step();
  }

  VehicleSpec spec;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape groundShape{btVector3(kGroundSize / 2, 0.5f, kGroundSize / 2)};
  btRigidBody ground{0, nullptr, &groundShape};
  std::unique_ptr<btBoxShape> lower, cabin;
  btCompoundShape chassis{true, 2};
  std::unique_ptr<btRigidBody> car;
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  bool plain = false;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

bool Upright(const btRigidBody& body) {
  return body.getWorldTransform().getBasis().getColumn(1).y() > 0.9f;
}

void BM_DriveInCircles(benchmark::State& state) {
  EngineWorld withEngine;
  BareWorld bare(true), plain(false);
  double engineWall = 0, bareWall = 0, plainWall = 0, simulated = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    withEngine.Round();
    auto t1 = std::chrono::steady_clock::now();
    bare.Round();
    auto t2 = std::chrono::steady_clock::now();
    plain.Round();
    auto t3 = std::chrono::steady_clock::now();
    engineWall += Seconds(t1 - t0);
    bareWall += Seconds(t2 - t1);
    plainWall += Seconds(t3 - t2);
    simulated += kStepsPerRound * kStep;
  }
  if (withEngine.car->transform().up().y < 0.9f || !Upright(*bare.car) || !Upright(*plain.car))
    state.SkipWithError("a car tipped over: the runs are not comparable");
  state.counters["engine_sim_s_per_wall_s"] = simulated / engineWall;
  state.counters["bare_sim_s_per_wall_s"] = simulated / bareWall;
  state.counters["engine_over_bare"] = engineWall / bareWall;
  state.counters["engine_over_plain_bullet"] = engineWall / plainWall;
  state.counters["engine_kmh"] = withEngine.car->speed();
  state.counters["bare_kmh"] = bare.vehicle->getCurrentSpeedKmHour();
}
BENCHMARK(BM_DriveInCircles)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the shipped tracks ------------------------------------------------------------------------

const std::filesystem::path kAssets = STUNTLINE_SOURCE_ASSETS;
constexpr int kStarterCar = 1;

struct BenchLevel {
  std::string file;
  float levelTime = 0;
};

// The pose and motion of the car's body before each step of the driven run.
struct BodyState {
  btTransform pose;
  btVector3 linear, angular;
};

btRigidBody* CarBody(TrackRun& run) {
  Rigidbody* rb = run.car() ? run.car()->rigidbody() : nullptr;
  return rb ? rb->body() : nullptr;
}

// A shape built again for the bare world: boxes, spheres, capsules, hulls and compounds of them
// (what colliders make), and the empty shape of a body without solids; null for anything else.
std::unique_ptr<btCollisionShape> CloneShape(
    const btCollisionShape& shape, std::vector<std::unique_ptr<btCollisionShape>>& parts) {
  std::unique_ptr<btCollisionShape> copy;
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      copy = std::make_unique<btBoxShape>(
          static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
      break;
    case EMPTY_SHAPE_PROXYTYPE:
      copy = std::make_unique<btEmptyShape>();
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      copy = std::make_unique<btSphereShape>(static_cast<const btSphereShape&>(shape).getRadius());
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCapsuleShape&>(shape);
      const float r = c.getRadius(), h = 2 * c.getHalfHeight();
      switch (c.getUpAxis()) {
        case 0:
          copy = std::make_unique<btCapsuleShapeX>(r, h);
          break;
        case 2:
          copy = std::make_unique<btCapsuleShapeZ>(r, h);
          break;
        default:
          copy = std::make_unique<btCapsuleShape>(r, h);
      }
      break;
    }
    case CONVEX_HULL_SHAPE_PROXYTYPE: {
      const auto& h = static_cast<const btConvexHullShape&>(shape);
      copy = std::make_unique<btConvexHullShape>(&h.getUnscaledPoints()->x(), h.getNumPoints());
      break;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCompoundShape&>(shape);
      auto compound = std::make_unique<btCompoundShape>(true, c.getNumChildShapes());
      for (int i = 0; i < c.getNumChildShapes(); ++i) {
        std::unique_ptr<btCollisionShape> child = CloneShape(*c.getChildShape(i), parts);
        if (!child) return nullptr;
        compound->addChildShape(c.getChildTransform(i), child.get());
        parts.push_back(std::move(child));
      }
      copy = std::move(compound);
      break;
    }
    default:
      return nullptr;
  }
  copy->setMargin(shape.getMargin());
  copy->setLocalScaling(shape.getLocalScaling());
  return copy;
}

// An object the game added to its world while driving (a broken crate's pieces: bodies, then the
// trigger boxes that follow them), as the bare world builds it again.
struct MadeObject {
  std::vector<std::unique_ptr<btCollisionShape>> parts;  // a compound's children
  std::unique_ptr<btCollisionShape> shape;
  bool rigid = false;  // a body; else a plain collision object (a trigger riding on a body)
  float mass = 0;
  btVector3 inertia;
  float friction = 0, restitution = 0, linearDamping = 0, angularDamping = 0;
  int group = 0, mask = 0;  // none for a body without a solid shape: the game pairs it with nothing
};

// Its pose, motion and settings before one step of the driven run.
struct MadeState {
  int object = 0;  // index into the made objects
  BodyState motion;
  int flags = 0;       // collision flags: a trigger has no contact response
  int activation = 0;  // awake, sleeping
};

// What the driven run did, step by step, for the bare runs to repeat.
struct DriveRecord {
  std::vector<BodyState> car;        // before each step
  std::vector<MadeObject> made;      // every object the game added, in order of adding
  std::vector<MadeState> madeSteps;  // the made objects in the world before each step
  std::vector<size_t> madeStart;     // step i's: [madeStart[i], madeStart[i + 1])
  // (step, place in the starting world) of each starting object removed, in step order
  std::vector<std::pair<size_t, int>> gone;
  size_t startCount = 0;  // objects in the world when the drive started
  int unmade = 0;         // made objects of a shape the bare world cannot build
};

// Watches the game's world and records what was added to it and removed from it while driving.
// An object is known by its broadphase proxy's id, new each time something is added to the world.
class WorldRecorder {
 public:
  WorldRecorder(btDiscreteDynamicsWorld& world, DriveRecord& record)
      : world_(world), record_(record) {
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    record.startCount = static_cast<size_t>(objects.size());
    for (int i = 0; i < objects.size(); ++i) start_.emplace(IdOf(*objects[i]), Start{i});
  }
  void Record(size_t step) {
    ++generation_;
    record_.madeStart.push_back(record_.madeSteps.size());
    const btCollisionObjectArray& objects = world_.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      const btCollisionObject& o = *objects[i];
      const int id = IdOf(o);
      if (auto s = start_.find(id); s != start_.end()) {
        s->second.generation = generation_;
        continue;
      }
      auto [it, added] = made_.try_emplace(id, Made{});
      if (added) it->second.index = Make(o);
      it->second.generation = generation_;
      if (it->second.index < 0) continue;
      const btRigidBody* b = btRigidBody::upcast(&o);
      record_.madeSteps.push_back({it->second.index,
                                   {o.getWorldTransform(), b ? b->getLinearVelocity() : btVector3(),
                                    b ? b->getAngularVelocity() : btVector3()},
                                   o.getCollisionFlags(),
                                   o.getActivationState()});
    }
    std::erase_if(made_, [this](const auto& e) { return e.second.generation != generation_; });
    for (auto it = start_.begin(); it != start_.end();) {
      if (it->second.generation == generation_) {
        ++it;
        continue;
      }
      record_.gone.emplace_back(step, it->second.place);
      it = start_.erase(it);
    }
  }
  void Finish() { record_.madeStart.push_back(record_.madeSteps.size()); }

 private:
  static int IdOf(const btCollisionObject& o) {
    return o.getBroadphaseHandle() ? o.getBroadphaseHandle()->getUid() : -1;
  }
  struct Start {
    int place = 0;  // in the world's object list at the start
    uint64_t generation = 0;
  };
  struct Made {
    int index = -1;  // into the made objects; -1 when it cannot be built
    uint64_t generation = 0;
  };
  int Make(const btCollisionObject& o) {
    MadeObject m;
    m.shape = CloneShape(*o.getCollisionShape(), m.parts);
    if (!m.shape) {
      ++record_.unmade;
      return -1;
    }
    const btBroadphaseProxy& proxy = *o.getBroadphaseHandle();
    m.group = proxy.m_collisionFilterGroup;
    m.mask = proxy.m_collisionFilterMask;
    if (m.shape->getShapeType() == EMPTY_SHAPE_PROXYTYPE) m.group = m.mask = 0;
    m.friction = o.getFriction();
    m.restitution = o.getRestitution();
    if (const btRigidBody* b = btRigidBody::upcast(&o)) {
      m.rigid = true;
      m.mass = b->getInvMass() > 0 ? 1 / b->getInvMass() : 0;
      m.inertia = b->getLocalInertia();
      m.linearDamping = b->getLinearDamping();
      m.angularDamping = b->getAngularDamping();
    }
    record_.made.push_back(std::move(m));
    return static_cast<int>(record_.made.size()) - 1;
  }
  btDiscreteDynamicsWorld& world_;
  DriveRecord& record_;
  std::unordered_map<int, Start> start_;
  std::unordered_map<int, Made> made_;
  uint64_t generation_ = 0;
};

// The recorded changes repeated in a bare world: made objects built at their first step and set
// each step as recorded, removed after their last; starting objects removed at the step the game
// removed them, and put back at the end (their owner, the bare run's engine, frees them).
class WorldReplay {
 public:
  WorldReplay(btDiscreteDynamicsWorld& world, const DriveRecord& record)
      : world_(world), record_(record), made_(record.made.size()), seen_(record.made.size()) {
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) start_.push_back(objects[i]);
  }
  ~WorldReplay() {
    for (int i : alive_) Remove(*made_[static_cast<size_t>(i)]);
    for (const Removed& r : removed_) {
      if (auto* b = btRigidBody::upcast(r.object))
        world_.addRigidBody(b, r.group, r.mask);
      else
        world_.addCollisionObject(r.object, r.group, r.mask);
    }
  }
  bool matches() const { return start_.size() == record_.startCount; }
  void Apply(size_t step) {
    while (nextGone_ < record_.gone.size() && record_.gone[nextGone_].first == step) {
      btCollisionObject* o = start_[static_cast<size_t>(record_.gone[nextGone_++].second)];
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      removed_.push_back({o, proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask});
      Remove(*o);
    }
    ++generation_;
    for (size_t i = record_.madeStart[step]; i < record_.madeStart[step + 1]; ++i) {
      const MadeState& s = record_.madeSteps[i];
      const auto k = static_cast<size_t>(s.object);
      if (!made_[k]) Add(k, s.motion.pose);
      btCollisionObject& o = *made_[k];
      o.setWorldTransform(s.motion.pose);
      if (auto* b = btRigidBody::upcast(&o)) {
        b->setLinearVelocity(s.motion.linear);
        b->setAngularVelocity(s.motion.angular);
      }
      o.setCollisionFlags(s.flags);
      o.forceActivationState(s.activation);
      seen_[k] = generation_;
    }
    std::erase_if(alive_, [this](int i) {
      const auto k = static_cast<size_t>(i);
      if (seen_[k] == generation_) return false;
      Remove(*made_[k]);
      return true;
    });
  }

 private:
  struct Removed {
    btCollisionObject* object;
    int group, mask;
  };
  void Add(size_t k, const btTransform& pose) {
    const MadeObject& m = record_.made[k];
    if (m.rigid) {
      auto body = std::make_unique<btRigidBody>(m.mass, nullptr, m.shape.get(), m.inertia);
      body->setDamping(m.linearDamping, m.angularDamping);
      body->setWorldTransform(pose);
      body->setFriction(m.friction);
      body->setRestitution(m.restitution);
      world_.addRigidBody(body.get(), m.group, m.mask);
      made_[k] = std::move(body);
    } else {
      auto object = std::make_unique<btCollisionObject>();
      object->setCollisionShape(m.shape.get());
      object->setWorldTransform(pose);
      object->setFriction(m.friction);
      object->setRestitution(m.restitution);
      world_.addCollisionObject(object.get(), m.group, m.mask);
      made_[k] = std::move(object);
    }
    alive_.push_back(static_cast<int>(k));
  }
  void Remove(btCollisionObject& o) {
    if (auto* b = btRigidBody::upcast(&o))
      world_.removeRigidBody(b);
    else
      world_.removeCollisionObject(&o);
  }
  btDiscreteDynamicsWorld& world_;
  const DriveRecord& record_;
  std::vector<btCollisionObject*> start_;
  std::vector<std::unique_ptr<btCollisionObject>> made_;
  std::vector<uint64_t> seen_;
  std::vector<int> alive_;
  std::vector<Removed> removed_;
  size_t nextGone_ = 0;
  uint64_t generation_ = 0;
};

// The track's bare Bullet world stepped with the recorded car, and with the game's changes to
// its world when `withChanges`; wall seconds, or a negative number when the worlds differ.
double StepBare(const Track& track, const VehicleSpec& spec, const DriveRecord& record,
                bool withChanges) {
  TrackRun bare(track, spec);
  bare.Step();
  btRigidBody* body = CarBody(bare);
  btDiscreteDynamicsWorld& world = Physics(bare.engine()).world();
  WorldReplay replay(world, record);
  if (!replay.matches()) return -1;
  auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < record.car.size(); ++i) {
    const BodyState& s = record.car[i];
    if (body) {
      body->setWorldTransform(s.pose);
      body->setLinearVelocity(s.linear);
      body->setAngularVelocity(s.angular);
    }
    if (withChanges) replay.Apply(i);
    world.stepSimulation(kStep, 0, kStep);
  }
  const double wall = Seconds(std::chrono::steady_clock::now() - t0);
  return wall;
}

// The drive again, timed as a whole: between its steps there is nothing of the bench's. (The
// recorded run's steps are timed one by one, but recording walks every body of the world between
// them, and the cache that costs the next step is the bench's, not the game's.) Its steps and the
// car's pose at the end go to `steps` and `end`, to be compared with the recorded run's.
double TimedDrive(const Track& track, const VehicleSpec& spec, float levelTime, size_t& steps,
                  btTransform& end) {
  TrackRun game(track, spec);
  game.Step();  // bodies built
  const int64_t firstFrame = game.engine().time().frameCount;
  auto t0 = std::chrono::steady_clock::now();
  game.RunUntilDone(levelTime);
  const double wall = Seconds(std::chrono::steady_clock::now() - t0);
  steps = static_cast<size_t>(game.engine().time().frameCount - firstFrame);
  if (const btRigidBody* b = CarBody(game)) end = b->getWorldTransform();
  return wall;
}

bool SamePose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

void BM_DriveTrack(benchmark::State& state, const BenchLevel& level) {
  TrackLoad load = LoadTrack(kAssets / level.file, level.file);
  CatalogLoad catalog = LoadCatalog(kAssets / "catalog.json");
  const CarModel* model = catalog.catalog ? catalog.catalog->GetCar(kStarterCar) : nullptr;
  if (!load.track || !model) {
    state.SkipWithError("the track or the catalog car cannot be loaded");
    return;
  }
  const VehicleSpec spec = ToVehicleSpec(*model);
  double gameWall = 0, recordedWall = 0, bareWall = 0, carOnlyWall = 0;
  size_t gameSteps = 0, recordedSteps = 0, made = 0, gone = 0;
  bool finished = true, comparable = true, sameDrive = true;
  for (auto _ : state) {
    TrackRun game(*load.track, spec);
    game.Step();  // bodies built
    DriveRecord record;
    WorldRecorder recorder(Physics(game.engine()).world(), record);
    // Each step is timed on its own: recording what changed is the bench's work, not the game's.
    // The benchmark's own time is the whole round; the counters are what it measures.
    while (game.time() < level.levelTime && !game.finished() && !game.failed()) {
      const btRigidBody* b = CarBody(game);
      if (!b) break;
      record.car.push_back(
          {b->getWorldTransform(), b->getLinearVelocity(), b->getAngularVelocity()});
      recorder.Record(record.car.size() - 1);
      auto t0 = std::chrono::steady_clock::now();
      game.Step();
      recordedWall += Seconds(std::chrono::steady_clock::now() - t0);
    }
    recorder.Finish();
    finished = finished && game.finished();
    btTransform recordedEnd = btTransform::getIdentity(), timedEnd = btTransform::getIdentity();
    if (const btRigidBody* b = CarBody(game)) recordedEnd = b->getWorldTransform();

    size_t steps = 0;
    gameWall += TimedDrive(*load.track, spec, level.levelTime, steps, timedEnd);
    gameSteps += steps;
    sameDrive = sameDrive && steps == record.car.size() && SamePose(recordedEnd, timedEnd);

    const double bare = StepBare(*load.track, spec, record, true);
    const double carOnly = StepBare(*load.track, spec, record, false);
    comparable = comparable && bare > 0 && carOnly > 0 && record.unmade == 0;
    bareWall += bare;
    carOnlyWall += carOnly;
    recordedSteps += record.car.size();
    made = record.made.size();
    gone = record.gone.size();
  }
  if (!finished) state.SkipWithError("the autopilot did not finish the track");
  if (!comparable) state.SkipWithError("the bare world cannot repeat the game's world");
  // Costs per simulated second; the timed drive is the recorded one again (`same_drive` says
  // whether it took the same steps to the same end), so per second is per the same work.
  const double game = gameWall / (static_cast<double>(gameSteps) * kStep);
  const double recorded = recordedWall / (static_cast<double>(recordedSteps) * kStep);
  const double bare = bareWall / (static_cast<double>(recordedSteps) * kStep);
  const double carOnly = carOnlyWall / (static_cast<double>(recordedSteps) * kStep);
  state.counters["game_sim_s_per_wall_s"] = 1 / game;
  state.counters["bare_sim_s_per_wall_s"] = 1 / bare;
  state.counters["game_over_bare"] = game / bare;
  state.counters["game_over_car_only_bare"] = game / carOnly;
  state.counters["recorded_game_over_bare"] = recorded / bare;
  state.counters["same_drive"] = sameDrive ? 1 : 0;
  state.counters["objects_made"] = static_cast<double>(made);
  state.counters["objects_removed"] = static_cast<double>(gone);
}

// One benchmark per track of the catalog, named after its file. Its figures are the median of
// eleven drives: on a shared host one drive's ratio can stray by a tenth or more.
int RegisterTracks() {
  CatalogLoad load = LoadCatalog(kAssets / "catalog.json");
  if (!load.catalog) return 0;
  int n = 0;
  for (const LevelMode& m : load.catalog->levelData.modes) {
    for (const LevelModel& l : m.listLevels) {
      BenchLevel level{l.trackFile, l.levelTime};
      std::string name = "BM_DriveTrack/" + std::filesystem::path(l.trackFile).stem().string();
      benchmark::RegisterBenchmark(name.c_str(), BM_DriveTrack, level)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1)
          ->Repetitions(11)
          ->ReportAggregatesOnly(true);
      ++n;
    }
  }
  return n;
}
const int kTracks = RegisterTracks();

}  // namespace

BENCHMARK_MAIN();
