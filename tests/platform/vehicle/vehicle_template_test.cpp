// The car template, its wheels as the controller turns them, the layout, and the cameras.

#include <cmath>

#include "platform/render/render.h"
#include "platform/vehicle/vehicle_test_util.h"

namespace {

// Checks the object tree the car template builds, the wheel poses the controller writes each
// frame, and the views of the vehicle camera. The layout, the named wheel pivots and the
// controller's wheelObjects share one order, front left, front right, rear left, rear right, and
// later tests index wheels by it. The camera tests share a fixture with a registered car facing
// +x, so behind it means a smaller x; they change modes through the vehicle system and run a frame
// before reading the camera.
TEST_F(VehicleTest, TemplateBuildsATaggedCarWithBodyCabinAndFourWheels) {
  VehicleSpec spec;
  spec.bodyColor = Color::red();
  spec.trimColor = Color::blue();
  GameObject* car = engine.Instantiate(MakeCarTemplate(spec), {3, 0.2f, 4}, Quaternion::identity());
  EXPECT_EQ(car->tag, "Player");
  ASSERT_NE(car->GetComponent<Rigidbody>(), nullptr);
  EXPECT_EQ(car->GetComponent<Rigidbody>()->mass, spec.mass);
  EXPECT_FALSE(car->GetComponents<BoxCollider>().empty());
  auto* controller = car->GetComponent<VehicleController>();
  ASSERT_NE(controller, nullptr);

  // Find may return null, so it is tested before its object is taken; a missing body then fails
  // the assertion instead of crashing.
  GameObject* body =
      car->transform().Find("Body") ? &car->transform().Find("Body")->gameObject() : nullptr;
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetComponent<MeshRenderer>()->sharedMaterial()->color, Color::red());
  ASSERT_NE(car->transform().Find("Cabin"), nullptr);
  EXPECT_EQ(car->transform()
                .Find("Cabin")
                ->gameObject()
                .GetComponent<MeshRenderer>()
                ->sharedMaterial()
                ->color,
            Color::blue());

  const char* names[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
  const std::array<WheelPlacement, 4> layout = WheelLayout(spec);
  for (int i = 0; i < 4; ++i) {
    Transform* pivot = car->transform().Find(names[i]);
    ASSERT_NE(pivot, nullptr) << names[i];
    // Ties each controller slot to the pivot of the same index; a swapped pair would steer or spin
    // the wrong wheel.
    EXPECT_EQ(controller->wheelObjects[i].get(), &pivot->gameObject());
    auto* tyre = pivot->gameObject().GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(tyre, nullptr);
    EXPECT_EQ(tyre->primitive, PrimitiveType::Cylinder);
    EXPECT_FLOAT_EQ(tyre->size.x, 2 * spec.wheelRadius);
    // The cylinder lies on its side: its axis is the car's x.
    const Vector3 axis = tyre->transform().rotation() * Vector3::up();
    // A cylinder's own axis is its local y, hence the rotated up vector. The sign is dropped
    // because the axis may point to either side.
    EXPECT_NEAR(std::fabs(axis.x), 1, 1e-4f);
    EXPECT_EQ(layout[i].front, i < 2);
    // Even indices are left and the first two are front, so index 2 is the rear left wheel.
    EXPECT_EQ(layout[i].left, i % 2 == 0);
  }

  // The renderers span the car's size.
  EXPECT_NEAR(MaxBoundsExtent(*car), spec.length / 2 + 0.06f, 0.05f);
}

TEST_F(VehicleTest, CarRestsWithItsWheelsWhereTheTemplateDrewThem) {
  VehicleSpec spec;
  spec.mass = 1800;  // heavier: the spring sag does not depend on the mass
  spec.wheelRadius = 0.4f;
  VehicleController* car = SpawnCar({0, 0.2f, 0}, Quaternion::identity(), spec);
  Run(3);
  // The car's origin lies at ground level, not at its centre of mass, so a settled car has y = 0.
  EXPECT_NEAR(car->transform().position().y, 0, 0.01f);
  EXPECT_LT(car->speed(), 0.01f);
  for (int i = 0; i < 4; ++i) {
    // A wheel centre one radius above the origin puts the bottom of the tyre on the ground, here
    // 0.4 - 0.4 = 0.
    EXPECT_NEAR(car->wheelObjects[i]->transform().localPosition().y, spec.wheelRadius, 0.01f) << i;
    // The springs carry load at rest, so the template has to draw the wheels at their sagged
    // height rather than at full extension.
    EXPECT_GT(car->wheelCompression(i), 0);
  }
}

TEST_F(VehicleTest, ControllerTurnsTheFrontWheelsAndSpinsAllFour) {
  VehicleController* car = SpawnCar();
  Hold(car, {1, 0, -1, 0, false});
  Run(0.5f);
  Quaternion front = car->wheelObjects[0]->transform().localRotation();
  Quaternion rear = car->wheelObjects[2]->transform().localRotation();
  // Seen from the car, a front wheel's axle is turned by the steer angle; a rear one's is not.
  Vector3 frontAxle = front * Vector3::right();
  // A yaw of a turns the axle to (cos a, 0, -sin a), so negating z gives the angle back: at -20
  // degrees z is 0.34 and the result is -20. Rolling spins the wheel about this axle and leaves it
  // unchanged.
  EXPECT_NEAR(std::atan2(-frontAxle.z, frontAxle.x) * Mathf::Rad2Deg, car->steerAngle(), 0.5f);
  EXPECT_LT(car->steerAngle(), -10);
  Vector3 rearAxle = rear * Vector3::right();
  EXPECT_NEAR(rearAxle.x, 1, 1e-4f);

  // Rolling forwards, the wheels turn forwards: the top of a wheel moves towards +z.
  const Vector3 topBefore = rear * Vector3::up();
  engine.RunFrames(1);
  const Vector3 topAfter = car->wheelObjects[2]->transform().localRotation() * Vector3::up();
  EXPECT_GT(topAfter.z - topBefore.z, 0.01f);
}

// ---- cameras ------------------------------------------------------------------------------------

class VehicleCameraTest : public VehicleTest {
 protected:
  VehicleCameraTest() {
    // The base fixture has already built the engine and the ground. The car is registered before
    // the camera exists, and the second of frames at the end lets both settle.
    car = SpawnCar({0, 0.2f, 0}, Quaternion::Euler(0, 90, 0));  // facing +x
    vehicles.RegisterPlayerVehicle(car);
    camera = engine.CreateObject("CarCamera")->AddComponent<VehicleCamera>();
    Run(1);
  }
  Vector3 CamPos() const { return camera->transform().position(); }
  Vector3 CamForward() const { return camera->transform().forward(); }
  Vector3 CarPos() const { return car->transform().position(); }

