/*
 * Pins two lookup tables: popup keys that have no name of their own all answer "Failed", and scene
 * names are found by a fixed index.
 */
#include <gtest/gtest.h>

#include "game/local_config.h"

namespace {

TEST(LocalConfig, PopupNamesByKey) {
  struct Case {
    popup key;
    const char* name;
  } cases[] = {
      {popup::TimeUp, "TimesUp"},
      {popup::Notify, "Notification"},
      {popup::None, "Failed"},
      {popup::Failed, "Failed"},
      {popup::ACheckPoint, "ACheckPoint"},
      {popup::ComingSoon, "ComingSoon"},
      {static_cast<popup>(17), "Failed"},  // a key without a pair
  };
  for (const Case& c : cases)
    EXPECT_EQ(LocalConfig::GetPopup(c.key), c.name) << static_cast<int>(c.key);
}

TEST(LocalConfig, SceneNamesByIndex) {
  // Stops here on a short table, because the check of index 4 below would read past its end.
  ASSERT_GE(LocalConfig::sceneName.size(), 5u);
  EXPECT_EQ(LocalConfig::sceneName[1], "1_MainScene_1");
  EXPECT_EQ(LocalConfig::sceneName[2], "3_RaceScene");
  EXPECT_EQ(LocalConfig::sceneName[4], "2_GarageScene");
}

}  // namespace
