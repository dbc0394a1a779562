#pragma once
// The desktop frontend: a window that shows the game and feeds it input. It reads the render,
// UI and camera models after each frame and writes only input (UI pointer 0, the drive input,
// the back button, pause and quit); a headless run simply has none.
//
//   auto window = Window::Open(windowOptions, error);      // before the engine: clock choice
//   Engine engine({.realClock = true});
//   Frontend* fe = Frontend::Attach(engine, std::move(window), options, error);
//   RunWindowed(engine, *fe, {.seconds = 10, .screenshot = "shot.png"}, std::cerr);
//
// In the frame: BeforeFrame (step 1) handles window events and samples the devices; Draw
// (step 7) draws the scene, the UI and the statistics overlay into the window's back buffer
// (through offscreen buffers when it is anti-aliased or the scene is scaled); Present (after
// Tick) shows it and waits for the frame rate.
//
// Audio seam: the mixer opens its own SDL audio device (SDL_InitSubSystem(SDL_INIT_AUDIO))
// and is handed over with SetAudioDevice; it hears about every frame after the drawing and is
// closed before the window, which ends SDL.

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "frontend/frame_stats.h"
#include "frontend/scene_scale.h"
#include "frontend/screenshot.h"
#include "frontend/window.h"
#include "platform/core/engine.h"

struct FrontendOptions {
  bool shadows = true;                  // the shadow map (the game's shadow setting switches it)
  int msaaSamples = 4;                  // 0 or 1: none
  std::filesystem::path screenshotDir;  // where F12 puts pictures (the data folder)
  std::string fontDir = "/usr/share/fonts/truetype/dejavu";  // DejaVuSans(-Bold).ttf
  bool paceFrames = true;  // Present sleeps to the target frame rate (benchmarks turn it off)
  // The 3D scene's resolution relative to the window (the UI is always drawn sharp). 0 adapts
  // it between kMinRenderScale and 1 to hold the frame rate, which is what keeps a software
  // renderer playable (there it is one or the other: see SceneScale); anti-aliasing is off
  // while the scale is below 1.
  float renderScale = 1;
  // Software renderers (Mesa's llvmpipe) draw without anti-aliasing, with a smaller shadow map,
  // one shadow tap a pixel, the main light per vertex and a shadow region that lags the camera
  // a little; false keeps the full settings everywhere (picture tests).
  bool lighterOnSoftware = true;
};

bool IsSoftwareRenderer(const std::string& glRenderer);  // llvmpipe, softpipe, SwiftShader

// What the audio engineer plugs in: the device and the mixer behind it.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void AfterFrame(Engine& engine) = 0;  // after each drawn frame: read Voices(), mix
};

// What the last frame took to draw.
struct FrameDrawStats {
  int drawCalls = 0;
  int triangles = 0;
  int renderers = 0;
  int particles = 0;
  int cameras = 0;
  int uiGraphics = 0;
  int shadowed = 0;  // shapes drawn with the shadow lookup
};

class Frontend : public EngineSystem {
 public:
  // Adds the frontend to the engine, which owns it (and the window) from then on. Null, with a
  // reason, when the renderer cannot be set up.
  static Frontend* Attach(Engine& engine, std::unique_ptr<Window> window,
                          const FrontendOptions& options, std::string& error);
  struct Impl;
  Frontend(Engine& engine, std::unique_ptr<Window> window, std::unique_ptr<Impl> impl,
           const FrontendOptions& options);  // through Attach
  ~Frontend() override;

  // ---- the frame -------------------------------------------------------------------------------
  void BeforeFrame(Engine& engine) override;  // events, screen size, pointer, drive input
  void Draw(Engine& engine) override;         // scene, UI, overlay into the frame; to the window
  void Present();                             // swap, then sleep to the target frame rate

  // ---- switches --------------------------------------------------------------------------------
  bool shadows() const;
  void SetShadows(bool on);
  // Shapes no shadow can reach are drawn without the shadow lookup (the default); off draws
  // every shape with it, which gives the same picture (tests compare the two).
  void SetSkipUnshadowed(bool on);
  bool showStats = false;                                    // F3: frame time, draw calls, shapes
  float renderScale() const { return sceneScale_.scale(); }  // the scene's, this frame

  // ---- the picture -----------------------------------------------------------------------------
  PixelImage ReadFrame() const;  // the last frame drawn; empty before the first or once shown
  void KeepFrame();              // before Present: the frame stays readable after it
  bool SaveScreenshot(const std::filesystem::path& file, std::string& error) const;
  const FrameDrawStats& lastStats() const { return stats_; }
  const FrameTimes& frameTimes() const { return frameTimes_; }

  // ---- devices ---------------------------------------------------------------------------------
  void SetAudioDevice(std::unique_ptr<AudioDevice> device);
  Window& window() const { return *window_; }

 private:
  void DrawOverlay(int width, int height);
  void AdaptRenderScale(double busySeconds);

  Engine& engine_;
  std::unique_ptr<Window> window_;  // first in, last out: the GL context outlives the rest
  std::unique_ptr<Impl> impl_;
  FrontendOptions options_;
  FrameDrawStats stats_;
  FrameTimes frameTimes_;
  std::chrono::steady_clock::time_point lastPresent_{};
  std::chrono::steady_clock::time_point nextFrame_{};
  SceneScale sceneScale_;
  std::unique_ptr<AudioDevice> audio_;  // last: closed first
};

struct WindowedRun {
  std::optional<double> seconds;                    // real seconds of play, then stop
  std::optional<long> frames;                       // or a number of frames
  std::optional<std::filesystem::path> screenshot;  // the last frame, as PNG, after the run
};

// Frames on the real clock until the game quits or the limit is reached, then the screenshot.
// Returns the exit code: 0, or 1 when the screenshot could not be written.
int RunWindowed(Engine& engine, Frontend& frontend, const WindowedRun& run, std::ostream& err);
