/*
 * Ties the window, the scene and UI renderers, input and audio to the engine as one system.
 * BeforeFrame takes in events and size changes, Draw renders scene, UI and overlay into the window
 * or through offscreen targets, and Present swaps, paces and measures. The flags hasFrame,
 * inWindow and shown record where the last picture lies, and KeepFrame and ReadFrame go by them.
 * Attach has to succeed first; RunWindowed then alternates ticks and presents until a quit request
 * or a limit.
 */
#include "frontend/frontend.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <thread>

#include <spdlog/spdlog.h>

#include "frontend/audio_device.h"
#include "frontend/font.h"
#include "frontend/gl_util.h"
#include "frontend/input.h"
#include "frontend/scene_renderer.h"
#include "frontend/ui_renderer.h"
#include "platform/app/application.h"

using SteadyClock = std::chrono::steady_clock;

// atlas stands before ui because ui is constructed from it; destruction runs in reverse, so ui
// goes first.
struct Frontend::Impl {
  GlyphAtlas atlas;
  SceneRenderer scene;
  UiRenderer ui{atlas};
  RenderTarget multisampled;  // drawn into when anti-aliasing is on, then resolved
  RenderTarget frame;         // the finished frame, when it is not drawn in the window itself
  RenderTarget scaled;        // the scene below full resolution, stretched over the frame
  InputRouter input;
  FrontendRequests requests;
  int samples = 0;
  bool hasFrame = false;
  bool windowDepth = false;   // the window has a depth buffer, so a frame can be drawn in it
  bool inWindow = false;      // the last frame is only in the window's back buffer
  bool shown = false;         // ... and has been swapped out of it since
  int width = 0, height = 0;  // of the last frame
  bool software = false;      // a software renderer, drawn with the lighter settings
};

// A positive renderScale is taken as it is. Otherwise the scale starts at 1, and the second
// argument is true only on a software renderer. That initializer reads the member impl_, since the
// parameter has been moved from, so impl_ must be declared before sceneScale_.
Frontend::Frontend(Engine& engine, std::unique_ptr<Window> window, std::unique_ptr<Impl> impl,
                   const FrontendOptions& options)
    : engine_(engine),
      window_(std::move(window)),
      impl_(std::move(impl)),
      options_(options),
      sceneScale_(options.renderScale > 0 ? options.renderScale : 1,
                  options.renderScale <= 0 && impl_->software) {}

// The resets stand in the body because members, window_ among them, are destroyed only after it.
Frontend::~Frontend() {
  audio_.reset();  // its device goes before SDL does
  impl_.reset();   // GL objects while the context lives
}

