#pragma once
// Swaps the content scene that sits on top of the main scene: unloads the old one, loads the new
// one additively and makes it active, then reports the outcome. Lives in the main scene and
// survives every scene load. Calls while no loader exists do nothing.

#include <functional>
#include <set>
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"

class Scene;

class SceneHelper : public Component {
 public:
  using LoadCallback = std::function<void(bool loaded)>;  // true: loaded and made active

  static inline SceneHelper* instance = nullptr;  // the single live loader; null when gone

  // ---- operations -----------------------------------------------------------------------------
  // A second call for a scene a swap is already under way to is dropped (a double tap on a
  // button that starts a level or goes home), with its callback.
  static void LoadScene(const std::string& sceneName, LoadCallback callback);  // may be empty
  static void Unload(int index);  // unloads the scene at that position, then main is active
  // False from a scene-loaded or -unloaded report until one frame after a loaded report.
  static bool isLoaded() { return isLoaded_; }

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;      // becomes instance (or destroys a second copy), listens to scenes
  void OnDestroy() override;  // lets go of instance
  ~SceneHelper() override;

 private:
  Routine Swap(std::string sceneName, LoadCallback callback);
  Routine UnloadAt(int index);
  Routine MarkLoadedNextFrame();
  void OnSceneLoaded(Scene* scene);
  void OnSceneUnloaded(Scene* scene);
  void Release();

  static inline bool isLoaded_ = false;
  RoutineHandle markLoaded_;             // the pending "loaded one frame later" step
  std::multiset<std::string> swapping_;  // scenes a swap is under way to
  friend struct SwapInFlight;
};
