/*
 * Each BeforeFrame checks for the end and the stuck limit, then, once readyAt_ has passed, lets
 * Act try the advertisement card, the screens and the running level, stopping at the first that
 * returns true. True restarts the stuck clock and draws a random pause; false means another look
 * 0.1 s later. Taps end in PressButton, usually by way of Press, which guards the object it
 * searched for five seconds. Progress between frames lives in members: the errand steps through a
 * garage visit, and stored level controller ids mark what was already done in a level.
 */
#include "bot/player_bot.h"

#include <algorithm>
#include <cctype>

#include <spdlog/spdlog.h>

#include "ads/ads_controller.h"
#include "bot/level_pilot.h"
#include "game/catalog_records.h"
#include "game/game_controller.h"
#include "game/save_codec.h"
#include "garage/pup_garage.h"
#include "garage/ui_list_custom.h"
#include "hud/dashboard_display.h"
#include "level/level_controller.h"
#include "menus/claim_popup.h"
#include "menus/daily_popup.h"
#include "menus/language_popup.h"
#include "platform/app/application.h"
#include "platform/core/game_object.h"
#include "platform/prefs/preference_store.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "ui/level/result_popups.h"
#include "ui/level/select_level.h"
#include "ui/ui_manager.h"

namespace {

// Up and settled: active, its show or hide animation over.
bool Shown(const Ref<PopupBase>& popup) {
  PopupBase* p = popup.get();
  return p && p->isActiveAndEnabled() && !p->isShowing() && !p->isHiding();
}

// Null gives false, so callers can pass a pointer they have not checked.
bool Takes(Button* b) {
  return b && b->gameObject().activeInHierarchy() && b->isActiveAndEnabled() && b->IsInteractable();
}

std::string Lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Points into the live controller, so it is fetched afresh for each use, and callers must cope
// with null.
PlayerModel* Player() {
  return GameController::Instance ? &GameController::Instance->_player : nullptr;
}

}  // namespace

// The seed is read from settings_, since the parameter has been moved from by then; this relies on
// settings_ being declared before state_. The multiplication wraps at 32 bits and spreads
// neighbouring seeds apart.
PlayerBot::PlayerBot(Engine& engine, PlayerBotSettings settings)
    : engine_(engine), settings_(std::move(settings)), state_(settings_.seed * 2654435761u + 1) {
  // Zero is a fixed point of xorshift: each later draw would be zero too.
  if (state_ == 0) state_ = 1;
}

int PlayerBot::completed() const {
  return static_cast<int>(std::count_if(
      levels_.begin(), levels_.end(), [](const PlayedLevel& l) { return l.result == "complete"; }));
}

