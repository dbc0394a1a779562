#pragma once
// The analytics event file: one JSON object per line, appended by a background thread so that
// the frame never waits for the disk. Analytics events and ad-revenue reports share one file.
//
// Line shape: {"time":"2026-12-23T08:30:00.000Z","name":"Level_all_start",
//              "params":[{"name":"mode_id","type":"string","value":"1"}, ...]}
// Parameters stay in the order given; "type" is "string", "int" or "double".

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "platform/app/utc_time.h"

// ---- event lines -------------------------------------------------------------------------------

// One named, typed value attached to an event.
struct EventParameter {
  EventParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  EventParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
  EventParameter(std::string n, int64_t v) : name(std::move(n)), value(v) {}
  EventParameter(std::string n, int v) : name(std::move(n)), value(int64_t{v}) {}
  EventParameter(std::string n, double v) : name(std::move(n)), value(v) {}

  std::string name;
  std::variant<std::string, int64_t, double> value;
};

// The line for one event, without the newline. Bytes that are not UTF-8 become U+FFFD; a
// non-finite double is written as null (JSON has no NaN).
std::string FormatEventLine(UtcTimePoint time, std::string_view name,
                            const std::vector<EventParameter>& params);

// ---- the writer --------------------------------------------------------------------------------

struct EventFileConfig {
  std::filesystem::path file;         // e.g. <data>/analytics.jsonl
  uint64_t maxBytes = 8ull << 20;     // a line that would take the file past this rotates it
  int generations = 3;                // rotated files kept: <stem>.1<ext> (newest) .. .N
  size_t queueCapacity = 32768;       // lines waiting for the disk; more are dropped
  std::function<void()> beforeBatch;  // writer thread, before taking each batch (tests hold it)
};

class EventFileWriter {
 public:
  explicit EventFileWriter(EventFileConfig config);
  ~EventFileWriter();  // writes everything still queued, then closes the file and joins
  EventFileWriter(const EventFileWriter&) = delete;
  EventFileWriter& operator=(const EventFileWriter&) = delete;

  // ---- writing (any thread) ------------------------------------------------------------------
  bool Append(std::string line);  // one line without '\n'; false: queue full or bad line, dropped
  void Flush();                   // waits until every line appended so far has been handled

  // ---- counters (any thread) -----------------------------------------------------------------
  uint64_t written() const;  // lines on disk
  uint64_t dropped() const;  // lines refused because the queue was full
  uint64_t failed() const;   // lines lost to a file error (open or write)

  const std::filesystem::path& file() const { return config_.file; }
  // The file of generation n: 0 is the live file, 1 the newest rotated one.
  static std::filesystem::path GenerationPath(const std::filesystem::path& file, int n);

 private:
  void Run();
  void WriteBatch(std::deque<std::string>& batch);
  bool OpenFile();
  void Rotate();

  EventFileConfig config_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;       // the writer: lines queued or stopping
  std::condition_variable batchDone_;  // Flush(): a batch was handled
  std::deque<std::string> queue_;
  uint64_t accepted_ = 0;  // lines ever queued
  uint64_t handled_ = 0;   // of those, lines written or failed
  uint64_t written_ = 0;
  uint64_t dropped_ = 0;
  uint64_t failed_ = 0;
  bool stopping_ = false;
  bool warnedFull_ = false;  // the queue-full line is logged once per writer

  // Writer thread only.
  int fd_ = -1;
  uint64_t size_ = 0;        // bytes of whole lines in the live file
  bool warnedFile_ = false;  // a file error is logged once until a write succeeds again

  std::thread thread_;  // last: starts after everything above exists
};
