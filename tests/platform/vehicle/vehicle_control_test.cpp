// Who drives the car: control kinds, player input and the game's hooks, flags, the player
// vehicle registry, teleports, freezing, and the sound levels.

#include <array>
#include <cmath>
#include <limits>

#include "platform/vehicle/vehicle_test_util.h"

namespace {

// ---- control kinds ------------------------------------------------------------------------------

struct ControlCase {
  // Used as the test's name suffix, so it must be unique within the list and hold only letters,
  // digits or underscores.
  const char* name;
  ControlKind kind;
  OnScreenControls screen;
  // The braces in the list fill throttle, brake and steer in that order; boost and handbrake are
  // left out there and not compared.
  VehicleInputs expected;
};

OnScreenControls Buttons(bool gas, bool brake, bool left, bool right) {
  OnScreenControls c;
  c.gas = gas;
  c.brake = brake;
  c.left = left;
  c.right = right;
  return c;
}
// The left arrow is held down on purpose. If Tilt read the arrows, the dead-zone and NaN cases
// would steer left instead of giving 0.
OnScreenControls Tilted(float degrees, bool gas = true) {
  OnScreenControls c = Buttons(gas, false, true, false);  // the arrows mean nothing here
  c.tiltAngle = degrees;
  return c;
}
// Here the brake button counts and the right arrow must not: Wheel(-22.5f) has to give brake 1 and
// steer -0.25, with nothing added from the arrow.
OnScreenControls Wheel(float degrees) {
  OnScreenControls c = Buttons(false, true, false, true);
  c.wheelAngle = degrees;
  return c;
}
// Only the stick is set, so throttle and brake must both come from y: positive y is throttle,
// negative y is brake.
OnScreenControls Stick(float x, float y) {
  OnScreenControls c;
  c.joystick = {x, y};
  return c;
}

class ControlKindTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlKindTest, MapsItsOnScreenStateToInputs) {
  const ControlCase& c = GetParam();
  const VehicleInputs in = MapControls(c.kind, c.screen);
  EXPECT_FLOAT_EQ(in.throttle, c.expected.throttle);
  EXPECT_FLOAT_EQ(in.brake, c.expected.brake);
  // Steer gets a tolerance because it is scaled from degrees or stick travel, while the throttle
  // and brake expected here are plain 0 or 1.
  EXPECT_NEAR(in.steer, c.expected.steer, 1e-5f);
}

