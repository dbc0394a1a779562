/*
 * Keeps one registered listener in `instance` and moves it under the transform a caller names. The
 * by-name LookTarget finds the object and hands its transform to the other overload, which has
 * IsExist supply a listener from `resource` before reparenting it. Either Awake or IsExist may
 * register a copy; OnDestroy and the destructor both undo that, so `instance` never outlives its
 * component.
 */
#include "audio/audio_listener_target.h"

#include <exception>

#include <spdlog/spdlog.h>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"

Template AudioListenerTarget::DefaultResource() {
  return Template{"AudioListener", [](GameObject& g) {
                    g.AddComponent<AudioListener>();
                    g.AddComponent<AudioListenerTarget>();
                  }};
}

Template AudioListenerTarget::resource = AudioListenerTarget::DefaultResource();

void AudioListenerTarget::Awake() {
  if (instance && instance != this) return;  // a later one is left unregistered
  instance = this;
  if (!transform().parent()) engine().DontDestroyOnLoad(&gameObject());
}

void AudioListenerTarget::OnDestroy() {
  // The comparison keeps a later, unregistered copy from clearing the first one's registration
  // when it is destroyed.
  if (instance == this) instance = nullptr;
}

AudioListenerTarget::~AudioListenerTarget() {
  if (instance == this) instance = nullptr;  // registered by IsExist but never awake
}

bool AudioListenerTarget::IsExist(Engine& engine) {
  if (instance) return true;
  if (!resource) return false;
  try {
    // When Awake runs inside this call it sets `instance` itself, and the block below is skipped.
    GameObject* made = engine.Instantiate(resource);
    // Inside a scene build Awake waits for the build's end; the copy is ours already.
    if (!instance && made) {
      if (auto* target = made->GetComponent<AudioListenerTarget>()) {
        instance = target;
        engine.DontDestroyOnLoad(made);
      }
    }
  } catch (const std::exception& e) {
    spdlog::error("exception: {}", e.what());
  }
  // Still false if the template threw or its object lacks this component.
  return instance != nullptr;
}

bool AudioListenerTarget::LookTarget(Transform* _target) {
  if (!_target) {
    spdlog::error("AudioListenerTarget.LookTarget: no target; the listener stays where it is");
    return false;
  }
  // The engine comes from the target, so the null check above has to run first.
  if (!IsExist(_target->gameObject().engine())) {
    spdlog::error("Could not find the AudioListenerTarget prefab");
    return false;
  }
  Transform& listener = instance->transform();
  if (_target->IsChildOf(&listener)) {  // under itself would tear the tree
    spdlog::error("AudioListenerTarget.LookTarget: '{}' is below the listener",
                  _target->gameObject().name);
    return false;
  }
  listener.SetParent(_target, false);
  listener.SetLocalPosition({0, 0, 0});
  return true;
}

bool AudioListenerTarget::LookTarget(Engine& engine, std::string_view objectName) {
  GameObject* target = engine.Find(objectName);
  if (!target) {
    spdlog::error("AudioListenerTarget.LookTarget: no active object named '{}'", objectName);
    return false;
  }
  return LookTarget(&target->transform());
}
