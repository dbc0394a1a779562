// The whole game played by the player bot through the real screens, headless on the virtual
// clock, on a fresh data folder: the first-run language question, the daily reward and its
// claim, the garage, the level select, level 1 to its completion screen, the next level, back to
// the garage; then a second start of the game on the same folder, which keeps everything and
// asks the age question. And the same seed plays the same game.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "bot/player_bot.h"
#include "game/date_time.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "game/save_codec.h"
#include "game/utility.h"
#include "platform/i18n/i18n.h"
#include "platform/prefs/sqlite_preference_store.h"
#include "scenes/scene_registry.h"
#include "scenes/shell_test_support.h"
#include "support/scratch_files.h"

namespace {

constexpr const char* kAppId = "com.stuntline.autoplaytest";

// One start of the game on a data folder, with the bot playing.
class BotGame {
 public:
  BotGame(const std::filesystem::path& dir, PlayerBotSettings settings,
          DateTime start = Utc(2025, 3, 10, 12))
      : store(dir / SqlitePreferenceStore::kFileName), engine(StartingAt(start)) {
    engine.application().identifier = kAppId;
    Utility::Bind(&store, kAppId, dir);
    DateTime::SetClock([this] { return DateTime::FromSystemClock(engine.UtcNow()); });
    RegisterStuntlineScenes(engine);
    engine.scenes().LoadSceneAsync(LocalConfig::sceneName[0], LoadSceneMode::Single);
    settings.store = &store;
    settings.recordKey = kAppId;
    bot = &engine.AddSystem<PlayerBot>(engine, settings);
  }
  ~BotGame() {
    DateTime::SetClock({});
    Utility::Unbind();
    Localization::Instance().SetLanguage(Localization::kEnglish);
  }

  // Frames until the bot is done; false when it was not within `seconds` of game time.
  bool Play(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !bot->done(); ++i) engine.RunFrames(1);
    return bot->done() && !bot->stuck();
  }
  std::optional<PlayerModel> Stored() {
    std::optional<std::string> text = store.GetString(kAppId);
    return text ? DecodeSaveText(*text).record : std::nullopt;
  }
  // Where `prefix` was first pressed, at or after `from`; -1 when never.
  int PressAt(const std::string& prefix, int from = 0) const {
    const std::vector<std::string>& p = bot->presses();
    for (int i = from; i < static_cast<int>(p.size()); ++i)
      if (p[static_cast<size_t>(i)].rfind(prefix, 0) == 0) return i;
    return -1;
  }

  SqlitePreferenceStore store;  // before the engine: it outlives the teardown
  Engine engine;
  PlayerBot* bot = nullptr;
};

std::string Presses(const PlayerBot& bot) {
  std::string all;
  for (const std::string& p : bot.presses()) all += p + "; ";
  return all;
}

TEST(AutoplayRoad, FreshFolderToTheSecondLevelAndBackThenARestartKeepsEverything) {
  testfiles::ScratchDir dir;
  PlayerBotSettings settings;
  settings.levels = 2;
  settings.garageEvery = 1;  // back to the garage after the first completion
  settings.adEvery = 0;
  settings.spendEvery = 0;
  PlayerModel before;
  {
    BotGame game(dir.path(), settings);
    ASSERT_TRUE(game.Play(900)) << game.bot->stuckReason() << "\n" << Presses(*game.bot);
    const std::string road = Presses(*game.bot);
    // The road, in the order a player walks it.
    int at = game.PressAt("Language/");
    ASSERT_GE(at, 0) << road;
    for (const char* step :
         {"Language/btnDone", "Daily/day", "Claim/", "Garage/btnStart", "Level/level 1",
          "Complete/btnNext", "Hud/pause", "Pause/btnHome", "Garage/btnStart", "Level/level 2"}) {
      at = game.PressAt(step, at);
      ASSERT_GE(at, 0) << "no " << step << " in order: " << road;
    }
    EXPECT_EQ(game.PressAt("Age/"), -1) << "the age is asked on the second start";

    ASSERT_EQ(game.bot->levels().size(), 2u);
    const PlayedLevel& first = game.bot->levels()[0];
    EXPECT_EQ(first.level, 1);
    EXPECT_EQ(first.result, "complete");
    EXPECT_GE(first.stars, 1);
    EXPECT_GT(first.earned, 0);
    EXPECT_EQ(first.record, "ok");
    EXPECT_EQ(game.bot->levels()[1].level, 2);
    EXPECT_EQ(game.bot->levels()[1].record, "ok");

    std::optional<PlayerModel> stored = game.Stored();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->chooseLang);
    EXPECT_FALSE(stored->chooseAge);
    EXPECT_TRUE(stored->dailyReward);
    EXPECT_EQ(stored->currentGold, game.bot->levels()[1].coins);
    EXPECT_GE(stored->unlockLevel, game.bot->levels()[1].result == "complete" ? 3 : 2);
    EXPECT_GE(stored->GetLevel(1, LEVEL_MODE::GT_STUNT).CurrentStar, first.stars);
    EXPECT_TRUE(stored->GetLevel(2, LEVEL_MODE::GT_STUNT).Unlock);
    before = *stored;
  }
  {  // the next start of the same player, a day later
    settings.levels = 1;
    BotGame game(dir.path(), settings, Utc(2025, 3, 11, 12));
    ASSERT_TRUE(game.engine.RunUntil([] { return GameController::Instance != nullptr; }, 30));
    EXPECT_EQ(GameController::Instance->_player.currentGold, before.currentGold);
    EXPECT_EQ(GameController::Instance->_player.unlockLevel, before.unlockLevel);
    ASSERT_TRUE(game.Play(900)) << game.bot->stuckReason() << "\n" << Presses(*game.bot);
    EXPECT_EQ(game.PressAt("Language/"), -1) << Presses(*game.bot);
    EXPECT_EQ(game.PressAt("Age/"), 0) << "the age question comes first: " << Presses(*game.bot);
    // It goes on where the first start stopped.
    EXPECT_EQ(game.bot->levels()[0].level, before.currentLevel);
    std::optional<PlayerModel> stored = game.Stored();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->chooseLang);
    EXPECT_TRUE(stored->chooseAge);
    EXPECT_GE(stored->currentGold, before.currentGold);
    EXPECT_GE(stored->unlockLevel, before.unlockLevel);
  }
}

