// Flight zones on a headless strip: a fast car gets the flying views and slow motion, with the
// announcement and the landing zone's return to normal time; a slow one gets neither.

#include <gtest/gtest.h>

#include "camera/camera_test_support.h"
#include "camera/mixing_camera.h"
#include "camera/trigger_change_camera.h"
#include "platform/physics/physics.h"

namespace {

// A take-off zone at z 60 and its landing zone 8 m on: at a third of normal speed a car at about
// 90 km/h covers that in about a second of real time.
const char* kShortFlight = R"({
  "version": 1,
  "pieces": [{"kind": "box", "position": [0, -0.5, 150], "size": [24, 1, 420]}],
  "objects": [
    {"kind": "StartPoint", "position": [0, 0, 0]},
    {"kind": "CheckPoint", "position": [0, 0, 40]},
    {"kind": "FinishPoint", "position": [0, 0, 300]}
  ],
  "cameraZones": [
    {"kind": "TriggerChangeCamera", "position": [0, 1, 60], "size": [14, 4, 1], "type": "Flying"},
    {"kind": "TriggerChangeCamera", "position": [0, 1, 68.5], "size": [14, 4, 1], "type": "TPS"}
  ],
  "drivingLine": [{"position": [0, 0, 0], "speed": 80}, {"position": [0, 0, 340], "speed": 80}]
})";

struct FlightWorld : CameraWorld {
  explicit FlightWorld(const char* json)
      : CameraWorld(*ParseTrack(json, "flight.json").track, true) {}
  TriggerChangeCamera* Zone(ChangeType type) {
    for (TriggerChangeCamera* z : engine().FindObjectsOfType<TriggerChangeCamera>())
      if (z->type == type) return z;
    return nullptr;
  }
  double RealNow() { return engine().time().unscaledTimeAsDouble; }
  void Launch(float z, float kmh) {  // the car placed at z, rolling at kmh
    car()->Teleport({0, 0.2f, z}, Quaternion::identity());
    Physics(engine()).SyncTransforms();
    car()->rigidbody()->SetVelocity({0, 0, kmh / 3.6f});
  }
};

TEST(FlightZone, AFastCarFliesInSlowMotionUntilTheLanding) {
  FlightWorld w(kShortFlight);
  w.StartPlay();
  ASSERT_NE(w.Zone(ChangeType::Flying), nullptr) << "the track's zones were brought to life";
  w.drive.throttle = 1;
  w.Launch(50, 95);
  ASSERT_TRUE(w.Until([&] { return w.engine().time().timeScale < 1; }, 2));
  const double entry = w.RealNow();
  EXPECT_GE(w.car()->speed(), 70);
  EXPECT_FLOAT_EQ(w.engine().time().timeScale, 0.33f);
  EXPECT_TRUE(w.trip->Trip_Camera()->isHzCam);

  TriggerChangeCamera* takeOff = w.Zone(ChangeType::Flying);
  ASSERT_TRUE(w.Until([&] { return !takeOff->IsInvoking("ShowPopupWow"); }, 2));
  EXPECT_NEAR(w.RealNow() - entry, 0.33, 0.05) << "the announcement, in real time";
  EXPECT_LT(w.rig->mixingCamera->FollowPercent(), 1) << "the mix is moving to the flying view";

  ASSERT_TRUE(w.Until([&] { return w.engine().time().timeScale == 1; }, 5));
  EXPECT_NEAR(w.RealNow() - entry, 1.0, 0.35) << "normal time back at the landing";
  EXPECT_FALSE(w.trip->Trip_Camera()->isHzCam);
  TriggerChangeCamera* landing = w.Zone(ChangeType::TPS);
  EXPECT_TRUE(landing->IsInvoking("ShowPopupPerfectLand"));
  w.Seconds(1.05f);
  EXPECT_FALSE(landing->IsInvoking("ShowPopupPerfectLand"));
  w.Seconds(2.5f);
  EXPECT_FLOAT_EQ(w.rig->mixingCamera->FollowPercent(), 1);
}

TEST(FlightZone, ASlowCarKeepsItsViewAndTimeButHearsTheAnnouncement) {
  FlightWorld w(kCameraStripJson);
  w.StartPlay();
  w.Launch(60, 0);  // stopped inside the take-off zone
  TriggerChangeCamera* takeOff = w.Zone(ChangeType::Flying);
  ASSERT_TRUE(w.Until([&] { return takeOff->IsInvoking("TPS"); }, 1));
  const double entry = w.RealNow();
  EXPECT_FLOAT_EQ(w.engine().time().timeScale, 1);
  EXPECT_FALSE(w.trip->Trip_Camera()->isHzCam);
  ASSERT_TRUE(w.Until([&] { return !takeOff->IsInvoking("ShowPopupWow"); }, 1));
  EXPECT_NEAR(w.RealNow() - entry, 0.11, 0.03);
  ASSERT_TRUE(w.Until([&] { return !takeOff->IsInvoking("TPS"); }, 5));
  EXPECT_NEAR(w.RealNow() - entry, 3.03, 0.05);
  EXPECT_FLOAT_EQ(w.rig->mixingCamera->FollowPercent(), 1);
}

TEST(FlightZone, AttachingTheZonesTwiceAddsNothing) {
  FlightWorld w(kCameraStripJson);
  AttachCameraZones(*w.run->trackRoot());
  EXPECT_EQ(w.engine().FindObjectsOfType<TriggerChangeCamera>().size(), 2u);
}

}  // namespace
