// Building a track into the engine: the object tree, its colliders and their settings, the
// template the level instantiates, and physics on the built shapes (a ball rolls down a ramp,
// a gate's trigger hears a body pass).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "level/track_builder.h"
#include "level/track_object_spec.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace {

// Convex hulls collide a few centimetres outside their corners (the physics margin).
constexpr float kHullMargin = 0.05f;

// Fields not passed here keep the defaults of TrackObject, so a test sets rotation, delay or
// camera type on the returned copy.
TrackObject Obj(TrackObjectKind kind, Vector3 position, Vector3 size = {2, 2, 2}) {
  TrackObject o;
  o.kind = kind;
  o.position = position;
  o.size = size;
  return o;
}

// A road with a 20 m ramp rising along +z to 4 m, one of every object and two camera zones.
Track RampTrack() {
  Track t;
  t.name = "ramp";
  TrackPiece road;
  road.name = "road";
  // A box is placed by its centre, so a height of 1 at y -0.5 puts the road's surface at y 0. It
  // covers z -10 to 110 and x -7 to 7, which the raycasts below rely on to hit or miss it.
  road.position = {0, -0.5f, 50};
  road.size = {14, 1, 120};
  road.friction = 1.2f;
  TrackPiece ramp;
  ramp.shape = PieceShape::Wedge;
  ramp.name = "ramp";
  ramp.position = {0, 2, 30};  // bottom on the road, 4 m high, from z = 20 to z = 40
  ramp.size = {14, 4, 20};
  ramp.friction = 0.9f;
  // The pillar and the floor are left unnamed on purpose: the tests look them up as "cylinder" and
  // "plane".
  TrackPiece pillar;
  pillar.shape = PieceShape::Cylinder;
  pillar.position = {20, 2, 30};
  pillar.size = {3, 4, 3};
  TrackPiece floor;
  floor.shape = PieceShape::Plane;
  // A plane's position marks its top surface, not its centre. The collider is therefore moved down
  // by half the thickness of 2, which is the centre of -1 checked below.
  floor.position = {0, -20, 50};
  floor.size = {300, 2, 300};
  t.pieces = {road, ramp, pillar, floor};

  TrackObject start = Obj(TrackObjectKind::StartPoint, {0, 1, 2});
  start.rotation = {0, 0, 0};
  TrackObject gate = Obj(TrackObjectKind::CheckPoint, {0, 0, 60}, {16, 6, 2});
  gate.rotation = {0, 90, 0};
  TrackObject lights = Obj(TrackObjectKind::TrafficLights, {0, 6, 10});
  lights.delayTime = 3;
  t.objects = {start,
               gate,
               Obj(TrackObjectKind::FinishPoint, {0, 0, 100}, {16, 7, 2}),
               Obj(TrackObjectKind::FailPoint, {0, -30, 50}, {300, 20, 300}),
               Obj(TrackObjectKind::Coin, {0, 1, 50}, {1.5f, 1.5f, 1.5f}),
               Obj(TrackObjectKind::Star, {0, 1.2f, 70}, {3, 3, 3}),
               Obj(TrackObjectKind::BoxDestructible, {0, 1, 80}),
               Obj(TrackObjectKind::Obstacle, {5, 0.8f, 85}, {2, 1.6f, 2}),
               Obj(TrackObjectKind::SpiderMan, {-5, 1, 90}, {1, 2, 1}),
               lights};
  // Camera zones go into a list of their own and are built under "CameraZones" instead of
  // "Objects". The values set on them here are read back from the built objects.
  TrackObject tps = Obj(TrackObjectKind::TriggerChangeCamera, {0, 2, 50}, {14, 4, 10});
  tps.type = ChangeType::TPS;
  TrackObject fix = Obj(TrackObjectKind::FixCamera, {0, 3, 110}, {14, 6, 4});
  fix.addForce = true;
  t.cameraZones = {tps, fix};
  t.drivingLine = {{{0, 0.5f, 2}, 30}, {{0, 0.5f, 115}, 60}};
  return t;
}

class TrackBuilderTest : public ::testing::Test {
 protected:
  Engine engine;
  // The engine has to stay declared above this reference, because members are initialised in order
  // and Physics(engine) needs a constructed engine.
  PhysicsSystem& physics = Physics(engine);

