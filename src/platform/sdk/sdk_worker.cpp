/*
 * Runs queued tasks on one thread. A single mutex guards the queue and the stop flag; Post and
 * Stop change them under it, then wake Run, which sleeps until either gives it something to do.
 */
#include "platform/sdk/sdk_worker.h"

#include <spdlog/spdlog.h>

SdkWorker::SdkWorker(std::string name) : name_(std::move(name)), thread_([this] { Run(); }) {}

SdkWorker::~SdkWorker() {
  Stop();
}

void SdkWorker::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void SdkWorker::Stop() {
  std::deque<std::function<void()>> dropped;  // destroyed outside the lock: captures may be heavy
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
  }
  wake_.notify_one();
  // After an earlier Stop the thread is no longer joinable, so the destructor's call passes
  // through.
  if (thread_.joinable()) thread_.join();
}

bool SdkWorker::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void SdkWorker::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Tested before the queue is touched, so stopping wins over waiting work.
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // A throwing game callback must not take the whole process down with std::terminate.
    try {
      // The mutex is free here, so a task may itself call Post.
      task();
    } catch (const std::exception& e) {
      spdlog::error("[{}] a callback threw: {}", name_, e.what());
    } catch (...) {
      spdlog::error("[{}] a callback threw a non-standard exception", name_);
    }
  }
}
