// The first-run road through the real main scene: the language question on the first start,
// the age question on the second, each closed by its done button or by its countdown, and then
// the daily reward once per login day.

#include <gtest/gtest.h>

#include "menus/daily_popup.h"
#include "menus/language_popup.h"
#include "menus/menus_test_support.h"
#include "platform/core/log.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"

using menustest::GameRun;

namespace {

Button* LanguageItem(PupSelectLanguage* popup, int index) {
  Transform* item = popup->Languages->transform().GetChild(index);
  return item ? item->gameObject().GetComponent<Button>() : nullptr;
}

// Lets the pop-up's done button appear, then taps it.
bool TapDone(GameRun& run, PopupBase* popup) {
  run.engine.RunSeconds(3.2f);  // the remote TimeShowCloseAge of a new record
  return GameRun::Tap(popup, "Panel/btnDone");
}

TEST(MenusFirstRun, FirstStartAsksTheLanguageThenOpensTheDailyRewardOnce) {
  MemoryPreferenceStore store;
  LogCapture log;
  GameRun run(store);
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Language));
  // Every text the menu screens were built with is in the tables.
  for (const std::string& line : log.lines()) {
    if (line.find("strings: no text for") == std::string::npos) continue;
    for (const char* area : {"\"common.", "\"settings.", "\"language.", "\"age.", "\"rate.",
                             "\"coming.", "\"daily.", "\"gacha.", "\"claim"}) {
      EXPECT_EQ(line.find(area), std::string::npos) << line;
    }
  }
  EXPECT_FALSE(GameRun::Shown(&UIManager::Age));
  auto* lang = GameRun::Screen<PupSelectLanguage>(&UIManager::Language);
  ASSERT_NE(lang, nullptr);
  ASSERT_EQ(lang->Languages->transform().childCount(), 4);
  EXPECT_FALSE(lang->btnDone->activeSelf());

  // The third item (id 3) marks index 2 and stops the countdown at once.
  ASSERT_TRUE(ClickButton(LanguageItem(lang, 2)));
  EXPECT_EQ(lang->currentLanguage, 2);
  EXPECT_FALSE(lang->txtAutoClose->gameObject().activeSelf());
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(lang->Languages->transform().GetChild(i)->gameObject().GetComponent<Image>()->sprite,
              i == 2 ? lang->bgSelect : lang->bgNormal);
  run.engine.RunSeconds(2.5f);
  EXPECT_FALSE(lang->btnDone->activeSelf());  // not before TimeShowCloseAge (3 s)

  ASSERT_TRUE(TapDone(run, lang));
  GameRun::Tap(lang, "Panel/btnDone");  // a second tap during the hide changes nothing
  ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily, 2));
  EXPECT_EQ(Localization::Instance().CurrentLanguage(), "Español");
  // Screens built before the choice speak the chosen language.
  GameObject* title = FindUiObject(UIManager::Instance->Daily->gameObject(), "Panel/txtTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetComponent<Text>()->text, "RECOMPENSA DIARIA");
  std::optional<PlayerModel> stored = run.Stored();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->chooseLang);
  EXPECT_FALSE(stored->chooseAge);
  EXPECT_TRUE(stored->dailyRewardShow);
  // Going on twice would have replaced the daily screen by the garage.
  run.engine.RunSeconds(2);
  EXPECT_TRUE(GameRun::Shown(&UIManager::Daily));
  EXPECT_FALSE(GameRun::Shown(&UIManager::Age));
}

TEST(MenusFirstRun, SecondStartAsksTheAgeAndACountdownCloseAsksAgainNextStart) {
  MemoryPreferenceStore store;
  {  // first start: the language, left to its countdown, comes back
    GameRun run(store);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Language));
    ASSERT_TRUE(run.RunUntil([] { return !GameRun::Shown(&UIManager::Language); }, 11));
    EXPECT_FALSE(run.Stored()->chooseLang);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily, 2));
    run.engine.RunSeconds(1);
    EXPECT_TRUE(GameRun::Shown(&UIManager::Daily));  // went on once, though the countdown ran on
  }
  {  // the language again; answered this time
    GameRun run(store);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Language));
    auto* lang = GameRun::Screen<PupSelectLanguage>(&UIManager::Language);
    ASSERT_TRUE(ClickButton(LanguageItem(lang, 0)));
    ASSERT_TRUE(TapDone(run, lang));
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily, 2));
  }
  {  // the age, left to its countdown
    GameRun run(store);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Age));
    EXPECT_FALSE(GameRun::Shown(&UIManager::Language));
    ASSERT_TRUE(run.RunUntil([] { return !GameRun::Shown(&UIManager::Age); }, 11));
    EXPECT_FALSE(run.Stored()->chooseAge);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily, 2));
    run.engine.RunSeconds(1);
    EXPECT_TRUE(GameRun::Shown(&UIManager::Daily));
  }
  {  // the age again: a choice stops the countdown, and done answers it
    GameRun run(store);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Age));
    PopupBase* age = UIManager::Instance->Age.get();
    ASSERT_TRUE(GameRun::Tap(age, "Panel/btnNext"));
    run.engine.RunSeconds(12);  // past the countdown: still open
    EXPECT_TRUE(GameRun::Shown(&UIManager::Age));
    ASSERT_TRUE(GameRun::Tap(age, "Panel/btnDone"));
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily, 2));
    EXPECT_TRUE(run.Stored()->chooseAge);
  }
  {  // both answered: no question
    GameRun run(store);
    ASSERT_TRUE(run.RunUntilShown(&UIManager::Daily));
    EXPECT_FALSE(GameRun::Shown(&UIManager::Age));
    EXPECT_FALSE(GameRun::Shown(&UIManager::Language));
  }
}

}  // namespace
