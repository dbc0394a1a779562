/*
 * Checks which car a level loads and the state in which it is placed. The player model is seeded
 * before the level starts, the load picks a car from it and announces its id, and the tests then
 * read the car, the controller and the player back. Anything that must influence or observe the
 * load, such as the extra catalog car, the subscription or the log capture, has to be in place
 * before `StartLevel`.
 */
#include "car/car_controller.h"

#include <gtest/gtest.h>

#include "car/car_action.h"
#include "game/catalog_records.h"
#include "level/level_test_support.h"
#include "platform/core/log.h"

namespace {

// A level world whose catalog also has a car 5 (the car the after-level menu lends).
struct TrialWorld : LevelWorld {
  explicit TrialWorld(const std::function<void(PlayerModel&)>& seed) : LevelWorld(seed) {
    // A full copy of an existing catalog entry, so that only the id and the source differ. It is
    // added once the base world has its catalog and before a test starts the level.
    CarModel lent = data->cars().listCars[1];
    lent.carId = 5;
    lent.carSource = {};
    data->cars().listCars.push_back(lent);
  }
};

TEST(CarChoice, TrialCarIsDrivenWhileTrialRunsAreLeft) {
  struct Case {
    const char* name;
    int trialCar, trialCount;
    int driven, countAfter;
  };
  const Case cases[] = {
      {"one trial run left", 5, 1, 5, 0},
      {"no trial car", 0, 2, 1, 2},
      {"no trial runs", 5, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerModel p;
    p.currentCar = 1;
    p.trialCar = c.trialCar;
    p.trialCount = c.trialCount;
    // `ChooseCar` changes the model it is given: a trial run is spent only when the trial car is
    // really chosen. With trial car 0 and two runs, car 1 is driven and both runs remain.
    EXPECT_EQ(CarController::ChooseCar(p), c.driven);
    EXPECT_EQ(p.trialCount, c.countAfter);
  }
}

TEST(CarLoad, TrialCarForOneLoadThenTheCurrentCarAgain) {
  TrialWorld w([](PlayerModel& p) {
    p.trialCar = 5;
    p.trialCount = 1;
  });
  w.StartLevel();
  CarController* cars = w.level->GetComponent<CarController>();
  EXPECT_EQ(cars->carId, 5);
  EXPECT_EQ(w.player().trialCount, 0);
  // The next load (a replay) places the current car.
  VehicleController* again = cars->LoadCar(w.level->transform());
  ASSERT_NE(again, nullptr);
  // The first load used the only trial run, so this one finds a count of 0 and goes back to the
  // current car.
  EXPECT_EQ(cars->carId, 1);
}

TEST(CarLoad, PlacedCarIsFrozenSilentWithSoundOffAndTellsItsId) {
  LevelWorld w([](PlayerModel& p) {
    p.sound = false;
    p.currentCar = 2;
    p.driveType = VehicleControlKind::Joystick;
  });
  int announced = 0;
  Object owner;
  // Subscribed before the level starts, because the car is announced during the load. The handler
  // writes to a local variable through a reference, so it must be removed by its owner before the
  // test returns.
  LevelController::OnCarLoaded.Subscribe([&](int id) { announced = id; }, &owner);
  w.StartLevel();
  VehicleController* car = w.car();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(announced, 2);
  EXPECT_FLOAT_EQ(car->topSpeed, 180);  // the catalog's speed
  EXPECT_EQ(Vehicles(w.engine()).controlKind(), ControlKind::Joystick);
  EXPECT_EQ(car->idleEngineSoundVolume, 0);
  EXPECT_EQ(car->maxEngineSoundVolume, 0);
  EXPECT_EQ(Vehicles(w.engine()).settings.maxBrakeSoundVolume, 0);
  EXPECT_EQ(car->engineVolume(), 0);  // silent from the first frame
  EXPECT_EQ(car->brakeVolume(), 0);
  EXPECT_TRUE(w.frozen());
  EXPECT_NEAR(car->transform().position().y, 0.2f, 0.05f);  // 0.2 above the start point
  w.RunCountdown();
  // Checked again after the release, since a car that is free to run could bring its engine sound
  // back.
  EXPECT_EQ(car->engineVolume(), 0);
  LevelController::OnCarLoaded.UnsubscribeOwner(&owner);
}

TEST(CarLoad, UnknownCarIdFallsBackToCarOne) {
  LevelWorld w([](PlayerModel& p) { p.currentCar = 77; });
  LogCapture log;
  w.StartLevel();
  ASSERT_NE(w.car(), nullptr);
  EXPECT_EQ(w.level->GetComponent<CarController>()->carId, 1);
  EXPECT_TRUE(log.Contains("car 77 is not in the catalog"));
}

// ---- freezing --------------------------------------------------------------------------------

TEST(CarFreeze, AFrozenCarIsReleasedAtRest) {
  LevelWorld w;
  w.StartLevel();
  w.RunCountdown();
  Rigidbody* body = w.car()->rigidbody();
  // 25 m/s is 90 km/h, so a velocity kept through the freeze would show clearly in the last check.
  body->SetVelocity({0, 0, 25});
  w.engine().RunFrames(2);
  w.action()->PauseCar(true);
  w.engine().RunFrames(2);
  EXPECT_TRUE(body->isKinematic);
  w.action()->PauseCar(false);
  w.engine().RunFrames(1);
  EXPECT_LT(body->velocity().magnitude(), 0.5f);
}

}  // namespace
