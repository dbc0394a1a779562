// Driving cost, simulated seconds per wall second, with the whole engine and with bare Bullet:
// - BM_DriveTrack/<track>: the starter car driven by the autopilot over a shipped track from the
//   start to the finish (the track built, the trigger volumes watched), then the same track's
//   Bullet world stepped alone with the same car, its chassis put each step where the driven car
//   was, so both runs meet the same contacts. Reports both and the game's cost over bare Bullet.
// - BM_DriveInCircles: a car at full throttle and full lock circling on flat ground, simulated
//   with the whole engine (the car template with its controller and wheels, the physics module;
//   the game brings its own cameras, so the package's are left out) and the same world stepped
//   bare (Bullet only: the same raycast vehicle, chassis and inputs).

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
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

void BM_DriveTrack(benchmark::State& state, const BenchLevel& level) {
  TrackLoad load = LoadTrack(kAssets / level.file, level.file);
  CatalogLoad catalog = LoadCatalog(kAssets / "catalog.json");
  const CarModel* model = catalog.catalog ? catalog.catalog->GetCar(kStarterCar) : nullptr;
  if (!load.track || !model) {
    state.SkipWithError("the track or the catalog car cannot be loaded");
    return;
  }
  const VehicleSpec spec = ToVehicleSpec(*model);
  double gameWall = 0, bareWall = 0, simulated = 0;
  bool finished = true;
  for (auto _ : state) {
    state.PauseTiming();
    TrackRun game(*load.track, spec);
    game.Step();  // bodies built
    std::vector<BodyState> path;
    state.ResumeTiming();

    auto t0 = std::chrono::steady_clock::now();
    while (game.time() < level.levelTime && !game.finished() && !game.failed()) {
      if (btRigidBody* b = CarBody(game))
        path.push_back({b->getWorldTransform(), b->getLinearVelocity(), b->getAngularVelocity()});
      game.Step();
    }
    auto t1 = std::chrono::steady_clock::now();
    finished = finished && game.finished();

    state.PauseTiming();
    TrackRun bare(*load.track, spec);
    bare.Step();
    btRigidBody* body = CarBody(bare);
    btDiscreteDynamicsWorld& world = Physics(bare.engine()).world();
    state.ResumeTiming();
    auto t2 = std::chrono::steady_clock::now();
    for (const BodyState& s : path) {
      if (body) {
        body->setWorldTransform(s.pose);
        body->setLinearVelocity(s.linear);
        body->setAngularVelocity(s.angular);
      }
      world.stepSimulation(kStep, 0, kStep);
    }
    auto t3 = std::chrono::steady_clock::now();

    gameWall += Seconds(t1 - t0);
    bareWall += Seconds(t3 - t2);
    simulated += static_cast<double>(path.size()) * kStep;
  }
  if (!finished) state.SkipWithError("the autopilot did not finish the track");
  state.counters["game_sim_s_per_wall_s"] = simulated / gameWall;
  state.counters["bare_sim_s_per_wall_s"] = simulated / bareWall;
  state.counters["game_over_bare"] = gameWall / bareWall;
}

// One benchmark per track of the catalog, named after its file.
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
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
      ++n;
    }
  }
  return n;
}
const int kTracks = RegisterTracks();

}  // namespace

BENCHMARK_MAIN();
