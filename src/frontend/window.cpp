#include "frontend/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <charconv>

#include <spdlog/spdlog.h>

bool ParseWindowSize(std::string_view text, int& w, int& h) {
  size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  auto number = [](std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= 64 && out <= 16384;
  };
  int pw = 0, ph = 0;
  if (!number(text.substr(0, x), pw) || !number(text.substr(x + 1), ph)) return false;
  w = pw;
  h = ph;
  return true;
}

namespace {
// SDL's video, on a real display. Without one SDL may settle for its offscreen driver: a window
// nobody sees. That counts as no display unless someone asked for it by name
// (SDL_VIDEODRIVER=offscreen).
bool InitVideo(std::string& error) {
  // Gamepads come with the window; audio is left to the mixer, which opens its own subsystem.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    error = std::string("no display: ") + SDL_GetError();
    SDL_Quit();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  std::string name = driver ? driver : "";
  if ((name == "offscreen" || name == "dummy") && !(asked && name == asked)) {
    error = "no display to open a window on (SDL offers only its " + name + " driver)";
    SDL_Quit();
    return false;
  }
  return true;
}
}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  // A busy X server can refuse a connection for a moment (EAGAIN on its socket); a display that
  // is named gets a few tries before the game gives up on it.
  int tries = SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY") ? 4 : 1;
  bool video = false;
  for (int i = 0; i < tries && !video; ++i) {
    if (i > 0) SDL_Delay(50);
    video = InitVideo(error);
  }
  if (!video) return nullptr;
  std::unique_ptr<Window> win(new Window());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A frame that needs no resolve or stretch is drawn straight into the window, depth and all.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  win->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!win->window_) {  // a display without such a visual: the frame goes through our buffers
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    win->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  }
  if (!win->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;  // the destructor quits SDL
  }
  SDL_SetWindowMinimumSize(win->window_, 320, 180);
  win->context_ = SDL_GL_CreateContext(win->window_);
  if (!win->context_) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) +
            "." + std::to_string(epoxy_gl_version() % 10);
    return nullptr;
  }
  if (const GLubyte* r = glGetString(GL_RENDERER))
    win->glRenderer_ = reinterpret_cast<const char*>(r);
  if (options.vsync) win->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
  spdlog::info("frontend: window {}x{}, OpenGL {} on {}, vsync {}", options.width, options.height,
               reinterpret_cast<const char*>(glGetString(GL_VERSION)), win->glRenderer_,
               win->vsync_ ? "on" : "off");
  return win;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void Window::GetSize(int& w, int& h) const {
  SDL_GetWindowSize(window_, &w, &h);
}

void Window::GetDrawableSize(int& w, int& h) const {
  SDL_GL_GetDrawableSize(window_, &w, &h);
}

float Window::refreshRate() const {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return static_cast<float>(mode.refresh_rate);
  return 60;
}

void Window::Swap() {
  SDL_GL_SwapWindow(window_);
}
