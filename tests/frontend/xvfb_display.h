#pragma once
// A private X server for tests that need a window: Xvfb picks a free display itself
// (-displayfd), so tests running side by side never collide. DISPLAY points at it while it
// lives, with Mesa's software renderer; the server is stopped with the object.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

extern char** environ;

class XvfbDisplay {
 public:
  // Null, with the reason, when Xvfb is missing or does not come up.
  static std::unique_ptr<XvfbDisplay> Start(std::string& why) {
    std::string xvfb = Find("Xvfb");
    if (xvfb.empty()) {
      why = "Xvfb is not installed (Debian package xvfb)";
      return nullptr;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      why = "no pipe";
      return nullptr;
    }
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {xvfb.c_str(),  "-displayfd", fd.c_str(), "-screen", "0",
                          "1280x720x24", "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      why = "cannot start Xvfb";
      return nullptr;
    }
    std::unique_ptr<XvfbDisplay> x(new XvfbDisplay());
    x->pid_ = pid;
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
      char buf[16];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
    if (number.empty()) {
      why = "Xvfb did not report a display";
      return nullptr;
    }
    if (const char* old = std::getenv("DISPLAY")) x->previous_ = old;
    x->display_ = ":" + number;
    setenv("DISPLAY", x->display_.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return x;
  }

  ~XvfbDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (previous_)
      setenv("DISPLAY", previous_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

  const std::string& display() const { return display_; }

 private:
  XvfbDisplay() = default;
  static std::string Find(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = dirs.substr(start, end - start) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return access("/usr/bin/Xvfb", X_OK) == 0 ? "/usr/bin/Xvfb" : "";
  }

  pid_t pid_ = -1;
  std::string display_;
  std::optional<std::string> previous_;
};
