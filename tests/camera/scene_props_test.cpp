// The small scene components of the level rig: the float-up zone and the three animators.

#include <gtest/gtest.h>

#include "camera/camera_test_support.h"
#include "camera/fix_camera.h"
#include "camera/scene_animators.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace {

// The zone joins the track before the world is built because the CameraWorld constructor is where
// the track's zones become live components. The trip camera is not handed the car here, only the
// other rig is.
TEST(FixCameraZone, FixesTheViewAndFloatsTheCarUpOncePerPass) {
  Track t = CameraStrip(false);
  TrackObject zone;
  zone.kind = TrackObjectKind::FixCamera;
  zone.position = {0, 1, 30};
  zone.size = {14, 4, 4};
  zone.addForce = true;
  t.cameraZones.push_back(zone);
  CameraWorld w(t, false);
  FixCamera* fix = w.engine().FindObjectOfType<FixCamera>();
  ASSERT_NE(fix, nullptr);
  EXPECT_TRUE(fix->addForce);

  w.drive.throttle = 1;
  // The zone is 4 deep around z 30, so it spans z 28 to 32, and the car has to drive there from z
  // 0. `playerRigi` being set marks the moment the zone caught the car, and the checks below rely
  // on it.
  ASSERT_TRUE(w.Until([&] { return fix->playerRigi; }, 10));
  Rigidbody* body = w.car()->rigidbody();
  EXPECT_EQ(fix->playerRigi.get(), body);
  EXPECT_EQ(Vehicles(w.engine()).cameraMode(), CameraMode::Fixed);
  EXPECT_FLOAT_EQ(body->mass, 200);
  EXPECT_FLOAT_EQ(body->drag, 5);
  EXPECT_FLOAT_EQ(body->angularDrag, 5);
  EXPECT_FALSE(body->useGravity);
  const float y = w.car()->transform().position().y;
  w.Seconds(0.5f);
  EXPECT_GT(w.car()->transform().position().y, y + 2) << "pushed up without gravity";
}

TEST(SceneAnimators, TurnSpinAndPulse) {
  Engine e;
  GameObject *turntable = nullptr, *spinner = nullptr, *lamp = nullptr;
  {
    Engine::ConstructionScope scope(e);  // Awake after the fields are set, as a scene builds
    turntable = e.CreateObject("Turntable");
    turntable->transform().SetEulerAngles({10, 0, 0});
    turntable->AddComponent<Rotate>();
    spinner = e.CreateObject("Spinner");
    BasicRotate* spin = spinner->AddComponent<BasicRotate>();
    spin->rotateType = BasicRotate::RotateType::Z;
    spin->speed = 90;
    lamp = e.CreateObject("Lamp");
    lamp->AddComponent<MeshRenderer>()->SetSharedMaterial(MakeMaterial("Lamp"));
    colorChange* pulse = lamp->AddComponent<colorChange>();
    pulse->color01 = Color::black();
    pulse->color02 = Color::white();
  }
  e.RunSeconds(0.5f);
  const Vector3 t = turntable->transform().eulerAngles();
  EXPECT_NEAR(t.x, 10, 0.01f) << "the tilt is kept";
  // Half a second at 100 degrees a second gives 50; the tolerance of 2 allows for 0.02 s of
  // turning.
  EXPECT_NEAR(t.y, 50, 2);  // 100 degrees a second
  const Vector3 s = spinner->transform().eulerAngles();
  EXPECT_NEAR(s.z, 45, 2);
  EXPECT_NEAR(s.x, 0, 0.01f);
  const Material& m = lamp->GetComponent<MeshRenderer>()->material();
  // A triangle wave with a period of 2 s: 0 at time 0, 0.5 at 0.5 s, 1 at 1 s and back to 0 at 2
  // s. As the pulse runs from black to white, the red channel equals the phase itself.
  const float phase = 1 - std::fabs(std::fmod(e.time().time, 2.0f) - 1);
  EXPECT_NEAR(m.color.r, phase, 0.02f);
  EXPECT_EQ(m.GetColor("_EmissionColor"), m.color);
}

}  // namespace
