#include <cmath>
#include <cstdint>
#include <memory>

#include <spdlog/spdlog.h>

#include "platform/core/game_object.h"
#include "platform/tween/tween.h"

// Hot data: what the per-frame pass reads for every tween, kept together in one flat vector.
struct TweenSystem::Slot {
  float elapsed = 0;    // seconds into the current loop
  float delay = 0;      // seconds still to wait before the start
  float duration = 0;   // seconds of one loop; 0 ends on the first step
  TweenValue from;      // start: read by the getter at the start, or given by From
  TweenValue to;        // end; a relative end becomes absolute at the start
  ObjectId target;      // none: the tween lives until it ends or is killed
  uint32_t handle = 0;  // entry in handles_ that points back here
  int32_t loops = 1;    // loops in all; -1 forever
  int32_t loop = 0;     // loops finished (when forever: only its parity is kept)
  TweenKind kind = TweenKind::Call;
  Ease ease = Ease::OutQuad;
  LoopType loopType = LoopType::Restart;
  bool unscaled = false;  // follows unscaled time
  bool paused = false;
  bool started = false;    // the delay is over and the start value is known
  bool dead = false;       // ended or killed; swept after the frame's pass
  bool relative = false;   // `to` is an offset until the start
  bool hasFrom = false;    // `from` was given; the getter is not asked
  bool finishing = false;  // writing its end value: a Complete from its own callbacks is a no-op
};

// Cold data: the user's functions, touched only when a tween writes or calls back. Each lives on
// the heap so that a running function stays put while callbacks add tweens and the vectors grow.
// The two read every frame come first, so that a step touches one cache line of them.
struct TweenSystem::Hooks {
  std::function<void(const TweenValue&)> set;  // empty for a delayed call
  std::function<void()> onUpdate;
  std::function<float(float)> curve;  // used with Ease::Custom
  std::function<TweenValue()> get;    // may be empty when From gave the start
  std::function<void()> onStart, onComplete;
  std::string id;
};

namespace {
TweenValue Interpolate(TweenKind kind, const TweenValue& a, const TweenValue& b, float p) {
  if (p == 1) return b;  // land exactly, whatever the rounding of the blend
  if (p == 0) return a;
  if (kind == TweenKind::Quaternion) {
    using Q = TweenTraits<Quaternion>;
    return Q::Pack(Quaternion::SlerpUnclamped(Q::Unpack(a), Q::Unpack(b), p));
  }
  TweenValue r;
  for (int c = 0; c < 4; ++c) r.v[c] = a.v[c] + (b.v[c] - a.v[c]) * p;
  return r;
}

TweenValue Offset(TweenKind kind, const TweenValue& start, const TweenValue& by) {
  if (kind == TweenKind::Quaternion) {
    using Q = TweenTraits<Quaternion>;
    return Q::Pack(Q::Unpack(start) * Q::Unpack(by));
  }
  TweenValue r;
  for (int c = 0; c < 4; ++c) r.v[c] = start.v[c] + by.v[c];
  return r;
}

const char* Label(const std::string& id) {
  return id.empty() ? "(no id)" : id.c_str();
}
}  // namespace

TweenSystem::TweenSystem() = default;
TweenSystem::~TweenSystem() = default;

TweenSystem& Tweens(Engine& engine) {
  if (TweenSystem* s = engine.GetSystem<TweenSystem>()) return *s;
  return engine.AddSystem<TweenSystem>();
}

// ---- creating ----------------------------------------------------------------------------------

