/*
 * Keeps the newest samples in a fixed ring and works out mean and percentile on demand, sorting a
 * copy so the ring stays in order.
 */
#include "frontend/frame_stats.h"

#include <algorithm>
#include <cmath>

void FrameTimes::Add(double seconds) {
  ring_[next_] = seconds;
  next_ = (next_ + 1) % ring_.size();
  count_ = std::min(count_ + 1, ring_.size());
}

double FrameTimes::Mean() const {
  if (count_ == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < count_; ++i) sum += ring_[i];
  return sum / static_cast<double>(count_);
}

double FrameTimes::Percentile(double q) const {
  if (count_ == 0) return 0;
  std::vector<double> v(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(count_));
  std::sort(v.begin(), v.end());
  q = std::clamp(q, 0.0, 1.0);
  // 240 samples at q 0.99 give ceil(237.6) = 238, index 237; q 0 takes the smallest.
  auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
  return v[rank == 0 ? 0 : rank - 1];
}
