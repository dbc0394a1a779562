#pragma once
// Component: the unit of game behaviour, attached to a GameObject.
//
// Life cycle (the engine calls these; all on the main thread):
//   Awake        once, when the object is first active in the hierarchy (at creation for an
//                active object; objects built by a scene or template get it after the whole
//                build, so every sibling exists and every field the builder set is in place)
//   OnEnable     each time the component becomes enabled on an active object (right after Awake)
//   Start        once, before the component's first FixedUpdate or Update (the frame after
//                creation; the same frame for one made by a scene load or a fixed step)
//   FixedUpdate  each fixed step, then the physics step and the contact hooks
//   Update       each frame;  LateUpdate  each frame after routines and tweens
//   OnDisable    when disabled or its object deactivated; deactivation also stops its routines
//   OnDestroy    when destroyed (deferred to the end of the frame), after OnDisable
// Routines, delayed invokes and owned event subscriptions die with the component.

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"

class GameObject;
class Transform;
class Engine;
class Collider;    // physics module
struct Collision;  // physics module

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  // ---- hooks ---------------------------------------------------------------------------------
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() { unusedHooks_ |= kUpdateBit; }  // default: dropped from the list
  virtual void LateUpdate() { unusedHooks_ |= kLateUpdateBit; }
  virtual void FixedUpdate() { unusedHooks_ |= kFixedUpdateBit; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}  // background (true) / foreground (false)

  // ---- state ---------------------------------------------------------------------------------
  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  Engine& engine() const;
  const Time& time() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);         // runs OnEnable / OnDisable as needed
  bool isActiveAndEnabled() const;  // enabled, awake and its object active
  const std::string& name() const;  // the object's name
  bool CompareTag(std::string_view tag) const;
  template <class T>
  T* GetComponent() const;  // on the same object
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // ---- routines and delayed calls --------------------------------------------------------------
  RoutineHandle StartRoutine(Routine r);  // runs to its first wait now; none on an inactive object
  void StopRoutine(RoutineHandle h);      // safe on a finished or foreign handle
  void StopAllRoutines();
  bool IsRunning(RoutineHandle h) const;
  void Invoke(std::string name, float delay, std::function<void()> fn);  // scaled seconds
  void InvokeRepeating(std::string name, float delay, float rate, std::function<void()> fn);
  void CancelInvoke(std::string_view name);  // every pending call of that name
  void CancelInvoke();                       // every pending call of this component
  bool IsInvoking(std::string_view name) const;

 private:
  friend class GameObject;
  friend class Engine;
  friend class HookList;
  static constexpr uint8_t kUpdateBit = 1, kLateUpdateBit = 2, kFixedUpdateBit = 4;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet answered it
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;  // OnDestroy ran or is running
  bool destroyPending_ = false;
  bool destroying_ = false;          // DestroyComponentNow is running for it
  uint8_t unusedHooks_ = 0;          // hooks found not overridden on their first call
  int hookIndex_[3] = {-1, -1, -1};  // slot in the engine's Update / LateUpdate / FixedUpdate lists
  int routineCount_ = 0;
};
