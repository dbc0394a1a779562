/*
 * Events pass a gate before they reach the file writer. CheckAndFixDependencies runs the check on
 * the worker and stores the answer in one atomic; LogEvent reads that atomic, formats the line and
 * appends it to the writer. A caller therefore has to wait for the answer Available before
 * logging, or its events are only counted.
 */
#include "platform/sdk/analytics_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <spdlog/spdlog.h>

const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  // Reached only by a value outside the enum, which then reads as unavailable.
  return "UnavailableOther";
}

AnalyticsService::AnalyticsService(AnalyticsConfig config) : config_(std::move(config)) {
  EventFileConfig file;
  file.file = config_.dataDir / kFileName;
  file.maxBytes = config_.maxFileBytes;
  file.generations = config_.generations;
  file.queueCapacity = config_.queueCapacity;
  file.beforeBatch = config_.writerBeforeBatch;
  writer_ = std::make_shared<EventFileWriter>(std::move(file));
}

AnalyticsService::~AnalyticsService() {
  // Queued checks capture `this`, so the worker stops before any member they use goes away.
  worker_.Stop();
  // The writer drains and joins when its last owner lets go (this one, or the attribution
  // service if it outlives us).
  writer_.reset();
}

UtcTimePoint AnalyticsService::Now() const {
  return config_.clock ? config_.clock() : std::chrono::system_clock::now();
}

DependencyStatus AnalyticsService::Check() const {
  if (!config_.available) return DependencyStatus::UnavailableDisabled;
  if (config_.dataDir.empty()) {
    spdlog::error("[analytics] no data folder given; analytics stays off");
    return DependencyStatus::UnavailableOther;
  }
  std::error_code ec;
  // The error code is not tested: if the folder is still missing, the open below fails and logs
  // the reason.
  std::filesystem::create_directories(config_.dataDir, ec);
  // Prove the event file can be opened now rather than dropping every event later.
  int fd = ::open(filePath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    spdlog::error("[analytics] cannot open {}: {}; analytics stays off", filePath().string(),
                  std::strerror(errno));
    return DependencyStatus::UnavailableOther;
  }
  ::close(fd);
  return DependencyStatus::Available;
}

// Each call runs the check again and overwrites the earlier answer, so readiness can change either
// way.
void AnalyticsService::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
  worker_.Post([this, done = std::move(done)] {
    DependencyStatus result = Check();
    // Stored before the callback runs, so events logged from inside the callback already pass the
    // gate.
    status_.store(static_cast<int>(result));
    if (done) done(result);
  });
}

std::optional<DependencyStatus> AnalyticsService::dependencyStatus() const {
  int s = status_.load();
  if (s < 0) return std::nullopt;
  return static_cast<DependencyStatus>(s);
}

bool AnalyticsService::ready() const {
  return status_.load() == static_cast<int>(DependencyStatus::Available);
}

void AnalyticsService::LogEvent(std::string_view name, const std::vector<EventParameter>& params) {
  if (!ready()) {
    ++droppedNotReady_;
    return;
  }
  // A nameless event is logged but raises neither drop counter.
  if (name.empty()) {
    spdlog::warn("[analytics] dropped an event without a name");
    return;
  }
  // The time is taken here, at the call, not when the line reaches the disk.
  writer_->Append(FormatEventLine(Now(), name, params));
}

void AnalyticsService::Flush() {
  writer_->Flush();
}

uint64_t AnalyticsService::droppedNotReady() const {
  return droppedNotReady_.load();
}
uint64_t AnalyticsService::droppedQueueFull() const {
  return writer_->dropped();
}
