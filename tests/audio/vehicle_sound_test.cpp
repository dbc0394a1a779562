#include "audio/vehicle_sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_capture_support.h"
#include "game/car_template.h"
#include "game/game_controller.h"
#include "platform/vehicle/vehicle_test_util.h"
#include "scenes/shell_test_support.h"

namespace {

using namespace audiotest;

// A car on the flat ground with its sounds, heard from where the chase camera rides.
class VehicleSoundTest : public VehicleTest {
 protected:
  VehicleController* SpawnHeardCar() {
    Template t = MakeCarTemplate(VehicleSpec{});
    t.build = [body = std::move(t.build)](GameObject& root) {
      body(root);
      AttachVehicleSound(root);
    };
    GameObject* obj = engine.Instantiate(t, {0, 0.2f, 0}, Quaternion::identity());
    GameObject* ear = engine.CreateObject("Ear", obj);
    ear->transform().SetLocalPosition({0, 2.4f, -6.5f});
    ear->AddComponent<AudioListener>();
    sound = obj->GetComponent<VehicleSound>();
    return obj->GetComponent<VehicleController>();
  }
  VehicleSound* sound = nullptr;
};

TEST_F(VehicleSoundTest, EnginePitchRisesWithSpeedInTheCapture) {
  VehicleController* car = SpawnHeardCar();
  ASSERT_NE(sound, nullptr);
  sound->brakeGain = 0;  // the tyres' squeal at the launch would blur the engine's pitch
  MemoryCapture& capture = Listen(engine);
  Hold(car, VehicleInputs{});
  std::vector<float> pitch, speed;  // per frame
  Run(1, [&] {
    pitch.push_back(car->enginePitch());
    speed.push_back(car->speed());
    return true;
  });
  Hold(car, kFullThrottle);
  Run(6, [&] {
    pitch.push_back(car->enginePitch());
    speed.push_back(car->speed());
    return true;
  });
  ASSERT_GT(car->speed(), 60);
  ASSERT_GT(Rms(capture, 0.2, 1), 0.01);  // idling is heard

  // The pitch heard in a window follows the pitch the vehicle asked for there.
  auto heard = [&](double at) { return DominantHz(capture, at, at + 0.25, 30, 140); };
  auto asked = [&](double at) {
    size_t f = static_cast<size_t>((at + 0.125) * 60);
    return static_cast<double>(pitch[f]);
  };
  const double idle = heard(0.5);
  ASSERT_GT(idle, 0);
  double fastest = 0;
  for (double at = 1.5; at < 6.5; at += 0.5) {
    SCOPED_TRACE(testing::Message() << "at " << at << " s, " << speed[size_t(at * 60)] << " km/h");
    EXPECT_NEAR(heard(at) / idle, asked(at) / asked(0.5), 0.1 * asked(at) / asked(0.5));
    fastest = std::max(fastest, heard(at));
  }
  EXPECT_GT(fastest, 1.4 * idle);
}

TEST_F(VehicleSoundTest, SilentFromTheFirstFrameWithSoundOffAndTheBrakesAreHeard) {
  // The record says no sound while the vehicle package still says yes: the record wins.
  ShellWorld shell;  // binds the save store the controller reads
  PlayerModel seed;
  seed.sound = false;
  Utility::SaveGameData(seed);
  GameObject* gcObject = engine.CreateObject("GameController");
  gcObject->AddComponent<GameController>();
  ASSERT_TRUE(vehicles.settings.audio);
  VehicleController* car = SpawnHeardCar();
  MemoryCapture& capture = Listen(engine);
  Hold(car, kFullThrottle);
  Run(2);
  ASSERT_NE(GameController::Instance, nullptr);
  ASSERT_GT(car->engineVolume(), 0);
  EXPECT_EQ(Peak(capture), 0.0f);

  // Sound on: hard braking from speed squeals.
  GameController::Instance->_player.sound = true;
  Run(0.5f);
  const double driving = Rms(capture, capture.seconds() - 0.3, capture.seconds());
  EXPECT_GT(driving, 0.01);
  Hold(car, VehicleInputs{0, 1, 0, 0, false});
  Run(0.3f);
  EXPECT_GT(sound->brakeSource->volume(), 0.1f);
  EXPECT_TRUE(sound->brakeSource->isPlaying());
}

TEST_F(VehicleSoundTest, TheGamesCarsCarryTheirSounds) {
  CarModel model;
  model.carId = 7;
  model.carName = "Tester";
  GameObject* obj = engine.Instantiate(CarTemplateFor(model), {0, 0.2f, 0}, Quaternion::identity());
  VehicleSound* s = obj->GetComponent<VehicleSound>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->engineSource && s->brakeSource);
  EXPECT_TRUE(s->engineSource->clip());  // assets/audio/engine.wav
  EXPECT_TRUE(s->brakeSource->clip());
  EXPECT_TRUE(s->engineSource->loop);
  EXPECT_EQ(AttachVehicleSound(*obj), s);  // once per car
}

}  // namespace
