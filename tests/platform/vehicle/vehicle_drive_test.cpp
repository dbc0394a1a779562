// Driving on flat ground: top speed, gears, brakes, reverse, steering, handbrake, boost, landings.

#include <algorithm>
#include <cmath>

#include "platform/vehicle/vehicle_test_util.h"

namespace {

// Drives template-built cars over a flat slab and compares their motion with the limits in their
// tuning. Each test spawns a car, pins its inputs with Hold and steps the engine at 60 frames a
// second with Run, whose callback samples the car after each frame and can end the run early.
// Inputs last until the next Hold, so a later phase starts from the speed and gear the previous
// one left. Note the units: speed() and topSpeed are in km/h, while ForwardSpeed and SetVelocity
// work in m/s.
class TopSpeedTest : public VehicleTest, public ::testing::WithParamInterface<float> {};

TEST_P(TopSpeedTest, FullThrottleReachesTopSpeedAndNeverPassesIt) {
  VehicleController* car = SpawnCar();
  car->topSpeed = GetParam();
  Hold(car, kFullThrottle);
  float fastest = 0;
  int lastGear = 1;
  bool gearsOnlyRose = true;
  Run(50, [&] {
    fastest = std::max(fastest, car->speed());
    // A latch: one downshift in any frame keeps it false to the end of the run. Starting from gear
    // 1 also makes reverse count as a drop.
    gearsOnlyRose = gearsOnlyRose && car->gear() >= lastGear;
    lastGear = car->gear();
    return true;
  });
  // The peak over all frames is tested, so even a one-frame overshoot fails. For 90 km/h the peak
  // may reach 90.1 and the final speed must be at least 87.
  EXPECT_LE(fastest, car->topSpeed + 0.1f);
  EXPECT_GE(car->speed(), car->topSpeed - 3);
  // Straight and on its wheels all the way.
  EXPECT_NEAR(car->transform().position().x, 0, 0.5f);
  EXPECT_EQ(car->wheelsOnGround(), 4);
  EXPECT_GT(car->transform().up().y, 0.99f);
  // The automatic box went up through every gear and never down while accelerating.
  EXPECT_TRUE(gearsOnlyRose);
  // This holds for the 90 km/h case as well, so top gear has to come in below whatever top speed
  // is set.
  EXPECT_EQ(car->gear(), car->gearCount());
  EXPECT_EQ(car->direction(), 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TopSpeedTest, ::testing::Values(90.0f, 180.0f, 260.0f));

TEST_F(VehicleTest, GearsShiftUpWithSpeedAndTheRevsStayInRange) {
  VehicleController* car = SpawnCar();
  car->topSpeed = 200;
  Hold(car, kFullThrottle);
  std::vector<float> shiftSpeeds;  // speed at each upshift
  int gear = car->gear();
  Run(30, [&] {
    EXPECT_LE(car->rpm(), car->spec.tuning.maxRpm);
    // Compared with the previous frame, so a jump of two gears adds one entry, not two.
    if (car->gear() > gear) shiftSpeeds.push_back(car->speed());
    gear = car->gear();
    return true;
  });
  // N gears need exactly N - 1 upshifts: a skipped gear gives too few entries, and hunting between
  // two gears gives too many.
  ASSERT_EQ(shiftSpeeds.size(), static_cast<size_t>(car->gearCount() - 1));
  EXPECT_TRUE(std::is_sorted(shiftSpeeds.begin(), shiftSpeeds.end()));
  EXPECT_GT(shiftSpeeds.front(), 20);  // first gear is not dropped at once
  EXPECT_GE(car->rpm(), car->spec.tuning.idleRpm);

  // Coasting down, the box comes back down to first.
  Hold(car, {});
  Run(90, [&] { return car->speed() > 5; });
  EXPECT_EQ(car->gear(), 1);
}

TEST_F(VehicleTest, BrakingStopsTheCarThenHoldingItReverses) {
  VehicleController* car = SpawnCar();
  Hold(car, kFullThrottle);
  Run(20, [&] { return car->speed() < 100; });
  // Run also returns when its 20 seconds are used up, so this tells reaching 100 km/h from running
  // out of time.
  ASSERT_GE(car->speed(), 100);
  const Vector3 start = car->transform().position();

  Hold(car, {0, 1, 0, 0, false});
  // Stays negative if the car never drops below 1 km/h within the 5 seconds, which the assertion
  // after the run catches.
  float stoppedAfter = -1;
  float t = 0;
  Run(5, [&] {
    t += 1.0f / 60;
    // Checked before the stop test, so the frame that first sees the car below 1 km/h must still
    // be in forward drive.
    EXPECT_EQ(car->direction(), 1) << "reverse before the car stopped, at " << car->speed();
    if (car->speed() < 1) {
      stoppedAfter = t;
      return false;
    }
    return true;
  });
  ASSERT_GT(stoppedAfter, 0) << "still at " << car->speed() << " km/h";
  EXPECT_LT(stoppedAfter, 3.5f);
  // 100 km/h is 27.8 m/s; at 9.81 m/s² that takes about 2.8 s and 39 m to stop, so 3.5 s and 50 m
  // leave some slack.
  EXPECT_LT(Vector3::Distance(car->transform().position(), start), 50);  // about 1 g
  EXPECT_GT(car->transform().up().y, 0.99f);

  // Still holding the brake at a standstill: reverse, and the car backs away.
  Run(2);
  EXPECT_EQ(car->direction(), -1);
  EXPECT_EQ(car->gear(), -1);
  // speed() is positive in reverse too, as the checks below rely on, so the direction of travel
  // needs the signed forward speed.
  EXPECT_LT(ForwardSpeed(car), -2);
  Run(6);
  EXPECT_LE(car->speed(), car->spec.tuning.reverseTopSpeed + 0.1f);
  EXPECT_GT(car->speed(), car->spec.tuning.reverseTopSpeed - 3);

  // In reverse the throttle brakes, then drives forward again.
  Hold(car, kFullThrottle);
  Run(4, [&] { return car->direction() < 0; });
  EXPECT_EQ(car->direction(), 1);
  Run(1);
  EXPECT_GT(ForwardSpeed(car), 1);
}

TEST_F(VehicleTest, ReleasedCarRollsToAStopAndStaysThere) {
  VehicleController* car = SpawnCar();
  Hold(car, kFullThrottle);
  Run(3);
  Hold(car, {});
  Run(40, [&] { return car->speed() > 0.2f; });
  const Vector3 parked = car->transform().position();
  Run(3);
  // At the 0.2 km/h where the run ends, three seconds of further rolling would cover about 0.17 m,
  // so the car must really come to rest.
  EXPECT_LT(Vector3::Distance(car->transform().position(), parked), 0.02f);
  EXPECT_EQ(car->direction(), 1);
}

class SteeringTest : public VehicleTest, public ::testing::WithParamInterface<float> {};

TEST_P(SteeringTest, HeadingTurnsTheWaySteerPoints) {
  const float steer = GetParam();
  VehicleController* car = SpawnCar();
  Hold(car, kFullThrottle);
  Run(10, [&] { return car->speed() < 50; });
  const float before = Heading(car);
  Hold(car, {0.5f, 0, steer, 0, false});
  Run(1);
  // Heading jumps from 180 to -180, so a plain subtraction could be off by a full turn; DeltaAngle
  // makes 170 to -170 a turn of 20.
  const float turned = Mathf::DeltaAngle(before, Heading(car));
  // Multiplying by steer folds both directions into one check: -15 degrees at steer -1 gives 15.
  // At steer 0.5 the car must turn more than 20 degrees to pass.
  EXPECT_GT(turned * steer, 10) << "turned " << turned << " degrees";
  EXPECT_GT(car->steerAngle() * steer, 0);
}

INSTANTIATE_TEST_SUITE_P(BothWays, SteeringTest, ::testing::Values(1.0f, -1.0f, 0.5f));

TEST_F(VehicleTest, SteeringLockShrinksWithSpeed) {
  VehicleController* car = SpawnCar();
  car->topSpeed = 200;
  Hold(car, {0, 0, 1, 0, false});
  Run(1);
  const float parkedLock = car->steerAngle();
  EXPECT_NEAR(parkedLock, car->spec.tuning.maxSteerAngle, 0.5f);

  Hold(car, kFullThrottle);
  Run(30, [&] { return car->speed() < 180; });
  Hold(car, {1, 0, 1, 0, false});
  Run(0.5f);
  EXPECT_LT(car->steerAngle(), 0.5f * parkedLock);
  EXPECT_GT(car->steerAngle(), 0);
}

TEST_F(VehicleTest, HandbrakeLocksTheRearWheelsAndSwingsTheTail) {
  // Two runs from the same entry, with and without the handbrake: the handbrake turns further.
  float turned[2];
  for (int run = 0; run < 2; ++run) {
    VehicleController* car = SpawnCar({run * 60.0f, 0.2f, 0});
    Hold(car, kFullThrottle);
    Run(10, [&] { return car->speed() < 60; });
    const float before = Heading(car);
    const bool handbrake = run == 1;
    Hold(car, {0, 0, 0.6f, 0, handbrake});
    engine.RunFrames(2);  // inputs read in a frame's Update drive the next frame's steps
    // Index 2 is the rear left wheel. Rear wheels do not steer, so its x angle is the rolling
    // angle, which must stand still while the wheel is locked.
    const float rearSpin = car->wheelObjects[2]->transform().localRotation().eulerAngles().x;
    Run(0.2f);
    if (handbrake) {
      EXPECT_NEAR(car->wheelObjects[2]->transform().localRotation().eulerAngles().x, rearSpin,
                  0.01f)
          << "a locked rear wheel turned";
      EXPECT_GT(car->skid(), 0.2f);
    }
    Run(0.6f);
    turned[run] = Mathf::DeltaAngle(before, Heading(car));
    engine.Destroy(&car->gameObject());
    engine.RunFrames(1);
  }
  // Steer is positive in both runs, so both turns are positive and a larger number means the tail
  // swung further.
  EXPECT_GT(turned[1], turned[0] + 5) << "plain " << turned[0] << ", handbrake " << turned[1];
}

TEST_F(VehicleTest, BoostAcceleratesHarderDrainsTheTankAndItRefills) {
  VehicleController* plain = SpawnCar({-20, 0.2f, 0});
  VehicleController* boosted = SpawnCar({20, 0.2f, 0});
  Hold(plain, kFullThrottle);
  Hold(boosted, {1, 0, 0, 1, false});
  Run(0.1f);
  EXPECT_TRUE(boosted->boosting());
  EXPECT_FALSE(plain->boosting());
  // Together with the 0.1 s above this makes 3 s of boost, the 3 in the tank check below.
  Run(2.9f);
  EXPECT_GT(boosted->speed(), plain->speed() + 25)
      << "boosted " << boosted->speed() << ", plain " << plain->speed();
  EXPECT_NEAR(boosted->boostLevel(), 1 - 3 / boosted->spec.tuning.boostDuration, 0.03f);
  EXPECT_EQ(plain->boostLevel(), 1);

  // Empty: the boost stops by itself.
  Run(1.5f);
  // The boost input has been held for 4.5 s by now, so a full tank must last no longer than that.
  // The exact zero needs the level to be clamped.
  EXPECT_EQ(boosted->boostLevel(), 0);
  EXPECT_FALSE(boosted->boosting());

  // Let go: after the delay the tank fills again, at the refill rate.
  Hold(boosted, kFullThrottle);
  const VehicleTuning& t = boosted->spec.tuning;
  Run(t.boostRefillDelay + 0.5f * t.boostRefillTime);
  EXPECT_NEAR(boosted->boostLevel(), 0.5f, 0.05f);
  // Half a tank plus 0.6 of the refill time would come to 1.1, so an exact 1 shows that filling
  // stops at full.
  Run(0.6f * t.boostRefillTime);
  EXPECT_EQ(boosted->boostLevel(), 1);
}

TEST_F(VehicleTest, BoostNeverPushesPastTopSpeed) {
  VehicleController* car = SpawnCar();
  car->topSpeed = 100;
  // Outlasts the 25 s run, so the tank cannot empty and the boost is still pushing when the car
  // reaches its limit.
  car->spec.tuning.boostDuration = 60;
  Hold(car, {1, 0, 0, 1, false});
  float fastest = 0;
  Run(25, [&] {
    fastest = std::max(fastest, car->speed());
    return true;
  });
  EXPECT_TRUE(car->boosting());
  EXPECT_LE(fastest, 100.1f);
  EXPECT_GT(fastest, 97);
}

struct Drop {
  const char* name;
  Vector3 euler;  // degrees at release
  float forward;  // m/s at release
};

class LandingTest : public VehicleTest, public ::testing::WithParamInterface<Drop> {};

TEST_P(LandingTest, ThreeMetreDropLandsWithoutFlippingAndSettlesOnItsWheels) {
  const Drop& d = GetParam();
  VehicleController* car = SpawnCar({0, 3, 0}, Quaternion::Euler(d.euler));
  // Turns the forward speed into world space along the car's nose: the NoseDown case at 12 m/s and
  // 15 degrees starts with about 3 m/s downwards.
  car->rigidbody()->SetVelocity(car->transform().rotation() * Vector3(0, 0, d.forward));
  Hold(car, {});
  float lowestUp = 1;
  bool landed = false;
  float highestAfterLanding = 0;
  Run(5, [&] {
    lowestUp = std::min(lowestUp, car->transform().up().y);
    if (car->isGrounded()) landed = true;
    // Height counts only from the first ground contact on; otherwise the 3 m release height would
    // hide any bounce.
    if (landed) highestAfterLanding = std::max(highestAfterLanding, car->transform().position().y);
    return true;
  });
  // An up.y of 0.85 is a tilt of about 32 degrees. The Twisted case already starts near 0.95, so
  // the landing may add only a little.
  EXPECT_GT(lowestUp, 0.85f);  // never close to tipping over
  EXPECT_LT(highestAfterLanding, 0.5f) << "bounced";
  EXPECT_EQ(car->wheelsOnGround(), 4);
  EXPECT_GT(car->transform().up().y, 0.995f);
  EXPECT_NEAR(car->transform().position().y, 0, 0.03f);
  EXPECT_LT(car->rigidbody()->angularVelocity().magnitude(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Drops, LandingTest,
                         ::testing::Values(Drop{"Flat", {0, 0, 0}, 0},
                                           Drop{"Rolled", {0, 0, 12}, 0},
                                           Drop{"NoseDown", {15, 0, 0}, 12},
                                           Drop{"Twisted", {-15, 30, 10}, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleTest, FullThrottleFullLockCirclesStayUpright) {
  VehicleController* car = SpawnCar();
  car->topSpeed = 220;
  Hold(car, {1, 0, 1, 0, false});
  float lowestUp = 1;
  float farthest = 0;
  Run(40, [&] {
    lowestUp = std::min(lowestUp, car->transform().up().y);
    // The car starts at the world origin, so on a steady circle the greatest distance from it is
    // roughly the circle's diameter.
    farthest = std::max(farthest, car->transform().position().magnitude());
    return true;
  });
  EXPECT_GT(lowestUp, 0.95f);
  EXPECT_LT(farthest, 60);  // it circles rather than wanders
  EXPECT_GT(car->speed(), 30);
}

TEST_F(VehicleTest, AirControlPitchesAndRollsOnlyOffTheGround) {
  VehicleController* car = SpawnCar({0, 30, 0});
  car->spec.tuning.landingProbe = 0;  // so the damping near the ground stays out of it
  Hold(car, {1, 0, 1, 0, false});
  Run(0.5f);
  // Angular velocity is in world space; the inverse rotation brings it into the car's axes, where
  // x is pitch and z is roll.
  const Vector3 w =
      Quaternion::Inverse(car->transform().rotation()) * car->rigidbody()->angularVelocity();
  EXPECT_GT(w.x, 0.3f);             // throttle: nose down
  EXPECT_LT(w.z, -0.3f);            // steer right: right side down
  EXPECT_LT(std::fabs(w.x), 1.5f);  // a little, not a spin
}

}  // namespace
