/*
 * Checks the age pop-up's steps and timers, and the prize wheel's easing curve and its refusal to
 * spin, on an engine moved forward by frames and virtual seconds. MakeAge wires the pop-up, and
 * one frame must run before SetAge is called so that it has started. Later calls to RunSeconds
 * place each check just before or after a timer's end.
 */
#include <gtest/gtest.h>

#include "game/game_controller.h"
#include "menus/gacha_popup.h"
#include "menus/language_popup.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "scenes/shell_test_support.h"

namespace {

// An age pop-up with its widgets, built and woken (no game controller: fallback durations).
PupAge* MakeAge(Engine& e) {
  // Awake waits until this scope ends at the return, when all the widget fields below are set.
  Engine::ConstructionScope scope(e);
  GameObject* root = CreateUiObject(e, "Age", nullptr);
  PupAge* age = root->AddComponent<PupAge>();
  age->txtAge = CreateUiObject(e, "txtAge", root)->AddComponent<Text>();
  age->btnPre = CreateUiObject(e, "btnPre", root)->AddComponent<Button>();
  age->btnNext = CreateUiObject(e, "btnNext", root)->AddComponent<Button>();
  // The countdown text gets a box of its own because the pop-up hides the text's parent, not just
  // the text.
  GameObject* box = CreateUiObject(e, "AutoClose", root);
  age->txtAutoClose = CreateUiObject(e, "txtAutoClose", box)->AddComponent<Text>();
  age->btnDone = CreateUiObject(e, "btnDone", root);
  return age;
}

TEST(PupAge, StepsOnePastEachEndAndStopsThatButton) {
  ShellWorld world;
  PupAge* age = MakeAge(world.engine);
  world.engine.RunFrames(1);
  EXPECT_EQ(age->txtAge->text, "18");
  EXPECT_EQ(age->txtAutoClose->text, "Auto close and show later in 15s");  // fallback 15 s
  // Five steps down from 18 reach 13, the last age shown as a plain number; the sixth shows "<13"
  // and disables the button.
  for (int i = 0; i < 5; ++i) age->SetAge(-1);
  EXPECT_EQ(age->txtAge->text, "13");
  EXPECT_TRUE(age->btnPre->interactable);
  age->SetAge(-1);
  EXPECT_EQ(age->txtAge->text, "<13");
  EXPECT_FALSE(age->btnPre->interactable);
  age->SetAge(+1);
  EXPECT_TRUE(age->btnPre->interactable);
  // Set directly to skip the steps in between; one more step passes 35 and shows ">35".
  age->currentAge = 35;
  age->SetAge(+1);
  EXPECT_EQ(age->txtAge->text, ">35");
  EXPECT_FALSE(age->btnNext->interactable);
  // Without ForceAutoClose a choice stops the countdown and hides its box.
  EXPECT_FALSE(age->txtAutoClose->gameObject().parent()->activeSelf());
  EXPECT_TRUE(age->gameObject().activeSelf());
  EXPECT_FALSE(age->btnDone->activeSelf());
  world.engine.RunSeconds(5.1f);  // fallback TimeDelayDone
  EXPECT_TRUE(age->btnDone->activeSelf());
  // Together with the 5.1 s above this is well past the 15 s countdown, so a pop-up still open
  // proves that the choice stopped it.
  world.engine.RunSeconds(20);
  EXPECT_TRUE(age->gameObject().activeSelf());
}

TEST(PupAge, WithForceAutoCloseAChoiceRestartsTheCountdown) {
  ShellWorld world;
  PupAge* age = MakeAge(world.engine);
  age->ForceAutoClose = true;
  world.engine.RunFrames(1);
  world.engine.RunSeconds(10);
  age->SetAge(+1);
  // Now 20 s since the start but only 10 s since the choice, so the pop-up is still open; the next
  // 6 s make 16 s since the choice, past the 15 s limit.
  world.engine.RunSeconds(10);
  EXPECT_TRUE(age->gameObject().activeSelf());
  world.engine.RunSeconds(6);
  EXPECT_FALSE(age->gameObject().activeSelf());  // closed itself; the question stays open
}

TEST(PupGachaMath, SmootherstepCoversHalfTheTurnAtHalfTime) {
  EXPECT_FLOAT_EQ(Smootherstep(0), 0);
  EXPECT_FLOAT_EQ(Smootherstep(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(Smootherstep(1), 1);
  // Time past the end must still give 1, or a frame that oversteps the duration would carry the
  // turn beyond its target.
  EXPECT_FLOAT_EQ(Smootherstep(1.5f), 1);
  EXPECT_LT(Smootherstep(0.1f), 0.1f);  // slow start
}

TEST(PupGachaMath, AWheelWithFewerThanTwoSectorsDoesNotSpin) {
  ShellWorld world;
  GameController* gc = world.engine.CreateObject("GC")->AddComponent<GameController>();
  world.engine.RunFrames(1);
  // With a free spin in hand, the refusal below comes from the single sector and not from a lack
  // of spins.
  gc->_player.freeSpin = 1;
  PupGacha* wheel = nullptr;
  {
    Engine::ConstructionScope scope(world.engine);
    GameObject* root = CreateUiObject(world.engine, "Gacha", nullptr);
    wheel = root->AddComponent<PupGacha>();
    wheel->gachaData.listGacha.resize(1);
    wheel->Circle = CreateUiObject(world.engine, "Circle", root);
  }
  world.engine.RunFrames(1);
  wheel->OnSpin();
  EXPECT_FALSE(wheel->_isStarted);
  EXPECT_EQ(gc->_player.freeSpin, 1);  // nothing spent
}

}  // namespace
