#pragma once
// Logging goes through spdlog: to the console and, when asked, to a file. Tests capture lines.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

// Console (stderr) plus an optional file. Returns false (console only) when the file can't open.
bool InitLogging(const std::optional<std::string>& file,
                 spdlog::level::level_enum level = spdlog::level::info);

// Collects every line logged while it lives (any thread), for assertions in tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines() const;
  bool Contains(std::string_view text) const;  // any line containing text
  size_t Count(std::string_view text) const;   // lines containing text

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
  spdlog::level::level_enum previousLevel_;
};