// The cases pin the scaling of each kind. A wheel at -22.5 degrees gives -0.25, so full lock is at
// 90 degrees and 400 is clamped to 1. A stick at -0.575 gives -0.5, not -0.575, because the travel
// is rescaled once it leaves the dead zone; 0.1 is still inside it and gives 0. A NaN tilt steers
// straight ahead and leaves the gas button working.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ControlKindTest,
    ::testing::Values(
        ControlCase{"ButtonsGasRight",
                    ControlKind::TouchButtons,
                    Buttons(true, false, false, true),
                    {1, 0, 1}},
        ControlCase{"ButtonsBrakeLeft",
                    ControlKind::TouchButtons,
                    Buttons(false, true, true, false),
                    {0, 1, -1}},
        ControlCase{"ButtonsBothArrows",
                    ControlKind::TouchButtons,
                    Buttons(false, false, true, true),
                    {0, 0, 0}},
        ControlCase{"TiltInsideDeadZone", ControlKind::Tilt, Tilted(1.5f), {1, 0, 0}},
        ControlCase{"TiltHalfRight", ControlKind::Tilt, Tilted(16), {1, 0, 0.5f}},
        ControlCase{"TiltPastFullLeft", ControlKind::Tilt, Tilted(-50), {1, 0, -1}},
        ControlCase{"TiltNaN",
                    ControlKind::Tilt,
                    Tilted(std::numeric_limits<float>::quiet_NaN()),
                    {1, 0, 0}},
        ControlCase{"WheelQuarterLeft", ControlKind::SteeringWheel, Wheel(-22.5f), {0, 1, -0.25f}},
        ControlCase{"WheelPastLock", ControlKind::SteeringWheel, Wheel(400), {0, 1, 1}},
        ControlCase{"StickForwardRight", ControlKind::Joystick, Stick(1, 1), {1, 0, 1}},
        ControlCase{"StickBackHalfLeft", ControlKind::Joystick, Stick(-0.575f, -1), {0, 1, -0.5f}},
        ControlCase{"StickDeadZone", ControlKind::Joystick, Stick(0.1f, -0.1f), {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlsTest, BoostAndHandbrakeButtonsWorkInEveryKind) {
  OnScreenControls c;
  c.boost = true;
  c.handbrake = true;
  // Walks the four kinds by their integer values, 0 to 3; a kind added later needs a higher bound
  // here.
  for (int kind = 0; kind < 4; ++kind) {
    const VehicleInputs in = MapControls(static_cast<ControlKind>(kind), c);
    EXPECT_EQ(in.boost, 1) << kind;
    EXPECT_TRUE(in.handbrake) << kind;
  }
}

TEST(ControlsTest, UnknownControlKindFallsBackToButtons) {
  LogCapture log;
  EXPECT_EQ(ControlKindFromInt(2), ControlKind::SteeringWheel);
  // Numbers outside the known kinds, above or below, give TouchButtons instead of an invalid enum
  // value, so a bad number still leaves the player with working controls.
  EXPECT_EQ(ControlKindFromInt(7), ControlKind::TouchButtons);
  EXPECT_EQ(ControlKindFromInt(-1), ControlKind::TouchButtons);
  EXPECT_TRUE(log.Contains("Unknown control kind 7"));
}

TEST(ControlsTest, KeyboardAndScreenCombineAndBadValuesAreTamed) {
  DriveInput keys{0.4f, 0, -0.3f, false, true};
  VehicleInputs screen = MapControls(ControlKind::TouchButtons, Buttons(true, false, false, true));
  const VehicleInputs in = CombineInputs(FromDriveInput(keys), screen);
  // The gas button's 1 wins over the key's 0.4; the two are not added up.
  EXPECT_EQ(in.throttle, 1);
  EXPECT_EQ(in.steer, 1);  // the stronger of -0.3 and 1
  // Only the keys pull the handbrake here, so one source is enough.
  EXPECT_TRUE(in.handbrake);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Finite values are clamped to their range, 7 to 1 and -3 to -1, but values that are not finite
  // become 0. Infinity therefore means no boost, not full boost.
  const VehicleInputs wild =
      SanitizeInputs({nan, 7, -3, std::numeric_limits<float>::infinity(), false});
  EXPECT_EQ(wild.throttle, 0);
  EXPECT_EQ(wild.brake, 1);
  EXPECT_EQ(wild.steer, -1);
  EXPECT_EQ(wild.boost, 0);
}

// ---- player input and hooks ---------------------------------------------------------------------

TEST_F(VehicleTest, PlayerInputComesFromTheKeysAndTheChosenOnScreenControl) {
  VehicleController* car = SpawnCar();
  vehicles.SetControlKind(2);  // steering wheel
  vehicles.onScreen.wheelAngle = -45;
  vehicles.onScreen.right = true;  // the buttons' arrows do not steer a wheel
  keys.throttle = 0.7f;
  engine.RunFrames(2);
  // Throttle comes from the keys and steer from the screen, since the wheel kind has no gas
  // pressed: -45 of 90 degrees is -0.5.
  EXPECT_FLOAT_EQ(car->inputs.throttle, 0.7f);
  EXPECT_FLOAT_EQ(car->inputs.steer, -0.5f);
  Run(2);
  EXPECT_GT(car->speed(), 10);
}

// A key read at the start of a frame is the car's input in that frame, and the front wheels are
// turned in the next frame's picture: input to visible steering within one frame.
TEST_F(VehicleTest, SteeringShowsWithinOneFrameOfTheKey) {
  VehicleController* car = SpawnCar();
  engine.RunFrames(10);  // settled on the ground
  ASSERT_TRUE(car->wheelObjects[0]);
  Quaternion before = car->wheelObjects[0]->transform().localRotation();
  keys.steer = 1;
  engine.RunFrames(1);
  EXPECT_FLOAT_EQ(car->inputs.steer, 1);
  engine.RunFrames(1);
  EXPECT_GT(car->steerAngle(), 0.5f);
  Quaternion after = car->wheelObjects[0]->transform().localRotation();
  EXPECT_GT(Quaternion::Angle(before, after), 0.5f) << "the wheel object has not turned";
}

TEST_F(VehicleTest, WithoutPlayerControlKeysAreIgnoredButTheInputHookStillDrives) {
  VehicleController* car = SpawnCar();
  car->playerControl = false;
  keys.throttle = 1;
  keys.steer = 1;
  int calls = 0;
  // Starts with every input on, so the zeros checked below can only have been written by the
  // hook's copy.
  VehicleInputs seen{1, 1, 1, 1, true};
  bool drive = false;
  // The hook gets the car's inputs by reference, and what it writes is what the car drives with.
  // It captures locals of this test by reference, so it must not be called after they go out of
  // scope.
  car->inputStep = [&](VehicleController& v, VehicleInputs& in) {
    EXPECT_EQ(&v, car);
    ++calls;
    seen = in;
    if (drive) in.throttle = 1;
  };
  Run(2);
  // Two seconds at 60 frames a second: the hook runs once per frame, even with playerControl off.
  EXPECT_EQ(calls, 120);
  EXPECT_EQ(seen.throttle, 0);  // player input was not read
  EXPECT_EQ(seen.steer, 0);
  EXPECT_LT(car->speed(), 0.5f);

  drive = true;  // the finish mode's way: control off, inputs from the hook
  Run(2);
  EXPECT_GT(car->speed(), 20);
  EXPECT_NEAR(car->transform().position().x, 0, 0.1f);  // the keys' steer never got through

  // Control back on: the keys drive again, and the hook may still override them.
  car->playerControl = true;
  // The hook runs after the keys have been read: it sees steer 1 and turns it into -1. In the
  // other order the keys would overwrite its result.
  car->inputStep = [](VehicleController&, VehicleInputs& in) { in.steer = -in.steer; };
  engine.RunFrames(1);
  EXPECT_EQ(car->inputs.throttle, 1);
  EXPECT_EQ(car->inputs.steer, -1);
}

TEST_F(VehicleTest, ResetHookRunsEveryFrameInPlaceOfTheBuiltInRecovery) {
  VehicleController* car = SpawnCar({0, 1, 0}, Quaternion::Euler(0, 0, 180));  // on its roof
  int calls = 0;
  car->resetStep = [&](VehicleController& v) {
    EXPECT_EQ(&v, car);
    ++calls;
    // Counting in the car's own resetTimer shows whether the package touches it too. Six seconds
    // at 60 frames make 360, and one built-in step or reset in between would break the equality
    // below.
    v.resetTimer += 1;
  };
  Run(6);
  EXPECT_EQ(calls, 360);
  EXPECT_EQ(car->resetTimer, 360);
  EXPECT_LT(car->transform().up().y, -0.9f);  // the built-in recovery stayed out of it
}

TEST_F(VehicleTest, BuiltInRecoveryRightsAnOverturnedCarWhenAllowed) {
  // Rolled 175 degrees, so the car lies almost flat on its roof, with a heading of 40 that the
  // recovery has to keep.
  VehicleController* car = SpawnCar({0, 1, 0}, Quaternion::Euler(0, 40, 175));
  vehicles.settings.autoReset = false;
  Run(6);
  EXPECT_LT(car->transform().up().y, -0.9f);

  vehicles.settings.autoReset = true;
  // The wait starts when autoReset is switched on. Had the six seconds before it counted, the
  // timer would be past resetTime by now and the car already upright.
  Run(vehicles.settings.resetTime - 0.2f);
  EXPECT_LT(car->transform().up().y, -0.9f);  // not yet
  Run(3);
  EXPECT_GT(car->transform().up().y, 0.99f);
  EXPECT_NEAR(Heading(car), 40, 2);  // heading kept
  // The timer must be cleared after a recovery, or the next time the car overturns it would be
  // righted too early.
  EXPECT_EQ(car->resetTimer, 0);
}

TEST_F(VehicleTest, ControllerWithoutABodySaysSoOnceAndStaysInert) {
  LogCapture log;
  GameObject* shell = engine.CreateObject("Shell");
  auto* car = shell->AddComponent<VehicleController>();
  // Full throttle, so staying at the origin shows that the controller ignores its inputs without a
  // body.
  car->inputs.throttle = 1;
  Run(1);
  // Sixty frames and a single message: the controller remembers that it has complained instead of
  // filling the log.
  EXPECT_EQ(log.Count("has no Rigidbody"), 1u);
  EXPECT_EQ(car->rigidbody(), nullptr);
  EXPECT_EQ(car->wheelsOnGround(), 0);
  EXPECT_EQ(car->speed(), 0);
  EXPECT_EQ(shell->transform().position(), Vector3::zero());
}

TEST_F(VehicleTest, RollAngleReadsZeroToThreeSixty) {
  VehicleController* upright = SpawnCar();
  // Placed 10 units to the side so the two cars do not touch. A roll of -30 reads as 330, because
  // RollAngle wraps negative angles into 0 to 360.
  VehicleController* leaning = SpawnCar({10, 1, 0}, Quaternion::Euler(0, 0, -30));
  EXPECT_NEAR(upright->RollAngle(), 0, 0.01f);
  EXPECT_NEAR(leaning->RollAngle(), 330, 0.01f);
}

// ---- flags --------------------------------------------------------------------------------------

TEST_F(VehicleTest, EngineOffGivesNoDriveButTheBrakesStillWork) {
  VehicleController* car = SpawnCar();
  car->engineRunning = false;
  // Boost is held as well as throttle, so the check on boosting() shows that a stopped engine
  // blocks the boost and not just the drive.
  Hold(car, {1, 0, 0, 1, false});
  Run(3);
  EXPECT_LT(car->speed(), 0.5f);
  EXPECT_EQ(car->rpm(), 0);
  EXPECT_FALSE(car->boosting());
  EXPECT_EQ(car->engineVolume(), 0);

  car->engineRunning = true;
  Run(3);
  EXPECT_GT(car->speed(), 30);
  car->engineRunning = false;
  Hold(car, {0, 1, 0, 0, false});
  // The callback returns whether to go on, so this run ends as soon as the car is down to 0.5;
  // four seconds is only the upper limit.
  Run(4, [&] { return car->speed() > 0.5f; });
  EXPECT_LT(car->speed(), 0.5f);
}

TEST_F(VehicleTest, FrozenCarStaysInPlaceAndDrivesOnceReleased) {
  VehicleController* car = SpawnCar();
  Run(1);
  Rigidbody* rb = car->rigidbody();
  rb->isKinematic = true;
  Hold(car, kFullThrottle);
  // Read after the body became kinematic and compared exactly: forces do not move a kinematic
  // body, so even a tiny drift would mean that the controller itself moves the car.
  const Vector3 parked = car->transform().position();
  Run(2);
  EXPECT_EQ(car->transform().position(), parked);

  rb->isKinematic = false;
  Run(2);
  EXPECT_GT(car->speed(), 20);
}

TEST_F(VehicleTest, ACarFrozenFromTheStartShowsItsWheelsWhereTheBodyWasDrawnAroundThem) {
  // Nothing has cast the wheel rays yet: no wheel is on the ground, none is compressed, and
  // each wheel stands at its resting place.
  VehicleController* car = SpawnCar({0, 3, 0});
  // Must be set before the first frame runs; one normal step would cast the rays and spoil the
  // case.
  car->rigidbody()->isKinematic = true;
  Run(0.5f);
  EXPECT_EQ(car->wheelsOnGround(), 0);
  const std::array<WheelPlacement, 4> layout = WheelLayout(car->spec);
  for (size_t i = 0; i < 4; ++i) {
    GameObject* wheel = car->wheelObjects[i].get();
    ASSERT_NE(wheel, nullptr);
    // The resting place combines two points of the layout: the side and length positions of the
    // hard point with the height of the wheel position.
    const Vector3 resting{layout[i].hardPoint.x, layout[i].position.y, layout[i].hardPoint.z};
    EXPECT_NEAR(Vector3::Distance(wheel->transform().localPosition(), resting), 0, 1e-4f) << i;
  }
  // Released, the rays find the ground under it and the wheels follow them.
  car->rigidbody()->isKinematic = false;
  Run(2);
  EXPECT_EQ(car->wheelsOnGround(), 4);
}

// Switches a body off or on from its own FixedUpdate: after the car's, just before the physics
// step.
class BodySwitch : public Component {
 public:
  // Not owned. It must be set before switchTo leaves -1, because FixedUpdate uses it without a
  // null check.
  Rigidbody* body = nullptr;
  int switchTo = -1;  // -1 nothing, 0 off, 1 on
  void FixedUpdate() override {
    if (switchTo >= 0) body->SetEnabled(switchTo == 1);
    // The request is used up after one step, so each assignment in the test switches the body
    // exactly once.
    switchTo = -1;
  }
};

TEST_F(VehicleTest, CarRebuildsOnANewBodyAfterItsRigidbodyIsReEnabled) {
  VehicleController* car = SpawnCar();
  // Held through the whole test, so the car tries to drive before, during and after the time
  // without a body.
  Hold(car, kFullThrottle);
  auto* flip = engine.CreateObject("Switch")->AddComponent<BodySwitch>();
  flip->body = car->rigidbody();
  Run(1);
  // The Bullet body is freed between the car's fixed step and the physics step: the car must
  // not touch it there.
  flip->switchTo = 0;
  Run(0.5f);
  flip->switchTo = 1;
  Run(0.5f);  // falls onto its wheels again
  // Measured only once the body is back. The gain of 15 over it must come from wheels driving the
  // new body, not from speed left over from the old one.
  const float before = car->speed();
  Run(2);
  EXPECT_GT(car->speed(), before + 15);
  EXPECT_EQ(car->wheelsOnGround(), 4);
}

// ---- the player vehicle -------------------------------------------------------------------------

TEST_F(VehicleTest, PlayerVehicleRegistryForgetsADestroyedCar) {
  EXPECT_EQ(vehicles.playerVehicle(), nullptr);
  // With no player vehicle registered, the teleport reports false and does nothing to any car.
  EXPECT_FALSE(vehicles.TransportPlayer({1, 1, 1}, Quaternion::identity()));
  VehicleController* car = SpawnCar();
  EXPECT_EQ(vehicles.RegisterPlayerVehicle(&car->gameObject()), car);
  EXPECT_EQ(vehicles.playerVehicle(), car);

  LogCapture log;
  GameObject* plain = engine.CreateObject("Crate");
  EXPECT_EQ(vehicles.RegisterPlayerVehicle(plain), nullptr);
  EXPECT_TRUE(log.Contains("no VehicleController"));
  // A failed registration also clears the earlier one: the registry ends up empty and does not
  // keep the previous car.
  EXPECT_EQ(vehicles.playerVehicle(), nullptr);

  vehicles.RegisterPlayerVehicle(car);
  engine.Destroy(&car->gameObject());
  // The registry is checked after a full frame, so this test promises nothing about what
  // playerVehicle() returns between Destroy and the end of that frame.
  engine.RunFrames(1);
  EXPECT_EQ(vehicles.playerVehicle(), nullptr);
}

TEST_F(VehicleTest, TeleportMovesTheCarAndZeroesItsVelocity) {
  VehicleController* car = SpawnCar();
  vehicles.RegisterPlayerVehicle(car);
  // A little steer with the throttle makes the car turn as well as move, so the teleport has both
  // a linear and an angular velocity to clear.
  Hold(car, {1, 0, 0.3f, 0, false});
  Run(4);
  ASSERT_GT(car->speed(), 40);
  // The throttle has to be released first, or the car would drive off from its new place and fail
  // the checks at rest.
  Hold(car, {});
  const Quaternion facing = Quaternion::Euler(0, 90, 0);
  ASSERT_TRUE(vehicles.TransportPlayer({200, 0.2f, -50}, facing));
  // Read before another frame runs: velocity, speed and gear must be reset within the call itself,
  // not by the next physics step.
  EXPECT_EQ(car->rigidbody()->velocity(), Vector3::zero());
  EXPECT_EQ(car->rigidbody()->angularVelocity(), Vector3::zero());
  EXPECT_EQ(car->speed(), 0);
  EXPECT_EQ(car->gear(), 1);
  engine.RunFrames(1);
  // The tolerances leave room for one frame of falling and settling from a height of 0.2.
  EXPECT_LT(Vector3::Distance(car->transform().position(), {200, 0.2f, -50}), 0.05f);
  EXPECT_LT(car->rigidbody()->velocity().magnitude(), 0.3f);
  Run(2);
  EXPECT_LT(car->speed(), 0.2f);
  EXPECT_LT(Quaternion::Angle(car->transform().rotation(), facing), 1);
}

// ---- sound levels -------------------------------------------------------------------------------

TEST_F(VehicleTest, EngineSoundFollowsThrottleAndRevsBetweenItsVolumes) {
  VehicleController* car = SpawnCar();
  car->idleEngineSoundVolume = 0.3f;
  car->maxEngineSoundVolume = 0.9f;
  Run(1);
  // Without throttle the volume sits near the idle level, within 0.05 of 0.3.
  EXPECT_NEAR(car->engineVolume(), 0.3f, 0.05f);
  const float idlePitch = car->enginePitch();
  Hold(car, kFullThrottle);
  Run(1.5f);
  EXPECT_GT(car->engineVolume(), 0.7f);
  EXPECT_LE(car->engineVolume(), 0.9f);
  EXPECT_GT(car->enginePitch(), idlePitch + 0.5f);
  EXPECT_EQ(car->brakeVolume(), 0);

  Hold(car, {0, 1, 0, 0, false});
  // Only two frames, so the car is still moving fast when the brake sound is read.
  engine.RunFrames(2);
  EXPECT_GT(car->brakeVolume(), 0.3f);
  EXPECT_LE(car->brakeVolume(), vehicles.settings.maxBrakeSoundVolume);
}

TEST_F(VehicleTest, SoundOffIsSilentFromTheFirstFrame) {
  // As the game does with its sound setting off: every volume 0 before the first frame.
  VehicleController* car = SpawnCar();
  car->idleEngineSoundVolume = 0;
  car->maxEngineSoundVolume = 0;
  vehicles.settings.maxBrakeSoundVolume = 0;
  Hold(car, kFullThrottle);
  float loudest = 0;
  // The callback is used to sample, not to stop: it returns true to keep the run going and keeps
  // the highest volume seen, so a sound lasting a single step is caught too.
  Run(3, [&] {
    loudest = std::max({loudest, car->engineVolume(), car->brakeVolume()});
    return true;
  });
  // Brake and handbrake together, at speed, when the brake sound would be loudest.
  Hold(car, {0, 1, 0, 0, true});
  Run(1, [&] {
    loudest = std::max({loudest, car->engineVolume(), car->brakeVolume()});
    return true;
  });
  EXPECT_EQ(loudest, 0);

  // The package's audio switch silences everything whatever the volumes.
  vehicles.settings.audio = false;
  // Full idle volume would be heard at any revs, so a reading of 0 one frame later can only come
  // from the audio switch.
  car->maxEngineSoundVolume = car->idleEngineSoundVolume = 1;
  engine.RunFrames(1);
  EXPECT_EQ(car->engineVolume(), 0);
}

}  // namespace
