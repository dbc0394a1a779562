#pragma once
// Window tests: each suite gets its own Xvfb, each test a hidden 320 x 240 window on it with the
// software renderer, an engine on the virtual clock, and builders for a small scene.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "frontend/frontend.h"
#include "platform/app/application.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "xvfb_display.h"

struct Rgb {
  int r, g, b;
};

class FrontendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = XvfbDisplay::Start(why_); }
  static void TearDownTestSuite() { display_.reset(); }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "window tests need a display: " << why_;
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("stuntline-frontend-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // Opens the window and attaches the frontend; false (with a failure) when it cannot.
  bool Open(FrontendOptions options = Defaults(), int width = 320, int height = 240) {
    WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.hidden = true;
    wo.vsync = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(wo, error);
    if (!window) {
      ADD_FAILURE() << error;
      return false;
    }
    frontend = Frontend::Attach(engine, std::move(window), options, error);
    if (!frontend) ADD_FAILURE() << error;
    PinLoadedLibraries();
    return frontend != nullptr;
  }

  // The display and GL drivers SDL loads are unloaded again when the window closes; pinned, they
  // stay, so the leak checker can name them (and the suppressions below can match them).
  static void PinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
          if (info->dlpi_name && info->dlpi_name[0])
            dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
          return 0;
        },
        nullptr);
  }

  static FrontendOptions Defaults() {
    FrontendOptions o;
    o.msaaSamples = 0;  // exact pixels, and fast on the software renderer
    return o;
  }

  // ---- scene builders --------------------------------------------------------------------------
  Camera* MakeCamera(Vector3 at, Vector3 lookAt) {
    GameObject* g = engine.CreateObject("Camera");
    g->tag = "MainCamera";
    g->transform().SetPosition(at);
    g->transform().LookAt(lookAt);
    return g->AddComponent<Camera>();
  }
  Light* MakeSun(Vector3 euler) {
    GameObject* g = engine.CreateObject("Sun");
    g->transform().SetEulerAngles(euler);
    Light* l = g->AddComponent<Light>();
    l->shadows = LightShadows::Soft;
    return l;
  }
  MeshRenderer* MakeShape(PrimitiveType type, Vector3 at, Vector3 size, Color color) {
    GameObject* g = engine.CreateObject("Shape");
    g->transform().SetPosition(at);
    auto* r = g->AddComponent<MeshRenderer>();
    r->primitive = type;
    r->size = size;
    r->SetSharedMaterial(MakeMaterial("m", color));
    return r;
  }
  GameObject* MakeCanvas() {
    GameObject* g = CreateUiObject(engine, "Canvas", nullptr);
    g->AddComponent<Canvas>();
    return g;
  }
  // A rectangle placed by its lower-left corner in the parent, in canvas units.
  GameObject* Box(GameObject* parent, Rect r, const char* name = "Box") {
    GameObject* g = CreateUiObject(engine, name, parent);
    RectTransform& rt = UiRect(*g);
    rt.SetAnchors({0, 0}, {0, 0});
    rt.SetPivot({0, 0});
    rt.SetAnchoredPosition({r.x, r.y});
    rt.SetSizeDelta({r.width, r.height});
    return g;
  }
  Image* Panel(GameObject* parent, Rect r, Color color, std::string sprite = "") {
    Image* i = Box(parent, r)->AddComponent<Image>();
    i->color = color;
    i->sprite = std::move(sprite);
    return i;
  }

  // ---- pixels ----------------------------------------------------------------------------------
  // The pixel at UI position (x, y): origin bottom-left, as the canvas counts.
  static Rgb At(const PixelImage& img, int x, int y) {
    const uint8_t* p = img.At(x, img.height - 1 - y);
    return {p[0], p[1], p[2]};
  }
  // How many pixels of the UI-space rectangle pass the test.
  template <class Pred>
  static int Count(const PixelImage& img, Rect r, Pred pred) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
        if (x >= 0 && y >= 0 && x < img.width && y < img.height && pred(At(img, x, y))) ++n;
    return n;
  }
  static bool Near(Rgb a, Rgb b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  }

  Engine engine;
  Frontend* frontend = nullptr;
  std::filesystem::path dir_;
  static inline std::unique_ptr<XvfbDisplay> display_;
  static inline std::string why_;
};
