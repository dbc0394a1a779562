/*
 * Runs the game controller in a ShellWorld, which supplies the engine, a store for the save record
 * and a settable start time. The tests follow the controller from loading the record through the
 * daily login rules, the first questions and the garage to network loss, delayed service start and
 * restart. Where a test needs a certain record, it builds the world, saves the record and only
 * then starts the controller, which reads it on starting. Results are read from the live _player
 * and, where saving matters, from the stored copy or the count of writes.
 */
#include "game/game_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "game/data_manager.h"
#include "platform/app/application.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "scenes/shell_test_support.h"

namespace {

// The controller alone on an object, started by one frame.
GameController* StartController(ShellWorld& world) {
  GameObject* obj = world.engine.CreateObject("GameController");
  GameController* controller = obj->AddComponent<GameController>();
  // The controller loads and updates its record by the end of this frame, so a seeded record has
  // to be in the store before this helper is called.
  world.engine.RunFrames(1);
  return controller;
}

// ---- daily login
// ---------------------------------------------------------------------------------

struct LoginCase {
  const char* name;
  DateTime claim;      // lastClaim as stored
  DateTime lastLogin;  // lastLogin as stored
  DateTime start;      // the start of the game
  int dayLogin;        // expected
  bool offered;        // the daily reward is offered again (both flags cleared)
  bool dailyReset;     // freeSpin and adsSpin reset
};

TEST(GameControllerDailyLogin, FollowsTheLoginRules) {
  const LoginCase cases[] = {
      {"next day just after midnight", Utc(2025, 3, 10, 23), Utc(2025, 3, 10, 23),
       Utc(2025, 3, 11, 0, 30), 4, true, true},
      {"49 hours later", Utc(2025, 3, 10, 10), Utc(2025, 3, 10, 10), Utc(2025, 3, 12, 11), 1, true,
       true},
      {"25.5 hours later, two dates on", Utc(2025, 3, 10, 23), Utc(2025, 3, 10, 23),
       Utc(2025, 3, 12, 0, 30), 3, false, true},
      {"same day as the claim", Utc(2025, 3, 10, 9), Utc(2025, 3, 10, 9), Utc(2025, 3, 10, 21), 3,
       false, false},
      {"a later start on the day after the claim", Utc(2025, 3, 10, 9), Utc(2025, 3, 11, 8),
       Utc(2025, 3, 11, 20), 4, true, false},
      {"never claimed", DateTime::MinValue(DateTimeKind::Utc), Utc(2025, 3, 9, 9),
       Utc(2025, 3, 10, 8), 1, true, true},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    ShellWorld world(c.start);
    PlayerModel seed;
    seed.lastClaim = c.claim;
    seed.lastLogin = c.lastLogin;
    seed.dayLogin = 3;
    // Both flags start as true and both spin counts as 0, so clearing the flags and refilling the
    // spins to 1 and 5 can each be told apart from doing nothing.
    seed.dailyReward = true;
    seed.dailyRewardShow = true;
    seed.freeSpin = 0;
    seed.adsSpin = 0;
    ASSERT_TRUE(Utility::SaveGameData(seed));

    GameController* gc = StartController(world);
    const PlayerModel& p = gc->_player;
    EXPECT_EQ(p.dayLogin, c.dayLogin);
    EXPECT_EQ(p.dailyReward, !c.offered);
    EXPECT_EQ(p.dailyRewardShow, !c.offered);
    EXPECT_EQ(p.freeSpin, c.dailyReset ? 1 : 0);
    EXPECT_EQ(p.adsSpin, c.dailyReset ? 5 : 0);
    // The login time is read from the running clock while the game starts, so it is held to a
    // range of one second from the start time and not to an exact value.
    EXPECT_LT((p.lastLogin - c.start).TotalSeconds(), 1.0);
    EXPECT_GE((p.lastLogin - c.start).TotalSeconds(), 0.0);

    // Saved as it stands.
    std::optional<PlayerModel> stored = world.Stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->dayLogin, c.dayLogin);
    EXPECT_EQ(stored->dailyRewardShow, !c.offered);
    EXPECT_EQ(stored->lastLogin, p.lastLogin);
  }
}

// Nitro is seeded as false, so a true value can only come from the controller; it is given at
// unlockLevel 2 but not at 1. The two counters cover a single start of the game and return to 0
// even though they were saved as 7 and 4.
TEST(GameControllerDailyLogin, ResetsPerStartCountersAndGivesNitroPastLevelOne) {
  for (int unlockLevel : {1, 2}) {
    SCOPED_TRACE(unlockLevel);
    ShellWorld world;
    PlayerModel seed;
    seed.unlockLevel = unlockLevel;
    seed.hasNitro = false;
    seed.completeCount = 7;
    seed.failCount = 4;
    ASSERT_TRUE(Utility::SaveGameData(seed));
    GameController* gc = StartController(world);
    EXPECT_EQ(gc->_player.hasNitro, unlockLevel > 1);
    EXPECT_EQ(gc->_player.completeCount, 0);
    EXPECT_EQ(gc->_player.failCount, 0);
  }
}

