/*
 * Turns events into single JSON lines and appends them to a size-limited file from a background
 * thread. Append queues a line under mutex_; Run swaps the whole queue out and hands it to
 * WriteBatch, which joins lines into chunks, rotates the file when the next line would not fit,
 * and adds to the counters that Flush waits on. The descriptor and size_ belong to the writer
 * thread and need no lock. Destruction refuses new lines and drains the queue before joining.
 */
#include "platform/sdk/event_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include "platform/core/write_all.h"

// Parameters go into an array because that keeps the order given, whereas nlohmann::json sorts the
// keys of an object. Line breaks inside strings are escaped by dump, so the result satisfies
// Append's one-line rule.
std::string FormatEventLine(UtcTimePoint time, std::string_view name,
                            const std::vector<EventParameter>& params) {
  nlohmann::json line = nlohmann::json::object();
  line["time"] = FormatIso8601Utc(time);
  line["name"] = std::string(name);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& p : params) {
    nlohmann::json entry = {{"name", p.name}};
    if (const auto* s = std::get_if<std::string>(&p.value)) {
      entry["type"] = "string";
      entry["value"] = *s;
    } else if (const auto* i = std::get_if<int64_t>(&p.value)) {
      entry["type"] = "int";
      entry["value"] = *i;
    } else {
      double d = std::get<double>(p.value);
      entry["type"] = "double";
      // The type stays "double" even when the value becomes null, so a reader has to accept null
      // there.
      entry["value"] = std::isfinite(d) ? nlohmann::json(d) : nlohmann::json(nullptr);
    }
    list.push_back(std::move(entry));
  }
  line["params"] = std::move(list);
  // Names and values come from game data and ad networks; a stray byte must not throw here.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::filesystem::path EventFileWriter::GenerationPath(const std::filesystem::path& file, int n) {
  if (n == 0) return file;
  std::filesystem::path rotated = file.parent_path() / file.stem();
  rotated += "." + std::to_string(n);
  rotated += file.extension();
  return rotated;
}

EventFileWriter::EventFileWriter(EventFileConfig config)
    : config_(std::move(config)), thread_([this] { Run(); }) {}

EventFileWriter::~EventFileWriter() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the writer cannot miss it between testing its wait condition and
    // going to sleep.
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool EventFileWriter::Append(std::string line) {
  // A line break would split one event into two broken lines in the file.
  if (line.find('\n') != std::string::npos) {
    spdlog::error("[analytics] refused an event line with a line break in it");
    return false;
  }
  bool logFull = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    if (queue_.size() >= config_.queueCapacity) {
      ++dropped_;
      logFull = !warnedFull_;
      warnedFull_ = true;
    } else {
      queue_.push_back(std::move(line));
      ++accepted_;
    }
  }
  if (logFull) {
    spdlog::warn("[analytics] event queue full ({} lines waiting for {}); dropping events",
                 config_.queueCapacity, config_.file.string());
    return false;
  }
  wake_.notify_one();
  return true;
}

// Waits for the lines accepted up to now, not for later ones, hence >= on a running total. Lines
// lost to a file error count as handled, so a full disk does not block it. Calling it from
// beforeBatch would wait forever, as that runs on the writer thread itself.
void EventFileWriter::Flush() {
  std::unique_lock lock(mutex_);
  uint64_t target = accepted_;
  wake_.notify_one();
  batchDone_.wait(lock, [&] { return handled_ >= target; });
}

uint64_t EventFileWriter::written() const {
  std::lock_guard lock(mutex_);
  return written_;
}
uint64_t EventFileWriter::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}
uint64_t EventFileWriter::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void EventFileWriter::Run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping alone does not end the loop: batches are written until the queue is empty.
      if (queue_.empty()) break;  // stopping with nothing left
    }
    if (config_.beforeBatch) config_.beforeBatch();
    std::deque<std::string> batch;
    {
      std::lock_guard lock(mutex_);
      // The swap keeps the lock short; Append can go on queueing while the batch is written to
      // disk.
      batch.swap(queue_);
    }
    WriteBatch(batch);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool EventFileWriter::OpenFile() {
  if (fd_ >= 0) return true;
  fd_ = ::open(config_.file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  // O_APPEND moves the offset only when writing, so seeking to the end is how the size of an
  // existing file is found.
  off_t end = ::lseek(fd_, 0, SEEK_END);
  size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  return true;
}

void EventFileWriter::Rotate() {
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  namespace fs = std::filesystem;
  if (config_.generations <= 0) {
    fs::remove(config_.file, ec);
  } else {
    fs::remove(GenerationPath(config_.file, config_.generations), ec);
    // Goes from oldest to newest so that no file is overwritten before it has moved. With 3
    // generations: .3 is removed, .2 becomes .3, .1 becomes .2 and the live file becomes .1.
    for (int n = config_.generations - 1; n >= 0; --n) {
      fs::path from = GenerationPath(config_.file, n);
      if (!fs::exists(from, ec)) continue;
      fs::rename(from, GenerationPath(config_.file, n + 1), ec);
      if (ec) spdlog::warn("[analytics] could not rotate {}: {}", from.string(), ec.message());
    }
  }
  size_ = 0;
}

void EventFileWriter::WriteBatch(std::deque<std::string>& batch) {
  uint64_t written = 0, failed = 0;
  std::string chunk;  // lines bound for the live file before the next rotation
  size_t chunkLines = 0;
  // Writes the collected lines at once and counts them as written or failed together. size_
  // advances only on success, so it marks the end of the last good chunk.
  auto writeChunk = [&] {
    if (chunkLines == 0) return;
    if (WriteAll(fd_, chunk)) {
      size_ += chunk.size();
      written += chunkLines;
      warnedFile_ = false;
    } else {
      // Saved before ftruncate and close, which may change errno.
      int err = errno;
      // Cut a half-written line off so the lines after it stay readable.
      if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
        ::close(fd_);
        fd_ = -1;
      }
      failed += chunkLines;
      if (!warnedFile_)
        spdlog::error("[analytics] cannot write {}: {}", config_.file.string(), std::strerror(err));
      warnedFile_ = true;
    }
    chunk.clear();
    chunkLines = 0;
  };

  for (auto& line : batch) {
    if (fd_ < 0 && !OpenFile()) {
      if (!warnedFile_)
        spdlog::error("[analytics] cannot open {}: {}", config_.file.string(),
                      std::strerror(errno));
      warnedFile_ = true;
      ++failed;
      continue;
    }
    uint64_t need = line.size() + 1;
    // An empty file takes a line of any length; otherwise a line longer than maxBytes would rotate
    // forever. With maxBytes 100 and 80 bytes taken, a 19-character line needs 20 and still fits,
    // while one of 20 characters needs 21 and rotates first.
    if (size_ + chunk.size() > 0 && size_ + chunk.size() + need > config_.maxBytes) {
      // The chunk belongs to the current file and has to be written before Rotate renames it.
      writeChunk();
      if (fd_ >= 0) Rotate();
      if (!OpenFile()) {
        if (!warnedFile_)
          spdlog::error("[analytics] cannot open {}: {}", config_.file.string(),
                        std::strerror(errno));
        warnedFile_ = true;
        ++failed;
        continue;
      }
    }
    chunk += line;
    chunk += '\n';
    ++chunkLines;
  }
  if (fd_ >= 0) {
    writeChunk();
  } else {
    failed += chunkLines;
  }

  std::lock_guard lock(mutex_);
  written_ += written;
  failed_ += failed;
  // Counts the whole batch, written or failed, which is what releases Flush.
  handled_ += batch.size();
  batchDone_.notify_all();
}
