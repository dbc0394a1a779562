#pragma once
// Tweens: values moved over time with an easing curve. The TweenSystem advances every live
// tween once per frame, after routines and delayed invokes and before LateUpdate.
//
// Reaching it: Tweens(engine) returns the engine's tween system and adds it on first use.
//
//   Tweens(engine).LocalMoveTo(star->transform(), {0, 2, 0}, 0.3f).OnComplete([&] { ... });
//   Tweens(engine).To([&] { return volume; }, [&](float v) { volume = v; }, 0.0f, 1.0f)
//       .SetId("SetVolumeFade").SetUpdate(true).SetEase(Ease::InOutSine);
//
// Rules that callers rely on:
// - Every value is written through a setter. A tween with a target (the transform shorthands
//   set one; SetTarget for the generic form) dies silently once the target is destroyed: no
//   setter call and no callback after that, not even when it is killed with complete.
// - The start value is read through the getter when the tween starts (after its delay), unless
//   From gave one; a From value is written at that moment too, not at creation.
// - Scaled tweens follow Time::deltaTime and stand still while timeScale is 0; SetUpdate(true)
//   tweens follow unscaled time (pop-ups animate while the game is paused).
// - Callbacks may create and kill tweens, their own included. Tweens created while tweens are
//   being advanced take their first step on the next frame. A setter or callback that throws
//   kills its tween, and the failure is logged.
// - Ids need not be unique: Kill, Pause and the rest by id act on every tween with that id.
// - A Tween handle is a weak handle: once its tween has ended or was killed, every call on it
//   does nothing and IsActive() answers false. Handles must not outlive the engine.
// - Defaults: ease OutQuad, one loop, no delay, scaled time. Main thread only, like the engine.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Transform;
class TweenSystem;

// ---- easing ----------------------------------------------------------------------------------
// clang-format off
enum class Ease : uint8_t {
  Linear,
  InQuad,    OutQuad,    InOutQuad,
  InCubic,   OutCubic,   InOutCubic,
  InQuart,   OutQuart,   InOutQuart,
  InSine,    OutSine,    InOutSine,
  InExpo,    OutExpo,    InOutExpo,
  InBack,    OutBack,    InOutBack,     // overshoot 1.70158
  InElastic, OutElastic, InOutElastic,  // period 0.3 of the curve (in-out: 0.225)
  InBounce,  OutBounce,  InOutBounce,
  Custom,                               // a curve given to SetEase(curve)
};
// clang-format on
float EaseValue(Ease ease, float t);  // eased progress of t in [0, 1]; exactly 0 at 0, 1 at 1

enum class LoopType : uint8_t {
  Restart,  // every loop runs from the start value to the end value
  Yoyo,     // every second loop runs back from the end value to the start value
};

// ---- value kinds and their packing (used by the templates below) -------------------------------
enum class TweenKind : uint8_t { Call, Float, Vector2, Vector3, Color, Quaternion };
struct TweenValue {
  float v[4] = {0, 0, 0, 0};  // components; unused ones stay 0
};
template <class T>
struct TweenTraits;  // Pack / Unpack / kind per supported value type

// ---- one tween (weak handle; chainable settings) -----------------------------------------------
class Tween {
 public:
  Tween() = default;

  // settings: meant right after creation; ignored on a tween that is no longer active
  Tween& SetDelay(float seconds);                     // wait before the start (once, not per loop)
  Tween& SetEase(Ease ease);                          // a built-in curve
  Tween& SetEase(std::function<float(float)> curve);  // custom curve: t in [0, 1] -> progress
  Tween& SetUpdate(bool unscaled);                    // true: runs on unscaled time
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: forever; 0 counts as 1
  Tween& SetId(std::string id);              // for Kill / Pause / IsTweening by id
  Tween& SetTarget(const Object* target);    // dies with it; for KillTarget / IsTweening
  Tween& SetRelative(bool relative = true);  // end = start + end (rotations: start * end)
  template <class T>
  Tween& From(T start);                         // start here instead of the getter's value
  Tween& OnStart(std::function<void()> fn);     // once, when the delay is over
  Tween& OnUpdate(std::function<void()> fn);    // after every value written
  Tween& OnComplete(std::function<void()> fn);  // once, at the natural end or Kill(true)

