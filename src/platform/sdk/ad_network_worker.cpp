/*
 * One thread sleeps until the earliest entry of a sorted map is due, then runs it with the mutex
 * released. Post adds entries and wakes the thread; Stop sets the flag that ends the loop, joins,
 * and drops what is left. The mutex guards the map, the posting counter and the flag.
 */
#include "platform/sdk/ad_network_worker.h"

#include <exception>

#include <spdlog/spdlog.h>

AdNetworkWorker::AdNetworkWorker(std::string name)
    : name_(std::move(name)), thread_([this] { Run(); }) {}

AdNetworkWorker::~AdNetworkWorker() {
  Stop();
}

void AdNetworkWorker::Post(std::function<void()> task, double delaySeconds) {
  // The negated test also turns NaN into zero, which a plain `< 0` would let through.
  if (!(delaySeconds > 0)) delaySeconds = 0;
  auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(delaySeconds));
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.emplace(std::make_pair(due, posted_++), std::move(task));
  }
  wake_.notify_one();
}

void AdNetworkWorker::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  std::lock_guard lock(mutex_);
  tasks_.clear();
}

size_t AdNetworkWorker::queued() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void AdNetworkWorker::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = tasks_.begin();
    if (first->first.first > Clock::now()) {
      // Post can end this wait early; the front is then looked at again, as the new task may be
      // due sooner.
      wake_.wait_until(lock, first->first.first);
      continue;
    }
    std::function<void()> task = std::move(first->second);
    tasks_.erase(first);
    // Tasks run unlocked, so a task can itself call Post, which takes the same mutex.
    lock.unlock();
    try {
      task();
    } catch (const std::exception& e) {
      spdlog::error("{} worker: a task failed: {}", name_, e.what());
    }
    lock.lock();
  }
}