  // Returns the track's root, not the "Level" parent. Both stand at the origin, so positions in
  // the track data are also world positions.
  GameObject* BuildLevel(const Track& t) {
    GameObject* level = engine.CreateObject("Level");
    return engine.Instantiate(BuildTrackTemplate(t), Vector3::zero(), Quaternion::identity(),
                              level);
  }
  // The path is relative to root. A missing object gives null, so callers can assert on the result
  // before using it.
  static GameObject* At(GameObject* root, const char* path) {
    Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
  }
};

TEST_F(TrackBuilderTest, PiecesGetShapesAndStaticCollidersWithTheirFriction) {
  GameObject* root = BuildLevel(RampTrack());
  EXPECT_EQ(root->name, "Track");
  GameObject* road = At(root, "Pieces/road");
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->transform().position(), Vector3(0, -0.5f, 50));
  ASSERT_NE(road->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(road->GetComponent<MeshRenderer>()->primitive, PrimitiveType::Box);
  auto* box = road->GetComponent<BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size, Vector3(14, 1, 120));
  EXPECT_FALSE(box->isTrigger);
  EXPECT_FLOAT_EQ(box->material.friction, 1.2f);

  GameObject* ramp = At(root, "Pieces/ramp");
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->GetComponent<MeshRenderer>()->primitive, PrimitiveType::Wedge);
  auto* hull = ramp->GetComponent<MeshCollider>();
  ASSERT_NE(hull, nullptr);
  EXPECT_TRUE(hull->convex);
  // A wedge has six corners: four at the bottom and two along the raised edge.
  EXPECT_EQ(hull->vertices().size(), 6u);
  EXPECT_FLOAT_EQ(hull->material.friction, 0.9f);

  GameObject* pillar = At(root, "Pieces/cylinder");  // unnamed pieces are named by shape
  ASSERT_NE(pillar, nullptr);
  ASSERT_NE(pillar->GetComponent<MeshCollider>(), nullptr);
  GameObject* floor = At(root, "Pieces/plane");
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->GetComponent<BoxCollider>()->center, Vector3(0, -1, 0));  // under the surface

  // Every piece is static: no bodies at all.
  engine.RunFrames(1);
  EXPECT_EQ(physics.bodyCount(), 0u);
  RaycastHit hit;
  // The ray starts at y 10 and ends at y -10, too short for the floor at -20, and x 20 is beside
  // the road. The hit can only be the pillar, whose top is 2 + 4 / 2 = 4.
  ASSERT_TRUE(physics.Raycast({20, 10, 30}, Vector3::down(), 20, hit));  // the pillar's top
  EXPECT_NEAR(hit.point.y, 4, kHullMargin);
  // z 150 is past the road's end at 110, and a length of 40 takes the ray down to y -30, through
  // the floor's surface at -20.
  ASSERT_TRUE(physics.Raycast({0, 10, 150}, Vector3::down(), 40, hit));  // off the road: floor
  EXPECT_NEAR(hit.point.y, -20, 0.01f);
}

