// Rigid bodies: gravity, resting, kinematic bodies, forces, teleports, compounds and sleep.

#include <cmath>

#include "platform/physics/physics_test_util.h"

namespace {

// The cases build objects through the engine, advance time with RunFrames or RunSeconds, then
// compare what the transform, the Rigidbody and, in places, a raycast report. Changes to a
// component or transform are mostly judged after a frame has run, because that is when they have
// to reach the simulation. The expected numbers rest on a frame of 1/60 s.
class BodiesTest : public PhysicsTest {};

// The parameter is the longest allowed substep in seconds, so the same fall is held to the same
// tolerances at each step size.
class FallingBoxTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(FallingBoxTest, LandsOnTheGroundAndRests) {
  // Set before the first frame, so the whole fall uses this step size.
  physics.maxSubStep = GetParam();
  Ground();
  GameObject* box = Box("Box", {0, 3, 0});

  // Velocity is updated before position, so n steps of h drop the box by g h^2 n(n+1)/2. That is
  // 1.267 for 30 steps of 1/60 and 1.236 for 120 steps of 1/240, giving heights of 1.733 and
  // 1.764. The tolerance around 1.75 has to admit both.
  engine.RunSeconds(0.5f);
  // Free fall for half a second: 3 - g t^2 / 2 = 1.77 (the integrator lands a little lower).
  EXPECT_NEAR(box->transform().position().y, 1.75f, 0.05f);
  EXPECT_NEAR(Body(box)->velocity().y, -4.9f, 0.1f);

