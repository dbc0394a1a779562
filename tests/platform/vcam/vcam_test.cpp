// The virtual-camera facility: which camera the brain shows, how it blends into a new one, and
// how the camera kinds work out their poses.

#include <gtest/gtest.h>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/vcam/vcam.h"

namespace {

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// A camera that stands where it is put (no targets), at `position`.
VirtualCamera* Fixed(Engine& e, const char* name, int priority, Vector3 position) {
  GameObject* g = e.CreateObject(name);
  g->transform().SetPosition(position);
  VirtualCamera* c = g->AddComponent<VirtualCamera>();
  c->priority = priority;
  return c;
}

struct Stage {
  Engine engine;
  CameraBrain* brain = nullptr;
  Camera* camera = nullptr;
  Stage() {
    GameObject* g = engine.CreateObject("Main Camera");
    camera = g->AddComponent<Camera>();
    brain = g->AddComponent<CameraBrain>();
  }
  Vector3 shown() const { return camera->transform().position(); }
};

TEST(VcamBrain, ShowsTheHighestPriorityAndTheLatestEnabledAmongEquals) {
  Stage s;
  VirtualCamera* a = Fixed(s.engine, "A", 10, {1, 0, 0});
  VirtualCamera* b = Fixed(s.engine, "B", 10, {2, 0, 0});
  VirtualCamera* orbit = Fixed(s.engine, "Orbit", 9, {3, 0, 0});
  s.engine.RunFrames(1);
  EXPECT_EQ(s.brain->ActiveVirtualCamera(), b) << "equal priority: the later enabled one";
  ExpectNear(s.shown(), {2, 0, 0});  // the first view is cut to

  a->SetEnabled(false);
  a->SetEnabled(true);
  s.engine.RunFrames(1);
  EXPECT_EQ(s.brain->ActiveVirtualCamera(), a) << "enabled again, so the most recent";

  orbit->priority = 11;
  s.engine.RunFrames(1);
  EXPECT_EQ(s.brain->ActiveVirtualCamera(), orbit);
  orbit->gameObject().SetActive(false);  // an inactive object counts as disabled
  s.engine.RunFrames(1);
  EXPECT_EQ(s.brain->ActiveVirtualCamera(), a);

  a->SetEnabled(false);
  b->SetEnabled(false);
  s.engine.RunSeconds(2);
  const Vector3 last = s.shown();
  EXPECT_EQ(s.brain->ActiveVirtualCamera(), a) << "nothing enabled: the last view stays";
  s.engine.RunFrames(3);
  ExpectNear(s.shown(), last);
}

TEST(VcamBrain, BlendsIntoANewCameraWithEaseInOutWithinItsBlendTime) {
  Stage s;
  VirtualCamera* a = Fixed(s.engine, "A", 10, {0, 0, 0});
  a->fieldOfView = 40;
  s.engine.RunFrames(2);
  VirtualCamera* b = Fixed(s.engine, "B", 12, {10, 0, 0});
  b->fieldOfView = 80;
  b->blendTime = 1.0f;
  b->transform().SetRotation(Quaternion::Euler(0, 90, 0));

  s.engine.RunFrames(1);
  EXPECT_TRUE(s.brain->IsBlending());
  const float early = s.shown().x;
  EXPECT_GT(early, 0);
  EXPECT_LT(early, 0.1f) << "ease in: the first frame of a blend barely moves";

  s.engine.RunFrames(29);  // 0.5 s in: an in-out curve is halfway
  EXPECT_NEAR(s.shown().x, 5, 0.05f);
  EXPECT_NEAR(s.camera->fieldOfView, 60, 0.5f);

  s.engine.RunFrames(30);  // 1.0 s: there
  EXPECT_FALSE(s.brain->IsBlending());
  ExpectNear(s.shown(), {10, 0, 0});
  EXPECT_FLOAT_EQ(s.camera->fieldOfView, 80);
  EXPECT_LT(Quaternion::Angle(s.camera->transform().rotation(), Quaternion::Euler(0, 90, 0)), 0.1f);
}

TEST(VcamBrain, DefaultBlendRunsOnUnscaledTimeAndASecondSwitchStartsFromMidBlend) {
  Stage s;
  s.brain->defaultBlend = 1.0f;
  Fixed(s.engine, "A", 10, {0, 0, 0});
  s.engine.RunFrames(1);
  Fixed(s.engine, "B", 11, {10, 0, 0});
  s.engine.time().timeScale = 0.25f;  // slow motion does not stretch the blend
  s.engine.RunSeconds(0.5f);
  const float mid = s.shown().x;
  EXPECT_NEAR(mid, 5, 0.3f);

  VirtualCamera* c = Fixed(s.engine, "C", 12, {0, 10, 0});
  s.engine.RunFrames(1);
  // From where the picture was, not from B's or A's pose.
  EXPECT_NEAR(s.shown().x, mid, 0.2f);
  s.engine.RunSeconds(1.05f);
  ExpectNear(s.shown(), c->transform().position());
}

TEST(VcamBody, TrailsAFastTargetWithoutLagAndFreezesWhenTheTargetGoes) {
  Stage s;
  GameObject* car = s.engine.CreateObject("Car");
  VirtualCamera* chase = s.engine.CreateObject("Chase")->AddComponent<VirtualCamera>();
  chase->followOffset = {0, 2, -6};
  chase->lookAtOffset = {0, 1, 0};
  chase->Follow(car);
  chase->LookAt(car);
  s.engine.RunFrames(1);
  ExpectNear(s.shown(), {0, 2, -6});  // snapped on its first update

  // 40 m/s straight ahead for two seconds: the camera stays 6 m behind, not further.
  for (int i = 0; i < 120; ++i) {
    car->transform().SetPosition(car->transform().position() + Vector3{0, 0, 40.0f / 60});
    s.engine.RunFrames(1);
  }
  EXPECT_NEAR(s.shown().z, car->transform().position().z - 6, 0.05f);
  // Aimed at the point above the car.
  const Vector3 toCar = (car->transform().position() + Vector3{0, 1, 0}) - s.shown();
  EXPECT_LT(Vector3::Angle(s.camera->transform().forward(), toCar), 0.5f);

  // The car turns round: the camera swings behind it again, smoothly.
  car->transform().SetRotation(Quaternion::Euler(0, 180, 0));
  s.engine.RunFrames(1);
  EXPECT_LT(s.shown().z, car->transform().position().z) << "one frame is not a jump";
  s.engine.RunSeconds(2);
  EXPECT_NEAR(s.shown().z, car->transform().position().z + 6, 0.05f);

  // A roll does not roll the view: the offset follows the heading only.
  car->transform().SetRotation(Quaternion::Euler(0, 180, 90));
  s.engine.RunSeconds(1);
  EXPECT_NEAR(s.shown().y, 2, 0.05f);

  chase->Follow(nullptr);
  const Vector3 held = s.shown();
  car->transform().SetPosition({50, 0, 0});
  s.engine.RunFrames(5);
  ExpectNear(s.shown(), held);
}

TEST(VcamMixing, MixesChildrenByWeightAndChildrenUseTheParentsTargets) {
  Stage s;
  GameObject* car = s.engine.CreateObject("Car");
  GameObject* mixObj = s.engine.CreateObject("Mix");
  auto* mix = mixObj->AddComponent<MixingVirtualCamera>();
  auto child = [&](const char* name, Vector3 offset) {
    VirtualCamera* c = s.engine.CreateObject(name, mixObj)->AddComponent<VirtualCamera>();
    c->followOffset = offset;
    c->positionDamping = 0;
    return c;
  };
  VirtualCamera* chase = child("Chase", {0, 2, -6});
  VirtualCamera* side = child("Side", {-8, 2, 0});
  mix->AddChild(chase, 1);
  mix->AddChild(side, 0);
  mix->Follow(car);
  mix->LookAt(car);
  Fixed(s.engine, "Other", 5, {100, 0, 0});
  s.engine.RunFrames(1);
  EXPECT_EQ(s.brain->ActiveVirtualCamera(), mix) << "a child never goes live by itself";
  ExpectNear(s.shown(), {0, 2, -6});

  mix->SetWeight(0, 0.5f);
  mix->SetWeight(1, 0.5f);
  s.engine.RunFrames(1);
  ExpectNear(s.shown(), {-4, 2, -3});

  mix->SetWeight(0, 0);
  mix->SetWeight(1, 1);
  mix->SetWeight(7, 1);  // out of range: ignored
  EXPECT_EQ(mix->GetWeight(7), 0);
  s.engine.RunFrames(1);
  ExpectNear(s.shown(), {-8, 2, 0});

  // The parent loses its targets: the mix stays where it is while the car drives off.
  mix->Follow(nullptr);
  mix->LookAt(nullptr);
  car->transform().SetPosition({0, 0, 30});
  s.engine.RunFrames(3);
  ExpectNear(s.shown(), {-8, 2, 0});
}

TEST(VcamOffset, ShiftsThePoseAlongTheCamerasOwnAxes) {
  Stage s;
  VirtualCamera* c = Fixed(s.engine, "A", 10, {0, 0, 0});
  c->transform().SetRotation(Quaternion::Euler(0, 90, 0));  // looking along +x
  CameraOffset* off = c->gameObject().AddComponent<CameraOffset>();
  off->m_Offset = {0, 0, -1};
  s.engine.RunFrames(2);
  ExpectNear(s.shown(), {-1, 0, 0});
  ExpectNear(c->transform().position(), {0, 0, 0});  // the offset never creeps into the pose
}

TEST(VcamSequence, PlaysItsShotsInOrderAndHoldsTheLast) {
  Stage s;
  GameObject* seqObj = s.engine.CreateObject("Intro");
  auto* seq = seqObj->AddComponent<SequenceVirtualCamera>();
  auto shot = [&](const char* name, Vector3 p) {
    GameObject* g = s.engine.CreateObject(name, seqObj);
    g->transform().SetPosition(p);
    return g->AddComponent<VirtualCamera>();
  };
  seq->AddShot(shot("S1", {0, 0, 0}), 1.0f, 0);
  seq->AddShot(shot("S2", {10, 0, 0}), 1.0f, 1.0f);
  s.engine.RunSeconds(0.5f);
  EXPECT_EQ(seq->currentShot(), 0);
  ExpectNear(s.shown(), {0, 0, 0});
  s.engine.RunSeconds(1.0f);  // 1.5 s: halfway through the blend into shot 2
  EXPECT_EQ(seq->currentShot(), 1);
  EXPECT_NEAR(s.shown().x, 5, 0.3f);
  s.engine.RunSeconds(3);
  ExpectNear(s.shown(), {10, 0, 0});

  seq->SetEnabled(false);  // enabled again: from the top
  seq->SetEnabled(true);
  s.engine.RunFrames(1);
  EXPECT_EQ(seq->currentShot(), 0);
}

TEST(VcamFreeLook, AxesStayInRangeAndTurnTheOrbitAroundTheTarget) {
  Stage s;
  GameObject* car = s.engine.CreateObject("Car");
  auto* orbit = s.engine.CreateObject("Orbit")->AddComponent<FreeLookVirtualCamera>();
  orbit->positionDamping = 0;
  orbit->Follow(car);
  orbit->LookAt(car);
  orbit->yAxis = 0.5f;
  orbit->xAxis = 180;  // in front of the car, looking back at it
  s.engine.RunFrames(1);
  ExpectNear(s.shown(), {0, orbit->middleRig.height, orbit->middleRig.radius});

  orbit->yAxis = 7;
  orbit->xAxis = 540;
  s.engine.RunFrames(1);
  EXPECT_FLOAT_EQ(orbit->yAxis, 1);
  EXPECT_NEAR(orbit->xAxis, 180, 1e-3f);
  ExpectNear(s.shown(), {0, orbit->topRig.height, orbit->topRig.radius});
  orbit->yAxis = -3;
  s.engine.RunFrames(1);
  EXPECT_FLOAT_EQ(orbit->yAxis, 0);
}

}  // namespace