// Returns null with the reason in error when there is no window or a renderer cannot start. On
// that path the local impl is destroyed before the window parameter, so its GL objects go while
// the window still exists.
Frontend* Frontend::Attach(Engine& engine, std::unique_ptr<Window> window,
                           const FrontendOptions& options, std::string& error) {
  if (!window) {
    error = "no window";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  if (!impl->scene.Init(error) || !impl->ui.Init(error)) return nullptr;
  impl->scene.shadows = options.shadows;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // The request is cut to the driver's limit, and fewer than two samples count as none: 4 wanted
  // with a limit of 1 becomes 1, then 0.
  impl->samples = options.msaaSamples > 1 ? std::min(options.msaaSamples, maxSamples) : 0;
  if (impl->samples < 2) impl->samples = 0;
  impl->software = options.lighterOnSoftware && IsSoftwareRenderer(window->glRenderer());
  if (impl->software) {
    impl->samples = 0;
    impl->scene.shadowMapSize = 1024;
    impl->scene.softShadows = false;
    impl->scene.shadowRegionSlack = 0.2f;
    impl->scene.vertexLighting = true;
    impl->scene.flushEvery = 32;
    // Each small triangle costs a software renderer its setup and binning: a little coarser
    // round shapes, still round at their size on screen.
    impl->scene.meshTolerance = 1.5f;
    spdlog::info("frontend: software renderer: no anti-aliasing, lighter shadows and lighting");
  }
  std::filesystem::path fonts = options.fontDir;
  GLint depthType = GL_NONE, depthBits = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
  // GL reports an error when the depth size is asked of an attachment that does not exist, so the
  // type is checked first. Without one depthBits stays 0 and an unscaled scene is drawn offscreen.
  if (depthType != GL_NONE)
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  impl->windowDepth = depthBits >= 16;
  impl->atlas.Load(FontFace::Regular, (fonts / "DejaVuSans.ttf").string());
  impl->atlas.Load(FontFace::Bold, (fonts / "DejaVuSans-Bold.ttf").string());

  Application& app = engine.application();
  app.headless = false;
  int w = 0, h = 0;
  window->GetDrawableSize(w, h);
  if (w > 0 && h > 0) app.SetScreenSize(w, h);
  // window and impl are given away here, so the steps that need them (size, fonts, depth check)
  // come before this.
  Frontend& frontend =
      engine.AddSystem<Frontend>(engine, std::move(window), std::move(impl), options);
  // Sound is optional: a failure here is logged and Attach still succeeds.
  AttachAudioDevice(frontend);
  return &frontend;
}

// The driver adds its own details to the name, so a substring is looked for; the match is
// case-sensitive.
bool IsSoftwareRenderer(const std::string& glRenderer) {
  for (const char* name : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
    if (glRenderer.find(name) != std::string::npos) return true;
  return false;
}

// ---- the frame ---------------------------------------------------------------------------------

void Frontend::BeforeFrame(Engine& engine) {
  Application& app = engine.application();
  int dw = 0, dh = 0, ww = 0, wh = 0;
  // Both sizes are needed: SDL gives mouse positions in window units while drawing counts pixels,
  // and the two differ on high-density displays.
  window_->GetDrawableSize(dw, dh);
  window_->GetSize(ww, wh);
  // A minimised window reports nothing useful; the game keeps its last screen.
  if (dw > 0 && dh > 0 && (app.screenWidth != dw || app.screenHeight != dh))
    app.SetScreenSize(dw, dh);
  SDL_Event e;
  while (SDL_PollEvent(&e)) impl_->input.Handle(e, engine, ww, wh, dw, dh, impl_->requests);
  // Requests are flags that are cleared when served. This one is served at once, the screenshot
  // one at the end of Draw, when there is a picture to save.
  if (impl_->requests.toggleStats) {
    impl_->requests.toggleStats = false;
    showStats = !showStats;
  }
  impl_->input.SampleDrive(engine);
}

void Frontend::Draw(Engine& engine) {
  Impl& d = *impl_;
  const Application& app = engine.application();
  int w = app.screenWidth, h = app.screenHeight;
  if (w <= 0 || h <= 0) return;
  std::string error;
  int dw = 0, dh = 0;
  window_->GetDrawableSize(dw, dh);
  // Setting samples to 0 keeps later frames from trying again, so the warning appears once.
  if (d.samples > 0 && !d.multisampled.Resize(w, h, d.samples, error)) {
    spdlog::warn("frontend: no anti-aliasing ({})", error);
    d.samples = 0;
  }
  const float scale = sceneScale_.scale();
  // 1280 x 720 at scale 0.75 renders the scene at 960 x 540; the max keeps tiny windows at one
  // pixel or more.
  int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
  int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
  // When the smaller target cannot be made, scaled is false and the scene is drawn at full size
  // instead.
  bool scaled = scale < 0.999f && d.scaled.Resize(sw, sh, 0, error);
  // Unless it is anti-aliased, the frame is drawn in the window itself: the scene straight in
  // (with the window's depth buffer) or stretched in from its smaller target, then the UI. A
  // full-screen copy less a frame, a software renderer's most expensive draw after the scene.
  bool inWindow = dw == w && dh == h && (scaled || (d.samples == 0 && d.windowDepth));
  if (!inWindow && !d.frame.Resize(w, h, 0, error)) {
    spdlog::error("frontend: {}", error);
    return;
  }
  // Framebuffer 0 is the window. A scaled scene goes to the plain frame even when samples is set;
  // the multisampled target serves only a full-size scene.
  GLuint target = inWindow ? 0 : d.samples > 0 && !scaled ? d.multisampled.fbo() : d.frame.fbo();
  SceneDrawStats scene;
  if (scaled) {
    d.scene.Render(engine, d.scaled.fbo(), sw, sh, scene);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.scaled.fbo());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  } else {
    d.scene.Render(engine, target, w, h, scene);
  }
  // The UI comes after the stretch and at full size, so text stays sharp at any scene scale. The
  // blit left different read and draw bindings, and this call sets both again.
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  UiDrawStats ui;
  d.ui.Render(engine, w, h, ui);
  stats_ = {scene.drawCalls + ui.drawCalls,
            scene.triangles,
            scene.renderers,
            scene.particles,
            scene.cameras,
            ui.graphics,
            scene.shadowed};
  // Runs after stats_ is filled, so the numbers shown belong to this very frame.
  if (showStats) DrawOverlay(w, h);

  if (!inWindow) {
    // Multisampled pixels are resolved into frame first, because GL resolves only between
    // rectangles of equal size, while the copy to the window below may stretch.
    if (target == d.multisampled.fbo()) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, d.multisampled.fbo());
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.frame.fbo());
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frame.fbo());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT,
                      dw == w && dh == h ? GL_NEAREST : GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  d.hasFrame = true;
  d.width = w;
  d.height = h;
  d.inWindow = inWindow;
  d.shown = false;

  // Saved before Present swaps, while a frame drawn in the window can still be read from the back
  // buffer. ReadFrame needs the flags set just above.
  if (d.requests.screenshot) {
    d.requests.screenshot = false;
    std::filesystem::path dir = options_.screenshotDir.empty() ? "." : options_.screenshotDir;
    std::filesystem::path file = NextScreenshotPath(dir, std::chrono::system_clock::now());
    if (SaveScreenshot(file, error))
      spdlog::info("frontend: screenshot saved to {}", file.string());
    else
      spdlog::error("frontend: screenshot failed: {}", error);
  }
  if (audio_) audio_->AfterFrame(engine);
}