  // A fall of 2.5 m takes about 0.71 s, so most of this time is left for the box to settle. It
  // rests with its centre half a box height above the ground.
  engine.RunSeconds(3);
  ExpectNear(box->transform().position(), {0, 0.5f, 0}, 0.02f);
  EXPECT_LT(Body(box)->velocity().magnitude(), 0.05f);
  EXPECT_LT(Quaternion::Angle(box->transform().rotation(), Quaternion::identity()), 1.0f);
  // The transform and the body agree.
  ExpectNear(Body(box)->position(), box->transform().position(), 1e-5f);
}

// With frames of 1/60 s, the first value needs one step per frame and the second needs four.
INSTANTIATE_TEST_SUITE_P(SubSteps, FallingBoxTest, ::testing::Values(1.0f / 60, 1.0f / 240));

TEST_F(BodiesTest, KinematicBodyIgnoresGravityAndFollowsItsTransform) {
  Ground();
  GameObject* lift = Box("Lift", {0, 2, 0});
  Body(lift)->isKinematic = true;

  engine.RunSeconds(1);
  // These comparisons are exact on purpose: a kinematic body is not integrated, so even a tiny
  // drift means that gravity or the solver has touched it.
  EXPECT_EQ(lift->transform().position(), Vector3(0, 2, 0));
  EXPECT_EQ(Body(lift)->position(), Vector3(0, 2, 0));
  EXPECT_EQ(Body(lift)->velocity(), Vector3::zero());

  // Here the transform is the input and the body has to follow. The frame after it must carry the
  // new pose over without the body's old pose being written back.
  lift->transform().SetPosition({5, 2, 0});
  lift->transform().SetRotation(Quaternion::Euler(0, 30, 0));
  engine.RunFrames(1);
  EXPECT_EQ(lift->transform().position(), Vector3(5, 2, 0));
  ExpectNear(Body(lift)->position(), {5, 2, 0}, 1e-5f);
  EXPECT_LT(Quaternion::Angle(Body(lift)->rotation(), Quaternion::Euler(0, 30, 0)), 0.01f);
  RaycastHit hit;
  // The ray proves that the collision shape moved too, not just the reported pose. The top face is
  // at 2 + 0.5 = 2.5, and a turn about Y does not change that height.
  ASSERT_TRUE(physics.Raycast({5, 10, 0}, Vector3::down(), 20, hit));
  EXPECT_EQ(hit.gameObject, lift);
  EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
}

// The pusher's leading face starts at x = 0.5 and the crate's near face at 0.7, so contact begins
// after about four moves of 0.05. Gravity is off for both, which leaves the push as the only cause
// of motion.
TEST_F(BodiesTest, KinematicMovePositionPushesADynamicBody) {
  GameObject* pusher = Box("Pusher", {0, 0.5f, 0});
  Body(pusher)->isKinematic = true;
  Body(pusher)->useGravity = false;
  GameObject* crate = Box("Crate", {1.2f, 0.5f, 0});
  Body(crate)->useGravity = false;
  engine.RunFrames(1);

  for (int i = 0; i < 30; ++i) {
    // The target is built from the transform, so each move relies on the previous frame having
    // written the body's pose back. Thirty moves of 0.05 add up to 1.5.
    Body(pusher)->MovePosition(pusher->transform().position() + Vector3(3.0f / 60, 0, 0));
    engine.RunFrames(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, 1.5f, 1e-4f);
  EXPECT_GT(crate->transform().position().x, 2.0f);  // shoved ahead, not passed through
  // The crate must have gained speed from the pusher's 3 units per second, not merely have been
  // shifted out of the overlap.
  EXPECT_GT(Body(crate)->velocity().x, 1.0f);
}

TEST_F(BodiesTest, TurningKinematicFreezesABodyAndReleasingItStartsAtRest) {
  GameObject* car = Box("Car", {0, 10, 0});
  engine.RunSeconds(0.5f);
  Body(car)->isKinematic = true;
  // One frame lets the switch take effect before the height is recorded, as the exact comparison
  // below allows no further movement.
  engine.RunFrames(1);
  float frozenAt = car->transform().position().y;
  engine.RunSeconds(1);
  EXPECT_EQ(car->transform().position().y, frozenAt);

  // The body was falling at about 4.9 m/s when it was frozen. A speed of only 0.16 after the
  // release shows that the old velocity was dropped and not resumed.
  Body(car)->isKinematic = false;
  engine.RunFrames(1);
  EXPECT_NEAR(Body(car)->velocity().y, -9.81f / 60, 1e-3f);  // one step of gravity from rest

  // A velocity given together with the release is kept.
  Body(car)->isKinematic = true;
  engine.RunFrames(1);
  Body(car)->isKinematic = false;
  // The velocity is set after the flag is cleared but before a frame runs, so handling the release
  // in that frame must not zero it. Gravity acts on y alone, which leaves x at 5.
  Body(car)->SetVelocity({5, 0, 0});
  engine.RunFrames(1);
  EXPECT_NEAR(Body(car)->velocity().x, 5, 1e-4f);
}

// One row per force mode, with results worked out for a single step of 1/60 s.
struct ForceCase {
  const char* name;
  ForceMode mode;
  float expectedVelocity;  // after one step, for 4 units on 2 kg
  float expectedSpin;  // after one step, for 1 unit about Y on a 2 kg ball of radius 0.5 (I = 0.2)
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, ChangesVelocityByTheModesRule) {
  const ForceCase& c = GetParam();
  GameObject* ball = engine.CreateObject("Ball");
  auto* rb = ball->AddComponent<Rigidbody>();
  // Mass and radius fix the inertia of the solid ball: 2/5 m r^2 = 0.4 * 2 * 0.25 = 0.2. The
  // expected spins depend on it, so changing either value means changing the table.
  rb->mass = 2;
  rb->useGravity = false;
  // Angular drag would take a little off the spin within the same step and blur the comparison.
  rb->angularDrag = 0;
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  engine.RunFrames(1);

  rb->AddForce({4, 0, 0}, c.mode);
  rb->AddTorque({0, 1, 0}, c.mode);
  EXPECT_EQ(rb->velocity(), Vector3::zero());  // nothing happens before the step
  engine.RunFrames(1);
  ExpectNear(rb->velocity(), {c.expectedVelocity, 0, 0}, 1e-4f);
  ExpectNear(rb->angularVelocity(), {0, c.expectedSpin, 0}, 1e-3f);
  engine.RunFrames(1);  // forces last one step; the velocity stays
  ExpectNear(rb->velocity(), {c.expectedVelocity, 0, 0}, 1e-4f);
}

// Force and Acceleration are multiplied by the step length, Impulse and VelocityChange are not.
// Force and Impulse are divided by mass, or by inertia for the spin; the other two ignore both. So
// 4 units give 4 / 2 / 60 = 0.033 as a Force but 2 as an Impulse, and 1 unit of torque gives a
// spin of 5 as an Impulse but 1 as a VelocityChange.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, 4.0f / 2 / 60, 1.0f / 0.2f / 60},
                      ForceCase{"Acceleration", ForceMode::Acceleration, 4.0f / 60, 1.0f / 60},
                      ForceCase{"Impulse", ForceMode::Impulse, 4.0f / 2, 1.0f / 0.2f},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, 4.0f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodiesTest, ForceAtAPointAlsoTurnsTheBody) {
  GameObject* ball = engine.CreateObject("Ball");
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->useGravity = false;
  ball->AddComponent<SphereCollider>();
  engine.RunFrames(1);
  // The point lies one unit off the centre along x. The linear result is the same as for a push
  // through the centre, and the offset only adds spin.
  rb->AddForceAtPosition({0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);  // r x F = (0, -1, 0)
  engine.RunFrames(1);
  EXPECT_NEAR(rb->velocity().z, 1, 1e-4f);
  EXPECT_LT(rb->angularVelocity().y, -1);
}

TEST_F(BodiesTest, ConstraintsFreezeAxes) {
  GameObject* g = Box("Box", {0, 5, 0});
  Rigidbody* rb = Body(g);
  rb->useGravity = false;
  rb->constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation;
  // The push has a part along the frozen x axis and a part along the free y axis, so the test
  // catches both a constraint that is ignored and one that stops too much.
  rb->AddForce({3, 2, 0}, ForceMode::VelocityChange);
  // Torque about all three axes means that a rotation axis left unfrozen would show up as spin.
  rb->AddTorque({1, 1, 1}, ForceMode::VelocityChange);
  engine.RunFrames(1);
  ExpectNear(rb->velocity(), {0, 2, 0}, 1e-5f);
  EXPECT_EQ(rb->angularVelocity(), Vector3::zero());
}

TEST_F(BodiesTest, DragSlowsABodyDown) {
  GameObject* g = Box("Box", {0, 5, 0});
  Rigidbody* rb = Body(g);
  rb->useGravity = false;
  // The tolerance is narrow enough to tell the per-step rule from plain exponential decay, which
  // would give 10 / e = 3.68.
  rb->drag = 1;
  rb->SetVelocity({10, 0, 0});
  engine.RunSeconds(1);
  // v / (1 + drag h) per step: 10 / (1 + 1/60)^60 = 3.72
  EXPECT_NEAR(rb->velocity().x, 3.72f, 0.03f);
}

TEST_F(BodiesTest, SettingTheTransformTeleportsTheBody) {
  Ground();
  GameObject* box = Box("Box", {0, 0.5f, 0});
  engine.RunSeconds(1);
  // The box has been resting for a second, so the jump must reach a body that may have little or
  // no motion left.
  box->transform().SetPosition({10, 5, 0});
  engine.RunFrames(1);
  EXPECT_NEAR(Body(box)->position().x, 10, 1e-4f);
  // The frame after the jump already includes one step of gravity, about 9.81 / 3600 = 0.003, so y
  // gets a wider tolerance than x.
  EXPECT_NEAR(Body(box)->position().y, 5, 0.01f);
  RaycastHit hit;
  // The ray is long enough to reach the ground as well, so hitting the box first shows that its
  // shape arrived with it.
  ASSERT_TRUE(physics.Raycast({10, 20, 0}, Vector3::down(), 30, hit));
  EXPECT_EQ(hit.gameObject, box);

  engine.RunSeconds(3);  // falls from there and lands again
  ExpectNear(box->transform().position(), {10, 0.5f, 0}, 0.02f);
}

TEST_F(BodiesTest, ABodyOnAChildObjectFollowsItsParentsMoves) {
  GameObject* rig = engine.CreateObject("Rig");
  GameObject* box = engine.CreateObject("Box", rig);
  box->AddComponent<Rigidbody>()->useGravity = false;
  box->AddComponent<BoxCollider>();
  box->transform().SetLocalPosition({1, 0, 0});
  engine.RunFrames(1);
  rig->transform().SetPosition({0, 0, 5});  // the child's own transform is untouched
  engine.RunFrames(1);
  // The expected position is the parent's move plus the child's local offset. A check that looked
  // only at the child's local values would miss this move.
  ExpectNear(Body(box)->position(), {1, 0, 5}, 1e-5f);
}

// The body sits on the parent while the boxes sit on two children that have no body of their own.
TEST_F(BodiesTest, ChildCollidersCombineIntoOneBody) {
  Ground();
  GameObject* car = engine.CreateObject("Car");
  car->transform().SetPosition({0, 2, 0});
  auto* rb = car->AddComponent<Rigidbody>();
  GameObject* front = engine.CreateObject("Front", car);
  front->transform().SetLocalPosition({0, 0, 1});
  front->AddComponent<BoxCollider>();
  GameObject* back = engine.CreateObject("Back", car);
  back->transform().SetLocalPosition({0, 0, -1});
  back->AddComponent<BoxCollider>();

  engine.RunSeconds(3);
  // Equal boxes at z = 1 and z = -1 balance at the car's origin, which is also why it lands flat
  // instead of tipping.
  ExpectNear(rb->centerOfMass(), {0, 0, 0}, 1e-5f);
  ExpectNear(car->transform().position(), {0, 0.5f, 0}, 0.02f);
  EXPECT_LT(Quaternion::Angle(car->transform().rotation(), Quaternion::identity()), 1.0f);
  EXPECT_EQ(front->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
  // The child objects' transforms ride with the body.
  ExpectNear(back->transform().position(), {0, 0.5f, -1}, 0.02f);

  RaycastHit hit;
  // The ray comes down over the back box only. The collider and gameObject of the hit name the
  // child that was struck, while rigidbody names the body on the parent.
  ASSERT_TRUE(physics.Raycast({0, 5, -1}, Vector3::down(), 10, hit));
  EXPECT_EQ(hit.collider, back->GetComponent<BoxCollider>());
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_EQ(hit.gameObject, back);
}

TEST_F(BodiesTest, CentreOfMassFollowsTheCollidersOrTheCaller) {
  GameObject* g = engine.CreateObject("Hammer");
  auto* rb = g->AddComponent<Rigidbody>();
  rb->useGravity = false;
  auto* head = g->AddComponent<BoxCollider>();
  head->center = {0, 1, 0};
  head->size = {2, 2, 2};                               // volume 8
  g->AddComponent<BoxCollider>()->center = {0, -1, 0};  // volume 1
  engine.RunFrames(1);
  // Each box counts by its volume: (8 * 1 + 1 * -1) / 9 = 7/9. The object stands at the origin
  // unrotated, so the local and world values agree.
  ExpectNear(rb->centerOfMass(), {0, 7.0f / 9, 0}, 1e-4f);
  ExpectNear(rb->worldCenterOfMass(), {0, 7.0f / 9, 0}, 1e-4f);

  // A centre given by the caller replaces the computed one until ResetCenterOfMass, after which
  // the value must be worked out from the colliders again.
  rb->SetCenterOfMass({0, -1, 0});
  engine.RunFrames(1);
  ExpectNear(rb->worldCenterOfMass(), {0, -1, 0}, 1e-4f);
  ExpectNear(g->transform().position(), {0, 0, 0}, 1e-4f);  // the object does not jump
  rb->ResetCenterOfMass();
  engine.RunFrames(1);
  ExpectNear(rb->centerOfMass(), {0, 7.0f / 9, 0}, 1e-4f);
}

TEST_F(BodiesTest, AddingARigidbodyLaterTurnsStaticCollidersIntoItsShapes) {
  Ground();
  GameObject* crate = StaticBox("Crate", {0, 3, 0}, {1, 1, 1});
  engine.RunSeconds(0.5f);
  EXPECT_EQ(crate->transform().position().y, 3);  // static: it hangs there

  // The collider is already in the world as a static one, so it has to be taken over by the new
  // body. Otherwise the crate would go on hanging at y = 3.
  auto* rb = crate->AddComponent<Rigidbody>();
  engine.RunSeconds(3);
  EXPECT_EQ(crate->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);

  engine.DestroyImmediate(rb);  // and static again, where it lies
  engine.RunSeconds(0.5f);
  EXPECT_EQ(crate->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
  // Losing the body must not take the collider out of the world, so the ray has to find the crate
  // where it came to rest.
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 5, 0}, Vector3::down(), 10, hit));
  EXPECT_EQ(hit.gameObject, crate);
}

TEST_F(BodiesTest, ScaleSizesTheShapes) {
  Ground();
  GameObject* g = Box("Big", {0, 5, 0});
  // A box one unit high scaled by 3 has a half height of 1.5, which is where its centre must come
  // to rest.
  g->transform().SetLocalScale({2, 3, 2});
  engine.RunSeconds(3);
  EXPECT_NEAR(g->transform().position().y, 1.5f, 0.02f);
}

TEST_F(BodiesTest, MeshCollidersAsStaticGroundAndAsConvexBodies) {
  // Two triangles form a flat square at y = 0. The floor has no Rigidbody, so it stays put as
  // static ground.
  GameObject* floor = engine.CreateObject("Floor");
  floor->AddComponent<MeshCollider>()->SetMesh(
      {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 1, 2, 0, 2, 3});
  GameObject* rock = engine.CreateObject("Rock");
  rock->transform().SetPosition({2, 3, 2});
  rock->AddComponent<Rigidbody>();
  auto* hull = rock->AddComponent<MeshCollider>();
  // The rock moves, so its mesh is used as a convex hull and not as a triangle surface.
  hull->convex = true;
  std::vector<Vector3> cube;
  // Three bits of i pick the signs of x, y and z, which yields the eight corners. For example i =
  // 5 sets bits 1 and 4 and gives (0.5, -0.5, 0.5).
  for (int i = 0; i < 8; ++i)
    cube.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  // A hull is defined by its points alone, so the index list may be empty.
  hull->SetMesh(cube, {});

  engine.RunSeconds(3);
  // A hull carries Bullet's collision margin (4 cm) outside its points.
  EXPECT_NEAR(rock->transform().position().y, 0.5f, 0.06f);
  EXPECT_LT(Body(rock)->velocity().magnitude(), 0.05f);
}

TEST_F(BodiesTest, BrokenMeshesAreReportedAndLeftOut) {
  // The capture has to exist before the frame in which the mesh is reported.
  LogCapture log;
  GameObject* g = engine.CreateObject("Bad");
  auto* mesh = g->AddComponent<MeshCollider>();
  // The indices are wrong in two ways: 7 is past the last of three vertices, and four indices do
  // not make whole triangles.
  mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7, 2});
  engine.RunFrames(1);
  EXPECT_TRUE(log.Contains("MeshCollider on 'Bad'"));
  EXPECT_FALSE(mesh->isInWorld());
  RaycastHit hit;
  // The ray passes through the triangle that the three vertices would span, so a miss shows that
  // no part of the mesh was built.
  EXPECT_FALSE(physics.Raycast({0.2f, 1, 0.2f}, Vector3::down(), 5, hit));
}

