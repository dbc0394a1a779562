// Casts: hit points and normals, filters (triggers, layers, an ignored body), line and sphere
// casts, and what a cast sees right after the world changed.

#include <cmath>

#include "platform/physics/physics_test_util.h"

namespace {

// Adds nothing to PhysicsTest but a name of its own for the suite. gtest builds the fixture anew
// for every test, so each one starts with an engine that holds no colliders.
class QueriesTest : public PhysicsTest {};

TEST_F(QueriesTest, RaycastReportsWhereAndWhatItHit) {
  GameObject* ground = Ground();
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({1, 5, 2}, {0, -2, 0}, 10, hit));  // direction need not be unit
  ExpectNear(hit.point, {1, 0, 2}, 1e-4f);
  ExpectNear(hit.normal, {0, 1, 0}, 1e-4f);
  // The distance is in world units, not in multiples of the direction given. From y = 5 to the
  // slab's top at 0 it is 5, although the direction is 2 long and the ray equation would be solved
  // at 2.5.
  EXPECT_NEAR(hit.distance, 5, 1e-4f);
  EXPECT_EQ(hit.collider, ground->GetComponent<Collider>());
  EXPECT_EQ(hit.gameObject, ground);
  // Ground() adds a collider but no Rigidbody, so the hit has no body to report.
  EXPECT_EQ(hit.rigidbody, nullptr);

  EXPECT_FALSE(physics.Raycast({1, 5, 2}, Vector3::down(), 4.9f, hit));  // too short
  EXPECT_FALSE(physics.Raycast({1, 5, 2}, Vector3::up(), 100, hit));
}

// Bullet's own box test drifts with the box's size; far out on a slab kilometres wide the hit
// must still lie on the surface, for straight and slanted rays and for RaycastAll.
TEST_F(QueriesTest, RaycastOnAWideSlabHitsItsSurfaceExactly) {
  StaticBox("Slab", {0, -0.5f, 0}, {5000, 1, 5000});
  // The slab reaches from -2500 to 2500 in x and z, so the second and third origins stand over its
  // far corners, where an error that grows with size shows most.
  for (Vector3 origin : {Vector3{0, 1, 0}, Vector3{2250, 3, -2000}, Vector3{-2400, 0.5f, 2300}}) {
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast(origin, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-4f);
    EXPECT_NEAR(hit.distance, origin.y, 1e-4f);
    ExpectNear(hit.normal, {0, 1, 0}, 1e-5f);
    // The slant moves the ray 0.3 in x and 0.1 in z for each unit it drops. From y = 3 that is 0.9
    // and 0.3, so it still lands on the slab, after about 3.15 units of the 10 allowed.
    ASSERT_TRUE(physics.Raycast(origin, {0.3f, -1, 0.1f}, 10, hit));
    EXPECT_NEAR(hit.point.y, 0, 1e-4f);
    std::vector<RaycastHit> all = physics.RaycastAll(origin, {0, -1, 0}, 10);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NEAR(all[0].point.y, 0, 1e-4f);
  }
  RaycastHit inside;
  EXPECT_FALSE(physics.Raycast({0, -0.5f, 0}, {0, -1, 0}, 10, inside));  // starts in the slab
}

// One row of the table below. `build` gives a fresh object its collider, then a ray from `origin`
// along `direction` must meet the surface at `point` with `normal`. The lambdas capture nothing,
// which is what lets them convert to a plain function pointer.
struct ShapeCase {
  const char* name;
  void (*build)(GameObject*);
  Vector3 origin, direction;
  Vector3 point, normal;
};

// WithParamInterface is mixed in beside the fixture because PhysicsTest already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class ShapeHitTest : public QueriesTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeHitTest, HitsTheSurfaceWithItsNormal) {
  const ShapeCase& c = GetParam();
  GameObject* g = engine.CreateObject(c.name);
  c.build(g);
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast(c.origin, c.direction, 50, hit));
  EXPECT_EQ(hit.gameObject, g);
  ExpectNear(hit.point, c.point, 2e-3f);
  ExpectNear(hit.normal, c.normal, 2e-3f);
  // The expected distance is worked out from the row, so a row can't contradict itself. It holds
  // only if `point` lies on the ray.
  EXPECT_NEAR(hit.distance, Vector3::Distance(c.origin, c.point), 2e-3f);
}