uint32_t PlayerBot::Next() {  // xorshift32: small, and the same on every platform
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

void PlayerBot::Wait(double minSeconds, double maxSeconds) {
  // u runs from 0 to 0.999 in steps of 0.001. With Wait(0.3, 0.9), a draw ending in 500 gives 0.3
  // + 0.5 * 0.6 = 0.6 s.
  const double u = (Next() % 1000) / 1000.0;
  readyAt_ = engine_.time().unscaledTimeAsDouble + minSeconds + u * (maxSeconds - minSeconds);
}

void PlayerBot::BeforeFrame(Engine&) {
  // done_ is acted on at the frame after it was set. doneTold_ goes up before the callback, so the
  // end is told once however many frames follow.
  if (done_) {
    if (!doneTold_) {
      doneTold_ = true;
      if (onDone) onDone();
      if (settings_.quitWhenDone) engine_.application().Quit();
    }
    return;
  }
  const double now = engine_.time().unscaledTimeAsDouble;
  // Measured in unscaled time, so a game paused with a time scale of zero still runs into the
  // limit. lastPress_ also moves on deliberate waits and while a level is driven within its
  // allowance.
  if (now - lastPress_ > settings_.stuckSeconds) {
    stuckReason_ =
        "nothing to press for " + std::to_string(static_cast<int>(settings_.stuckSeconds)) + " s";
    if (LevelController* level = LevelController::Instance)
      stuckReason_ += " in level " + std::to_string(level->currentLevel) + " (timeScale " +
                      std::to_string(engine_.time().timeScale) + ", timer " +
                      std::to_string(level->timeLevel) + " s)";
    spdlog::error("autoplay: stuck: {}", stuckReason_);
    done_ = true;
    return;
  }
  if (now < readyAt_) return;
  if (auto* guarded = dynamic_cast<GameObject*>(ResolveObject(guardRoot_));
      !guarded || !guarded->activeInHierarchy())
    guardRoot_ = ObjectId{};  // gone or hidden: the next visit is a new one
  // Cleared before each step, so that a PressButton made without Press does not guard a screen
  // remembered from an earlier look.
  guardFor_ = ObjectId{};
  if (Act()) {
    lastPress_ = now;
    Wait(0.3, 0.9);  // a person's pause before the next tap
  } else {
    // No random number is drawn here, so the count of idle looks does not shift later pauses and
    // choices.
    readyAt_ = now + 0.1;
  }
}

bool PlayerBot::Act() {
  if (ActOnAd()) return true;
  if (ActOnScreens()) return true;
  return ActInLevel();
}

// The test card: wait for its countdown (the reward is granted then), then close it. True while
// a card is up.
bool PlayerBot::ActOnAd() {
  GameObject* canvas = AdOverlayCanvas(engine_);
  if (!canvas) return false;
  for (AdOverlayCard* card : canvas->GetComponentsInChildren<AdOverlayCard>()) {
    // Watching: nothing behind the card takes a tap meanwhile, and this is not being stuck.
    if (!card->countdownDone()) return true;
    // Called directly, with guardFor_ empty, so a tap that is taken also clears the guard. The
    // result screen that offered the advertisement can then be pressed without waiting out its
    // five seconds.
    PressButton(card->closeButton, "Ad/close");
    return true;
  }
  return false;
}

bool PlayerBot::ActInLevel() {
  LevelController* level = LevelController::Instance;
  if (!level || !level->levelModel || level->runEnded()) return false;
  if (!Vehicles(engine_).playerVehicle()) return false;
  // Compared by object id, not level number, so a replay under a new controller gets the autopilot
  // again.
  if (!(drivenLevel_ == level->id())) {
    AutopilotSettings pilot;
    // levels_ grows by one per result: with seed 1, the first level drives with seed 1 and the
    // third with seed 3.
    pilot.seed = settings_.seed + static_cast<uint32_t>(levels_.size());
    std::string why;
    if (!DriveCurrentLevel(engine_, pilot, &why)) {
      spdlog::warn("autoplay: no autopilot yet: {}", why);
      return false;
    }
    // Stored only after success, so a failed start is tried again at the next look.
    drivenLevel_ = level->id();
    drivenAt_ = engine_.time().unscaledTimeAsDouble;
    spdlog::info("autoplay: driving level {} (mode {})", level->currentLevel,
                 static_cast<int>(level->currentMode));
    return true;
  }
  // Driving is not being stuck, as long as the level can still end by its own clock.
  const double now = engine_.time().unscaledTimeAsDouble;
  // With a levelTime of 60 and stuckSeconds of 300, driving refreshes lastPress_ for 360 s. If
  // nothing is pressed after that, the bot gives up at about 660 s.
  if (now - drivenAt_ < level->levelModel->levelTime + settings_.stuckSeconds) lastPress_ = now;
  // Now and then a person leaves a level for the garage: the pause button, then home.
  if (wantGarage_ && level->countTime && !(homeAsked_ == level->id()) && level->dashboard) {
    if (GameObject* pause = level->dashboard->btnSettings.get())
      if (Press(*pause, "Hud/pause", {"Button"}, true)) {
        // Marks the pause as the bot's own, so that the pause screen is answered with home instead
        // of continue.
        homeAsked_ = level->id();
        return true;
      }
  }
  return false;
}

bool PlayerBot::ActOnScreens() {
  UIManager* ui = UIManager::Instance;
  if (!ui) return false;

  if (Shown(ui->TextNotify)) {  // a confirmation: yes to our own purchase, no to anything else
    GameObject& root = ui->TextNotify->gameObject();
    if (errand_ == Errand::Confirm) {
      // Moved on before the tap, so one errand accepts at most one confirmation; a later one is
      // declined below.
      errand_ = Errand::Back;
      if (Press(root, "TextNotify", {"btnConfirm", "btnOk"})) return true;
    }
    return Press(root, "TextNotify", {"btnCancel", "btnOk", "btnClose"}, true);
  }
  if (auto* offer = engine_.FindObjectOfType<pupClaimCar>();
      offer && offer->gameObject().activeInHierarchy())  // a car offer after a level: go on
    return Press(offer->gameObject(), "ClaimCar", {"btnNext", "btnGarage"});
  if (Shown(ui->Language)) {
    GameObject& root = ui->Language->gameObject();
    auto* lang = dynamic_cast<PupSelectLanguage*>(ui->Language.get());
    Transform* list = lang && lang->Languages ? &lang->Languages->transform() : nullptr;
    // Tried first on each look, as it takes no tap until it is ready. The choice below is made
    // once in the bot's lifetime.
    if (Press(root, "Language", {"btnDone"})) return true;
    if (list && list->childCount() > 0 && !choseLanguage_) {
      choseLanguage_ = true;
      // The guard falls on the list item, not on the pop-up, so the done button can be pressed at
      // the very next look.
      return Press(list->GetChild(0)->gameObject(), "Language/item", {}, true);
    }
    return false;  // the done button shows after a moment
  }
  if (Shown(ui->Age)) {
    GameObject& root = ui->Age->gameObject();
    if (Press(root, "Age", {"btnDone"})) return true;
    if (!choseAge_) {
      choseAge_ = true;
      // This tap guards the whole pop-up, so its done button is held back until the five seconds
      // are over.
      return Press(root, "Age", {"btnNext"});
    }
    return false;
  }
  if (Shown(ui->Daily)) {
    GameObject& root = ui->Daily->gameObject();
    // The day to claim is the one item that takes a tap; claimed already: close.
    if (auto* daily = dynamic_cast<UIDaily*>(ui->Daily.get()))
      if (daily->DailyContent && Press(*daily->DailyContent, "Daily/day", {}, true)) return true;
    // The claim guards DailyContent rather than the pop-up, so it does not delay this close.
    return Press(root, "Daily", {"btnClose", "close"});
  }
  if (Shown(ui->Claim)) {
    GameObject& root = ui->Claim->gameObject();
    return Press(root, "Claim", {"btnOk", "btnNext", "btnClose", "close"}, true);
  }
  if (Shown(ui->ReviveAds)) {  // declined: the close button shows after a few seconds
    return Press(ui->ReviveAds->gameObject(), "ReviveAds", {"btnClose"});
  }
  if (Shown(ui->Complete)) return ActOnResult(ui->Complete.get(), "complete");
  if (Shown(ui->Fail)) return ActOnResult(ui->Fail.get(), "fail");
  if (Shown(ui->TimeUp)) return ActOnResult(ui->TimeUp.get(), "time_up");
  if (Shown(ui->Forward))
    return Press(ui->Forward->gameObject(), "Forward", {"btnContinue", "btnReplay"});
  if (Shown(ui->Pause)) {
    LevelController* level = LevelController::Instance;
    const bool leaving = level && homeAsked_ == level->id();
    if (leaving) {
      if (homePressed_ == level->id()) return false;  // once: the garage is on its way
      // Dropped before the tap; if home takes none yet, homeAsked_ still matches and the next look
      // tries again.
      wantGarage_ = false;
      if (Press(ui->Pause->gameObject(), "Pause", {"btnHome", "home"})) {
        homePressed_ = level->id();
        return true;
      }
      return false;
    }
    return Press(ui->Pause->gameObject(), "Pause", {"btnContinue", "continue"});
  }
  if (Shown(ui->Rate))
    return Press(ui->Rate->gameObject(), "Rate", {"btnIgnore", "btnClose"}, true);
  if (Shown(ui->Gacha)) return Press(ui->Gacha->gameObject(), "Gacha", {"btnClose", "close"});
  if (Shown(ui->Setting)) return Press(ui->Setting->gameObject(), "Setting", {"btnClose", "close"});
  if (Shown(ui->Level)) return ActInLevelSelect(ui->Level.get());
  if (Shown(ui->Garage)) return ActInGarage(ui->Garage.get());
  return false;
}

bool PlayerBot::ActInGarage(PopupBase* popup) {
  auto* garage = dynamic_cast<PupGarage*>(popup);
  GameObject& root = popup->gameObject();
  PlayerModel* player = Player();
  if (errand_ == Errand::None) {
    ++garageVisits_;
    // With spendEvery at 3, visits 3, 6 and 9 try to buy, provided there are coins and a colour
    // list. Zero or less turns buying off and also keeps the remainder from dividing by zero.
    const bool spend = settings_.spendEvery > 0 && garageVisits_ % settings_.spendEvery == 0 &&
                       player && player->currentGold > 0 && garage && garage->uiListColor;
    errand_ = spend ? Errand::OpenTab : Errand::Back;
    // Starts at item 0 to 3, so that visits do not all begin with the same colour.
    errandItem_ = static_cast<int>(Next() % 4);
    errandTries_ = 0;
    goldBefore_ = player ? player->currentGold : 0;
    return true;  // a look around the showroom first
  }
  if (errand_ == Errand::OpenTab) {
    // Set ahead of the tap and replaced by Back when no colour tab can be pressed, so the visit
    // cannot hang on this step.
    errand_ = Errand::PickItem;
    if (Press(root, "Garage", {"btnColor", "color"})) return true;
    errand_ = Errand::Back;
    return true;
  }
  if (errand_ == Errand::PickItem) {
    // A colour it has not got and can pay for: the buy button takes a tap once it is in focus.
    if (garage->btnBuy && Takes(garage->btnBuy.get()) && errandTries_ > 0) {
      errand_ = Errand::Confirm;
      if (PressButton(garage->btnBuy.get(), "Garage/btnBuy")) return true;
    }
    // At most eight items are tried: a start at 2 covers items 2 to 9. Running off the end of the
    // list ends the search earlier.
    if (errandTries_ >= 8) {
      errand_ = Errand::Back;
      return Press(root, "Garage", {"btnBack", "back"});
    }
    ++errandTries_;
    GameObject* item = garage->uiListColor->ChildAt(errandItem_++);
    if (!item) {
      errand_ = Errand::Back;
      return Press(root, "Garage", {"btnBack", "back"});
    }
    return Press(*item, "Garage/colour", {}, true);
  }
  if (errand_ == Errand::Confirm) {  // no confirmation came: the colour is ours
    errand_ = Errand::Back;
    return Press(root, "Garage", {"btnBack", "back"});
  }
  // Errand::Back: on to the level select.
  if (spent_ == false && player && goldBefore_ > 0 && player->currentGold < goldBefore_) {
    // A purchase is recognised by the balance alone: 500 coins at the start of the visit and 300
    // now counts one. spent_ keeps repeated looks during Back from counting it again.
    spent_ = true;
    ++purchases_;
  }
  if (Press(root, "Garage", {"btnStart", "start", "play"})) {
    // The next look at the garage then counts as a new visit.
    errand_ = Errand::None;
    spent_ = false;
    return true;
  }
  return Press(root, "Garage", {"btnBack", "back"});
}

bool PlayerBot::ActInLevelSelect(PopupBase* popup) {
  auto* select = dynamic_cast<pupSelectLevel*>(popup);
  PlayerModel* player = Player();
  // Needed here because the tap on a level goes through Press with the button's object as root,
  // which would not notice a guard on the whole screen.
  if (Guarded(popup->gameObject())) return false;
  if (select && select->levelContent && player) {
    // The level the record points to (the newest unlocked, or the one to replay).
    Transform& grid = select->levelContent->transform();
    for (int i = 0; i < grid.childCount(); ++i) {
      LevelItem* item = grid.GetChild(i)->gameObject().GetComponent<LevelItem>();
      if (item && item->unlocked() && item->_levelModel.levelId == player->currentLevel &&
          static_cast<int>(item->_levelModel.levelMode) == player->currentMode &&
          item->btnSelectLevel) {
        if (!Press(item->btnSelectLevel->gameObject(),
                   "Level/level " + std::to_string(player->currentLevel), {}, true))
          return false;
        // Replaces the guard Press put on the level button; guardUntil_ stays as that tap set it.
        guardRoot_ = popup->gameObject().id();  // the whole screen is on its way out
        return true;
      }
    }
  }
  return Press(popup->gameObject(), "Level", {"btnPlay", "play"});
}

bool PlayerBot::ActOnResult(PopupBase* popup, const char* result) {
  LevelController* level = LevelController::Instance;
  if (level && !(resultTaken_ == level->id())) {
    // The first look at a result only records it and returns true, which brings a pause before any
    // button is tapped. Later looks at the same controller go on to the buttons.
    resultTaken_ = level->id();
    TakeResult(popup, result);
    resultAt_ = engine_.time().unscaledTimeAsDouble;
    // TakeResult has already added this level, so with adEvery at 4 the fourth and eighth results
    // want an advertisement.
    wantAd_ = settings_.adEvery > 0 && static_cast<int>(levels_.size()) % settings_.adEvery == 0;
    return true;
  }
  GameObject& root = popup->gameObject();
  if (wantAd_) {  // the offer, once its buttons take taps (after the coin count-up)
    const bool ready = AdsController::Instance && AdsController::Instance->IsRewardReady();
    if (ready && Press(root, "Result", {"btnAdsX2", "btnAdsX3", "ads"})) {
      wantAd_ = false;
      ++adsWatched_;
      return true;
    }
    // A loaded advertisement whose button takes no tap is waited for until 6 s after the result
    // was taken. With none loaded the bot moves on at once.
    if (ready && engine_.time().unscaledTimeAsDouble < resultAt_ + 6) return false;
    wantAd_ = false;
    spdlog::info("autoplay: no advertisement to watch ({})", ready ? "no offer" : "none loaded");
  }
  if (done_) return false;
  const std::string key = result;
  if (key == "complete") return Press(root, "Complete", {"btnNext", "next"});
  if (key == "fail") return Press(root, "Fail", {"btnReplay", "replay"});
  return Press(root, "TimeUp", {"btnContinue", "btnRestart"});
}

void PlayerBot::TakeResult(PopupBase* popup, const char* result) {
  LevelController* level = LevelController::Instance;
  PlayerModel* player = Player();
  PlayedLevel l;
  l.number = static_cast<int>(levels_.size()) + 1;
  l.mode = static_cast<int>(level->currentMode);
  l.level = level->currentLevel;
  // The caller has made sure that level is not null; player may still be, and then counts as 0
  // coins.
  l.result = result;
  l.seconds = level->timeLevel;
  if (auto* c = dynamic_cast<pupComplete*>(popup)) {
    l.stars = c->starCount;
    l.earned = c->netEarning;
  } else if (auto* f = dynamic_cast<pupFail*>(popup)) {
    l.earned = f->netEarning;
  } else if (auto* t = dynamic_cast<pupTimeUp*>(popup)) {
    l.earned = t->baseAmount;
  }
  l.coins = player ? player->currentGold : 0;
  // Compares the stored record with the balance at this moment, before any button on the result
  // screen is pressed.
  l.record = CheckRecord(l.coins);
  levels_.push_back(l);
  Autopilots(engine_).Stop();
  if (l.result == "complete" && settings_.garageEvery > 0 &&
      completed() % settings_.garageEvery == 0)
    wantGarage_ = true;
  // Runs after the level is in levels_ but before done_ can be set, so on the last level the
  // callback still sees done() as false.
  if (onLevel) onLevel(l);
  if (static_cast<int>(levels_.size()) >= settings_.levels) done_ = true;
}

std::string PlayerBot::CheckRecord(int coins) const {
  if (!settings_.store) return "unchecked";
  std::optional<std::string> text = settings_.store->GetString(settings_.recordKey);
  if (!text) return "missing";
  SaveTextDecode decoded = DecodeSaveText(*text);
  if (!decoded.record) {
    spdlog::error("autoplay: the stored record does not decode: {}", decoded.error);
    return "unreadable";
  }
  // Only the coins are compared: a stored 300 against a balance of 350 is "stale".
  return decoded.record->currentGold == coins ? "ok" : "stale";
}

bool PlayerBot::Press(GameObject& root, const std::string& where, std::vector<std::string> names,
                      bool anyButton) {
  // One tap per screen at a time: a screen on its way out takes no second tap from us.
  if (Guarded(root)) return false;
  // Tells PressButton which object to guard. It is the root given here, so a tap searched from a
  // list item leaves the rest of its screen free.
  guardFor_ = root.id();
  std::vector<Button*> buttons = root.GetComponentsInChildren<Button>();
  // Names are the outer loop: an earlier name wins even if a button for a later one comes first in
  // the hierarchy. An empty list goes straight to the anyButton pass.
  for (const std::string& name : names)
    for (Button* b : buttons)
      if (b->gameObject().name == name && Takes(b)) return PressButton(b, where + "/" + name);
  // Looser, ignoring case: "close" finds "BtnCloseTop", and "play" also finds "btnReplay". Hence
  // the exact pass goes first, for the whole list.
  for (const std::string& name : names)
    for (Button* b : buttons)
      if (Lower(b->gameObject().name).find(Lower(name)) != std::string::npos && Takes(b))
        return PressButton(b, where + "/" + b->gameObject().name);
  if (anyButton)
    for (Button* b : buttons)
      if (Takes(b)) return PressButton(b, where + "/" + b->gameObject().name);
  return false;
}

bool PlayerBot::Guarded(const GameObject& root) const {
  return root.id() == guardRoot_ && engine_.time().unscaledTimeAsDouble < guardUntil_;
}

bool PlayerBot::PressButton(Button* button, const std::string& what) {
  // A tap that is not taken leaves the guard, the list and the log untouched, so the caller can
  // try another button.
  if (!Takes(button) || !ClickButton(button)) return false;
  guardRoot_ = guardFor_;
  // A tap at 12.0 s blocks its root until 17.0 s. After that a screen that is still up may be
  // tapped again, which gets past a tap that had no effect.
  guardUntil_ = engine_.time().unscaledTimeAsDouble + 5;
  presses_.push_back(what);
  spdlog::info("autoplay: pressed {}", what);
  if (onPress) onPress(what);
  return true;
}
