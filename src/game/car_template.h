#pragma once
// Catalog cars as drivable templates: a car's body record becomes the vehicle package's build
// (VehicleSpec), and that builds the car's `carSource`.

#include <vector>

#include "game/catalog_records.h"
#include "platform/core/template.h"
#include "platform/vehicle/vehicle.h"

VehicleSpec ToVehicleSpec(const CarModel& car);  // size, mass, colours, top speed; kept drivable
VehicleSpec ToVehicleSpec(const CarModel& car,
                          const WheelStyle& wheels);  // with a wheel set's size
Template CarTemplateFor(const CarModel& car);         // the drivable car, as `carSource` holds it
void BuildCarSources(std::vector<CarModel>& cars);    // fills every empty `carSource`