// The row names become test names through the lambda at the end, so they must be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeHitTest,
    ::testing::Values(
        ShapeCase{"BoxSide",
                  [](GameObject* g) { g->AddComponent<BoxCollider>(); },
                  {5, 0, 0},
                  {-1, 0, 0},
                  {0.5f, 0, 0},
                  {1, 0, 0}},
        ShapeCase{"OffsetCentre",
                  [](GameObject* g) {
                    // The ray comes down at z = 2. Without the offset the unit box would end at z
                    // = 0.5 and the ray would miss it.
                    g->AddComponent<BoxCollider>()->center = {0, 0, 2};
                  },
                  {0, 5, 2},
                  {0, -1, 0},
                  {0, 0.5f, 2},
                  {0, 1, 0}},
        ShapeCase{"ScaledBox",
                  [](GameObject* g) {
                    // The scale makes the unit box 3 high and moves its centre from 1 to 3, so it
                    // spans y = 1.5 to 4.5. With an unscaled centre the top would be at 2.5.
                    g->transform().SetLocalScale({1, 3, 1});
                    g->AddComponent<BoxCollider>()->center = {0, 1, 0};  // scaled too: 3 up
                  },
                  {0, 10, 0},
                  {0, -1, 0},
                  {0, 4.5f, 0},
                  {0, 1, 0}},
        ShapeCase{"RotatedBox",
                  [](GameObject* g) {
                    g->transform().SetRotation(Quaternion::Euler(0, 90, 0));
                    // Half of the length 4 is 2, the x at which the ray must stop. Unrotated, the
                    // box would be met at 0.5.
                    g->AddComponent<BoxCollider>()->size = {1, 1, 4};  // now long along X
                  },
                  {10, 0, 0},
                  {-1, 0, 0},
                  {2, 0, 0},
                  {1, 0, 0}},
        ShapeCase{"Sphere",
                  [](GameObject* g) {
                    g->transform().SetPosition({0, 1, 0});
                    g->AddComponent<SphereCollider>()->radius = 2;
                  },
                  {0, 1, 10},
                  {0, 0, -1},
                  {0, 1, 2},
                  {0, 0, 1}},
        ShapeCase{"CapsuleAlongX",
                  [](GameObject* g) {
                    auto* c = g->AddComponent<CapsuleCollider>();
                    c->direction = 0;
                    // The height includes the round caps, so the tip is at 4 / 2 = 2. If the
                    // radius came on top, the hit would be at 2.5.
                    c->height = 4;
                    c->radius = 0.5f;
                  },
                  {10, 0, 0},
                  {-1, 0, 0},
                  {2, 0, 0},
                  {1, 0, 0}},
        ShapeCase{"TriangleMesh",
                  [](GameObject* g) {
                    g->transform().SetPosition({0, 1, 0});
                    // The cross product of the triangle's first two edges, (10, 0, 0) and (5, 0,
                    // 10), points down, yet the ray comes from above. The cast must hit this
                    // winding too, and its normal must face the ray.
                    g->AddComponent<MeshCollider>()->SetMesh({{-5, 0, -5}, {5, 0, -5}, {0, 0, 5}},
                                                             {0, 1, 2});
                  },
                  {0, 5, 0},
                  {0, -1, 0},
                  {0, 1, 0},
                  {0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueriesTest, TriggersAreSkippedUnlessAskedFor) {
  Ground();
  // The zone spans y = 1 to 3 and lies between the ray's start and the ground, so only the filter
  // can let the ray through.
  GameObject* zone = StaticBox("Zone", {0, 2, 0}, {2, 2, 2}, true);
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit));
  EXPECT_EQ(hit.gameObject->name, "Ground");
  ASSERT_TRUE(
      physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit, PhysicsSystem::AllLayers, true));
  EXPECT_EQ(hit.gameObject, zone);
  EXPECT_NEAR(hit.point.y, 3, 1e-3f);
}

