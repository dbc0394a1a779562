/*
 * Vets web addresses and hands the accepted ones to the desktop's opener. OpenURL puts each
 * address through IsHttpsUrl and records those that pass; a headless run ends there, while a
 * normal one spawns xdg-open and leaves a detached thread to wait for it.
 */
#include "platform/app/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>

#include <spdlog/spdlog.h>

extern char** environ;

bool IsHttpsUrl(const std::string& url) {
  static const std::string kScheme = "https://";
  if (url.size() <= kScheme.size() || url.size() > 2048) return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  if (url[kScheme.size()] == '/' || url[kScheme.size()] == '-')
    return false;  // no host, or an option
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7f) return false;
  return true;
}

bool Application::OpenURL(const std::string& url) {
  if (!IsHttpsUrl(url)) {
    spdlog::warn("OpenURL refused (only https: addresses are opened): {}", url);
    return false;
  }
  openedUrls_.push_back(url);
  if (headless) {
    spdlog::info("OpenURL (headless, recorded): {}", url);
    return true;
  }
  // An argument vector, no shell: the address cannot become a command.
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  // posix_spawnp returns its error number instead of setting errno. The exit status of xdg-open is
  // dropped, so true does not mean that a page opened.
  if (rc != 0) {
    spdlog::warn("OpenURL: could not start xdg-open ({})", rc);
    return false;
  }
  // Reap it without blocking the frame.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}
