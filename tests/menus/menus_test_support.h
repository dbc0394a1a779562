#pragma once
// One start of the real game, headless: the splash, the main scene with every manager and the
// menu screens, on the virtual clock at a chosen UTC instant, with the save record in an
// in-memory store that outlives the run (so a second run is the next start of the same player).

#include <functional>
#include <optional>
#include <string>

#include "game/date_time.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "game/utility.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/i18n/i18n.h"
#include "platform/nrbf/base64.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/ui.h"
#include "scenes/scene_registry.h"
#include "scenes/shell_test_support.h"
#include "ui/ui_manager.h"

namespace menustest {

inline constexpr const char* kAppId = "com.stuntline.menustest";

class GameRun {
 public:
  GameRun(MemoryPreferenceStore& store, DateTime start = Utc(2025, 3, 10, 12))
      : store_(store), engine(StartingAt(start)) {
    engine.application().identifier = kAppId;
    Utility::Bind(&store_, kAppId);
    DateTime::SetClock([this] { return DateTime::FromSystemClock(engine.UtcNow()); });
    RegisterStuntlineScenes(engine);
    engine.scenes().LoadSceneAsync(LocalConfig::sceneName[0], LoadSceneMode::Single);
  }
  ~GameRun() {
    DateTime::SetClock({});
    Utility::Unbind();
    Localization::Instance().SetLanguage(Localization::kEnglish);
  }
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  // Frames until pred holds, at most `seconds` of game time; whether it came to hold.
  bool RunUntil(const std::function<bool()>& pred, float seconds = 90) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (pred()) return true;
      engine.RunFrames(1);
    }
    return pred();
  }
  // Frames until a pop-up of the UI manager is up (its show animation over, not hiding).
  bool RunUntilShown(Ref<PopupBase> UIManager::*field, float seconds = 90) {
    engine.RunFrames(1);  // a show animation starts on the frame after the show
    return RunUntil([field] { return Shown(field); }, seconds);
  }
  static bool Shown(Ref<PopupBase> UIManager::*field) {
    UIManager* ui = UIManager::Instance;
    if (!ui) return false;
    PopupBase* p = (ui->*field).get();
    return p && p->isActiveAndEnabled() && !p->isShowing() && !p->isHiding();
  }
  template <class P>
  static P* Screen(Ref<PopupBase> UIManager::*field) {
    return UIManager::Instance ? dynamic_cast<P*>((UIManager::Instance->*field).get()) : nullptr;
  }
  static PlayerModel* Player() {
    return GameController::Instance ? &GameController::Instance->_player : nullptr;
  }
  std::optional<PlayerModel> Stored() const {
    auto it = store_.values.find(kAppId);
    if (it == store_.values.end()) return std::nullopt;
    auto bytes = nrbf::Base64Decode(it->second);
    if (!bytes) return std::nullopt;
    return Utility::FromByteArray(*bytes);
  }
  // Taps a named button under a pop-up; false when it is missing, hidden or not interactable.
  static bool Tap(PopupBase* popup, const std::string& path) {
    if (!popup) return false;
    return ClickButton(FindButton(popup->gameObject(), path));
  }

 private:
  MemoryPreferenceStore& store_;

 public:
  Engine engine;
};

// A store holding a record in which both first-run questions are answered (the daily screen
// still comes once per login day).
inline void SeedAnswered(MemoryPreferenceStore& store,
                         const std::function<void(PlayerModel&)>& edit = {}) {
  PlayerModel seed;
  seed.chooseLang = true;
  seed.chooseAge = true;
  if (edit) edit(seed);
  Utility::Bind(&store, kAppId);
  Utility::SaveGameData(seed);
  Utility::Unbind();
}

}  // namespace menustest