Tween TweenSystem::Add(TweenKind kind, TweenValue end, float duration,
                       std::function<TweenValue()> get, std::function<void(const TweenValue&)> set,
                       const Object* target) {
  uint32_t h;
  if (!freeHandles_.empty()) {
    h = freeHandles_.back();
    freeHandles_.pop_back();
  } else {
    h = static_cast<uint32_t>(handles_.size());
    handles_.push_back({kNoSlot, 1});
  }
  handles_[h].dense = static_cast<uint32_t>(slots_.size());

  Slot s;
  s.kind = kind;
  s.to = end;
  s.duration = duration > 0 ? duration : 0;  // also turns NaN into "at once"
  s.handle = h;
  if (target) s.target = target->id();
  slots_.push_back(s);

  std::unique_ptr<Hooks> k;
  if (!spareHooks_.empty()) {
    k = std::move(spareHooks_.back());
    spareHooks_.pop_back();
  } else {
    k = std::make_unique<Hooks>();
  }
  k->get = std::move(get);
  k->set = std::move(set);
  hooks_.push_back(std::move(k));
  return Tween(this, h, handles_[h].generation);
}

Tween TweenSystem::DelayedCall(float seconds, std::function<void()> fn, bool unscaled) {
  Tween t = Add(TweenKind::Call, {}, seconds, nullptr, nullptr, nullptr);
  t.SetUpdate(unscaled).OnComplete(std::move(fn));
  return t;
}

Tween TweenSystem::MoveTo(Transform& t, Vector3 end, float duration) {
  Transform* p = &t;
  return To([p] { return p->position(); }, [p](Vector3 v) { p->SetPosition(v); }, end, duration)
      .SetTarget(&t.gameObject());
}

Tween TweenSystem::LocalMoveTo(Transform& t, Vector3 end, float duration) {
  Transform* p = &t;
  return To([p] { return p->localPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); }, end,
            duration)
      .SetTarget(&t.gameObject());
}

Tween TweenSystem::RotateTo(Transform& t, Quaternion end, float duration) {
  Transform* p = &t;
  return To([p] { return p->rotation(); }, [p](Quaternion q) { p->SetRotation(q); }, end, duration)
      .SetTarget(&t.gameObject());
}

Tween TweenSystem::LocalRotateTo(Transform& t, Quaternion end, float duration) {
  Transform* p = &t;
  return To([p] { return p->localRotation(); }, [p](Quaternion q) { p->SetLocalRotation(q); }, end,
            duration)
      .SetTarget(&t.gameObject());
}

Tween TweenSystem::LocalEulerTo(Transform& t, Vector3 degrees, float duration) {
  Transform* p = &t;
  return To([p] { return p->localEulerAngles(); }, [p](Vector3 v) { p->SetLocalEulerAngles(v); },
            degrees, duration)
      .SetTarget(&t.gameObject());
}

Tween TweenSystem::ScaleTo(Transform& t, Vector3 end, float duration) {
  Transform* p = &t;
  return To([p] { return p->localScale(); }, [p](Vector3 v) { p->SetLocalScale(v); }, end, duration)
      .SetTarget(&t.gameObject());
}

Tween TweenSystem::ScaleTo(Transform& t, float end, float duration) {
  return ScaleTo(t, Vector3{end, end, end}, duration);
}

// ---- the frame ---------------------------------------------------------------------------------

void TweenSystem::Animate(Engine& engine) {
  const float scaled = engine.time().deltaTime;
  const float unscaled = engine.time().unscaledDeltaTime;
  ++depth_;
  const size_t n = slots_.size();  // tweens made by callbacks take their first step next frame
  for (size_t i = 0; i < n; ++i) {
    const Slot& s = slots_[i];
    if (s.dead || s.paused) continue;
    const float dt = s.unscaled ? unscaled : scaled;
    if (!(dt > 0)) continue;  // scaled time stands still while timeScale is 0
    if (s.target && !ResolveObject(s.target)) {
      MarkDead(i);
      continue;
    }
    Advance(i, dt);
  }
  --depth_;
  if (depth_ == 0 && anyDead_) Compact();
}

