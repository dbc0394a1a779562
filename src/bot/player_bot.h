#pragma once
// The player bot: plays the whole game as a person would, only through what is on screen. Each
// frame it looks at which screen is up and, after a short human pause, presses one of its buttons
// (found by name among a few candidates, else the first button that takes a tap): the first-run
// questions, the daily reward and its claim, the garage (now and then buying something with
// coins), the level select, the level itself with the autopilot at the wheel, the result
// pop-ups (now and then watching the rewarded advertisement they offer, closing the test
// advertisement after its countdown). Every press is logged.
//
//   PlayerBot& bot = engine.AddSystem<PlayerBot>(engine, settings);
//   bot.onLevel = [](const PlayedLevel& l) { ... };  // one call per result screen
//   while (!bot.done()) engine.Tick(1.0f / 60);
//
// Everything it decides comes from the seed and the game's own state: same seed, same game.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"

class Button;
class GameObject;
class PopupBase;
class PreferenceStore;

// ==== Settings and what it reports ===============================================================

struct PlayerBotSettings {
  int levels = 5;                    // result screens to take, then done
  uint32_t seed = 1;                 // pauses, choices and the autopilot's wander
  int spendEvery = 3;                // every n-th garage visit it tries to buy with coins
  int adEvery = 4;                   // every n-th result screen it watches the advertisement
  int garageEvery = 3;               // after every n-th completion it goes back to the garage
  PreferenceStore* store = nullptr;  // where the record is kept (checked after each level)
  std::string recordKey;             // its key there (the application identifier)
  double stuckSeconds = 300;         // no press for this long (unscaled): give up
  bool quitWhenDone = false;         // asks the application to quit once done
};

struct PlayedLevel {
  int number = 0;      // 1 for the first level the bot played
  int mode = 0;        // LEVEL_MODE value
  int level = 0;       // level id
  std::string result;  // "complete", "fail" or "time_up"
  float seconds = 0;   // driving time the level counted
  int stars = 0;       // shown on the completion screen
  int earned = 0;      // coins the screen paid on opening
  int coins = 0;       // the player's balance then
  std::string record;  // "ok", "unreadable", "missing", "stale" (coins differ), "unchecked"
};

// ==== The bot ====================================================================================

class PlayerBot : public EngineSystem {
 public:
  PlayerBot(Engine& engine, PlayerBotSettings settings);

  std::function<void(const PlayedLevel&)> onLevel;  // each result screen taken
  std::function<void(const std::string&)> onPress;  // each press ("Garage/btnStart")
  std::function<void()> onDone;                     // once, when done (or stuck)

  // ---- how it went ------------------------------------------------------------------------------
  bool done() const { return done_; }
  bool stuck() const { return !stuckReason_.empty(); }
  const std::string& stuckReason() const { return stuckReason_; }
  const std::vector<PlayedLevel>& levels() const { return levels_; }
  const std::vector<std::string>& presses() const { return presses_; }  // in order
  int completed() const;
  int adsWatched() const { return adsWatched_; }
  int purchases() const { return purchases_; }

  // ---- the frame --------------------------------------------------------------------------------
  void BeforeFrame(Engine& engine) override;  // looks, and acts once its pause is over

 private:
  enum class Errand { None, OpenTab, PickItem, Confirm, Back };

  bool Act();           // one step; true when it pressed something (or waits on purpose)
  bool ActOnAd();       // the test advertisement's card (true while one is up)
  bool ActInLevel();    // the running level: the autopilot, the way home
  bool ActOnScreens();  // the pop-ups, most urgent first
  bool ActInGarage(PopupBase* garage);
  bool ActInLevelSelect(PopupBase* select);
  bool ActOnResult(PopupBase* popup, const char* result);
  void TakeResult(PopupBase* popup, const char* result);
  std::string CheckRecord(int coins) const;

  // Presses the first of `names` (exact name, then part of a name) under `root` that takes a tap;
  // with `anyButton`, else the first button that does. Logged as "<where>/<name>".
  bool Press(GameObject& root, const std::string& where, std::vector<std::string> names,
             bool anyButton = false);
  bool PressButton(Button* button, const std::string& what);
  bool Guarded(const GameObject& root) const;  // tapped a moment ago and still up
  uint32_t Next();                             // the seeded generator
  void Wait(double minSeconds, double maxSeconds);

  Engine& engine_;
  PlayerBotSettings settings_;
  uint32_t state_;
  double readyAt_ = 0;    // unscaled time of the next look
  double lastPress_ = 0;  // unscaled time of the latest press
  bool done_ = false;
  bool doneTold_ = false;  // onDone has run
  ObjectId guardRoot_;     // the screen last tapped: no second tap while it is on its way out
  ObjectId guardFor_;      // the screen the press under way belongs to
  double guardUntil_ = 0;
  double resultAt_ = 0;  // unscaled time the result screen was taken
  std::string stuckReason_;
  std::vector<PlayedLevel> levels_;
  std::vector<std::string> presses_;
  ObjectId drivenLevel_;     // the level controller the autopilot was given
  ObjectId resultTaken_;     // the level controller whose result was reported
  ObjectId homeAsked_;       // the level controller it paused to leave for the garage
  ObjectId homePressed_;     // ... and pressed home in
  double drivenAt_ = 0;      // unscaled time the autopilot took the wheel
  bool wantGarage_ = false;  // leave the next level for the garage
  bool wantAd_ = false;      // watching an advertisement from the screen up now
  int garageVisits_ = 0;
  int adsWatched_ = 0;
  int purchases_ = 0;
  Errand errand_ = Errand::None;
  int errandItem_ = 0;  // list item tried next
  int errandTries_ = 0;
  int goldBefore_ = 0;  // coins when the errand began
  bool spent_ = false;  // this visit's purchase is counted
  bool choseLanguage_ = false, choseAge_ = false;
};
