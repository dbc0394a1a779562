#pragma once
// Hand-over from worker threads to the main thread. Outside services call back on their own
// threads; they Post here and the engine runs the posted work at the start of the next frame.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class MainThread {
 public:
  void Post(std::function<void()> fn) {  // any thread
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
    count_.store(pending_.size(), std::memory_order_release);
  }
  size_t Drain() {  // main thread; work posted while draining waits for the next frame
    // Most frames nothing was posted: no lock then (what is posted meanwhile waits a frame, as
    // it would have behind the lock).
    if (count_.load(std::memory_order_acquire) == 0) return 0;
    std::vector<std::function<void()>> run;
    {
      std::lock_guard lock(mutex_);
      run.swap(pending_);
      count_.store(0, std::memory_order_release);
    }
    for (auto& fn : run) fn();
    return run.size();
  }
  size_t pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::atomic<size_t> count_{0};  // pending_.size(), readable without the lock
};