void TweenSystem::Advance(size_t i, float dt) {
  if (Slot& s = slots_[i]; s.delay > 0) {
    s.delay -= dt;
    if (s.delay > 0) return;
    dt = -s.delay;  // the rest of this frame already counts for the tween
    s.delay = 0;
  }
  if (!slots_[i].started && !Begin(i)) return;

  Slot& s = slots_[i];
  s.elapsed += dt;
  if (s.duration <= 0) return Finish(i);
  if (s.elapsed >= s.duration) {
    // A long frame may cross several loops at once.
    const double loopsDone = std::floor(static_cast<double>(s.elapsed) / s.duration);
    if (s.loops >= 0 && s.loop + loopsDone >= s.loops) return Finish(i);
    s.elapsed = static_cast<float>(s.elapsed - loopsDone * s.duration);
    if (s.elapsed < 0 || s.elapsed >= s.duration) s.elapsed = 0;
    const int64_t next = s.loop + static_cast<int64_t>(loopsDone);
    s.loop = static_cast<int32_t>(s.loops < 0 ? next % 2 : next);
  }
  const float t = s.elapsed / s.duration;
  const bool backwards = s.loopType == LoopType::Yoyo && s.loop % 2 == 1;
  Write(i, backwards ? 1 - t : t);
}

bool TweenSystem::Begin(size_t i) {
  Hooks& k = *hooks_[i];  // stays put while callbacks run
  {
    Slot& s = slots_[i];
    s.started = true;
    s.delay = 0;
    if (s.kind != TweenKind::Call && !s.hasFrom) {
      if (!k.get) {
        s.from = s.to;  // nothing to read the start from: it stands at its end value
      } else {
        if (!Alive(i)) return false;
        TweenValue v;
        if (!Guard(i, "getter", [&] { v = k.get(); })) return false;
        slots_[i].from = v;
      }
    }
  }
  Slot& s = slots_[i];
  if (s.relative) {
    s.to = Offset(s.kind, s.from, s.to);
    s.relative = false;
  }
  if (k.onStart && (!Alive(i) || !Guard(i, "OnStart", k.onStart))) return false;
  return Alive(i);
}

bool TweenSystem::Write(size_t i, float t) {
  Hooks& k = *hooks_[i];
  if (k.set) {
    if (!Alive(i)) return false;
    const Slot& s = slots_[i];
    const TweenKind kind = s.kind;
    const Ease ease = s.ease;
    const TweenValue from = s.from, to = s.to;
    bool ok = Guard(i, "setter", [&] {
      const float p = ease == Ease::Custom && k.curve ? k.curve(t) : EaseValue(ease, t);
      k.set(Interpolate(kind, from, to, p));
    });
    if (!ok) return false;
  }
  if (k.onUpdate && (!Alive(i) || !Guard(i, "OnUpdate", k.onUpdate))) return false;
  return Alive(i);
}

void TweenSystem::Finish(size_t i) {
  Slot& s = slots_[i];
  if (s.finishing) return;
  s.finishing = true;
  float t = 1;
  // A yoyo with an even number of loops ends where it began; forever ends on the end value.
  if (s.loopType == LoopType::Yoyo && s.loops > 0 && (s.loops - 1) % 2 == 1) t = 0;
  if (!Write(i, t)) return;
  MarkDead(i);  // before OnComplete, so a Kill from inside it cannot complete it twice
  std::function<void()> fn = std::move(hooks_[i]->onComplete);
  if (fn) Guard(i, "OnComplete", fn);
}

template <class F>
bool TweenSystem::Guard(size_t i, const char* what, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    spdlog::error("tween {} killed: its {} threw: {}", Label(hooks_[i]->id), what, e.what());
  } catch (...) {
    spdlog::error("tween {} killed: its {} threw", Label(hooks_[i]->id), what);
  }
  MarkDead(i);
  return false;
}

// ---- bookkeeping -------------------------------------------------------------------------------

bool TweenSystem::Alive(size_t i) {
  const Slot& s = slots_[i];
  if (s.dead) return false;
  if (s.target && !ResolveObject(s.target)) {
    MarkDead(i);
    return false;
  }
  return true;
}