  // control
  void Kill(bool complete = false);  // complete: end value and OnComplete first
  void Complete() { Kill(true); }
  void Pause();
  void Play();
  void TogglePause();
  bool IsActive() const;   // alive: not ended, not killed, target (if any) not destroyed
  bool IsPlaying() const;  // active and not paused

 private:
  friend class TweenSystem;
  Tween(TweenSystem* system, uint32_t handle, uint32_t generation)
      : system_(system), handle_(handle), generation_(generation) {}
  Tween& SetFrom(TweenKind kind, TweenValue start);  // From without the template
  TweenSystem* system_ = nullptr;
  uint32_t handle_ = 0;      // index in the system's handle table
  uint32_t generation_ = 0;  // matches the table entry while the tween lives
};

// ---- the system ------------------------------------------------------------------------------
class TweenSystem : public EngineSystem {
 public:
  TweenSystem();
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  // creating: T is float (or any number), Vector2, Vector3, Color or Quaternion
  template <class G, class S, class T>
  Tween To(G getter, S setter, T end, float duration);  // from getter() at the start to end
  template <class S, class T>
  Tween FromTo(S setter, T start, T end, float duration);  // fixed start, no getter
  Tween DelayedCall(float seconds, std::function<void()> fn, bool unscaled = false);  // fn once

  // shorthands for transforms; the target is the transform's object
  Tween MoveTo(Transform& t, Vector3 end, float duration);       // world position
  Tween LocalMoveTo(Transform& t, Vector3 end, float duration);  // local position
  Tween RotateTo(Transform& t, Quaternion end, float duration);  // world rotation, shortest way
  Tween LocalRotateTo(Transform& t, Quaternion end, float duration);  // local, shortest way
  Tween LocalEulerTo(Transform& t, Vector3 degrees, float duration);  // Euler angles as numbers:
                                                                      // turns past 180 degrees
  Tween ScaleTo(Transform& t, Vector3 end, float duration);           // local scale
  Tween ScaleTo(Transform& t, float end, float duration);             // uniform local scale

  // control by id, by target, all; Kill* answer how many tweens they ended
  int Kill(std::string_view id, bool complete = false);  // complete: end value + OnComplete first
  int KillTarget(const Object* target, bool complete = false);
  int KillAll(bool complete = false);
  int Complete(std::string_view id) { return Kill(id, true); }
  void Pause(std::string_view id);
  void Play(std::string_view id);
  void TogglePause(std::string_view id);
  void PauseAll();  // tweens created later run normally
  void PlayAll();

  // queries
  bool IsTweening(std::string_view id) const;   // any active tween with this id (paused too)
  bool IsTweening(const Object* target) const;  // any active tween on this target (paused too)
  size_t activeCount() const;                   // active tweens, paused ones included

  // the frame
  void Animate(Engine& engine) override;  // step 5: advances every tween

 private:
  friend class Tween;
  struct Slot;
  struct Hooks;
  struct HandleEntry {
    uint32_t dense;       // index in slots_, or kNoSlot while the entry is free
    uint32_t generation;  // bumped when the entry is freed, so stale handles miss
  };
  static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

  Tween Add(TweenKind kind, TweenValue end, float duration, std::function<TweenValue()> get,
            std::function<void(const TweenValue&)> set, const Object* target);
  int IndexOf(const Tween& t) const;    // slot of a live handle, or -1 (target not checked)
  static int Live(const Tween& t);      // slot of an active tween, or -1
  static Slot* SlotOf(const Tween& t);  // null when the tween is no longer active
  static Hooks* HooksOf(const Tween& t);
  void CompleteAt(size_t i);  // Begin if needed, then Finish
  template <class Pred>
  int KillWhere(Pred&& match, bool complete);
  bool Alive(size_t i);  // marks a tween with a destroyed target dead
  bool AliveConst(size_t i) const;
  void Advance(size_t i, float dt);
  bool Begin(size_t i);           // start value and OnStart; false if it died
  void Finish(size_t i);          // end value, OnComplete; used by Kill(complete)
  bool Write(size_t i, float t);  // value at loop fraction t, OnUpdate; false if it died
  template <class F>
  bool Guard(size_t i, const char* what, F&& f);
  void MarkDead(size_t i);
  void Compact();

