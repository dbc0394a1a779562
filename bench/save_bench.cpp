// Cost of turning the save record into its stored text and back, and the heap a decode needs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/save_codec.h"
#include "platform/nrbf/nrbf.h"

// ---- heap accounting: every allocation of this program goes through here ----------------------
namespace {
// Both totals count malloc_usable_size, so the allocator's rounding is included.
std::atomic<int64_t> gLiveBytes{0};
std::atomic<int64_t> gPeakBytes{0};

void* CountedAlloc(std::size_t size) {
  // malloc(0) may return null, which would pass for exhaustion, so an empty request asks for one
  // byte.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  int64_t live = gLiveBytes += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = gPeakBytes.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has raised the peak at least as high. With peak 500, a live total of 620 is stored and one of
  // 480 is not.
  while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void CountedFree(void* p) {
  if (!p) return;
  // The size has to be read before the block is freed. It is the measure CountedAlloc added, so a
  // matched pair cancels out.
  gLiveBytes -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
  return CountedAlloc(size);
}
void* operator new[](std::size_t size) {
  return CountedAlloc(size);
}
void operator delete(void* p) noexcept {
  CountedFree(p);
}
void operator delete[](void* p) noexcept {
  CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  CountedFree(p);
}

namespace {

// A player far into the game: `cars` owned cars, two levels per car, every list filled.
PlayerModel Record(int cars, int levels) {
  PlayerModel p;
  // Emptied first so the record holds exactly the counts asked for, whatever a new PlayerModel
  // starts with.
  p.listCar.clear();
  for (int i = 1; i <= cars; ++i) {
    PlayerCar car(i);
    car.accelLevel = i % 4;
    car.carCusom = CAR_CUSTOM::COLOR;
    p.listCar.push_back(car);
  }
  p.levels.clear();
  for (int i = 1; i <= levels; ++i) {
    // The mode cycles through 2, 3, 1: level 1 gives 1 + 1 % 3 = 2, level 3 gives 1.
    PlayerLevel level(i, static_cast<LEVEL_MODE>(1 + i % 3));
    level.Unlock = true;
    level.BestTime = 40 + i;
    p.levels.push_back(level);
  }
  for (int i = 2; i <= cars; ++i) {
    p.UnlockWheel(i);
    p.UnlockColor(i);
    p.UnlockDecal(i);
  }
  return p;
}

void Encode(benchmark::State& state, const PlayerModel& p) {
  size_t size = 0;
  for (auto _ : state) {
    std::string text = EncodeSaveText(p);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["text_bytes"] = static_cast<double>(size);
}

void Decode(benchmark::State& state, const PlayerModel& p) {
  const std::string text = EncodeSaveText(p);
  int64_t peak = 0;
  for (auto _ : state) {
    const int64_t base = gLiveBytes.load();
    // Lowering the peak to the current total discards earlier highs, such as the encoding above.
    // If 10,000 bytes are live here and the peak reaches 14,000, this decode needed 4,000.
    gPeakBytes = base;
    SaveTextDecode decoded = DecodeSaveText(text);
    benchmark::DoNotOptimize(decoded.record);
    if (!decoded.record) state.SkipWithError(decoded.error.c_str());
    peak = std::max(peak, gPeakBytes.load() - base);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_text_byte"] =
      static_cast<double>(peak) / static_cast<double>(text.size());
}

void BM_EncodeDefault(benchmark::State& state) {
  Encode(state, PlayerModel());
}
void BM_DecodeDefault(benchmark::State& state) {
  Decode(state, PlayerModel());
}
void BM_EncodeLarge(benchmark::State& state) {
  Encode(state, Record(100, 200));
}
void BM_DecodeLarge(benchmark::State& state) {
  Decode(state, Record(100, 200));
}

void BM_RoundTripDefault(benchmark::State& state) {
  const PlayerModel p;
  for (auto _ : state) {
    SaveTextDecode decoded = DecodeSaveText(EncodeSaveText(p));
    benchmark::DoNotOptimize(decoded.record);
  }
}

// The same work over records of growing size: the fitted complexity should come out as O(N).
void BM_EncodeBySize(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Levels stay at twice the cars, so n alone stands for the record's size: 8 means 8 cars and 16
  // levels.
  Encode(state, Record(n, 2 * n));
  state.SetComplexityN(n);
}
void BM_DecodeBySize(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Decode(state, Record(n, 2 * n));
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_EncodeDefault);
BENCHMARK(BM_DecodeDefault);
BENCHMARK(BM_RoundTripDefault);
BENCHMARK(BM_EncodeLarge);
BENCHMARK(BM_DecodeLarge);
// The sizes are both ends and the powers of four between them: 8, 16, 64, 256, 1024 and 2048. oN
// fixes the curve to fit, so non-linear growth shows as a larger RMS, not as another complexity
// class.
BENCHMARK(BM_EncodeBySize)->RangeMultiplier(4)->Range(8, 2048)->Complexity(benchmark::oN);
BENCHMARK(BM_DecodeBySize)->RangeMultiplier(4)->Range(8, 2048)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