  VehicleController* car;
  VehicleCamera* camera;
};

TEST_F(VehicleCameraTest, EachModePlacesTheCameraForItsView) {
  struct Case {
    CameraMode mode;
    std::function<void()> check;
  };
  const Case cases[] = {
      {CameraMode::Chase,
       [&] {
         EXPECT_LT(CamPos().x, CarPos().x - 4);  // behind
         EXPECT_GT(CamPos().y, 1.5f);
         EXPECT_GT(Vector3::Dot(CamForward(), Vector3::right()), 0.9f);
       }},
      {CameraMode::FirstPerson,
       [&] {
         EXPECT_LT(Vector3::Distance(CamPos(), CarPos()), 1.5f);  // inside the car
         EXPECT_GT(Vector3::Dot(CamForward(), Vector3::right()), 0.99f);
       }},
      {CameraMode::Wheel,
       [&] {
         EXPECT_LT(CamPos().y, 0.8f);
         EXPECT_LT(CamPos().z, CarPos().z - 0.8f);  // the car's right is -z here
         EXPECT_GT(Vector3::Dot(CamForward(), Vector3::right()), 0.99f);
       }},
      {CameraMode::Cinematic,
       [&] {
         EXPECT_GT(Vector3::Distance(CamPos(), CarPos()), 5);
         EXPECT_GT(Vector3::Dot(CamForward(), (CarPos() - CamPos()).normalized()), 0.95f);
       }},
      {CameraMode::Top,
       [&] {
         // Compared with the camera's own setting, so changing the height does not break the test.
         EXPECT_NEAR(CamPos().y - CarPos().y, camera->topHeight, 0.01f);
         EXPECT_LT(CamForward().y, -0.99f);
       }},
  };
  for (const Case& c : cases) {
    // Adds the mode number to a failure message, since all the modes share one loop.
    SCOPED_TRACE(static_cast<int>(c.mode));
    vehicles.SetCameraMode(static_cast<int32_t>(c.mode));
    // One frame is all a mode gets, so a switch must put the camera in place at once rather than
    // glide there.
    engine.RunFrames(1);
    c.check();
  }
}

TEST_F(VehicleCameraTest, ChaseFollowsTheCarAndFixedStaysPutWhileAimingAtIt) {
  Hold(car, {1, 0, 0, 0, false});
  Run(3);
  EXPECT_LT(CamPos().x, CarPos().x - 3);
  EXPECT_LT(Vector3::Distance(CamPos(), CarPos()), 12);

  vehicles.SetCameraMode(3);
  // Lets the new mode take its place before the spot is recorded.
  engine.RunFrames(1);
  const Vector3 spot = CamPos();
  Run(2);
  // Exact equality: the camera may not drift at all, while the car, still under throttle, drives
  // on and the aim has to follow it.
  EXPECT_EQ(CamPos(), spot);
  EXPECT_GT(Vector3::Dot(CamForward(), (CarPos() - CamPos()).normalized()), 0.98f);
}

TEST_F(VehicleCameraTest, ModeSwitchCyclesAndRejectsUnknownModes) {
  LogCapture log;
  vehicles.SetCameraMode(5);
  EXPECT_EQ(vehicles.cameraMode(), CameraMode::Top);
  vehicles.SetCameraMode(9);
  // A rejected number leaves the current mode as it was.
  EXPECT_EQ(vehicles.cameraMode(), CameraMode::Top);
  EXPECT_TRUE(log.Contains("Unknown camera mode 9"));
  // Top is the last mode, so the next one wraps round to Chase.
  vehicles.NextCameraMode();
  EXPECT_EQ(vehicles.cameraMode(), CameraMode::Chase);
}

TEST_F(VehicleCameraTest, CameraWithoutACarStaysWhereItIs) {
  vehicles.DeregisterPlayerVehicle();
  // Recorded before any frame runs without the car, so a jump in the very first one is caught too.
  const Vector3 spot = CamPos();
  Run(1);
  EXPECT_EQ(CamPos(), spot);
}

}  // namespace
