#pragma once
// Helpers for the stand-in service tests: a scratch folder, a hand-driven clock, waiting for a
// callback from a worker thread, and a small HTTP server on 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/utc_time.h"
#include "support/scratch_files.h"

namespace sdktest {

using ScratchDir = testfiles::ScratchDir;
using testfiles::ReadText;
using testfiles::WriteText;

inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "Now" that moves only when told; safe to read from worker threads.
class ManualClock {
 public:
  explicit ManualClock(UtcTimePoint start) : ms_(ToMs(start)) {}
  UtcTimePoint Now() const { return UtcTimePoint(std::chrono::milliseconds(ms_.load())); }
  void Advance(std::chrono::milliseconds d) { ms_ += d.count(); }
  std::function<UtcTimePoint()> Fn() const {
    return [this] { return Now(); };
  }

 private:
  static int64_t ToMs(UtcTimePoint t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  }
  std::atomic<int64_t> ms_;
};

// Polls until pred holds; false after ten seconds (a broken service, not a slow one).
inline bool WaitUntil(const std::function<bool()>& pred) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One callback's value and the thread it arrived on.
template <typename T>
class Answer {
 public:
  std::function<void(const T&)> Fn() {
    return [this](const T& v) {
      std::lock_guard lock(mutex_);
      value_ = v;
      thread_ = std::this_thread::get_id();
      ++calls_;
    };
  }
  bool Wait() {
    return WaitUntil([this] {
      std::lock_guard lock(mutex_);
      return calls_ > 0;
    });
  }
  T value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  std::thread::id thread() const {
    std::lock_guard lock(mutex_);
    return thread_;
  }
  int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
  std::thread::id thread_;
  int calls_ = 0;
};

// An HTTP server on 127.0.0.1 that answers every request with the same canned reply, or holds
// the connection without answering. Serves at most `maxConnections`, then stops listening.
class LoopbackHttpServer {
 public:
  struct Reply {
    Reply(int s, std::string b, std::string h = "", bool hg = false)
        : status(s), body(std::move(b)), headers(std::move(h)), hang(hg) {}
    int status = 200;
    std::string body;
    std::string headers;  // extra header lines, each ending in "\r\n"
    bool hang = false;    // read the request, never answer
  };

  explicit LoopbackHttpServer(Reply reply, int maxConnections = 32)
      : reply_(std::move(reply)), maxConnections_(maxConnections) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_, 8) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttpServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path = "/config.json") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requests() const { return requests_.load(); }

 private:
  bool WaitReadable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      int n = ::poll(&p, 1, 20);
      if (n > 0) return true;
      if (n < 0) return false;
    }
    return false;
  }

  void Serve() {
    for (int served = 0; served < maxConnections_ && !stop_; ++served) {
      if (!WaitReadable(listen_)) return;
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
             WaitReadable(fd)) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      ++requests_;
      if (reply_.hang) {
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      } else {
        std::string out = "HTTP/1.1 " + std::to_string(reply_.status) + " X\r\n" +
                          "Content-Type: application/json\r\nContent-Length: " +
                          std::to_string(reply_.body.size()) + "\r\nConnection: close\r\n" +
                          reply_.headers + "\r\n" + reply_.body;
        size_t done = 0;
        while (done < out.size()) {
          ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
      }
      ::close(fd);
    }
  }

  Reply reply_;
  int maxConnections_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace sdktest