bool TweenSystem::AliveConst(size_t i) const {
  const Slot& s = slots_[i];
  return !s.dead && (!s.target || ResolveObject(s.target));
}

void TweenSystem::MarkDead(size_t i) {
  slots_[i].dead = true;
  anyDead_ = true;
}

int TweenSystem::IndexOf(const Tween& t) const {
  if (t.system_ != this || t.handle_ >= handles_.size()) return -1;
  const HandleEntry& h = handles_[t.handle_];
  if (h.generation != t.generation_ || h.dense == kNoSlot || slots_[h.dense].dead) return -1;
  return static_cast<int>(h.dense);
}

void TweenSystem::Compact() {
  std::vector<std::unique_ptr<Hooks>> freed;
  size_t w = 0;
  for (size_t r = 0; r < slots_.size(); ++r) {
    if (slots_[r].dead) {
      HandleEntry& h = handles_[slots_[r].handle];
      h.dense = kNoSlot;
      ++h.generation;
      freeHandles_.push_back(slots_[r].handle);
      freed.push_back(std::move(hooks_[r]));
      continue;
    }
    if (w != r) {
      slots_[w] = slots_[r];
      hooks_[w] = std::move(hooks_[r]);
    }
    handles_[slots_[w].handle].dense = static_cast<uint32_t>(w);
    ++w;
  }
  slots_.resize(w);
  hooks_.resize(w);
  anyDead_ = false;
  // Captured state is released only now that the tables agree again: its destructors may well
  // call back into the tween system.
  for (auto& k : freed) {
    *k = Hooks{};
    spareHooks_.push_back(std::move(k));
  }
}

// ---- control by id, target, all ----------------------------------------------------------------

template <class Pred>
int TweenSystem::KillWhere(Pred&& match, bool complete) {
  int count = 0;
  ++depth_;
  const size_t n = slots_.size();  // tweens made by an OnComplete here are not this call's business
  for (size_t i = 0; i < n; ++i) {
    if (slots_[i].dead || !match(i) || !Alive(i)) continue;
    ++count;
    if (complete) {
      CompleteAt(i);
    } else {
      MarkDead(i);
    }
  }
  --depth_;
  return count;
}

void TweenSystem::CompleteAt(size_t i) {
  if (slots_[i].started || Begin(i)) Finish(i);
}

int TweenSystem::Kill(std::string_view id, bool complete) {
  if (id.empty()) return 0;  // an empty id names no tween, not every tween without one
  return KillWhere([&](size_t i) { return hooks_[i]->id == id; }, complete);
}

int TweenSystem::KillTarget(const Object* target, bool complete) {
  if (!target) return 0;
  const ObjectId id = target->id();
  return KillWhere([&](size_t i) { return slots_[i].target == id; }, complete);
}

int TweenSystem::KillAll(bool complete) {
  return KillWhere([](size_t) { return true; }, complete);
}

void TweenSystem::Pause(std::string_view id) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!id.empty() && hooks_[i]->id == id) slots_[i].paused = true;
}

void TweenSystem::Play(std::string_view id) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!id.empty() && hooks_[i]->id == id) slots_[i].paused = false;
}

void TweenSystem::TogglePause(std::string_view id) {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (!id.empty() && hooks_[i]->id == id) slots_[i].paused = !slots_[i].paused;
}

void TweenSystem::PauseAll() {
  for (Slot& s : slots_) s.paused = true;
}

void TweenSystem::PlayAll() {
  for (Slot& s : slots_) s.paused = false;
}

bool TweenSystem::IsTweening(std::string_view id) const {
  if (id.empty()) return false;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (hooks_[i]->id == id && AliveConst(i)) return true;
  return false;
}

bool TweenSystem::IsTweening(const Object* target) const {
  if (!target) return false;
  const ObjectId id = target->id();
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].target == id && AliveConst(i)) return true;
  return false;
}