TEST_F(TrackBuilderTest, ObjectsGetNamesTagsTriggersAndTheirData) {
  GameObject* root = BuildLevel(RampTrack());
  engine.RunFrames(1);

  GameObject* start = engine.FindWithTag("StartPoint");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->name, "StartPoint");
  EXPECT_EQ(start->transform().position(), Vector3(0, 1, 2));
  EXPECT_EQ(start->GetComponent<Collider>(), nullptr);
  EXPECT_EQ(engine.FindGameObjectsWithTag("StartPoint").size(), 1u);

  // The checkpoint's trigger sits inside its gate, which also holds what the pass shows and hides.
  GameObject* gate = At(root, "Objects/CheckPointGate");
  ASSERT_NE(gate, nullptr);
  // The rotation is compared by angle, because quaternions built along different paths can differ
  // in their last digits.
  EXPECT_LT(Quaternion::Angle(gate->transform().rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
  GameObject* check = At(gate, "CheckPoint");
  ASSERT_NE(check, nullptr);
  auto* trigger = check->GetComponent<BoxCollider>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->isTrigger);
  EXPECT_EQ(trigger->size, Vector3(16, 6, 2));
  // A box collider is centred on its object, so half the height of 6 lifts it until its lower face
  // is level with the gate's origin.
  EXPECT_EQ(trigger->center, Vector3(0, 3, 0));  // standing on the road
  ASSERT_NE(check->GetComponent<TrackObjectSpec>(), nullptr);
  EXPECT_EQ(check->GetComponent<TrackObjectSpec>()->data.kind, TrackObjectKind::CheckPoint);
  ASSERT_NE(At(gate, "normalParticle"), nullptr);
  ASSERT_NE(At(gate, "roundCheck"), nullptr);
  GameObject* burst = At(gate, "activeParticle");
  ASSERT_NE(burst, nullptr);
  EXPECT_FALSE(burst->activeSelf());
  EXPECT_NE(burst->GetComponent<ParticleSystem>(), nullptr);

  GameObject* finish = At(root, "Objects/FinishPoint");
  ASSERT_NE(finish, nullptr);
  EXPECT_TRUE(finish->GetComponent<BoxCollider>()->isTrigger);
  ASSERT_NE(At(finish, "animFinish"), nullptr);
  EXPECT_FALSE(At(finish, "animFinish")->activeSelf());

  // Triggers report a car and let it through, while the obstacle and SpiderMan stay solid. The
  // lookup asks for the Collider base class, so a row holds whatever shape the object has.
  struct Expect {
    const char* path;
    bool trigger;
  };
  for (const Expect& e :
       {Expect{"Objects/FailPoint", true}, Expect{"Objects/Coin", true},
        Expect{"Objects/Star", true}, Expect{"Objects/BoxDestructible", true},
        Expect{"Objects/Obstacle", false}, Expect{"Objects/SpiderMan", false},
        Expect{"CameraZones/TriggerChangeCamera", true}, Expect{"CameraZones/FixCamera", true}}) {
    GameObject* g = At(root, e.path);
    ASSERT_NE(g, nullptr) << e.path;
    auto* c = g->GetComponent<Collider>();
    ASSERT_NE(c, nullptr) << e.path;
    EXPECT_EQ(c->isTrigger, e.trigger) << e.path;
    ASSERT_NE(g->GetComponent<TrackObjectSpec>(), nullptr) << e.path;
  }
  // The coin's own collider is a box, as the pick-up disables it by that kind.
  EXPECT_NE(At(root, "Objects/Coin")->GetComponent<BoxCollider>(), nullptr);
  EXPECT_EQ(At(root, "Objects/FailPoint")->GetComponent<MeshRenderer>(), nullptr);  // unseen
  EXPECT_EQ(At(root, "CameraZones/TriggerChangeCamera")->GetComponent<TrackObjectSpec>()->data.type,
            ChangeType::TPS);
  EXPECT_TRUE(At(root, "CameraZones/FixCamera")->GetComponent<TrackObjectSpec>()->data.addForce);

  GameObject* lights = At(root, "Objects/TrafficLights");
  ASSERT_NE(lights, nullptr);
  EXPECT_FLOAT_EQ(lights->GetComponent<TrackObjectSpec>()->data.delayTime, 3);
  MeshRenderer* red1 = At(lights, "redLight1")->GetComponent<MeshRenderer>();
  MeshRenderer* red2 = At(lights, "redLight2")->GetComponent<MeshRenderer>();
  MeshRenderer* green = At(lights, "greenLight")->GetComponent<MeshRenderer>();
  ASSERT_TRUE(red1 && red2 && green);
  EXPECT_EQ(red1->sharedMaterial()->color, Color(1, 0, 0, 1));
  // The pointers are compared, not the colours: with one shared material, recolouring one red
  // light would change the other as well.
  EXPECT_NE(red1->sharedMaterial(), red2->sharedMaterial());  // each recoloured on its own
}

TEST_F(TrackBuilderTest, TemplateBuildsAFreshTreeEachTime) {
  // The second argument names the root of each copy. Without it the root is called "Track", as the
  // first test of this fixture expects.
  Template t = BuildTrackTemplate(RampTrack(), "Level 3");
  GameObject* a = engine.Instantiate(t, {100, 0, 0}, Quaternion::identity());
  GameObject* b = engine.Instantiate(t);
  EXPECT_EQ(a->name, "Level 3");
  ASSERT_NE(a, b);
  EXPECT_EQ(At(a, "Pieces/road")->transform().position(), Vector3(100, -0.5f, 50));
  EXPECT_EQ(At(b, "Pieces/road")->transform().position(), Vector3(0, -0.5f, 50));
  // Two start points show that each copy has its own objects. The road positions above show that
  // moving one copy by 100 leaves the other in place.
  EXPECT_EQ(engine.FindGameObjectsWithTag("StartPoint").size(), 2u);
}

