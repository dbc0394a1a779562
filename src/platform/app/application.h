#pragma once
// Application services: identity, frame-rate request, reachability, screen, URLs, quit.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"

enum class NetworkReachability { NotReachable, ReachableViaLocalAreaNetwork };

class Application {
 public:
  // ---- identity and frame rate ---------------------------------------------------------------
  std::string identifier = "com.stuntline.game";  // from settings; the save record's key
  std::string version = "0.1.0";
  int targetFrameRate = -1;  // -1: the platform default (vsync)
  bool headless = true;

  // ---- network -------------------------------------------------------------------------------
  NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  bool reachable() const { return internetReachability != NetworkReachability::NotReachable; }
  void SetReachable(bool on) {
    internetReachability =
        on ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
  }

  // ---- screen --------------------------------------------------------------------------------
  int screenWidth = 1280;  // pixels; the frontend keeps these in step with the window
  int screenHeight = 720;
  Rect safeArea{0, 0, 1280, 720};
  void SetScreenSize(int w, int h) {
    screenWidth = w;
    screenHeight = h;
    safeArea = {0, 0, static_cast<float>(w), static_cast<float>(h)};
  }

  // ---- outside world -------------------------------------------------------------------------
  // Opens an https: address in the browser: xdg-open with an argument vector, never a shell.
  // Headless runs only record it. Anything but https: is refused (false) and logged.
  bool OpenURL(const std::string& url);
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Background (true) and foreground (false) notifications: window focus, or tests.
  std::function<void(bool paused)> onPause;

 private:
  std::vector<std::string> openedUrls_;
  bool quitRequested_ = false;
};

bool IsHttpsUrl(const std::string& url);  // https://host... with no spaces or control bytes
