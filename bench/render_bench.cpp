// A windowed frame at 1280 x 720: a track-sized scene of ~300 primitives under a shadowing sun,
// a few particle effects and a HUD on top; and the garage's showroom, lit by its lamps, with the
// starter car on the turntable. Each iteration is one engine frame, drawn and shown. Needs a
// display: it uses $DISPLAY, or starts its own Xvfb when there is none; without either it
// reports the skip.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../tests/frontend/xvfb_display.h"
#include "frontend/frontend.h"
#include "game/catalog.h"
#include "game/catalog_loader.h"
#include "garage/garage_controller.h"
#include "platform/app/application.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "scenes/scene_registry.h"

namespace {

std::unique_ptr<XvfbDisplay> privateDisplay;  // only when the bench had to start its own

void BuildScene(Engine& engine) {
  GameObject* cam = engine.CreateObject("Camera");
  cam->tag = "MainCamera";
  cam->transform().SetPosition({0, 6, -14});
  cam->transform().LookAt({0, 0, 10});
  cam->AddComponent<Camera>()->farClipPlane = 300;
  GameObject* sun = engine.CreateObject("Sun");
  sun->transform().SetEulerAngles({50, 30, 0});
  sun->AddComponent<Light>()->shadows = LightShadows::Soft;

  auto shape = [&](PrimitiveType t, Vector3 at, Vector3 size, Color c, const char* decal) {
    GameObject* g = engine.CreateObject("Shape");
    g->transform().SetPosition(at);
    g->transform().SetEulerAngles({0, at.x * 7, 0});
    auto* r = g->AddComponent<MeshRenderer>();
    r->primitive = t;
    r->size = size;
    r->SetSharedMaterial(MakeMaterial("m", c));
    if (decal) r->material().texture = decal;
  };
  shape(PrimitiveType::Plane, {0, 0, 40}, {120, 1, 160}, {0.35f, 0.5f, 0.3f, 1}, nullptr);
  const PrimitiveType types[] = {PrimitiveType::Box, PrimitiveType::Cylinder, PrimitiveType::Sphere,
                                 PrimitiveType::Wedge, PrimitiveType::Capsule};
  const char* decals[] = {nullptr, "stripes", nullptr, "checker", nullptr, "dots"};
  for (int i = 0; i < 299; ++i) {
    int col = i % 13, row = i / 13;
    Vector3 at{(static_cast<float>(col) - 6) * 4, 0.75f, static_cast<float>(row) * 5};
    Color c{0.3f + 0.05f * static_cast<float>(col), 0.2f + 0.03f * static_cast<float>(row % 20),
            0.8f - 0.04f * static_cast<float>(col), 1};
    shape(types[i % 5], at, {1.5f, 1.5f, 2.5f}, c, decals[i % 6]);
  }
  for (int i = 0; i < 4; ++i) {
    GameObject* fx = engine.CreateObject("Dust");
    fx->transform().SetPosition({static_cast<float>(i) * 6 - 9, 0.2f, 4});
    fx->transform().SetEulerAngles({-90, 0, 0});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->rateOverTime = 40;
    ps->startLifetime = 1.5f;
    ps->startSize = 0.5f;
    ps->startColor = {0.8f, 0.7f, 0.5f, 0.6f};
  }

  // The level HUD: panels, icons, a timer bar, counters.
  GameObject* canvas = CreateUiObject(engine, "Canvas", nullptr);
  canvas->AddComponent<Canvas>();
  auto box = [&](Rect r, GameObject* parent) {
    GameObject* g = CreateUiObject(engine, "Ui", parent);
    RectTransform& rt = UiRect(*g);
    rt.SetAnchors({0, 0}, {0, 0});
    rt.SetPivot({0, 0});
    rt.SetAnchoredPosition({r.x, r.y});
    rt.SetSizeDelta({r.width, r.height});
    return g;
  };
  const char* sprites[] = {"panel", "coin", "star", "lock", "ads", "icon"};
  for (int i = 0; i < 24; ++i) {
    Rect r{20.0f + static_cast<float>(i % 12) * 100, i < 12 ? 640.0f : 20.0f, 80, 60};
    Image* img = box(r, canvas)->AddComponent<Image>();
    img->sprite = sprites[i % 6];
    img->color = {1, 1, 1, 0.9f};
    if (i % 4 == 0) {
      img->type = ImageType::Filled;
      img->fillMethod = FillMethod::Radial360;
      img->SetFillAmount(0.7f);
    }
  }
  for (int i = 0; i < 12; ++i) {
    Text* t = box({20.0f + static_cast<float>(i) * 100, 580, 90, 40}, canvas)->AddComponent<Text>();
    t->text = i % 2 ? "12.345" : "01:23:456";
    t->fontSize = 22;
    t->alignment = TextAnchor::MiddleCenter;
  }
}

// A car on its way through the scene, the camera behind it: what moves in a level frame.
struct Drive {
  Transform* car = nullptr;
  Transform* camera = nullptr;
  float z = -12;

