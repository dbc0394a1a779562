#include "app/drive_tool.h"

#include <cmath>
#include <functional>
#include <ostream>

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/game_session.h"
#include "bot/level_pilot.h"
#include "game/catalog_records.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "level/level_controller.h"
#include "level/level_helper.h"
#include "platform/app/application.h"
#include "platform/app/data_dir.h"
#include "platform/app/settings.h"
#include "platform/audio/audio_output.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/prefs/sqlite_preference_store.h"
#include "scenes/pup_loading.h"
#include "scenes/scene_helper.h"
#include "scenes/scene_registry.h"
#include "ui/level/result_popups.h"
#include "ui/level/revive_popups.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kStartUpLimit = 120;  // simulated seconds to reach the garage
constexpr float kLoadLimit = 30;      // ... and from there into the level
constexpr float kAfterRunLimit = 60;  // seconds past the level's time limit before giving up
constexpr float kAnswerDelay = 1;     // seconds a player looks at the result before pressing
constexpr float kSettleTime = 3;      // seconds run after the answer, so its road is taken

const char* kGarageScene = "2_GarageScene";

template <class T>
T* Shown(Engine& engine) {
  for (T* t : engine.FindObjectsOfType<T>(false))
    if (t->isActiveAndEnabled()) return t;
  return nullptr;
}

// Frames until `done` answers true or `seconds` of simulated time have passed.
bool RunUntil(Engine& engine, float seconds, const std::function<bool()>& done) {
  const double end = engine.time().unscaledTimeAsDouble + seconds;
  while (engine.time().unscaledTimeAsDouble < end) {
    if (done()) return true;
    if (engine.quitRequested() || engine.application().quitRequested()) return false;
    engine.Tick(kFrame);
  }
  return done();
}

// One readable line for an id that is not a whole number of 1 or more.
std::string CheckId(const std::string& v, const char* what) {
  int32_t id = 0;
  if (CLI::detail::lexical_cast(v, id) && id >= 1) return {};
  return "'" + v + "' is not " + what + " (a whole number, 1 or more)";
}

const LevelModel* FindLevel(const Catalog& catalog, int32_t mode, int32_t level) {
  for (const LevelMode& m : catalog.levelData.modes) {
    if (m.ID != mode) continue;
    for (const LevelModel& l : m.listLevels)
      if (l.levelId == level) return &l;
  }
  return nullptr;
}

}  // namespace

CLI::App* AddDriveCommand(CLI::App& app, DriveOptions& options) {
  CLI::App* drive = app.add_subcommand(
      "drive", "Play one level headless with the autopilot and print the result as JSON");
  drive->add_option("--level", options.level, "Level id within its mode")
      ->required()
      ->check([](const std::string& v) { return CheckId(v, "a level id"); });
  drive->add_option("--mode", options.mode, "Level mode id (1 GT_STUNT, 2 TORVOLT; default 1)")
      ->check([](const std::string& v) { return CheckId(v, "a mode id"); });
  drive->add_option("--seed", options.seed, "The autopilot's seed (default 1)");
  drive->fallthrough();
  return drive;
}