TEST_F(BodiesTest, ARestingBodySleepsAndWakesWhenItsSupportGoes) {
  GameObject* ground = Ground();
  GameObject* box = Box("Box", {0, 0.5f, 0});
  // The box starts at its resting height, so these seconds serve to settle it and let it fall
  // asleep.
  engine.RunSeconds(4);
  EXPECT_TRUE(Body(box)->IsSleeping());

  // A sleeping body is not simulated, so removing its support has to wake it or it would hang in
  // the air. Half a second of falling from 0.5 takes it to about -0.7.
  ground->GetComponent<BoxCollider>()->SetEnabled(false);
  engine.RunSeconds(0.5f);
  EXPECT_FALSE(Body(box)->IsSleeping());
  EXPECT_LT(box->transform().position().y, 0);
}

TEST_F(BodiesTest, AZeroSleepThresholdKeepsABodyAwake) {
  Ground();
  GameObject* box = Box("Box", {0, 0.5f, 0});
  // The scene and the running time match the sleeping case above, so the threshold is the only
  // difference that can keep the body awake.
  Body(box)->sleepThreshold = 0;
  engine.RunSeconds(4);
  EXPECT_FALSE(Body(box)->IsSleeping());
}

TEST_F(BodiesTest, SleepHoldsABodyUntilWakeUp) {
  GameObject* box = Box("Box", {0, 5, 0});
  engine.RunFrames(1);
  // The box is in mid-air with nothing under it, so only the sleep state can hold it there.
  Body(box)->Sleep();
  float y = box->transform().position().y;
  engine.RunSeconds(0.5f);
  EXPECT_EQ(box->transform().position().y, y);
  Body(box)->WakeUp();
  engine.RunSeconds(0.5f);
  // Half a second of free fall covers about 1.2 units, so the margin of 0.5 clearly separates
  // falling from hanging.
  EXPECT_LT(box->transform().position().y, y - 0.5f);
}

