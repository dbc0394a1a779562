#include "audio/vehicle_sound.h"

#include "audio/audio_controller.h"
#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/vehicle/vehicle.h"

namespace {

constexpr float kSpatialBlend = 0.7f;  // placed, but never thin in one ear behind the chase camera

AudioSource* MakeLoop(GameObject& car, const char* name, const AudioClipPtr& clip, float near) {
  GameObject* holder = car.engine().CreateObject(name, &car);
  AudioSource* s = holder->AddComponent<AudioSource>();
  s->playOnAwake = false;
  s->loop = true;
  s->SetVolume(0);  // silent until the first frame's levels are known
  s->SetSpatialBlend(kSpatialBlend);
  s->minDistance = near;
  s->maxDistance = 20 * near;
  s->SetClip(clip);
  return s;
}

// Volume follows every frame; the loop runs on underneath at volume 0 so that it never restarts
// with a click when the car is heard again.
void Drive(AudioSource* s, float volume, float pitch) {
  if (!s) return;
  s->SetVolume(volume);
  s->SetPitch(pitch);
  if (volume > 0 && !s->isPlaying() && s->clip()) s->Play();
}

}  // namespace

bool VehicleSound::SoundOn() {
  return !GameController::Instance || GameController::Instance->_player.sound;
}

void VehicleSound::Awake() {
  if (!engineClip) engineClip = GameSound("engine");
  if (!brakeClip) brakeClip = GameSound("brake");
  if (!engineSource)
    engineSource = MakeLoop(gameObject(), "EngineSound", engineClip, hearingDistance);
  if (!brakeSource) brakeSource = MakeLoop(gameObject(), "BrakeSound", brakeClip, hearingDistance);
}

void VehicleSound::LateUpdate() {
  Follow(GetComponent<VehicleController>());
}

void VehicleSound::Follow(VehicleController* vehicle) {
  const bool on = vehicle && SoundOn();
  const float engine = on ? vehicle->engineVolume() * engineGain : 0.0f;
  const float brake = on ? vehicle->brakeVolume() * brakeGain : 0.0f;
  Drive(engineSource.get(), engine, vehicle ? vehicle->enginePitch() : 1.0f);
  Drive(brakeSource.get(), brake, 1);
}

void VehicleSound::OnDisable() {
  if (AudioSource* s = engineSource.get()) s->Stop();
  if (AudioSource* s = brakeSource.get()) s->Stop();
}

VehicleSound* AttachVehicleSound(GameObject& car) {
  if (auto* existing = car.GetComponent<VehicleSound>()) return existing;
  return car.AddComponent<VehicleSound>();
}
