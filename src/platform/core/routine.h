#pragma once
// Timed sequences as C++20 coroutines. A function returning `Routine` may co_await:
//   WaitForSeconds(s)          scaled seconds (stops while timeScale is 0)
//   WaitForSecondsRealtime(s)  unscaled seconds
//   NextFrame{}                resume next frame, after Update
//   EndOfFrame{}               resume at the end of this frame
//   WaitUntil(pred) / WaitWhile(pred)   checked once a frame
//   another Routine            runs it to its end, then goes on
// A routine is started by a component (Component::StartRoutine) and runs at once up to its first
// wait. It stops when its owner's object is deactivated or destroyed, or by StopRoutine.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

class Engine;
struct RoutineTask;

enum class WaitKind : uint8_t { None, Seconds, Realtime, NextFrame, EndOfFrame, Until };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0;                 // Seconds / Realtime: resume when the clock reaches it
  int64_t frame = 0;                // NextFrame: resume in a later frame than this
  std::function<bool()> predicate;  // Until: resume when it answers true
};

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    RoutineTask* task = nullptr;  // the running task; set when started or awaited
    Handle parent;                // the routine awaiting this one; null for the root
    std::exception_ptr error;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  explicit operator bool() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

  // Awaiting a routine from a routine.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  Handle await_suspend(Handle parent) noexcept;
  void await_resume() const {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  Handle h_;
};

// Engine-side state of one started routine. Owned by the engine's routine runner.
struct RoutineTask {
  uint64_t id = 0;
  Engine* engine = nullptr;
  class Component* owner = nullptr;  // valid while the task lives: tasks die with their owner
  Routine::Handle root;
  Routine::Handle leaf;  // the innermost routine, the one to resume
  WaitState wait;
  bool running = false;  // inside resume(); a stop then waits until it suspends
  bool stopped = false;
};

double RoutineScaledNow(const RoutineTask& t);  // engine time, for the waits below
double RoutineRealNow(const RoutineTask& t);
int64_t RoutineFrame(const RoutineTask& t);

struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    RoutineTask& t = *h.promise().task;
    t.wait = {WaitKind::Seconds, RoutineScaledNow(t) + seconds, RoutineFrame(t), {}};
    t.leaf = h;
  }
  void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    RoutineTask& t = *h.promise().task;
    t.wait = {WaitKind::Realtime, RoutineRealNow(t) + seconds, RoutineFrame(t), {}};
    t.leaf = h;
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    RoutineTask& t = *h.promise().task;
    t.wait = {WaitKind::NextFrame, 0, RoutineFrame(t), {}};
    t.leaf = h;
  }
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    RoutineTask& t = *h.promise().task;
    t.wait = {WaitKind::EndOfFrame, 0, RoutineFrame(t), {}};
    t.leaf = h;
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle h) noexcept {
    RoutineTask& t = *h.promise().task;
    t.wait = {WaitKind::Until, 0, RoutineFrame(t), std::move(predicate)};
    t.leaf = h;
  }
  void await_resume() const noexcept {}
};

inline WaitUntil WaitWhile(std::function<bool()> p) {
  return WaitUntil([p = std::move(p)] { return !p(); });
}

// Handle to a started routine, for StopRoutine and IsRunning. 0 means "not started".
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};
