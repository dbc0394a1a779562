#pragma once
// The thread the stand-in ad networks answer from. Unlike SdkWorker, a task may be posted with a
// delay (a load's latency): tasks run in order of their due time, ties in posting order, and a
// long wait never holds back a task that is due sooner. Stopping drops what is still queued and
// joins the thread, so a network that stops its worker first never calls back after it is gone.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class AdNetworkWorker {
 public:
  explicit AdNetworkWorker(std::string name);  // name: for log lines about failing tasks
  ~AdNetworkWorker();                          // Stop()
  AdNetworkWorker(const AdNetworkWorker&) = delete;
  AdNetworkWorker& operator=(const AdNetworkWorker&) = delete;

  void Post(std::function<void()> task, double delaySeconds = 0);  // any thread
  void Stop();  // any thread but the worker's own; idempotent
  size_t queued() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Run();

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> tasks_;
  uint64_t posted_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the fields above exist
};