// ---- creation and start
// ----------------------------------------------------------------------------

TEST(GameControllerStart, FreshStoreGetsAStoredDefaultRecord) {
  ShellWorld world(Utc(2025, 6, 1, 8));
  GameController* gc = StartController(world);
  EXPECT_EQ(GameController::Instance, gc);
  EXPECT_EQ(world.engine.application().targetFrameRate, 60);
  // Nothing was seeded, so a record found here was written by the controller itself during its
  // first frame.
  std::optional<PlayerModel> stored = world.Stored();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->dayLogin, 1);
  EXPECT_FALSE(stored->dailyReward);
  EXPECT_EQ(stored->lastLogin, gc->_player.lastLogin);
  EXPECT_EQ(stored->listCar.size(), 1u);
}

TEST(GameControllerStart, TheCatalogLookupsReadTheLiveRecord) {
  ShellWorld world;
  PlayerModel seed;
  seed.listCar.emplace_back(2);
  seed.currentCar = 2;
  ASSERT_TRUE(Utility::SaveGameData(seed));
  GameObject* obj = world.engine.CreateObject("GameController");
  GameController* gc = obj->AddComponent<GameController>();
  // No player source is set by hand: with both components on the object, one frame is enough for
  // the manager to read the controller's record.
  obj->AddComponent<DataManager>(ShellWorld::SmallCatalog());
  world.engine.RunFrames(1);
  ASSERT_NE(DataManager::Instance, nullptr);
  ASSERT_NE(DataManager::Instance->CurrentCar(), nullptr);
  EXPECT_EQ(DataManager::Instance->CurrentCar()->carId, 2);
  gc->_player.currentCar = 1;  // a change in place is seen by the next lookup
  EXPECT_EQ(DataManager::Instance->CurrentCar()->carId, 1);
}

// A second controller must remove itself without loading or saving, or it could overwrite the
// progress held by the first. The first one lives in the persistent scene.
TEST(GameControllerStart, ASecondCopyGoesAndLeavesTheRecordAlone) {
  ShellWorld world;
  GameController* first = StartController(world);
  // Counted after the first controller's own save, so any further write would come from the copy.
  const int writes = world.store.writes;
  GameObject* second = world.engine.CreateObject("GameController (copy)");
  // A Ref turns false once its object is destroyed, whereas the raw pointer would be left dangling
  // and could not be tested.
  Ref<GameObject> secondRef = second;
  second->AddComponent<GameController>();
  world.engine.RunFrames(2);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(GameController::Instance, first);
  EXPECT_EQ(world.store.writes, writes);
  EXPECT_EQ(first->gameObject().scene(), world.engine.scenes().persistentScene());
}

TEST(GameControllerStart, InstanceIsClearedWithItsObject) {
  ShellWorld world;
  GameController* gc = StartController(world);
  world.engine.Destroy(&gc->gameObject());
  // Destruction is carried out in this frame, so gc must not be used after it.
  world.engine.RunFrames(1);
  EXPECT_EQ(GameController::Instance, nullptr);
}

TEST(GameControllerStart, AnUnreadableRecordIsToldOnce) {
  ShellWorld world;
  world.store.values[kShellAppId] = "not a save record";
  // Has to exist before the controller starts, because the message is logged during that first
  // frame.
  LogCapture log;
  GameController* gc = StartController(world);
  EXPECT_EQ(log.Count("Your saved progress could not be read"), 1u);
  // Taking the notice also clears it, so false here shows that the controller has already taken
  // it.
  EXPECT_FALSE(Utility::TakeUnreadableSaveNotice());  // taken by the controller
  EXPECT_EQ(gc->_player.dayLogin, 1);                 // playing on with a new record
}

// ---- first screens
// ---------------------------------------------------------------------------------