TEST_F(QueriesTest, AGivenBodyIsSkippedWithAllItsColliders) {
  Ground();
  GameObject* car = Box("Car", {0, 2, 0});
  Body(car)->isKinematic = true;
  // The roof has no Rigidbody of its own and so belongs to the car's body: a hit on it names the
  // roof as the object and the car's body as the rigidbody.
  GameObject* roof = engine.CreateObject("Roof", car);
  roof->transform().SetLocalPosition({0, 1, 0});
  roof->AddComponent<BoxCollider>();
  GameObject* sensor = engine.CreateObject("Sensor", car);
  sensor->AddComponent<SphereCollider>()->isTrigger = true;

  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit));
  EXPECT_EQ(hit.gameObject, roof);
  EXPECT_EQ(hit.rigidbody, Body(car));
  // Triggers are let in here, so the sensor has to be skipped for its body and not for being a
  // trigger.
  ASSERT_TRUE(physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit, PhysicsSystem::AllLayers, true,
                              Body(car)));
  EXPECT_EQ(hit.gameObject->name, "Ground");
}

TEST_F(QueriesTest, LayerMasksTestEachCollidersOwnLayer) {
  Ground();
  GameObject* car = Box("Car", {0, 2, 0});
  Body(car)->isKinematic = true;
  GameObject* roof = engine.CreateObject("Roof", car);
  roof->transform().SetLocalPosition({0, 1, 0});
  roof->AddComponent<BoxCollider>();
  // The roof moves to layer 5 while the object with the body stays on layer 0, so a filter that
  // looked at the body's layer would give wrong answers below.
  roof->SetLayer(5);

  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit, ~(1 << 5)));
  EXPECT_EQ(hit.gameObject, car);  // the roof is skipped, the body's own box is not
  ASSERT_TRUE(physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit, 1 << 0));
  EXPECT_EQ(hit.gameObject, car);
  ASSERT_TRUE(physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit, 1 << 5));
  EXPECT_EQ(hit.gameObject, roof);
  // No collider is on layer 7, not even the ground, so nothing is left to hit.
  EXPECT_FALSE(physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit, 1 << 7));
}

TEST_F(QueriesTest, LinecastHitsOnlyBetweenItsEnds) {
  Ground();
  RaycastHit hit;
  // The two segments end 0.1 above and 0.1 below the top face, so only the second one crosses it.
  EXPECT_FALSE(physics.Linecast({0, 5, 0}, {0, 0.1f, 0}, hit));
  ASSERT_TRUE(physics.Linecast({0, 5, 0}, {0, -0.1f, 0}, hit));
  ExpectNear(hit.point, {0, 0, 0}, 1e-4f);
  EXPECT_NEAR(hit.distance, 5, 1e-4f);
  EXPECT_FALSE(physics.Linecast({0, 5, 0}, {0, 5, 0}, hit));  // no length, no hit
}

TEST_F(QueriesTest, RaycastAllReturnsEveryColliderNearestFirst) {
  StaticBox("Low", {0, 0, 0}, {1, 1, 1});
  StaticBox("High", {0, 4, 0}, {1, 1, 1});
  StaticBox("Middle", {0, 2, 0}, {1, 1, 1});
  GameObject* mesh = engine.CreateObject("Mesh");
  mesh->transform().SetPosition({0, -2, 0});
  // Two triangles the ray crosses at the same point: one hit for the collider.
  mesh->AddComponent<MeshCollider>()->SetMesh({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}},
                                              {0, 1, 2, 0, 2, 3});

  // The boxes were added out of height order, so the order of the hits must come from sorting by
  // distance: 5.5, 7.5, 9.5 and 12. At x = z = 0.2 the ray goes through the diagonal the two
  // triangles share.
  auto hits = physics.RaycastAll({0.2f, 10, 0.2f}, Vector3::down(), 20);
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].gameObject->name, "High");
  EXPECT_EQ(hits[1].gameObject->name, "Middle");
  EXPECT_EQ(hits[2].gameObject->name, "Low");
  EXPECT_EQ(hits[3].gameObject->name, "Mesh");
  // On the shared edge either triangle may be the one reported, so only a valid index is asked
  // for.
  EXPECT_GE(hits[3].triangleIndex, 0);
  EXPECT_NEAR(hits[0].distance, 5.5f, 1e-3f);
}