void Frontend::DrawOverlay(int width, int height) {
  Impl& d = *impl_;
  // The overlay grows with windows taller than 720: a height of 1440 gives scale 2 and 28-unit
  // text.
  float scale = std::max(1.0f, static_cast<float>(height) / 720.0f);
  double mean = frameTimes_.Mean();
  char lines[3][160];
  std::snprintf(lines[0], sizeof lines[0], "%.1f fps   %.2f ms   p99 %.2f ms",
                mean > 0 ? 1.0 / mean : 0.0, mean * 1000, frameTimes_.Percentile(0.99) * 1000);
  std::snprintf(
      lines[1], sizeof lines[1], "%d draws   %d triangles   %d shapes (%d shadowed)   %d particles",
      stats_.drawCalls, stats_.triangles, stats_.renderers, stats_.shadowed, stats_.particles);
  std::snprintf(lines[2], sizeof lines[2], "%d cameras   %d UI graphics   %dx%d   shadows %s",
                stats_.cameras, stats_.uiGraphics, width, height, d.scene.shadows ? "on" : "off");
  float size = 14 * scale, lineH = size * 1.3f, pad = 8 * scale;
  Rect box{pad, static_cast<float>(height) - pad - 3 * lineH - 2 * pad, 520 * scale,
           3 * lineH + 2 * pad};
  d.ui.AddRect(box, {0, 0, 0, 0.6f}, true);
  for (int i = 0; i < 3; ++i) {
    // y runs up from the bottom, so the first line gets the highest y, one pad below the top of
    // the box.
    Rect line{box.x + pad, box.y + box.height - pad - static_cast<float>(i + 1) * lineH,
              box.width - 2 * pad, lineH};
    d.ui.AddLabel(lines[i], line, size, Color::white(), TextAnchor::MiddleLeft);
  }
  // The overlay's own draws are counted here and dropped, which keeps them out of the stats_ it
  // reports.
  UiDrawStats ignored;
  d.ui.Flush(width, height, ignored);
}

void Frontend::Present() {
  window_->Swap();
  impl_->shown = true;
  // Taken before the pacing sleep: AdaptRenderScale judges the time up to this point, while
  // frameTimes_ gets the whole interval with the sleep.
  auto swapped = SteadyClock::now();
  int target = engine_.application().targetFrameRate;
  double refresh = window_->refreshRate();
  // A requested frame rate wins over the display's; when neither is known, nothing is paced.
  double fps = target > 0 ? target : refresh;
  if (fps > 0 && options_.paceFrames) {
    // With vsync the swap keeps time; the deadline only stops frames that come early (a 30 fps
    // request, or a driver whose vsync does nothing).
    double period = (window_->vsync() ? 0.95 : 1.0) / fps;
    // At 60 fps the step is 15.8 ms with vsync, just under the 16.7 ms of the display, and the
    // full 16.7 ms without.
    auto step =
        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(period));
    auto now = SteadyClock::now();
    // Counting on from the last deadline, not from now, keeps small oversleeps from adding up.
    nextFrame_ += step;
    if (nextFrame_ < now)
      nextFrame_ = now;  // behind: start again from now rather than rush to catch up
    else
      std::this_thread::sleep_until(nextFrame_);
  }
  auto now = SteadyClock::now();
  // The first present has no predecessor to measure from; the default time_point marks that case.
  if (lastPresent_ != SteadyClock::time_point{}) {
    frameTimes_.Add(std::chrono::duration<double>(now - lastPresent_).count());
    if (options_.renderScale <= 0)
      AdaptRenderScale(std::chrono::duration<double>(swapped - lastPresent_).count());
  }
  lastPresent_ = now;
}