  std::vector<Slot> slots_;                         // hot data, in creation order
  std::vector<std::unique_ptr<Hooks>> hooks_;       // cold data, parallel to slots_
  std::vector<std::unique_ptr<Hooks>> spareHooks_;  // cleared hooks kept for reuse
  std::vector<HandleEntry> handles_;
  std::vector<uint32_t> freeHandles_;
  int depth_ = 0;         // > 0 while user code may be running: compaction waits
  bool anyDead_ = false;  // slots_ holds dead tweens to sweep
};

TweenSystem& Tweens(Engine& engine);  // the engine's tween system, added on first use

// ---- template members ------------------------------------------------------------------------
template <>
struct TweenTraits<float> {
  static constexpr TweenKind kind = TweenKind::Float;
  static TweenValue Pack(float f) { return {{f, 0, 0, 0}}; }
  static float Unpack(const TweenValue& v) { return v.v[0]; }
};
template <>
struct TweenTraits<Vector2> {
  static constexpr TweenKind kind = TweenKind::Vector2;
  static TweenValue Pack(Vector2 a) { return {{a.x, a.y, 0, 0}}; }
  static Vector2 Unpack(const TweenValue& v) { return {v.v[0], v.v[1]}; }
};
template <>
struct TweenTraits<Vector3> {
  static constexpr TweenKind kind = TweenKind::Vector3;
  static TweenValue Pack(Vector3 a) { return {{a.x, a.y, a.z, 0}}; }
  static Vector3 Unpack(const TweenValue& v) { return {v.v[0], v.v[1], v.v[2]}; }
};
template <>
struct TweenTraits<Color> {
  static constexpr TweenKind kind = TweenKind::Color;
  static TweenValue Pack(Color c) { return {{c.r, c.g, c.b, c.a}}; }
  static Color Unpack(const TweenValue& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }
};
template <>
struct TweenTraits<Quaternion> {
  static constexpr TweenKind kind = TweenKind::Quaternion;
  static TweenValue Pack(Quaternion q) { return {{q.x, q.y, q.z, q.w}}; }
  static Quaternion Unpack(const TweenValue& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }
};

// Plain numbers tween as float, so To(get, set, 1, 0.5f) works.
template <class T>
using TweenValueType = std::conditional_t<std::is_arithmetic_v<T>, float, T>;

template <class G, class S, class T>
Tween TweenSystem::To(G getter, S setter, T end, float duration) {
  using V = TweenValueType<T>;
  using Tr = TweenTraits<V>;
  return Add(
      Tr::kind, Tr::Pack(static_cast<V>(end)), duration,
      [g = std::move(getter)]() { return Tr::Pack(static_cast<V>(g())); },
      [s = std::move(setter)](const TweenValue& v) { s(Tr::Unpack(v)); }, nullptr);
}

template <class S, class T>
Tween TweenSystem::FromTo(S setter, T start, T end, float duration) {
  using V = TweenValueType<T>;
  using Tr = TweenTraits<V>;
  Tween t = Add(
      Tr::kind, Tr::Pack(static_cast<V>(end)), duration, nullptr,
      [s = std::move(setter)](const TweenValue& v) { s(Tr::Unpack(v)); }, nullptr);
  t.From(start);
  return t;
}

template <class T>
Tween& Tween::From(T start) {
  using V = TweenValueType<T>;
  return SetFrom(TweenTraits<V>::kind, TweenTraits<V>::Pack(static_cast<V>(start)));
}
