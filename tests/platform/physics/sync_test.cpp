// What game code changes after a collider is in the world reaches it at the next step, whether
// the collider, its object or an object above it changed.

#include <functional>

#include "physics_test_util.h"

namespace {

class SyncTest : public PhysicsTest {};

// One change made after the pad is already in the world. Both rays matter: the first shows that
// the pad arrived in its new shape or place, the second that nothing wrong was left behind.
struct LateChange {
  const char* name;
  std::function<void(GameObject& pad, GameObject& rig)> change;  // pad: a 2x2x2 box under rig
  Vector3 rayFrom;   // straight down from here it must hit the pad after the change
  Vector3 missFrom;  // and miss from here
};

class LateChangeTest : public SyncTest, public ::testing::WithParamInterface<LateChange> {};

// The first frame and cast prove that the pad is in the world before the change; otherwise a
// change could pass simply because the collider was added late.
TEST_P(LateChangeTest, ReachesTheWorldAtTheNextStep) {
  const LateChange& p = GetParam();
  GameObject* rig = engine.CreateObject("Rig");
  GameObject* pad = engine.CreateObject("Pad", rig);
  pad->AddComponent<BoxCollider>()->size = {2, 2, 2};
  engine.RunFrames(1);
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit));

  // A change may run frames of its own to set up a state in between. What it does after its last
  // frame is what the next single step has to pick up.
  p.change(*pad, *rig);
  engine.RunFrames(1);
  ASSERT_TRUE(physics.Raycast(p.rayFrom, Vector3::down(), 20, hit)) << p.name;
  EXPECT_EQ(hit.gameObject, pad) << p.name;
  EXPECT_FALSE(physics.Raycast(p.missFrom, Vector3::down(), 20, hit)) << p.name;
}

BoxCollider& PadBox(GameObject& pad) {
  return *pad.GetComponent<BoxCollider>();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LateChangeTest,
    ::testing::Values(
        LateChange{"parent moved",
                   [](GameObject&, GameObject& rig) {
                     rig.transform().SetPosition({10, 0, 0});
                   },
                   {10, 10, 0},
                   {0, 10, 0}},
        LateChange{"parent turned",
                   [](GameObject& pad, GameObject& rig) {
                     pad.transform().SetLocalPosition({0, 0, 5});
                     // This frame brings the pad to z = 5 in the world first, so that the rig's
                     // turn is the only change left for the step under test.
                     pad.engine().RunFrames(1);
                     rig.transform().SetRotation(Quaternion::Euler(0, 90, 0));  // +z to +x
                   },
                   {5, 10, 0},
                   {0, 10, 5}},
        LateChange{"parent scaled",
                   [](GameObject&, GameObject& rig) {
                     // The pad's half width of 1 becomes 6, so x = 5 is over it and x = 7 is not.
                     rig.transform().SetLocalScale({6, 1, 1});
                   },
                   {5, 10, 0},
                   {7, 10, 0}},
        LateChange{"re-parented",
                   [](GameObject& pad, GameObject&) {
                     GameObject* far = pad.engine().CreateObject("Far");
                     far->transform().SetPosition({0, 0, -20});
                     pad.engine().RunFrames(1);
                     // With false the pad keeps its local position, which is zero, and so jumps to
                     // Far's place at z = -20. Keeping the world position would leave it at the
                     // origin and the first ray would miss.
                     pad.transform().SetParent(&far->transform(), false);
                   },
                   {0, 10, -20},
                   {0, 10, 0}},
        LateChange{"box resized",
                   [](GameObject& pad, GameObject&) {
                     PadBox(pad).size = {12, 2, 2};
                   },
                   {5, 10, 0},
                   {7, 10, 0}},
        LateChange{"centre moved",
                   [](GameObject& pad, GameObject&) {
                     // The box now covers z = 7 to 9 although the transform never moved.
                     PadBox(pad).center = {0, 0, 8};
                   },
                   {0, 10, 8},
                   {0, 10, 0}},
        LateChange{
            "turned into a trigger and back",
            [](GameObject& pad, GameObject&) {
              PadBox(pad).isTrigger = true;
              // Without this frame the flag would be set and cleared between two steps, and the
              // world would never see the pad as a trigger.
              pad.engine().RunFrames(1);
              RaycastHit h;
              EXPECT_FALSE(Physics(pad.engine()).Raycast({0, 10, 0}, Vector3::down(), 20, h));
              PadBox(pad).isTrigger = false;
            },
            {0, 10, 0},
            {0, 10, 3}}),
    [](const auto& info) {
      // gtest allows no spaces or hyphens in test names, so "re-parented" becomes "re_parented".
      // The cast matters because isalnum is undefined for negative char values.
      std::string n = info.param.name;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// Moves of an object that held nothing of the physics are soon passed over; once it holds a
// collider, its moves reach the world again.
TEST_F(SyncTest, AnObjectMovedBeforeItHadAColliderIsFollowedOnceItHasOne) {
  GameObject* pad = engine.CreateObject("Pad");
  GameObject* other = engine.CreateObject("Other");
  other->AddComponent<BoxCollider>()->size = {1, 1, 1};  // the world is not empty
  other->transform().SetPosition({0, 0, 50});
  // The pad moves to x = 0, 1 and 2 with a frame after each move, while it has no collider. It
  // must later appear at 2, the last of these places.
  for (int i = 0; i < 3; ++i) {
    pad->transform().SetPosition({static_cast<float>(i), 0, 0});
    engine.RunFrames(1);
  }
  pad->AddComponent<BoxCollider>()->size = {2, 2, 2};
  engine.RunFrames(1);
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({2, 10, 0}, Vector3::down(), 20, hit));
  // This move comes after the collider was added, so it must be followed even though the earlier
  // ones meant nothing to the world.
  pad->transform().SetPosition({20, 0, 0});
  engine.RunFrames(1);
  ASSERT_TRUE(physics.Raycast({20, 10, 0}, Vector3::down(), 20, hit));
  EXPECT_EQ(hit.gameObject, pad);
  EXPECT_FALSE(physics.Raycast({2, 10, 0}, Vector3::down(), 20, hit));
}

TEST_F(SyncTest, ALayerChangedLaterDecidesWhatCollides) {
  physics.IgnoreLayerCollision(8, 9);
  GameObject* ground = Ground();
  engine.RunFrames(1);  // the ground is in the world on layer 0
  ground->SetLayer(9);
  GameObject* ghost = Box("Ghost", {0, 1, 0});
  ghost->SetLayer(8);
  engine.RunSeconds(1);
  // The slab reaches down to y = -1 and a box resting on it would have its centre at 0.5, so a
  // centre below -1 has left the slab's inside behind.
  EXPECT_LT(ghost->transform().position().y, -1);  // through the ground
}

TEST_F(SyncTest, ANewMeshIsTakenWithoutAnythingMoving) {
  GameObject* g = engine.CreateObject("Ramp");
  auto* mesh = g->AddComponent<MeshCollider>();
  // Puts a 2 x 2 square around x into the same collider. The object's transform stays where it is,
  // so SetMesh is the only sign that anything changed.
  auto square = [&](float x) {
    mesh->SetMesh({{x - 1, 0, -1}, {x + 1, 0, -1}, {x + 1, 0, 1}, {x - 1, 0, 1}},
                  {0, 2, 1, 0, 3, 2});
  };
  square(0);
  engine.RunFrames(1);
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 5, 0}, Vector3::down(), 10, hit));
  square(30);
  engine.RunFrames(1);
  EXPECT_FALSE(physics.Raycast({0, 5, 0}, Vector3::down(), 10, hit));
  EXPECT_TRUE(physics.Raycast({30, 5, 0}, Vector3::down(), 10, hit));
}

