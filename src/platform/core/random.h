#pragma once
// Seeded random numbers (splitmix64), the same sequence on every machine for a given seed.

#include <cstdint>

class Random {
 public:
  explicit Random(uint64_t seed = 0x5EEDu) : state_(seed) {}
  void Seed(uint64_t seed) { state_ = seed; }
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float value() {
    return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24);
  }                                                // [0, 1)
  int Range(int minInclusive, int maxExclusive) {  // min when the range is empty
    if (maxExclusive <= minInclusive) return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(Next() % span));
  }
  float Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
  }

 private:
  uint64_t state_;
};
