#pragma once
// VehicleSound: the player car's engine and brake sounds. Two looping sources on the car follow
// the vehicle physics controller's sound levels each frame: the engine's volume and pitch (from
// its rpm and throttle) and the brake's volume (from braking and skidding). With the record's
// `sound` switch off both are silent from the very first frame; the vehicle package's audio flag
// (which the audio controller sets) silences them too.

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

class GameObject;
class VehicleController;

class VehicleSound : public Component {
 public:
  AudioClipPtr engineClip;     // a seamless loop; pitch 1 is the engine at idle
  AudioClipPtr brakeClip;      // tyre squeal, a seamless loop
  float engineGain = 0.7f;     // engine source volume at the controller's full engine volume
  float brakeGain = 0.6f;      // brake source volume at the controller's full brake volume
  float hearingDistance = 12;  // metres at full loudness: the chase camera rides inside this

  Ref<AudioSource> engineSource;  // made at Awake, on a child "EngineSound"
  Ref<AudioSource> brakeSource;   // made at Awake, on a child "BrakeSound"

  static bool SoundOn();  // the record's `sound` (true without a game controller)

  void Awake() override;       // both sources, silent; clips from the audio controller if unset
  void LateUpdate() override;  // after the vehicle has worked out this frame's levels
  void OnDisable() override;   // both stop

 private:
  void Follow(VehicleController* vehicle);  // this frame's levels into the two sources
};

// Adds the engine and brake sounds to a car object (the car template's root).
VehicleSound* AttachVehicleSound(GameObject& car);
