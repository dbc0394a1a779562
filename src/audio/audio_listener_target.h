#pragma once
// AudioListenerTarget: the game's one audio listener. It is moved under whichever camera is in
// use (the garage's "UICamera", the level's "Trip_Camera"), so that 3D sounds are heard from
// there. When the camera it sat under goes away with its scene, the listener goes too, and the
// next LookTarget makes a fresh one from the "AudioListener" template.

#include <string_view>

#include "platform/core/component.h"
#include "platform/core/template.h"

class Engine;
class Transform;

class AudioListenerTarget : public Component {
 public:
  static inline AudioListenerTarget* instance = nullptr;  // the registered listener; null: none

  // The "AudioListener" resource: an object with an AudioListener and this component. Tests may
  // empty it to see the missing-resource path.
  static Template resource;
  static Template DefaultResource();

  // ---- class-wide ------------------------------------------------------------------------------
  static bool IsExist(Engine& engine);  // makes one from `resource` if none; whether one exists
  // Puts the listener under the target at local (0, 0, 0). A missing target, or no listener to
  // be had, is logged and the call returns false: it never aborts the caller's scene change.
  static bool LookTarget(Transform* _target);
  static bool LookTarget(Engine& engine,
                         std::string_view objectName);  // the active object named so

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;      // the first registers itself and survives scene loads
  void OnDestroy() override;  // clears the registration
  ~AudioListenerTarget() override;
};
