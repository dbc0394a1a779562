#pragma once
// Scenes and the scene manager. There is no editor: a scene is a registered builder, a function
// that assembles the scene's objects. Loads and unloads are asynchronous over frames and run one
// at a time in the order they were asked for, like the engines this game was designed on: a load
// held at 0.9 (activation not allowed) keeps the ones behind it waiting.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"

class Engine;
class GameObject;
class Scene;

enum class LoadSceneMode { Single, Additive };

using SceneBuilder = std::function<void(Engine&, Scene&)>;

class Scene {
 public:
  const std::string& name() const { return name_; }
  int handle() const { return handle_; }  // unique per loaded copy
  bool isLoaded() const { return loaded_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  size_t rootCount() const { return roots_.size(); }

 private:
  friend class Engine;
  friend class SceneManager;
  friend class GameObject;
  friend class Transform;
  Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
  std::string name_;
  int handle_;
  bool loaded_ = false;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

class AsyncOperation {
 public:
  float progress() const { return progress_; }  // 0..0.9 while loading, 1 when done
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;  // false holds a load at 0.9
  const std::string& sceneName() const { return sceneName_; }
  Event<AsyncOperation&> completed;  // raised once, when done

 private:
  friend class SceneManager;
  enum class Kind { Load, Unload };
  Kind kind_ = Kind::Load;
  LoadSceneMode mode_ = LoadSceneMode::Single;
  std::string sceneName_;
  Scene* target_ = nullptr;  // unload: the scene to unload
  float progress_ = 0;
  bool done_ = false;
  int framesLeft_ = 0;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  // ---- registry ------------------------------------------------------------------------------
  void Register(std::string name, SceneBuilder builder, int loadFrames = 3);  // frames to reach 0.9
  bool IsRegistered(std::string_view name) const;

  // ---- loading -------------------------------------------------------------------------------
  std::shared_ptr<AsyncOperation> LoadSceneAsync(
      std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);   // null: not registered
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);  // null: not loaded
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene* scene);           // null: not loaded
  Scene* LoadSceneNow(std::string_view name,
                      LoadSceneMode mode = LoadSceneMode::Single);  // at once; null: not registered

  // ---- loaded scenes -------------------------------------------------------------------------
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  Scene* GetSceneAt(int i) const;                      // load order; null out of range
  Scene* GetSceneByName(std::string_view name) const;  // the first loaded copy, or null
  Scene* GetActiveScene() const { return active_; }
  bool SetActiveScene(Scene* scene);                            // false when not loaded
  Scene* persistentScene() const { return persistent_.get(); }  // objects that survive loads
  bool busy() const { return !queue_.empty(); }

  Event<Scene*, LoadSceneMode> sceneLoaded;
  Event<Scene*> sceneUnloaded;
  Event<Scene*, Scene*> activeSceneChanged;  // (old, new)

  void Step();       // engine: advance the head of the queue one frame
  void UnloadAll();  // engine shutdown

 private:
  struct Entry {
    SceneBuilder builder;
    int loadFrames;
  };
  Scene* Activate(AsyncOperation& op);
  void Unload(Scene* scene);
  void DestroyRoots(Scene& scene);  // every root with its hooks; survivors stay
  Engine& engine_;
  std::vector<std::pair<std::string, Entry>> registry_;
  std::vector<std::unique_ptr<Scene>> scenes_;  // loaded, in load order
  std::unique_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  std::vector<std::shared_ptr<AsyncOperation>> queue_;
  int nextHandle_ = 1;
};
