#pragma once
// The desktop window: SDL2 video, an OpenGL 3.3 core context through libepoxy, vsync and the
// drawable size. One window per process; it owns SDL's lifetime (SDL_Quit on close), so any
// other SDL user (the audio device) must be done before the window goes.

#include <memory>
#include <string>
#include <string_view>

struct SDL_Window;

struct WindowOptions {
  int width = 1280;  // window size in screen points (the drawable may be larger: HiDPI)
  int height = 720;
  bool fullscreen = false;  // borderless, at the desktop's size
  bool hidden = false;      // never shown (tests): frames are still drawn and can be read back
  bool vsync = true;
  std::string title = "Stuntline";
};

class Window {
 public:
  // Null with a reason when there is no display, no OpenGL 3.3 or no SDL.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- sizes -----------------------------------------------------------------------------------
  void GetSize(int& w, int& h) const;          // screen points: what mouse events are in
  void GetDrawableSize(int& w, int& h) const;  // pixels of the frame buffer
  float refreshRate() const;                   // Hz of the display it is on; 60 when unknown

  // ---- frames ----------------------------------------------------------------------------------
  void Swap();                           // shows the back buffer (blocks on vsync when it is on)
  bool vsync() const { return vsync_; }  // the driver accepted a swap interval

  SDL_Window* handle() const { return window_; }
  const std::string& glRenderer() const { return glRenderer_; }  // e.g. "llvmpipe (LLVM 15...)"

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool vsync_ = false;
  std::string glRenderer_;
};

// "1280x720" (or "1280X720") into sizes of at least 64 and at most 16384; false otherwise.
bool ParseWindowSize(std::string_view text, int& w, int& h);