void Frontend::AdaptRenderScale(double busySeconds) {
  int target = engine_.application().targetFrameRate;
  // 60 stands in when no rate is known, so the frame budget passed below never divides by zero. A
  // target of 30 gives a budget of 33.3 ms.
  double fps = target > 0 ? target : (window_->refreshRate() > 0 ? window_->refreshRate() : 60);
  if (sceneScale_.AddFrame(busySeconds, 1.0 / fps))
    spdlog::debug("frontend: scene at {:.0f}%", sceneScale_.scale() * 100);
}

// ---- switches and pictures ---------------------------------------------------------------------

bool Frontend::shadows() const {
  return impl_->scene.shadows;
}

void Frontend::SetShadows(bool on) {
  impl_->scene.shadows = on;
}

void Frontend::SetSkipUnshadowed(bool on) {
  impl_->scene.skipUnshadowed = on;
}

// Has to be called between Draw and Present, as the back buffer's content is undefined after a
// swap. Clearing inWindow sends ReadFrame to the copy, which stays readable once Present has set
// shown. A frame that is already offscreen needs no copy.
void Frontend::KeepFrame() {
  Impl& d = *impl_;
  if (!d.hasFrame || !d.inWindow || d.shown) return;
  int w = d.width, h = d.height;
  std::string error;
  if (!d.frame.Resize(w, h, 0, error)) {
    spdlog::error("frontend: the frame cannot be kept: {}", error);
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.frame.fbo());
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  d.inWindow = false;
}

// An empty image means there is no frame to read: none drawn yet, or one that left the window with
// its swap.
PixelImage Frontend::ReadFrame() const {
  PixelImage img;
  const Impl& d = *impl_;
  // A frame drawn in the window is gone from it once shown (unless KeepFrame copied it).
  if (!d.hasFrame || (d.inWindow && d.shown)) return img;
  if (d.inWindow) {
    img.width = d.width;
    img.height = d.height;
  } else {
    img.width = d.frame.width();
    img.height = d.frame.height();
  }
  if (img.width <= 0 || img.height <= 0) return {};
  img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
  std::vector<uint8_t> rows(img.rgba.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.inWindow ? 0 : d.frame.fbo());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows run bottom-up; pictures run top-down. Alpha is coverage bookkeeping, not content.
  size_t stride = static_cast<size_t>(img.width) * 4;
  for (int y = 0; y < img.height; ++y) {
    // In a picture 720 rows high, row 0 comes from GL row 719.
    const uint8_t* src = rows.data() + static_cast<size_t>(img.height - 1 - y) * stride;
    uint8_t* dst = img.rgba.data() + static_cast<size_t>(y) * stride;
    std::copy(src, src + stride, dst);
    for (size_t x = 3; x < stride; x += 4) dst[x] = 255;
  }
  return img;
}

bool Frontend::SaveScreenshot(const std::filesystem::path& file, std::string& error) const {
  return WritePng(ReadFrame(), file, error);
}

// Assigning destroys any device held before, which also stops its playback.
void Frontend::SetAudioDevice(std::unique_ptr<AudioDevice> device) {
  audio_ = std::move(device);
}

// ---- the windowed run --------------------------------------------------------------------------

int RunWindowed(Engine& engine, Frontend& frontend, const WindowedRun& run, std::ostream& err) {
  Application& app = engine.application();
  double start = engine.time().unscaledTimeAsDouble;
  auto last = SteadyClock::now();
  long frames = 0;
  // Has no side effects, so it can be asked twice in one pass. With neither frames nor seconds
  // given, only a quit request ends the run.
  auto over = [&] {
    if (app.quitRequested() || engine.quitRequested()) return true;
    if (run.frames && frames >= *run.frames) return true;
    // The 1e-9 lets a sum of frame times that rounding left just short of the limit still count as
    // reached.
    return run.seconds && engine.time().unscaledTimeAsDouble - start >= *run.seconds - 1e-9;
  };
  while (!over()) {
    auto now = SteadyClock::now();
    engine.Tick(std::chrono::duration<float>(now - last).count());
    last = now;
    ++frames;
    // Asked after the tick and the count, over() already tells whether this frame is the last:
    // with a limit of 1 it is true on the first pass.
    if (run.screenshot && over()) frontend.KeepFrame();  // the last frame outlives its swap
    frontend.Present();
  }
  if (run.screenshot) {
    std::string error;
    // A screenshot that cannot be written is what makes the run return 1.
    if (!frontend.SaveScreenshot(*run.screenshot, error)) {
      err << "stuntline: screenshot not written: " << error << "\n";
      return 1;
    }
    spdlog::info("frontend: screenshot of the last frame saved to {}", run.screenshot->string());
  }
  return 0;
}
