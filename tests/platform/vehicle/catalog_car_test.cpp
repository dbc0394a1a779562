// Catalog cars turned into the vehicle package's builds and templates.

#include <cmath>
#include <limits>

#include "game/car_template.h"
#include "platform/vehicle/vehicle_test_util.h"

namespace {

// A car with a complete, finite set of measures, so a test can change one field and know that any
// difference comes from it. Its carSource stays unset, which BuildCarSources relies on to tell it
// from a car that already has one.
CarModel Car(int id) {
  CarModel car;
  car.carId = id;
  car.carName = "RAPTOR";
  car.speed = 210;
  car.body.length = 4.6f;
  car.body.width = 1.9f;
  car.body.height = 1.2f;
  car.body.wheelBase = 2.8f;
  car.body.track = 1.6f;
  car.body.wheelRadius = 0.36f;
  car.body.mass = 1450;
  car.body.bodyColor = Color::red();
  car.body.trimColor = Color::gray();
  return car;
}

TEST(CatalogCarTest, BodyRecordBecomesTheBuild) {
  const VehicleSpec s = ToVehicleSpec(Car(3));
  EXPECT_FLOAT_EQ(s.length, 4.6f);
  EXPECT_FLOAT_EQ(s.width, 1.9f);
  EXPECT_FLOAT_EQ(s.height, 1.2f);
  EXPECT_FLOAT_EQ(s.wheelBase, 2.8f);
  EXPECT_FLOAT_EQ(s.track, 1.6f);
  EXPECT_FLOAT_EQ(s.wheelRadius, 0.36f);
  EXPECT_FLOAT_EQ(s.mass, 1450);
  EXPECT_EQ(s.bodyColor, Color::red());
  EXPECT_EQ(s.trimColor, Color::gray());
  EXPECT_FLOAT_EQ(s.topSpeed, 210);

  CarModel slow = Car(4);
  slow.speed = 0;  // no stat: the package's own top speed
  EXPECT_FLOAT_EQ(ToVehicleSpec(slow).topSpeed, VehicleSpec{}.topSpeed);
}

TEST(CatalogCarTest, UndrivableMeasuresAreKeptInRangeAndReported) {
  CarModel car = Car(7);
  car.body.wheelBase = 9;  // longer than the car
  car.body.wheelRadius = std::numeric_limits<float>::quiet_NaN();
  car.body.mass = 1e9f;
  // Capture has to start before the conversion, because ToVehicleSpec logs while it converts.
  LogCapture log;
  const VehicleSpec s = ToVehicleSpec(car);
  // A wheel base of 9 is cut to the car's own length, 4.6.
  EXPECT_FLOAT_EQ(s.wheelBase, s.length);
  EXPECT_TRUE(std::isfinite(s.wheelRadius));
  EXPECT_GT(s.wheelRadius, 0);
  EXPECT_LE(s.mass, 50000);
  EXPECT_TRUE(log.Contains("Car 7 ('RAPTOR'): wheel base 9"));
  // One message per corrected measure: wheel base, wheel radius and mass make three.
  EXPECT_EQ(log.Count("Car 7"), 3u);
}

TEST(CatalogCarTest, WheelSetScalesTheWheels) {
  WheelStyle big{"spoke5", 1.2f, 1.5f};
  const VehicleSpec plain = ToVehicleSpec(Car(1));
  // The style's numbers are factors on the plain build, not sizes: a radius of 0.36 times 1.2
  // gives 0.432.
  const VehicleSpec s = ToVehicleSpec(Car(1), big);
  EXPECT_NEAR(s.wheelRadius, 1.2f * plain.wheelRadius, 1e-5f);
  EXPECT_NEAR(s.wheelWidth, 1.5f * plain.wheelWidth, 1e-5f);
}

TEST_F(VehicleTest, CatalogCarsGetDrivableSources) {
  std::vector<CarModel> cars{Car(1), Car(2)};
  Template kept;
  kept.name = "Hand made";
  // Even an empty build function marks the template as set, so BuildCarSources must leave this one
  // alone and fill only cars[0].
  kept.build = [](GameObject&) {};
  cars[1].carSource = kept;
  BuildCarSources(cars);
  ASSERT_TRUE(static_cast<bool>(cars[0].carSource));
  EXPECT_EQ(cars[1].carSource.name, "Hand made");

  GameObject* obj = engine.Instantiate(cars[0].carSource, {0, 0.2f, 0}, Quaternion::identity());
  EXPECT_EQ(obj->name, "RAPTOR");
  EXPECT_EQ(obj->tag, "Player");
  auto* car = obj->GetComponent<VehicleController>();
  ASSERT_NE(car, nullptr);
  // The catalog speed has to survive the whole path from record through template to the live
  // component.
  EXPECT_FLOAT_EQ(car->topSpeed, 210);
  Hold(car, kFullThrottle);
  Run(3);
  EXPECT_GT(car->speed(), 40);
}

}  // namespace