TEST_F(SyncTest, AKinematicBodyRidingOnAFallingBodyKeepsItsPlaceOnIt) {
  GameObject* crate = Box("Crate", {0, 20, 0});
  GameObject* flag = engine.CreateObject("Flag", crate);
  flag->transform().SetLocalPosition({0, 2, 0});
  // The flag has a body of its own, so it does not join the crate's. Being kinematic, it is not
  // pulled down by gravity and comes down only because its parent does.
  flag->AddComponent<Rigidbody>()->isKinematic = true;
  flag->AddComponent<SphereCollider>()->radius = 0.2f;
  engine.RunSeconds(1);
  const float crateY = Body(crate)->position().y;
  ASSERT_LT(crateY, 17);  // it fell
  // Its body follows at the next step, so it is one step's fall behind at most.
  EXPECT_NEAR(Body(flag)->position().y, crateY + 2, 0.25f);
}

// Goes through three states with a frame after each: no body, a body on the parent, and the body
// gone. The side box itself is never touched, so its owner must be worked out again from what
// happens above it.
TEST_F(SyncTest, CollidersBelowABodyAddedLaterJoinItAndLeaveWhenItGoes) {
  GameObject* cart = engine.CreateObject("Cart");
  cart->transform().SetPosition({0, 5, 0});
  GameObject* side = engine.CreateObject("Side", cart);
  side->AddComponent<BoxCollider>();
  engine.RunFrames(1);
  EXPECT_EQ(side->GetComponent<Collider>()->attachedRigidbody(), nullptr);

  auto* body = cart->AddComponent<Rigidbody>();
  engine.RunFrames(1);
  EXPECT_EQ(side->GetComponent<Collider>()->attachedRigidbody(), body);

  engine.DestroyImmediate(body);
  engine.RunFrames(1);
  EXPECT_EQ(side->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  RaycastHit hit;
  EXPECT_TRUE(physics.Raycast({0, 10, 0}, Vector3::down(), 20, hit));  // static again, in place
  EXPECT_EQ(hit.gameObject, side);
}

}  // namespace
