// The chase camera on a headless strip: hand-over after the intro, the reverse view, the flight
// view and its return, walls between it and the car, and the finish shot.

#include <gtest/gtest.h>

#include "camera/camera_test_support.h"
#include "platform/physics/physics.h"

namespace {

struct TripWorld : CameraWorld {
  TripWorld() : CameraWorld(CameraStrip(/*zones=*/false), true) {}
  Trip_Camera* cam() { return trip->Trip_Camera(); }
  Vector3 camPos() { return cam()->transform().position(); }
  Vector3 carPos() { return car()->transform().position(); }
  GameObject* Box(const char* name, Vector3 at, Vector3 size, bool trigger,
                  GameObject* parent = nullptr) {
    GameObject* g = engine().CreateObject(name, parent);
    g->transform().SetPosition(at);
    BoxCollider* box = g->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return g;
  }
};

TEST(TripCamera, TakesOverFromTheIntroAndTrailsTheCar) {
  TripWorld w;
  w.engine().RunFrames(1);
  EXPECT_FALSE(w.cam()->enabled());
  EXPECT_EQ(w.live(), w.Named("IntroCamera"));
  w.Seconds(3.1f);
  ASSERT_TRUE(w.cam()->enabled());
  EXPECT_EQ(w.live(), w.Named("Trip_Camera"));
  w.cam()->SetCheckCamera(true);
  w.drive.throttle = 1;
  w.Seconds(4);
  // Behind and above the car, looking at it, the picture being the chase camera's.
  EXPECT_LT(w.camPos().z, w.carPos().z - 3);
  EXPECT_GT(w.camPos().y, w.carPos().y + 0.5f);
  const Vector3 toCar = w.carPos() - w.camPos();
  EXPECT_LT(Vector3::Angle(w.cam()->transform().forward(), toCar), 20);
  EXPECT_LT(Vector3::Distance(w.brain->transform().position(), w.camPos()), 0.01f);
}

TEST(TripCamera, FacesTheCarFromTheFrontWhileReversing) {
  TripWorld w;
  w.StartPlay();
  w.drive.brake = 1;
  ASSERT_TRUE(w.Until([&] { return w.car()->direction() == -1; }, 3));
  w.engine().RunFrames(1);
  EXPECT_FLOAT_EQ(w.cam()->angle, 180);
  w.Seconds(2);  // swung round at the rotation damping rate
  EXPECT_GT(w.camPos().z, w.carPos().z + 3);

  w.cam()->TPSAutoReverse = false;  // without it the camera keeps the car's own rotation
  w.Seconds(2);
  EXPECT_LT(w.camPos().z, w.carPos().z - 3);
}

TEST(TripCamera, FlightSwingsToTheSideAndPullsBackThenReturns) {
  TripWorld w;
  w.StartPlay();
  w.Seconds(1);
  w.trip->TPSCameraToFlying();
  w.Seconds(0.6f);
  EXPECT_NEAR(w.cam()->angle, -90, 0.01f);
  EXPECT_NEAR(w.cam()->TPSDistance, 20, 0.01f);
  w.trip->FlyingToTPSCamera();
  w.Seconds(1.6f);
  EXPECT_FLOAT_EQ(w.cam()->angle, 0);
  EXPECT_NEAR(w.cam()->TPSDistance, 5, 0.01f);

  w.trip->TPSCameraToFlying();
  w.engine().time().timeScale = 0.33f;
  w.Seconds(1);
  w.trip->SetDefaulCamera();
  EXPECT_FLOAT_EQ(w.engine().time().timeScale, 1);
  EXPECT_FALSE(w.cam()->isHzCam);
}

TEST(TripCamera, KeepsOutOfWallsButNotOutOfTheCarOrTriggers) {
  TripWorld w;
  w.StartPlay();
  w.Seconds(1);
  const float behind = w.carPos().z - w.camPos().z;
  ASSERT_GT(behind, 3);

  // A trigger volume and a part of the car itself sit on the line: neither pulls the camera in.
  w.Box("Zone", w.carPos() + Vector3{0, 1.5f, -2.5f}, {10, 3, 0.5f}, true);
  w.Box("Spoiler", w.carPos() + Vector3{0, 1.2f, -2.2f}, {1.5f, 0.3f, 0.3f}, false,
        &w.car()->gameObject());
  w.Seconds(0.5f);
  EXPECT_NEAR(w.carPos().z - w.camPos().z, behind, 0.3f);

  // A wall between them: the camera sits just in front of it, on the car's side.
  const float wallZ = w.carPos().z - 2.5f;
  w.Box("Wall", {0, 1.5f, wallZ}, {20, 6, 0.4f}, false);
  w.Seconds(0.2f);
  EXPECT_GT(w.camPos().z, wallZ + 0.2f - 0.01f);
  EXPECT_LT(w.camPos().z, wallZ + 0.45f);
  RaycastHit hit;
  const Vector3 from = w.carPos() + w.car()->transform().up() * 0.6f;
  EXPECT_FALSE(Physics(w.engine()).Linecast(from, w.camPos(), hit, ~0, false, w.car()->rigidbody()))
      << "hit " << (hit.gameObject ? hit.gameObject->name : "?");
}

TEST(TripCamera, FinishFreezesThenFliesToTheCloseShotOnce) {
  TripWorld w;
  w.StartPlay();
  w.drive.throttle = 1;
  w.Seconds(2);
  w.trip->FinishDiftCar();
  w.engine().RunFrames(1);
  const Vector3 frozen = w.camPos();
  w.Seconds(1);
  EXPECT_LT(Vector3::Distance(w.camPos(), frozen), 0.01f) << "the car drives on, the camera stays";

  w.trip->FinishLevelCamera();
  w.Seconds(0.5f);
  w.trip->FinishLevelCamera();  // the car calls it every frame: only the first counts
  w.Seconds(1.0f);              // 1.5 s after the first call: parented, flying in
  EXPECT_EQ(w.cam()->transform().parent(), &w.car()->transform());
  w.Seconds(1.3f);
  const Vector3 local = w.cam()->transform().localPosition();
  EXPECT_NEAR(local.x, -3, 0.01f);
  EXPECT_NEAR(local.y, 2, 0.01f);
  EXPECT_NEAR(local.z, -2, 0.01f);
  w.cam()->SetCheckCamera(false);  // still looks at the car afterwards
  w.Seconds(0.5f);
  EXPECT_LT(Vector3::Angle(w.cam()->transform().forward(), w.carPos() - w.camPos()), 0.5f);
}

}  // namespace
