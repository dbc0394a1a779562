/*
 * Drives a whole level headless and checks what the car's action component does at the finish line
 * and when the car lies on its roof. Each test starts the level and puts the car into a state by
 * velocity or teleport, then runs the engine and reads the results from the action, the rigid body
 * and the level controller. Tests that need a moving car run the countdown first, since the car is
 * held until it ends. The timings matter: checks sit just before and just after the moment a
 * change is due.
 */
#include "car/car_action.h"

#include <gtest/gtest.h>

#include "level/level_test_support.h"

namespace {

// ---- finish mode -----------------------------------------------------------------------------

TEST(FinishMode, VelocityAtTheLineIsScaledBySpeed) {
  struct Case {
    float kmh;
    float factor;
  };
  // Slow cars are sped up and fast ones held back: 30 km/h doubles to 60, 60 stays, and 100 halves
  // to 50.
  for (const Case c : {Case{30, 2}, Case{60, 1}, Case{100, 0.5f}}) {
    SCOPED_TRACE(c.kmh);
    EXPECT_EQ(FinishSpeedFactor(c.kmh), c.factor);
    LevelWorld w;
    w.StartLevel();
    w.RunCountdown();
    VehicleController* car = w.car();
    Rigidbody* body = car->rigidbody();
    body->SetVelocity({0, 0, c.kmh / 3.6f});
    w.engine().RunFrames(1);
    // Read after the frame rather than taken from the value set above, because that frame may
    // already have changed the velocity. The frame also brings `speed()` up to date for the check
    // below.
    const Vector3 before = body->velocity();
    ASSERT_NEAR(car->speed(), c.kmh, 3);
    w.action()->FinishLevel();
    EXPECT_NEAR(body->velocity().z, before.z * c.factor, 0.05f);
    // A second crossing, or another collider of the car, scales nothing again.
    const Vector3 once = body->velocity();
    w.action()->FinishLevel();
    EXPECT_NEAR(body->velocity().z, once.z, 1e-4);
  }
}

TEST(FinishMode, DrivesBrakeAndLeftLockWithPlayerControlOffThenStartsTheFinish) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  w.RunCountdown();
  w.PlaceCar({0, 0.5f, 200});  // into the finish line
  w.engine().RunFrames(2);
  CarAction* action = w.action();
  VehicleController* car = w.car();
  ASSERT_TRUE(action->animationFinish);
  EXPECT_FALSE(car->playerControl);
  w.engine().RunSeconds(0.4f);
  EXPECT_EQ(car->inputs.brake, 0);  // rolling on
  // About 0.9 s after the crossing. Brake and full left steering are now held together, and boost
  // must be off.
  w.engine().RunSeconds(0.5f);
  EXPECT_EQ(car->inputs.brake, 1);
  EXPECT_EQ(car->inputs.steer, -1);
  EXPECT_EQ(car->inputs.boost, 0);
  w.engine().RunSeconds(1.6f);  // past 2.4 s
  EXPECT_FALSE(action->animationFinish);
  EXPECT_EQ(car->inputs.brake, 0);
  EXPECT_TRUE(w.frozen());  // the finish sequence holds the car
  EXPECT_TRUE(level->runEnded());
}

// ---- flip recovery ---------------------------------------------------------------------------

TEST(FlipRecovery, RightsACarOnItsRoofAfterTwoSecondsAndTheFourthFailsAsStuck) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  w.RunCountdown();
  VehicleController* car = w.car();
  for (int flip = 1; flip <= 4; ++flip) {
    SCOPED_TRACE(flip);
    // A roll of 180 degrees points the car's up axis straight down, and the 30 degree yaw leaves
    // that axis unchanged.
    car->Teleport({0, 1.2f, 100}, Quaternion::Euler(0, 30, 180));
    w.engine().RunSeconds(1.8f);
    EXPECT_LT(car->transform().up().y, -0.9f);  // not yet
    EXPECT_EQ(w.action()->resetCount, flip - 1);
    // Watch for the frame of the righting: upright and 3 units up.
    float liftedTo = 0;
    // The height is taken on the first upright frame, because the car starts falling right after
    // it. If the righting never comes within the second, `liftedTo` stays 0 and the check below
    // fails.
    w.engine().RunUntil(
        [&] {
          if (car->transform().up().y > 0.99f) liftedTo = car->transform().position().y;
          return liftedTo > 0;
        },
        1);
    EXPECT_GT(liftedTo, 3.0f);
    EXPECT_EQ(w.action()->resetCount, flip);
    // The first three rightings leave the run going; the fourth ends it.
    EXPECT_EQ(level->runEnded(), flip == 4);
    w.engine().RunSeconds(1.5f);  // lands back on its wheels
  }
  EXPECT_EQ(level->failType, FAIL_TYPE::STUCK);
  EXPECT_GT(car->transform().up().y, 0.99f);  // righted all the same
}

TEST(FlipRecovery, WaitsWhileTheCarIsFrozenOrAutoResetIsOff) {
  LevelWorld w;
  w.StartLevel();  // frozen until the countdown ends
  VehicleController* car = w.car();
  car->Teleport({0, 1.2f, 100}, Quaternion::Euler(0, 0, 180));
  w.engine().RunSeconds(3);
  // Three seconds on the roof is longer than the two-second wait, so a count of 0 shows that
  // frozen time does not trigger a righting.
  EXPECT_EQ(w.action()->resetCount, 0);
  Vehicles(w.engine()).settings.autoReset = false;
  w.engine().RunSeconds(5);
  EXPECT_EQ(w.action()->resetCount, 0);
  EXPECT_LT(car->transform().up().y, -0.9f);
}

}  // namespace
