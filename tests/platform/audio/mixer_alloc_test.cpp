// The device side of the mixer must never allocate: on a sound card's thread a trip into the
// heap can take a lock and miss the deadline, which is heard as a crackle. Allocations made on
// this thread while `gCounting` is set are counted. Under a sanitizer the runtime's allocation
// hooks count them (its own operator new must stay in place); otherwise operator new is
// replaced here with a counting pass-through to malloc.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "mixer_test_util.h"
#include "platform/audio/mixer.h"

namespace {
thread_local bool gCounting = false;
std::atomic<long> gAllocations{0};

void Count() {
  if (gCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, size_t) {
  Count();
}
void OnFree(const volatile void*) {}
bool InstallHooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return installed;
}
}  // namespace
#else
namespace {
bool InstallHooks() {
  return true;
}
void* Allocate(size_t n) {
  Count();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(size_t n, std::align_val_t a) {
  Count();
  size_t align = static_cast<size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
}  // namespace
void* operator new(size_t n) {
  return Allocate(n);
}
void* operator new[](size_t n) {
  return Allocate(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) {
  return AllocateAligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a) {
  return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}
#endif

namespace {
struct CountScope {
  CountScope() { gCounting = true; }
  ~CountScope() { gCounting = false; }
};
}  // namespace

TEST(MixerDevicePath, AllocatesNothing) {
  ASSERT_TRUE(InstallHooks());
  using namespace mixtest;
  MixRig rig;
  // Prove the counter counts before trusting a zero from it (a direct call: never elided).
  {
    CountScope counting;
    ::operator delete(::operator new(16));
  }
  ASSERT_GT(gAllocations.load(), 0);

  // New voices, restarts, stops and fades every frame: each snapshot the device takes changes
  // its table of voices, which is where an allocation would hide.
  rig.source->loop = true;
  GameObject* other = rig.engine.CreateObject("Other");
  AudioSource* second = other->AddComponent<AudioSource>();
  second->playOnAwake = false;
  auto tone = Sine(220, 0.2);
  auto click = Dc(0.2f, 0.01);
  std::vector<float> block(2 * kFrameSamples);
  long during = 0;
  for (int f = 0; f < 120; ++f) {
    if (f % 3 == 0) rig.source->SetClip(f % 2 ? tone : Sine(330 + f, 0.1));
    rig.source->Play();
    rig.source->SetPitch(0.5f + (f % 10) / 4.0f);
    if (f % 4 == 0) second->PlayOneShot(click);
    if (f % 20 == 10) Audio(rig.engine).pause = !Audio(rig.engine).pause;
    rig.mixer.Publish(Audio(rig.engine), rig.engine.time().unscaledTimeAsDouble);
    gAllocations = 0;
    {
      CountScope counting;
      if (f % 5 == 4)
        rig.mixer.Advance(kFrameSamples);
      else
        rig.mixer.Mix(block.data(), kFrameSamples);
      MixerPullCallback(&rig.mixer, reinterpret_cast<uint8_t*>(block.data()), 512);
    }
    during += gAllocations.load();
    rig.engine.Tick(kDt);
  }
  EXPECT_EQ(during, 0);
  EXPECT_GT(rig.mixer.publishedSeq(), 100u);
}