  explicit Drive(Engine& engine) {
    GameObject* body = engine.CreateObject("Car");
    auto* r = body->AddComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Box;
    r->size = {1.8f, 0.8f, 4};
    r->SetSharedMaterial(MakeMaterial("paint", {0.9f, 0.1f, 0.1f, 1}));
    for (int i = 0; i < 4; ++i) {
      GameObject* wheel = engine.CreateObject("Wheel");
      wheel->transform().SetParent(&body->transform(), false);
      wheel->transform().SetLocalPosition({i % 2 ? 0.9f : -0.9f, -0.3f, i < 2 ? 1.3f : -1.3f});
      wheel->transform().SetLocalEulerAngles({0, 0, 90});
      auto* w = wheel->AddComponent<MeshRenderer>();
      w->primitive = PrimitiveType::Cylinder;
      w->size = {0.7f, 0.3f, 0.7f};
      w->SetSharedMaterial(MakeMaterial("tyre", {0.1f, 0.1f, 0.1f, 1}));
    }
    car = &body->transform();
    camera = &engine.FindWithTag("MainCamera")->transform();
    Step(0);
  }
  // Between two columns of shapes at 20 m/s.
  void Step(float dt) {
    z += 20 * dt;
    car->SetPosition({2, 0.7f, z});
    camera->SetPosition({2, 3.5f, z - 8});
    camera->LookAt({2, 1, z + 6});
  }
};

// The game's garage scene as the player first sees it: the stage, its four lamps (three of them
// point and spot lights, lit per pixel) and the starter car the garage puts on the turntable.
// Its menus are left out: they come with the main scene.
bool BuildGarage(Engine& engine, std::string& error) {
  const CatalogLoad& catalog = GameCatalog();
  const CarModel* car = catalog.catalog ? catalog.catalog->GetCar(1) : nullptr;
  if (!car) {
    error = "no starter car: " + catalog.error;
    return false;
  }
  RegisterStuntlineScenes(engine, nullptr);
  GameObject* holder =
      engine.scenes().LoadSceneNow("2_GarageScene") ? engine.Find("CarModel") : nullptr;
  if (!holder) {
    error = "the garage scene has no car holder";
    return false;
  }
  PlaceStageCar(engine, *holder, *car);
  return true;
}

enum class Frames { Still, Driving, Garage };

void RunFrames(benchmark::State& state, Frames kind) {
  std::string why;
  if (!std::getenv("DISPLAY") && !privateDisplay) privateDisplay = XvfbDisplay::Start(why);
  WindowOptions wo;
  wo.vsync = false;
  std::string error;
  std::unique_ptr<Window> window = Window::Open(wo, error);
  if (!window) {
    state.SkipWithError(("no display for the render benchmark: " + error + " " + why).c_str());
    return;
  }
  Engine engine;
  FrontendOptions fo;
  fo.shadows = state.range(0) != 0;
  fo.msaaSamples = static_cast<int>(state.range(1));
  fo.paceFrames = false;
  fo.renderScale = static_cast<float>(state.range(2)) / 100;
  Frontend* frontend = Frontend::Attach(engine, std::move(window), fo, error);
  if (!frontend) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (kind == Frames::Garage) {
    if (!BuildGarage(engine, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  } else {
    BuildScene(engine);
  }
  std::unique_ptr<Drive> drive =
      kind == Frames::Driving ? std::make_unique<Drive>(engine) : nullptr;
  for (int i = 0; i < 5; ++i) {  // shaders, meshes and glyphs made; particles under way
    if (drive) drive->Step(1.0f / 60);
    engine.Tick(1.0f / 60);
    frontend->Present();
  }
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (drive) drive->Step(1.0f / 60);
    engine.Tick(1.0f / 60);
    frontend->Present();
    glFinish();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  auto rank = [&](double q) {
    return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))];
  };
  state.counters["median_ms"] = rank(0.5);
  state.counters["p99_ms"] = rank(0.99);
  state.counters["shapes"] = frontend->lastStats().renderers;
  state.counters["draws"] = frontend->lastStats().drawCalls;
  state.counters["triangles"] = frontend->lastStats().triangles;
  state.counters["shadowed"] = frontend->lastStats().shadowed;
  state.counters["scale_pct"] = static_cast<double>(state.range(2));
}
void BM_WindowedFrame(benchmark::State& state) {
  RunFrames(state, Frames::Still);
}
void BM_DrivingFrame(benchmark::State& state) {
  RunFrames(state, Frames::Driving);
}
void BM_GarageFrame(benchmark::State& state) {
  RunFrames(state, Frames::Garage);
}

// Arguments: shadows on/off, MSAA samples, the scene's resolution in percent of the window. The
// first is the full picture; the game lowers the scene's resolution (to 50 % at most) when a
// software renderer cannot hold the frame rate, the last two rows are that case. The still
// scene's frames are all alike; in the driving one a car moves through it with the camera
// behind, so its shadow is drawn each frame and the shadowed region moves after it. The garage
// is the game's dearest screen on a software renderer: its lamps are lit per pixel.
BENCHMARK(BM_DrivingFrame)->Args({1, 4, 100})->Iterations(120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GarageFrame)->Args({1, 4, 100})->Iterations(120)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowedFrame)
    ->Args({1, 4, 100})
    ->Args({0, 0, 100})
    ->Args({1, 0, 70})
    ->Args({1, 0, 50})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
