/*
 * Builds the default spdlog logger from a stderr sink and an optional file sink, and lets a
 * capture listen in by adding its own sink to whichever logger is the default. The capture looks
 * that logger up again when it ends, so InitLogging, which puts a new one in place, must not run
 * while a capture lives.
 */
#include "platform/core/log.h"

#include <algorithm>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

bool InitLogging(const std::optional<std::string>& file, spdlog::level::level_enum level) {
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  bool ok = true;
  if (file) {
    try {
      // The true argument truncates: an earlier log under this name is lost.
      sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(*file, true));
    } catch (const spdlog::spdlog_ex& e) {
      ok = false;
      std::fprintf(stderr, "stuntline: cannot open log file %s: %s\n", file->c_str(), e.what());
    }
  }
  auto logger = std::make_shared<spdlog::logger>("stuntline", sinks.begin(), sinks.end());
  logger->set_level(level);
  logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
  // Debug lines may sit in the file buffer until a line at info or above flushes them.
  logger->flush_on(spdlog::level::info);
  spdlog::set_default_logger(logger);
  return ok;
}

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> lines;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 public:
  std::vector<std::string> Snapshot() {
    // base_sink holds this same mutex while it calls sink_it_, so the copy can't meet a half-added
    // line.
    std::lock_guard lock(mutex_);
    return lines;
  }
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  auto logger = spdlog::default_logger();
  previousLevel_ = logger->level();
  logger->sinks().push_back(sink_);
  // The level is only ever lowered: a logger at trace stays there.
  if (logger->level() > spdlog::level::debug) logger->set_level(spdlog::level::debug);
}

LogCapture::~LogCapture() {
  auto logger = spdlog::default_logger();
  auto& sinks = logger->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  logger->set_level(previousLevel_);  // debug lines were for this capture only
}

std::vector<std::string> LogCapture::lines() const {
  return sink_->Snapshot();
}

bool LogCapture::Contains(std::string_view text) const {
  return Count(text) > 0;
}

size_t LogCapture::Count(std::string_view text) const {
  auto all = lines();
  return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  }));
}
