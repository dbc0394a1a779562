/*
 * Checks that the level selection screen reflects the player's record and starts a level only when
 * it is open. A fixture seeds the record before the world is built, opens the screen and reads
 * back its items, stars and lock marks. The selection is a pair of mode and level, and several
 * checks guard against treating the level number alone as the selection.
 */
#include "ui/level/select_level.h"

#include <gtest/gtest.h>

#include <vector>

#include "level_ui_world.h"

namespace {

// The small catalog: GT_STUNT levels 1 (open in the catalog) and 2, TORVOLT level 1.
class LevelSelect : public testing::Test {
 protected:
  // The default argument lets plain tests use the small catalog with an unseeded record, while a
  // derived fixture passes its own seed. The seed has to arrive here because the world consumes it
  // during construction.
  explicit LevelSelect(std::function<void(PlayerModel&)> seed = {}) : w(std::move(seed)) {}
  // Sets the screen pointer the other helpers dereference, so a test calls this before Items().
  void Open() {
    w.ui->ShowLevel();
    w.engine().RunSeconds(0.6f);
    screen = w.Popup<pupSelectLevel>(&UIManager::Level);
  }
  // Children marked for destruction are skipped because they can still hang under the content
  // until a later frame. A test that switches tabs and counts at once would otherwise see old
  // items among the new ones.
  std::vector<LevelItem*> Items() {
    std::vector<LevelItem*> items;
    for (auto& child : screen->levelContent->children())
      if (LevelItem* item = child->GetComponent<LevelItem>(); item && !child->destroyPending())
        items.push_back(item);
    return items;
  }
  // Returns the sprite names in child order, so a comparison covers both how many stars are gold
  // and which ones.
  std::vector<std::string> Stars(LevelItem* item) {
    std::vector<std::string> sprites;
    for (auto& star : item->stars->children())
      sprites.push_back(star->GetComponent<Image>()->sprite);
    return sprites;
  }
  bool Started() { return w.Shown(w.ui->Loading); }

  LevelUiWorld w;
  pupSelectLevel* screen = nullptr;
};

class LevelSelectWithProgress : public LevelSelect {
 protected:
  // Level 2 is unlocked with two stars and is also the current one, in mode 1. Level 1 gets no
  // entry here.
  LevelSelectWithProgress()
      : LevelSelect([](PlayerModel& p) {
          PlayerLevel two(2, LEVEL_MODE::GT_STUNT);
          two.Unlock = true;
          two.CurrentStar = 2;
          p.levels.push_back(two);
          p.currentLevel = 2;
          p.currentMode = 1;
        }) {}
};

// The locked item is tried twice, through its button and by calling the handler directly, so the
// refusal does not rest on the button alone. Opening level 1 must also save the record.
TEST_F(LevelSelect, ShowsLockStatesAndStarsFromTheRecordAndStartsOnlyOpenLevels) {
  Open();
  std::vector<LevelItem*> items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(items[0]->locked->activeSelf()) << "open in the catalog";
  EXPECT_TRUE(items[1]->locked->activeSelf());
  EXPECT_EQ(items[0]->txtLevelName->text, "ONE");
  EXPECT_EQ(Stars(items[1]), (std::vector<std::string>{"star_white", "star_white", "star_white"}));

  items[1]->btnSelectLevel->Press();  // locked
  items[1]->OnClickLevel();
  EXPECT_FALSE(Started());
  EXPECT_EQ(w.player().currentLevel, 1);

  items[0]->btnSelectLevel->Press();
  EXPECT_TRUE(Started());
  EXPECT_EQ(w.world.Stored()->currentLevel, 1);
}

// Two earned stars out of three give gold, gold, white. Play works straight away, since the
// selection comes from the record and no item has to be tapped first.
TEST_F(LevelSelectWithProgress, ShowsEarnedStarsAndPlaysTheSelectedLevel) {
  Open();
  std::vector<LevelItem*> items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(items[1]->locked->activeSelf());
  EXPECT_EQ(Stars(items[1]), (std::vector<std::string>{"star_gold", "star_gold", "star_white"}));
  EXPECT_TRUE(items[1]->selected->activeSelf());
  EXPECT_TRUE(screen->btnPlay->interactable);
  screen->btnPlay->Press();
  EXPECT_TRUE(Started());
  EXPECT_EQ(w.player().currentLevel, 2);
}

// Browsing to the second tab must not turn the pair mode 1, level 2 into mode 2, level 2. OnPlay
// is called directly because the disabled button would hide whether the handler itself refuses.
// Closing the screen must then leave the pair as it was.
TEST_F(LevelSelectWithProgress, TheOtherModeDoesNotInheritTheSelectionByItsId) {
  Open();
  screen->showTab(2);
  EXPECT_EQ(screen->txtMode->text, "MODE TORVOLT");
  std::vector<LevelItem*> items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0]->locked->activeSelf());
  EXPECT_FALSE(screen->btnPlay->interactable);
  // Level 2 is selected in GT STUNT; TORVOLT has no level 2, and a TORVOLT level 1 is not it.
  screen->OnPlay();
  EXPECT_FALSE(Started());
  // Leaving the screen keeps the selected pair, not the browsed tab with the old id.
  w.ui->HidePopup(false);
  EXPECT_EQ(w.player().currentMode, 1);
  EXPECT_EQ(w.player().currentLevel, 2);
}

// Reads the title without running a frame, so the right tab must be chosen during opening itself.
TEST(LevelSelectOpen, WithTorvoltCurrentOpensOnItsTab) {
  LevelUiWorld w([](PlayerModel& p) {
    p.currentMode = 2;
    p.currentLevel = 1;
  });
  w.ui->ShowLevel();
  auto* screen = w.Popup<pupSelectLevel>(&UIManager::Level);
  EXPECT_EQ(screen->txtMode->text, "MODE TORVOLT");
  // Child indexes start at zero, so this is the text under the second child of the second tab.
  Text* active =
      screen->tabModes->transform().GetChild(1)->GetChild(1)->gameObject().GetComponent<Text>();
  EXPECT_EQ(active->color, screen->ColorTextActive);
}

}  // namespace
