#pragma once
// Hand-over from worker threads to the main thread. Outside services call back on their own
// threads; they Post here and the engine runs the posted work at the start of the next frame.

#include <functional>
#include <mutex>
#include <vector>

class MainThread {
 public:
  void Post(std::function<void()> fn) {  // any thread
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
  }
  size_t Drain() {  // main thread; work posted while draining waits for the next frame
    std::vector<std::function<void()>> run;
    {
      std::lock_guard lock(mutex_);
      run.swap(pending_);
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
};