size_t TweenSystem::activeCount() const {
  size_t n = 0;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (AliveConst(i)) ++n;
  return n;
}

// ---- the handle --------------------------------------------------------------------------------

int TweenSystem::Live(const Tween& t) {
  if (!t.system_) return -1;
  const int i = t.system_->IndexOf(t);
  return i >= 0 && t.system_->Alive(static_cast<size_t>(i)) ? i : -1;
}

TweenSystem::Slot* TweenSystem::SlotOf(const Tween& t) {
  const int i = Live(t);
  return i < 0 ? nullptr : &t.system_->slots_[static_cast<size_t>(i)];
}

TweenSystem::Hooks* TweenSystem::HooksOf(const Tween& t) {
  const int i = Live(t);
  return i < 0 ? nullptr : t.system_->hooks_[static_cast<size_t>(i)].get();
}

Tween& Tween::SetDelay(float seconds) {
  if (auto* s = TweenSystem::SlotOf(*this); s && !s->started) s->delay = seconds > 0 ? seconds : 0;
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  if (auto* s = TweenSystem::SlotOf(*this)) s->ease = ease;
  return *this;
}

Tween& Tween::SetEase(std::function<float(float)> curve) {
  if (auto* s = TweenSystem::SlotOf(*this)) {
    s->ease = Ease::Custom;
    TweenSystem::HooksOf(*this)->curve = std::move(curve);
  }
  return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
  if (auto* s = TweenSystem::SlotOf(*this)) s->unscaled = unscaled;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto* s = TweenSystem::SlotOf(*this)) {
    s->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    s->loopType = type;
  }
  return *this;
}

Tween& Tween::SetId(std::string id) {
  if (auto* k = TweenSystem::HooksOf(*this)) k->id = std::move(id);
  return *this;
}

Tween& Tween::SetTarget(const Object* target) {
  if (auto* s = TweenSystem::SlotOf(*this)) s->target = target ? target->id() : ObjectId{};
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (auto* s = TweenSystem::SlotOf(*this); s && !s->started) s->relative = relative;
  return *this;
}

Tween& Tween::SetFrom(TweenKind kind, TweenValue start) {
  auto* s = TweenSystem::SlotOf(*this);
  if (!s || s->started) return *this;
  if (s->kind != kind) {
    spdlog::error("tween {}: a From value of another type than the tween's was ignored",
                  Label(TweenSystem::HooksOf(*this)->id));
    return *this;
  }
  s->from = start;
  s->hasFrom = true;
  return *this;
}

Tween& Tween::OnStart(std::function<void()> fn) {
  if (auto* k = TweenSystem::HooksOf(*this)) k->onStart = std::move(fn);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (auto* k = TweenSystem::HooksOf(*this)) k->onUpdate = std::move(fn);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto* k = TweenSystem::HooksOf(*this)) k->onComplete = std::move(fn);
  return *this;
}

void Tween::Kill(bool complete) {
  const int i = TweenSystem::Live(*this);
  if (i < 0) return;
  TweenSystem& sys = *system_;
  if (!complete) return sys.MarkDead(static_cast<size_t>(i));
  ++sys.depth_;
  sys.CompleteAt(static_cast<size_t>(i));
  --sys.depth_;
}

void Tween::Pause() {
  if (auto* s = TweenSystem::SlotOf(*this)) s->paused = true;
}

void Tween::Play() {
  if (auto* s = TweenSystem::SlotOf(*this)) s->paused = false;
}

void Tween::TogglePause() {
  if (auto* s = TweenSystem::SlotOf(*this)) s->paused = !s->paused;
}

bool Tween::IsActive() const {
  return TweenSystem::Live(*this) >= 0;
}

bool Tween::IsPlaying() const {
  auto* s = TweenSystem::SlotOf(*this);
  return s && !s->paused;
}