TEST(AutoplayRoad, TheSameSeedPlaysTheSameGame) {
  auto play = [](uint32_t seed, std::vector<std::string>& presses) {
    testfiles::ScratchDir dir;
    PlayerBotSettings settings;
    settings.levels = 2;
    settings.seed = seed;
    settings.adEvery = 0;
    BotGame game(dir.path(), settings);
    EXPECT_TRUE(game.Play(900)) << game.bot->stuckReason();
    presses = game.bot->presses();
    return game.bot->levels();
  };
  std::vector<std::string> pa, pb;
  std::vector<PlayedLevel> a = play(7, pa), b = play(7, pb);
  EXPECT_EQ(pa, pb);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].level, b[i].level);
    EXPECT_EQ(a[i].result, b[i].result);
    EXPECT_FLOAT_EQ(a[i].seconds, b[i].seconds);
    EXPECT_EQ(a[i].coins, b[i].coins);
  }
}

// The command prints what the soak and kill scripts read: one line per level, then a summary.
TEST(AutoplayRoad, TheCommandPrintsALinePerLevelAndASummary) {
  testfiles::ScratchDir dir;
  std::ostringstream out, err;
  const int code = RunCommandLine(
      {"--headless", "--autoplay", "--levels", "2", "--data-dir", dir.path().string()}, out, err);
  EXPECT_EQ(code, 0) << err.str();
  // "level 1: mode 1 level 1 complete time 11.6 s stars 3 earned 480 coins 580 rss 31.0 MB
  //  record ok", read word by word as the scripts do.
  auto isLevelLine = [](const std::string& l) {
    std::istringstream words(l);
    std::string w[21];
    for (std::string& x : w)
      if (!(words >> x)) return false;
    auto number = [](const std::string& x) {
      return !x.empty() && x.find_first_not_of("0123456789.") == std::string::npos;
    };
    const bool result = w[6] == "complete" || w[6] == "fail" || w[6] == "time_up";
    return w[0] == "level" && (w[1] == "1:" || w[1] == "2:") && w[2] == "mode" && w[3] == "1" &&
           w[4] == "level" && number(w[5]) && result && w[7] == "time" && number(w[8]) &&
           w[9] == "s" && w[10] == "stars" && number(w[11]) && w[12] == "earned" && number(w[13]) &&
           w[14] == "coins" && number(w[15]) && w[16] == "rss" && number(w[17]) && w[18] == "MB" &&
           w[19] == "record" && w[20] == "ok" && !(words >> w[0]);
  };
  std::string text = out.str();
  std::istringstream all(text);
  int lines = 0;
  for (std::string l; std::getline(all, l);) lines += isLevelLine(l);
  EXPECT_EQ(lines, 2) << text;
  EXPECT_NE(text.find("autoplay: 2 levels played"), std::string::npos) << text;
  EXPECT_EQ(RunCommandLine({"--headless", "--autoplay", "--levels", "0"}, out, err), 2);
}

}  // namespace