int RunDrive(const DriveOptions& options, const std::optional<std::string>& dataDirOption,
             std::ostream& out, std::ostream& err) {
  auto fail = [&err](const std::string& why) {
    err << "stuntline drive: " << why << "\n";
    return 1;
  };
  SettingsResult loaded = LoadAppSettings(FindAssetsDir() / "settings.json");
  if (!loaded.settings) return fail(loaded.error);
  const AppSettings& settings = *loaded.settings;
  const CatalogLoad& catalog = GameCatalog();
  if (!catalog.catalog) return fail(catalog.error);
  if (!FindLevel(*catalog.catalog, options.mode, options.level))
    return fail("the catalog has no level " + std::to_string(options.level) + " in mode " +
                std::to_string(options.mode));

  // The game as the runner starts it, on the simulated clock and offline: no advertisement can
  // be shown, so none is waited for.
  EngineOptions eo;
  eo.realClock = false;
  Engine engine(eo);
  Application& app = engine.application();
  app.identifier = settings.applicationIdentifier;
  app.headless = true;
  app.SetReachable(false);

  // A bot's run is no play to count: the analytics service stays off.
  GameSessionOptions session;
  session.dataDir = ResolveDataDir(dataDirOption);
  session.analyticsAvailable = false;
  session.consentRegion = ReadConsentRegion(settings.raw).region;
  GameSession running(engine, app.identifier, session);

  RegisterStuntlineScenes(engine);
  if (!engine.scenes().LoadSceneAsync(LocalConfig::sceneName[0], LoadSceneMode::Single))
    return fail("the first scene is missing");
  AudioPump& audio = AttachAudio(engine);
  audio.SetOutput(std::make_unique<NullAudioOutput>(audio.mixer()));

  // ---- the garage -------------------------------------------------------------------------------
  bool inGarage = RunUntil(engine, kStartUpLimit, [&engine] {
    pupLoading* loading = nullptr;
    for (pupLoading* l : engine.FindObjectsOfType<pupLoading>(true)) loading = l;
    return GameController::Instance && engine.scenes().GetSceneByName(kGarageScene) &&
           SceneHelper::isLoaded() && loading && !loading->timerLoad;
  });
  if (!inGarage) return fail("the game did not reach the garage");

  // ---- the road to the level, as the level select takes it ------------------------------------
  GameController& game = *GameController::Instance;
  PlayerModel& player = game._player;
  player.currentLevel = options.level;
  player.currentMode = options.mode;
  const int32_t coinsBefore = player.currentGold;
  game.StartLevel();

  bool inLevel = RunUntil(engine, kLoadLimit, [] {
    LevelController* level = LevelController::Instance;
    return level && (level->levelModel || !level->buildError.empty());
  });
  LevelController* level = LevelController::Instance;
  if (!inLevel || !level) return fail("the level scene did not start");
  if (!level->buildError.empty()) return fail(level->buildError);
  AutopilotSettings pilot;
  pilot.seed = options.seed;
  pilot.leaveRoadAt = options.leaveRoadAt;
  std::string why;
  if (!DriveCurrentLevel(engine, pilot, &why)) return fail(why);

  // ---- the run, and the answer to its result ---------------------------------------------------
  const Ref<LevelController> run = level;
  const float limit = level->levelModel->levelTime;
  std::string result;
  bool ended = RunUntil(engine, limit + kAfterRunLimit, [&] {
    if (!run) return true;  // the level went away: no result to read
    if (pupReviveAds* revive = Shown<pupReviveAds>(engine)) revive->OnClose();  // no ad
    if (Shown<pupComplete>(engine)) {
      result = "complete";
    } else if (Shown<pupTimeUp>(engine)) {
      result = "time_up";
    } else if (Shown<pupFail>(engine)) {
      result = "fail";
    }
    return !result.empty();
  });
  if (!ended || result.empty()) return fail("the run did not end with a result");

  // What the run earned, read before the answer can start another run.
  nlohmann::ordered_json line;
  line["mode"] = options.mode;
  line["level"] = options.level;
  line["result"] = result;
  line["time"] = std::round(run->timeLevel * 1000.0) / 1000;  // as the HUD shows it, to the ms
  line["stars"] =
      result == "complete" ? LevelHelper::CalculateStar(*run->levelModel, run->timeLevel) : 0;
  line["coinsPickedUp"] = run->levelModel->collectedCoin;

  RunUntil(engine, kAnswerDelay, [] { return false; });
  Autopilots(engine).Stop();  // the answer may start another run
  if (pupComplete* p = Shown<pupComplete>(engine)) {
    p->OnNext();
  } else if (pupTimeUp* p = Shown<pupTimeUp>(engine)) {
    p->OnContinue();
  } else if (pupFail* p = Shown<pupFail>(engine)) {
    p->OnHome();
  }
  RunUntil(engine, kSettleTime, [] { return false; });

  const int32_t coinsAfter =
      GameController::Instance ? GameController::Instance->_player.currentGold : coinsBefore;
  line["coinsPaid"] = coinsAfter - coinsBefore;
  line["coinsBefore"] = coinsBefore;
  line["coinsAfter"] = coinsAfter;
  out << line.dump() << "\n";
  spdlog::info("drive: {} after {} frames", result, engine.time().frameCount);
  if (!audio.Close()) spdlog::warn("drive: the silent audio output did not close cleanly");
  return 0;
}
