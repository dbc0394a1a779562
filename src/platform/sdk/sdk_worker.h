#pragma once
// The background thread each stand-in service answers from, as the real SDKs answer from theirs.
// Tasks run one at a time in the order posted. Stopping lets the running task finish, drops the
// ones still queued (their callbacks never run) and joins the thread, so a service that stops its
// worker first in its destructor never calls back after it is gone.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class SdkWorker {
 public:
  explicit SdkWorker(std::string name);  // name: for log lines about failing tasks
  ~SdkWorker();                          // Stop()
  SdkWorker(const SdkWorker&) = delete;
  SdkWorker& operator=(const SdkWorker&) = delete;

  void Post(std::function<void()> task);  // any thread; ignored once stopping
  void Stop();                            // any thread but the worker's own; idempotent
  bool stopping() const;                  // true from the start of Stop()

 private:
  void Run();

  std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the fields above exist
};
