#pragma once
// Rolling frame times: the F3 overlay's numbers and the render benchmark's percentiles.

#include <cstddef>
#include <vector>

class FrameTimes {
 public:
  explicit FrameTimes(size_t capacity = 240) : ring_(capacity > 0 ? capacity : 1) {}
  void Add(double seconds);
  void Clear() { count_ = next_ = 0; }
  size_t count() const { return count_; }
  double Mean() const;                // seconds; 0 without samples
  double Percentile(double q) const;  // q in [0, 1], nearest rank; 0 without samples

 private:
  std::vector<double> ring_;
  size_t next_ = 0;
  size_t count_ = 0;
};