TEST_F(BodiesTest, IgnoredLayersPassThroughEachOther) {
  GameObject* ground = Ground();
  ground->SetLayer(9);
  GameObject* ghost = Box("Ghost", {0, 1, 0});
  ghost->SetLayer(8);
  // This box keeps its default layer and acts as the control: the ground must still stop whatever
  // is not on layer 8.
  GameObject* solid = Box("Solid", {3, 1, 0});
  physics.IgnoreLayerCollision(8, 9);
  // The pair was set as (8, 9) and is read as (9, 8), because the rule has no direction.
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(9, 8));
  engine.RunSeconds(1);
  EXPECT_LT(ghost->transform().position().y, -1);
  EXPECT_NEAR(solid->transform().position().y, 0.5f, 0.02f);
}

TEST_F(BodiesTest, SetGravityReachesSleepingBodies) {
  Ground();
  GameObject* box = Box("Box", {0, 0.5f, 0});
  engine.RunSeconds(4);
  ASSERT_TRUE(Body(box)->IsSleeping());
  // Gravity now points up. A sleeping body would not feel the change, so setting it must also wake
  // bodies. One second then lifts the box by about 4.9.
  physics.SetGravity({0, 9.81f, 0});
  engine.RunSeconds(1);
  EXPECT_GT(box->transform().position().y, 3);
}

TEST_F(BodiesTest, DestroyedAndDisabledBodiesLeaveTheWorld) {
  Ground();
  // Counted after the ground exists and before the boxes do, so the last check shows that both
  // boxes were fully released.
  size_t before = LiveObjectCount();
  GameObject* a = Box("A", {0, 2, 0});
  GameObject* b = Box("B", {3, 2, 0});
  engine.RunFrames(2);
  EXPECT_EQ(physics.bodyCount(), 2u);
  // The counts below are read without running a frame, so deactivation must take the body and its
  // collider out at once.
  b->SetActive(false);
  EXPECT_EQ(physics.bodyCount(), 1u);
  EXPECT_EQ(physics.colliderCount(), 2u);  // ground and A
  // Destroy takes effect later, hence the frames that follow. B has already left the world when it
  // is destroyed, so this also covers removing an inactive body.
  engine.Destroy(a);
  engine.Destroy(b);
  engine.RunFrames(2);
  EXPECT_EQ(physics.bodyCount(), 0u);
  EXPECT_EQ(physics.colliderCount(), 1u);
  EXPECT_EQ(LiveObjectCount(), before);
}

}  // namespace
