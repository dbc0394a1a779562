/*
 * Lists one mode's levels as a grid of items and starts the level the player taps. The save
 * record's currentMode does double duty: it names the tab being browsed, which decides what the
 * grid lists, and the mode of the level to start. So the screen copies the selection out of the
 * record when it opens, lets showTab overwrite currentMode while tabs are browsed, and writes the
 * selection back through Restore on a tap, on play and on closing. Items call back into the screen
 * through selectLevel.
 */
#include "ui/level/select_level.h"

#include <algorithm>
#include <cctype>

#include "game/data_manager.h"
#include "game/game_controller.h"
#include "hud/hud_calls.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/i18n/i18n.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

namespace {

constexpr Color kStarNotEarned{1, 1, 1, 0.3f};  // a star still to earn shows faint

std::string Upper(std::string s) {
  // The unsigned char parameter matters: std::toupper is undefined for the negative values a plain
  // char can hold.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Null when the child or its component is absent, so callers test the result before use.
template <class T>
T* ChildComponent(Transform& parent, int index) {
  Transform* child = parent.GetChild(index);
  return child ? child->gameObject().GetComponent<T>() : nullptr;
}

}  // namespace

// ==== LevelItem ==================================================================================

void LevelItem::OnEnable() {
  if (!selectLevel) selectLevel = engine().FindObjectOfType<pupSelectLevel>(true);
}

// With no record, the catalog's own unlock flag alone decides whether the level is open.
void LevelItem::LoadLevel(const LevelModel& model) {
  _levelModel = model;
  _levelModel.levelSource = {};  // the item never builds the track
  if (txtLevel) txtLevel->text = std::to_string(model.levelId);
  if (txtLevelName) txtLevelName->text = Upper(model.levelName);
  PlayerModel* player = Record();
  _level = player ? player->GetLevel(model.levelId, model.levelMode)
                  : PlayerLevel(model.levelId, model.levelMode);
  if (!player) {
    _level.FirstTime = true;
    _level.Unlock = false;
  }
  unlocked_ = _level.Unlock || model.unlock;
  if (bg) {
    if (model.levelMode == LEVEL_MODE::TORVOLT)
      bg->sprite = unlocked_ ? bgUnlockTorvolt : bgLockTorvolt;
    else if (model.levelMode == LEVEL_MODE::GT_STUNT)
      bg->sprite = unlocked_ ? bgUnlockGT : bgLockGT;
  }
  if (locked) locked->SetActive(!unlocked_);
  if (stars) {
    Transform& row = stars->transform();
    for (int i = 0; i < row.childCount(); ++i)
      if (Image* star = ChildComponent<Image>(row, i)) {
        // Star i needs i + 1 stars: with CurrentStar 2 and three children, the first two are gold
        // and the third is white and faint.
        const bool earned = _level.CurrentStar >= i + 1;
        star->sprite = earned ? goldenStar : whiteStar;
        star->color = earned ? Color::white() : kStarNotEarned;
      }
  }
  if (btnSelectLevel) {
    // Cleared first so that filling the item again can't leave two handlers on one tap.
    btnSelectLevel->onClick.Clear();
    if (unlocked_) btnSelectLevel->onClick.Subscribe([this] { OnClickLevel(); }, this);
  }
  // Id and mode must both match, because two modes may use the same level id.
  bool isCurrent = selectLevel && selectLevel->selectedLevel == model.levelId &&
                   selectLevel->selectedMode == static_cast<int32_t>(model.levelMode);
  if (selected) selected->SetActive(isCurrent);
}

void LevelItem::ReloadData() {
  if (bg) bg->color = Color::white();
}

// Select runs first, so the record already holds this level when StartSelected hands over to the
// controller.
void LevelItem::OnClickLevel() {
  if (!unlocked_) return;  // a locked level never starts
  PlaySound(UiSound::Click);
  if (selectLevel) selectLevel->Select(*this);
  Transform* parent = transform().parent();
  for (int i = 0; parent && i < parent->childCount(); ++i) {
    if (LevelItem* item = ChildComponent<LevelItem>(*parent, i)) {
      item->ReloadData();
      if (item->selected) item->selected->SetActive(false);
    }
  }
  if (selectLevel && selectLevel->btnPlay) selectLevel->btnPlay->interactable = true;
  // Must follow the loop, which also switches off this item's own mark.
  if (selected) selected->SetActive(true);
  if (GameController::Instance) pupSelectLevel::StartSelected();
}

// ==== pupSelectLevel =============================================================================

void pupSelectLevel::OnEnable() {
  PopupBase::OnEnable();
  PlayerModel* player = Record();
  // Read before showTab, which overwrites the record's currentMode. Without a record the selection
  // stays 0/0 and the first tab opens.
  selectedLevel = player ? player->currentLevel : 0;
  selectedMode = player ? player->currentMode : 0;
  showTab(player ? player->currentMode : 1);
}

void pupSelectLevel::OnDisable() {
  PopupBase::OnDisable();
  Restore();
}

void pupSelectLevel::Restore() {
  PlayerModel* player = Record();
  // Mode 0 means nothing was selected, so the record is left as it is.
  if (!player || selectedMode == 0) return;
  player->currentLevel = selectedLevel;
  player->currentMode = selectedMode;
}

void pupSelectLevel::showTab(int tab) {
  PlaySound(UiSound::Click);
  if (tabContent) {
    Transform& t = tabContent->transform();
    t.SetLocalScale({0.11f, 0.11f, 0.11f});
    Tweens(engine()).ScaleTo(t, 1.0f, 0.5f).SetUpdate(true).SetTarget(tabContent.get());
  }
  if (tabModes) {
    Transform& tabs = tabModes->transform();
    for (int k = 1; k <= tabs.childCount(); ++k) {
      Transform& button = *tabs.GetChild(k - 1);
      bool active = k == tab;
      if (Image* image = ChildComponent<Image>(button, 0))
        image->color = active ? Color::white() : ColorNoteActive;
      if (Text* text = ChildComponent<Text>(button, 1))
        text->color = active ? ColorTextActive : ColorTextNotActive;
    }
  }
  // Has to be set before LoadLevel below, which builds the grid from the current mode and not from
  // its argument.
  if (PlayerModel* player = Record()) player->currentMode = tab;
  if (txtMode) {
    if (tab == 2) txtMode->text = Tr("hud.mode_torvolt");
    if (tab == 1) txtMode->text = Tr("hud.mode_gt_stunt");
    txtMode->color = ColorTextNotActive;
  }
  LoadLevel(tab);
}

void pupSelectLevel::LoadLevel(int) {
  // Stays false unless the loop meets the selection as an open level, so play is disabled on a tab
  // that doesn't list it.
  isSelected = false;
  if (levelContent)
    for (auto& child : levelContent->children()) engine().Destroy(child.get());
  const LevelMode* mode = DataManager::Instance ? DataManager::Instance->CurrentMode() : nullptr;
  if (mode && levelContent && levelItem) {
    int index = 0;
    for (const LevelModel& model : mode->listLevels) {
      GameObject* obj = engine().Instantiate(levelItem, levelContent.get());
      LevelItem* item = obj ? obj->GetComponent<LevelItem>() : nullptr;
      if (!item) continue;
      // Set before the item's LoadLevel, which compares its level with this screen's selection to
      // show the mark.
      item->selectLevel = this;
      // max keeps a column count of 0 from dividing by zero. With 5 columns and 300 by 230 cells,
      // index 5 gives column 0, row 1, placed at x = (0 - 2) * 300 = -600 and y = -230.
      int col = index % std::max(columns, 1), row = index / std::max(columns, 1);
      float x = (col - (columns - 1) / 2.0f) * cellSize.x;
      UiRect(*obj).SetAnchoredPosition({x, -row * cellSize.y});
      // Counts only items that were really made, so a failed one leaves no gap in the grid.
      ++index;
      item->LoadLevel(model);
      // The selection counts only in its own mode, and only when it can be played.
      if (model.levelId == selectedLevel && static_cast<int32_t>(model.levelMode) == selectedMode &&
          item->unlocked())
        isSelected = true;
    }
  }
  if (btnPlay) btnPlay->interactable = isSelected;
}

void pupSelectLevel::Select(const LevelItem& item) {
  selectedLevel = item._levelModel.levelId;
  selectedMode = static_cast<int32_t>(item._levelModel.levelMode);
  isSelected = true;
  Restore();
  SaveRecord();
}

void pupSelectLevel::SettingClick() {
  PlaySound(UiSound::PopupClose);
  if (UIManager::Instance) UIManager::Instance->ShowSetting();
}

void pupSelectLevel::OnGarage() {
  PlaySound(UiSound::PopupClose);
  if (UIManager::Instance) UIManager::Instance->InitGarage();
}

// Starts directly; the interstitial rule belongs to StartSelected, the path a tap on an item
// takes.
void pupSelectLevel::OnPlay() {
  if (!isSelected || !GameController::Instance) return;
  Restore();
  GameController::Instance->StartLevel();
}

void pupSelectLevel::StartSelected() {
  GameController* game = GameController::Instance;
  if (!game) return;
  const PlayerModel& player = game->_player;
  const RemoteConfig& rules = player.remoteConfig;
  // With InterStartFromLevel 5, a player whose unlockLevel is 4 starts at once and one at 5 gets
  // the advertisement first.
  if (rules.InterStartLevel && player.unlockLevel >= rules.InterStartFromLevel) {
    AdsShowInter("Start_Level", [] {
      // Looks the controller up again instead of capturing it, since it may be gone by the time
      // the callback runs.
      if (GameController::Instance) GameController::Instance->StartLevel();
    });
  } else {
    game->StartLevel();
  }
}
