#pragma once
// The level select: a grid of the levels of one mode with their number, name, lock state and
// stars, two mode tabs (GT STUNT, TORVOLT) and a play button. A tap on an unlocked level
// selects and starts it; play starts the selected one. A level is the pair of its id and mode:
// browsing the other tab never turns the selection into a level of that tab.

#include <cstdint>
#include <string>

#include "game/catalog_records.h"
#include "game/player_level.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/template.h"
#include "ui/popup_base.h"

class Button;
class GameObject;
class Image;
class Text;
class pupSelectLevel;

class LevelItem : public Component {
 public:
  PlayerLevel _level;               // the player's progress on this level
  LevelModel _levelModel;           // the catalog level (its id, name and mode)
  Ref<pupSelectLevel> selectLevel;  // the screen, looked up when enabled
  Ref<Image> bg;
  std::string bgUnlockGT = "tile_gt", bgLockGT = "tile_gt_closed";
  std::string bgUnlockTorvolt = "tile_torvolt", bgLockTorvolt = "tile_torvolt_closed";
  Ref<Text> txtLevel, txtLevelName;
  std::string goldenStar = "star_gold", whiteStar = "star_white";
  Ref<GameObject> stars;  // one child image per star
  Ref<GameObject> locked;
  Ref<Button> btnSelectLevel;
  Ref<GameObject> selected;

  void LoadLevel(const LevelModel& levelModel);  // fills the item
  void ReloadData();                             // background tint white
  void OnClickLevel();                           // selects and starts an unlocked level
  bool unlocked() const { return unlocked_; }

  void OnEnable() override;

 private:
  bool unlocked_ = false;
};

class pupSelectLevel : public PopupBase {
 public:
  Color ColorNoteActive{0, 0, 0, 0.3019608f};  // an inactive tab's image tint
  Color ColorTextActive{0.019607844f, 0.1882353f, 0.34901962f, 1};
  Color ColorTextNotActive{0.7647059f, 0.9137255f, 0.93333334f, 1};
  Ref<GameObject> tabModes;      // tab k (from 1) is child k; image first, text second
  Ref<GameObject> tabContent;    // pops in on a tab change
  Ref<GameObject> levelContent;  // parent of the level items
  Template levelItem;            // one item (a LevelItem on its root)
  Ref<Text> txtMode;
  Ref<Button> btnPlay;
  bool isSelected = false;  // the selected level is listed (and open)
  int columns = 5;          // grid layout of the items
  Vector2 cellSize{300, 230};

  // The selection: a level id in a mode.
  int32_t selectedLevel = 0;
  int32_t selectedMode = 0;

  void showTab(int tab);               // 1 GT_STUNT, 2 TORVOLT
  void LoadLevel(int mode);            // rebuilds the grid for the record's current mode
  void SettingClick();                 // the settings screen
  void OnGarage();                     // back to the garage
  void OnPlay();                       // starts the selected level (only an open one)
  void Select(const LevelItem& item);  // the item's level becomes the selection (and saved)
  static void StartSelected();         // the interstitial rule, then GameController::StartLevel

  void OnEnable() override;   // the selection from the record, the record's tab
  void OnDisable() override;  // the record keeps the selection's mode, not the browsed tab

 private:
  void Restore();  // record's currentLevel/currentMode = the selection
};
