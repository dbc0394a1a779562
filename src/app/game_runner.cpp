#include "app/game_runner.h"

#include <ostream>

#include <spdlog/spdlog.h>

#include "ads/ads_networks.h"
#include "app/game_session.h"
#include "frontend/frontend.h"
#include "game/local_config.h"
#include "platform/app/application.h"
#include "platform/app/data_dir.h"
#include "platform/app/settings.h"
#include "platform/app/utc_time.h"
#include "platform/audio/audio_output.h"
#include "platform/core/engine.h"
#include "platform/prefs/sqlite_preference_store.h"
#include "platform/sdk/remote_config_service.h"
#include "scenes/scene_registry.h"

namespace {
// A window for a windowed run; null (with the reason told) when there is no display.
std::unique_ptr<Window> OpenGameWindow(const GlobalOptions& options, std::ostream& out) {
  WindowOptions wo;
  if (options.window) ParseWindowSize(*options.window, wo.width, wo.height);
  wo.fullscreen = options.fullscreen;
  std::string error;
  std::unique_ptr<Window> window = Window::Open(wo, error);
  if (!window) out << "stuntline: " << error << "; running headless\n";
  return window;
}
}  // namespace

void RegisterGameScenes(Engine& engine) {
  RegisterStuntlineScenes(engine);
}

int RunGame(const GlobalOptions& options, std::ostream& out, std::ostream& err,
            const std::function<void(Engine&, PreferenceStore&)>& onStart) {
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

  // The window first: whether one opens decides between the real and the simulated clock.
  std::unique_ptr<Window> window;
  if (!options.headless) window = OpenGameWindow(options, out);
  if (options.screenshot && !window) {
    err << "stuntline: no screenshot without a window\n";
    return 1;
  }

  EngineOptions eo;
  eo.realClock = window && !options.utcNow;
  if (options.utcNow) eo.utcStart = ParseIso8601Utc(*options.utcNow);
  Engine engine(eo);
  Application& app = engine.application();
  app.identifier = settings.applicationIdentifier;
  app.headless = true;  // until the frontend attaches
  app.SetReachable(settings.networkReachable && !options.offline);

  // The one stored state (the save record in the data folder's preference store), the calendar
  // and the outside services, before the scenes: the main scene's managers find them through
  // Services::current and ConsentController::defaultService. The consent service answers for the
  // region of settings.json ("EEA" asks for consent).
  GameSessionOptions session;
  session.dataDir = ResolveDataDir(options.dataDir);
  session.analyticsAvailable = settings.analyticsAvailable && !options.noAnalytics;
  RemoteConfigUrlSetting remoteUrl = ReadRemoteConfigUrl(settings.raw);
  if (!remoteUrl.error.empty()) spdlog::error("settings.json: {}", remoteUrl.error);
  session.remoteConfigUrl = options.remoteConfigUrl
                                ? *options.remoteConfigUrl
                                : ResolveRemoteConfigUrl(remoteUrl.url, FindAssetsDir());
  ConsentRegionSetting region = ReadConsentRegion(settings.raw);
  if (!region.error.empty()) spdlog::error("settings.json: {}", region.error);
  session.consentRegion = region.region;
  GameSession running(engine, app.identifier, session);
  const std::filesystem::path& dataDir = session.dataDir;
  SqlitePreferenceStore& store = running.store();
  // The two ad networks in test mode, from the "ads" section (and --ads-profile).
  OwnedAdNetworks adNetworks(engine, settings.raw, options.adsProfile, options.headless);

  RegisterGameScenes(engine);
  if (onStart) onStart(engine, store);
  if (!engine.scenes().LoadSceneAsync(LocalConfig::sceneName[0], LoadSceneMode::Single)) {
    err << "stuntline: the first scene is missing\n";
    return 1;
  }

  if (window) {
    FrontendOptions fo;
    fo.screenshotDir = dataDir;  // F12 pictures
    fo.renderScale = 0;          // the scene gives way on slow renderers; the UI stays sharp
    std::string error;
    if (Frontend* frontend = Frontend::Attach(engine, std::move(window), fo, error)) {
      WindowedRun run;
      if (options.seconds) run.seconds = *options.seconds;
      run.frames = options.frames;
      if (options.screenshot) run.screenshot = *options.screenshot;
      int code = RunWindowed(engine, *frontend, run, err);
      spdlog::info("stopped after {} frames, {:.2f} s played", engine.time().frameCount,
                   engine.time().unscaledTimeAsDouble);
      return code;
    }
    out << "stuntline: " << error << "; running headless\n";
    if (options.screenshot) {
      err << "stuntline: no screenshot without a window\n";
      return 1;
    }
  }
  // ---- headless audio: mixed on the simulated clock, into --audio-out or into nothing ----
  AudioPump& audio = AttachAudio(engine);
  if (options.audioOut) {
    std::string error;
    std::unique_ptr<WavFileOutput> wav =
        WavFileOutput::Open(audio.mixer(), *options.audioOut, &error);
    if (!wav) {
      err << "stuntline: " << error << "\n";
      return 1;
    }
    audio.SetOutput(std::move(wav));
  } else {
    audio.SetOutput(std::make_unique<NullAudioOutput>(audio.mixer()));
  }
  // ---- end of headless audio ----
  const float dt = 1.0f / 60;
  if (options.frames) {
    for (long i = 0; i < *options.frames && !app.quitRequested() && !engine.quitRequested(); ++i)
      engine.Tick(dt);
  } else {
    double seconds = options.seconds.value_or(options.headless ? 0.0f : 5.0f);
    double end = engine.time().unscaledTimeAsDouble + seconds - 1e-9;
    while (engine.time().unscaledTimeAsDouble < end && !app.quitRequested() &&
           !engine.quitRequested())
      engine.Tick(dt);
  }
  spdlog::info("stopped after {} frames, {:.2f} s simulated", engine.time().frameCount,
               engine.time().unscaledTimeAsDouble);
  if (!audio.Close()) {  // headless audio: a capture that could not be finished is a failed run
    err << "stuntline: the audio capture " << options.audioOut.value_or("") << " is incomplete\n";
    return 1;
  }
  return 0;
}