TEST_F(TrackBuilderTest, RampRisesAlongItsFrontAndABallRollsDownIt) {
  BuildLevel(RampTrack());
  engine.RunFrames(1);
  // Halfway up: 2 m high, the surface tilted back by the ramp's slope (atan(4 / 20)).
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 10, 30}, Vector3::down(), 20, hit));
  EXPECT_NEAR(hit.point.y, 2, kHullMargin);
  // The rise of 4 over 20 gives about 11.3 degrees. The front of the wedge climbs along +z, so its
  // normal leans back towards -z, to about (0, 0.98, -0.2).
  float slope = WedgeSlopeDegrees({14, 4, 20}) * Mathf::Deg2Rad;
  EXPECT_NEAR(hit.normal.y, std::cos(slope), 0.01f);
  EXPECT_NEAR(hit.normal.z, -std::sin(slope), 0.01f);
  // At z 39 the ramp has climbed 19 of its 20 metres, so the surface is at 4 * 19 / 20 = 3.8.
  ASSERT_TRUE(physics.Raycast({0, 10, 39}, Vector3::down(), 20, hit));
  EXPECT_NEAR(hit.point.y, 3.8f, kHullMargin);

  GameObject* ball = engine.CreateObject("Ball");
  // The radius is 0.5 and the centre is 0.6 above the surface, so the ball starts clear of the
  // ramp and drops less than a tenth of a metre onto it.
  ball->transform().SetPosition({0, 3.4f, 34});  // just above the slope, 2.8 m up there
  ball->AddComponent<Rigidbody>()->mass = 5;
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  // Rolling, a ball speeds up at 5/7 g sin(slope), 1.4 m/s^2 here: about 6 m in 3 s.
  engine.RunSeconds(3);
  Vector3 p = ball->transform().position();
  // From z 34, about 6 m of rolling ends near z 28, so the limit of 29 leaves about a metre for
  // friction and the first drop.
  EXPECT_LT(p.z, 29) << "the ball should roll back down the slope";
  EXPECT_LT(p.y, 2.6f);
  // 4 * (p.z - 20) / 20 is the ramp's height below the ball. A resting centre is about 0.51 above
  // it, so 0.4 allows a tenth of a metre of sinking.
  EXPECT_GT(p.y, 4 * (p.z - 20) / 20 + 0.4f) << "and stay on top of the ramp, not sink into it";
  // 1.4 m/s^2 for 3 seconds gives about 4 m/s, so 2 is a loose lower limit that still rules out a
  // ball that has stopped.
  EXPECT_LT(ball->GetComponent<Rigidbody>()->velocity().z, -2);
}

// Added to the trigger's own object, this keeps one name for each enter call. The length of the
// list therefore also shows whether a pass was reported more than once.
class EnterLog : public Component {
 public:
  void OnTriggerEnter(Collider* other) override { entered.push_back(other->name()); }
  std::vector<std::string> entered;
};

TEST_F(TrackBuilderTest, GateTriggerHearsABodyPassing) {
  GameObject* root = BuildLevel(RampTrack());
  auto* log = At(root, "Objects/CheckPointGate/CheckPoint")->AddComponent<EnterLog>();
  GameObject* car = engine.CreateObject("Car");
  // The gate is turned 90 degrees, so its 16 m width lies along z, from 52 to 68. The car, 4 m
  // long, starts inside it at z 55 and is well beyond it at z 75 after the second.
  car->transform().SetPosition({0, 1, 55});
  // Without gravity the car keeps its height and speed. It spans y 0.4 to 1.6, above the road and
  // inside the 6 m high trigger.
  car->AddComponent<Rigidbody>()->useGravity = false;
  car->AddComponent<BoxCollider>()->size = {1.8f, 1.2f, 4};
  car->GetComponent<Rigidbody>()->SetVelocity({0, 0, 20});
  engine.RunSeconds(1);
  ASSERT_EQ(log->entered.size(), 1u);
  EXPECT_EQ(log->entered[0], "Car");
}

}  // namespace
