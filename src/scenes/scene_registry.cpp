#include "scenes/scene_registry.h"

#include <spdlog/spdlog.h>

#include "ads/ads_controller.h"
#include "ads/att_helper.h"
#include "ads/consent_controller.h"
#include "analytics/analytics_logger.h"
#include "analytics/cloud_services.h"
#include "analytics/services.h"
#include "audio/audio_controller.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "garage/garage_scene.h"
#include "level/race_scene.h"
#include "platform/app/settings.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vcam/vcam.h"
#include "scenes/scene_helper.h"
#include "scenes/splash_scene.h"
#include "ui/main_ui.h"

namespace {

constexpr int kUiLayer = 5;  // the UI's layer; no object of the 3-D world is on it

// The splash: a full-screen canvas with its bar.
void BuildSplashScene(Engine& engine, Scene&) {
  GameObject* canvasObject = CreateUiObject(engine, "SplashCanvas", nullptr);
  canvasObject->AddComponent<Canvas>();
  GameObject* bar = CreateUiObject(engine, "imgFill", canvasObject);
  RectTransform& rect = UiRect(*bar);
  rect.SetAnchors({0.2f, 0.1f}, {0.8f, 0.1f});
  rect.SetSizeDelta({0, 24});
  Image* fill = bar->AddComponent<Image>();
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  SplashScene* splash = canvasObject->AddComponent<SplashScene>();
  splash->imgFill = fill;
}

// The managers. With no catalog the start stops here: nothing is built, so the save record is
// never read or written, and the run ends.
void BuildMainScene(Engine& engine, Scene& scene, const std::shared_ptr<const Catalog>& catalog) {
  if (!catalog) {
    spdlog::error("the main scene cannot start without the catalog");
    engine.Quit();
    return;
  }
  GameObject* controllerObject = engine.CreateObject("GameController");
  // The defaults registered for the remote keys: those of a new record, until a rule needs its
  // own fallback.
  GameController* controller = controllerObject->AddComponent<GameController>();
  controller->remoteConfig = RemoteConfig{};
  controller->logDebug = false;
  controllerObject->AddComponent<DataManager>(*catalog);

  engine.CreateObject("SceneHelper")->AddComponent<SceneHelper>();
  BuildAudioController(engine);
  engine.CreateObject("AnalyticsLogger")->AddComponent<AnalyticsLogger>();
  engine.CreateObject("CloudServices")->AddComponent<CloudServices>()->logDebug = false;
  GameObject* consentObject = engine.CreateObject("ConsentController");
  consentObject->AddComponent<ConsentController>()->service = ConsentController::defaultService;
  BuildAdsController(engine);
  ATTHelper* att = consentObject->AddComponent<ATTHelper>();
  att->checkAtAwake = true;
  att->attribution = Services::current ? Services::current->attribution : nullptr;

  GameObject* uiCamera = engine.CreateObject("UICamera");
  Camera* camera = uiCamera->AddComponent<Camera>();
  camera->clearFlags = CameraClearFlags::Depth;
  camera->orthographic = true;
  camera->depth = 10;  // over the content scenes' cameras
  // The UI is drawn over everything on its own; a camera that drew every layer would draw the
  // level a second time, flat, over the chase view.
  camera->cullingMask = 1 << kUiLayer;

  BuildMainUi(engine, scene);
}

}  // namespace

const CatalogLoad& GameCatalog() {
  static const CatalogLoad loaded = LoadCatalog(FindAssetsDir() / "catalog.json");
  return loaded;
}

void RegisterStuntlineScenes(Engine& engine) {
  const CatalogLoad& loaded = GameCatalog();
  if (!loaded.catalog) spdlog::error("{}", loaded.error);
  std::shared_ptr<const Catalog> catalog;
  if (loaded.catalog) catalog = std::shared_ptr<const Catalog>(&*loaded.catalog, [](auto*) {});
  RegisterStuntlineScenes(engine, std::move(catalog));
}

void RegisterStuntlineScenes(Engine& engine, std::shared_ptr<const Catalog> catalog) {
  SceneManager& scenes = engine.scenes();
  Vcams(engine);  // in the system list before the window's frontend: cameras placed, then drawn
  scenes.Register(LocalConfig::sceneName[0], BuildSplashScene);
  scenes.Register("1_MainScene", [catalog](Engine& e, Scene& s) { BuildMainScene(e, s, catalog); });
  scenes.Register(LocalConfig::sceneName[4], BuildGarageScene);
  scenes.Register(LocalConfig::sceneName[2], BuildRaceScene);
}
