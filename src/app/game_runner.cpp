#include "app/game_runner.h"

#include <ostream>

#include <spdlog/spdlog.h>

#include "game/date_time.h"
#include "game/local_config.h"
#include "game/utility.h"
#include "platform/app/data_dir.h"
#include "platform/app/application.h"
#include "platform/app/settings.h"
#include "platform/app/utc_time.h"
#include "platform/core/engine.h"
#include "platform/prefs/sqlite_preference_store.h"
#include "scenes/scene_registry.h"

void RegisterGameScenes(Engine& engine) {
  RegisterStuntlineScenes(engine);
}

int RunGame(const GlobalOptions& options, std::ostream& out, std::ostream& err) {
  SettingsResult loaded = LoadAppSettings(FindAssetsDir() / "settings.json");
  if (!loaded.settings) {
    err << "stuntline: " << loaded.error << "\n";
    return 1;
  }
  const AppSettings& settings = *loaded.settings;
  if (!settings.storeUrlAndroid.empty()) LocalConfig::STORE_URL_ANDROID = settings.storeUrlAndroid;
  // Before the store is opened: a broken catalog must leave the save record untouched.
  const CatalogLoad& catalog = GameCatalog();
  if (!catalog.catalog) {
    err << "stuntline: " << catalog.error << "\n";
    return 1;
  }

  EngineOptions eo;
  eo.realClock = !options.headless && !options.utcNow;
  if (options.utcNow) eo.utcStart = ParseIso8601Utc(*options.utcNow);
  Engine engine(eo);
  Application& app = engine.application();
  app.identifier = settings.applicationIdentifier;
  app.headless = true;  // the windowed frontend takes over here once it exists
  app.SetReachable(settings.networkReachable && !options.offline);

  // The one stored state: the save record in the data folder's preference store.
  std::filesystem::path dataDir = ResolveDataDir(options.dataDir);
  SqlitePreferenceStore store(dataDir / SqlitePreferenceStore::kFileName);
  Utility::Bind(&store, app.identifier, dataDir);
  DateTime::SetClock([&engine] { return DateTime::FromSystemClock(engine.UtcNow()); });
  struct Unbind {
    ~Unbind() {
      DateTime::SetClock({});
      Utility::Unbind();
    }
  } unbind;

  RegisterGameScenes(engine);
  if (!engine.scenes().LoadSceneAsync(LocalConfig::sceneName[0], LoadSceneMode::Single)) {
    err << "stuntline: the first scene is missing\n";
    return 1;
  }

  if (!options.headless) {
    out << "stuntline: the window is not available in this build; running headless (--headless)\n";
  }
  const float dt = 1.0f / 60;
  if (options.frames) {
    for (long i = 0; i < *options.frames && !app.quitRequested() && !engine.quitRequested(); ++i) engine.Tick(dt);
  } else {
    double seconds = options.seconds.value_or(options.headless ? 0.0f : 5.0f);
    double end = engine.time().unscaledTimeAsDouble + seconds - 1e-9;
    while (engine.time().unscaledTimeAsDouble < end && !app.quitRequested() && !engine.quitRequested())
      engine.Tick(dt);
  }
  spdlog::info("stopped after {} frames, {:.2f} s simulated", engine.time().frameCount,
               engine.time().unscaledTimeAsDouble);
  return 0;
}