TEST(GameControllerGetUserInfo, AsksOneQuestionPerStart) {
  // Language is asked before age, and each start asks one question at most. The third row is the
  // special one: age is still unanswered, but firstLoad says that a question was already asked in
  // this run, so the game starts anyway.
  struct Case {
    const char* name;
    bool chooseLang, chooseAge, firstLoad;
    bool gameStarted;  // InitGame ran (the daily reward pop-up was marked shown)
  } cases[] = {
      {"first start: language", false, false, false, false},
      {"language answered: age", true, false, false, false},
      {"age asked this run: game", true, false, true, true},
      {"both answered: game", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellWorld world;
    PlayerModel seed;
    seed.chooseLang = c.chooseLang;
    seed.chooseAge = c.chooseAge;
    ASSERT_TRUE(Utility::SaveGameData(seed));
    GameController* gc = StartController(world);
    // Set after the start and just before the call, so that the row's value is the one GetUserInfo
    // sees.
    gc->firstLoad = c.firstLoad;
    gc->GetUserInfo();
    // Serves as the sign that the game was started: the seed leaves the daily reward unclaimed and
    // unshown, so going on to the game marks the pop-up as shown and saves that.
    EXPECT_EQ(gc->_player.dailyRewardShow, c.gameStarted);
    EXPECT_EQ(world.Stored()->dailyRewardShow, c.gameStarted);
    // Asking a question marks it; going on to the game leaves firstLoad as it was.
    EXPECT_EQ(gc->firstLoad, c.gameStarted ? c.firstLoad : true);
  }
}

// The offer needs both flags to be false: not yet claimed and not yet shown. Showing it sets
// dailyRewardShow and saves once, so a repeated call finds the flag set and writes nothing more.
TEST(GameControllerStartGarage, OffersTheDailyRewardOncePerLoginDay) {
  struct Case {
    bool dailyReward, dailyRewardShow;
    bool offered;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dailyReward << c.dailyRewardShow);
    ShellWorld world;
    GameController* gc = StartController(world);
    gc->_player.dailyReward = c.dailyReward;
    gc->_player.dailyRewardShow = c.dailyRewardShow;
    // Taken after the controller's own start-up save, so that only the writes of StartGarage are
    // counted.
    const int writes = world.store.writes;
    gc->StartGarage();
    EXPECT_EQ(gc->_player.dailyRewardShow, c.offered || c.dailyRewardShow);
    EXPECT_EQ(world.store.writes, writes + (c.offered ? 1 : 0));
    if (c.offered) {
      EXPECT_TRUE(world.Stored()->dailyRewardShow);
    }
    gc->StartGarage();  // the second time the garage opens instead
    EXPECT_EQ(world.store.writes, writes + (c.offered ? 1 : 0));
  }
}

// ---- outside services and the network ----------------------------------------------------------

TEST(GameControllerNetwork, ALossClearsIsNetWorkAndOnlyConsentSetsItBack) {
  // Losing the connection clears the flag within a frame, but its return alone does not set it
  // again. Code that reads isNetWork can therefore find it false while the device is online.
  ShellWorld world;
  GameController* gc = StartController(world);
  world.engine.RunFrames(3);
  EXPECT_TRUE(gc->isNetWork);
  world.engine.application().SetReachable(false);
  world.engine.RunFrames(1);
  EXPECT_FALSE(gc->isNetWork);
  world.engine.application().SetReachable(true);
  world.engine.RunFrames(3);
  // No consent controller in the scene: nothing gathers consent again, so the flag stays.
  EXPECT_FALSE(gc->isNetWork);
  EXPECT_FALSE(gc->adnovaLoading);
}

TEST(GameControllerServices, InitSdkStartsTheFirstNetworkAfterAPause) {
  ShellWorld world;
  GameController* gc = StartController(world);
  gc->StartRoutine(gc->InitSDK());
  // The pause before the first network lies between the two checks: at 0.05 seconds nothing has
  // started, and at about 0.15 seconds in total loading is under way.
  world.engine.RunSeconds(0.05f);
  EXPECT_FALSE(gc->adnovaLoading);
  world.engine.RunSeconds(0.1f);
  EXPECT_TRUE(gc->adnovaLoading);
}

TEST(GameControllerServices, StartUpAloneNeverStartsTheFirstNetwork) {
  // Neither consent nor cloud services in the scene: nobody calls InitAdnova.
  ShellWorld world;
  GameController* gc = StartController(world);
  // Far longer than the short pause in InitSDK, so a start that was merely delayed would have
  // shown by now.
  world.engine.RunSeconds(3);
  EXPECT_FALSE(gc->adnovaLoading);
}

// Restart must cancel calls still waiting, or they would run against the scene that replaces the
// present one. The call is due after 0.5 seconds, and running a full second shows that it was
// dropped and not just late.
TEST(GameControllerScenes, RestartDropsPendingDelayedCalls) {
  ShellWorld world;
  GameController* gc = StartController(world);
  bool ran = false;
  gc->Invoke("later", 0.5f, [&] { ran = true; });
  gc->Restart();  // no scene loader: the swap is skipped
  world.engine.RunSeconds(1);
  EXPECT_FALSE(ran);
}

}  // namespace