TEST_F(QueriesTest, SphereCastStopsWhereTheSphereTouches) {
  Ground();
  RaycastHit hit;
  ASSERT_TRUE(physics.SphereCast({0, 5, 0}, 0.5f, Vector3::down(), 10, hit));
  // The distance is how far the centre travels: 5 less the radius 0.5. The hit point is on the
  // surface, not at the centre.
  EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
  ExpectNear(hit.point, {0, 0, 0}, 0.01f);
  ExpectNear(hit.normal, {0, 1, 0}, 1e-3f);
  EXPECT_FALSE(physics.SphereCast({0, 5, 0}, 0.5f, Vector3::down(), 4, hit));
  EXPECT_FALSE(physics.SphereCast({0, 0.2f, 0}, 0.5f, Vector3::down(), 4, hit));  // starts inside
  StaticBox("Below", {0, -3, 0}, {1, 1, 1});
  // The sphere's lowest point is at y = 0 and just touches the ground at the start. It then goes
  // 2.5 down to the lower box, whose top is at -2.5.
  ASSERT_TRUE(physics.SphereCast({0, 0.2f, 0}, 0.2f, Vector3::down(), 4, hit));  // sees past it
  EXPECT_EQ(hit.gameObject->name, "Below");
  // A sphere passes beside a thin pole that a ray would also miss, but not one it brushes.
  StaticBox("Pole", {0.9f, 3, 0}, {0.2f, 6, 0.2f});
  EXPECT_FALSE(physics.Raycast({0, 5, -5}, {0, 0, 1}, 10, hit));
  // The pole's near side is at x = 0.8 and the sphere reaches 0.9, so they overlap by 0.1, while
  // the ray at x = 0 passes clear.
  ASSERT_TRUE(physics.SphereCast({0, 5, -5}, 0.9f, {0, 0, 1}, 10, hit));
  EXPECT_EQ(hit.gameObject->name, "Pole");
}

TEST_F(QueriesTest, CastsSeeNewCollidersAtOnceAndMovedOnesAfterASync) {
  RaycastHit hit;
  GameObject* wall = StaticBox("Wall", {0, 0, 0}, {1, 1, 1});
  ASSERT_TRUE(physics.Raycast({0, 5, 0}, Vector3::down(), 10, hit));  // no step needed

  wall->transform().SetPosition({10, 0, 0});
  // No frame is run in this test, so this call alone carries the move into the world.
  physics.SyncTransforms();
  EXPECT_FALSE(physics.Raycast({0, 5, 0}, Vector3::down(), 10, hit));
  ASSERT_TRUE(physics.Raycast({10, 5, 0}, Vector3::down(), 10, hit));

  // Disabling needs neither a sync nor a step before the next cast.
  wall->GetComponent<Collider>()->SetEnabled(false);
  EXPECT_FALSE(physics.Raycast({10, 5, 0}, Vector3::down(), 10, hit));
}

TEST_F(QueriesTest, MeaninglessCastsMissQuietly) {
  Ground();
  RaycastHit hit;
  EXPECT_FALSE(physics.Raycast({0, 5, 0}, Vector3::zero(), 10, hit));
  EXPECT_FALSE(physics.Raycast({0, NAN, 0}, Vector3::down(), 10, hit));
  EXPECT_FALSE(physics.Raycast({0, 5, 0}, Vector3::down(), -1, hit));
  // A zero radius is a miss; it does not turn the sphere cast into a ray.
  EXPECT_FALSE(physics.SphereCast({0, 5, 0}, 0, Vector3::down(), 10, hit));
  // An infinite length is a valid way to ask for no limit, unlike the NaN and the negative length
  // above.
  ASSERT_TRUE(physics.Raycast({0, 5, 0}, Vector3::down(), INFINITY, hit));
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
}

}  // namespace
