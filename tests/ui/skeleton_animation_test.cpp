/*
 * Checks a clip player by advancing the engine's clock and reading back its state. Play picks a
 * clip and a number of passes, frames then move currentTime and completedPasses forward, and the
 * end of the last pass sets finished and raises onComplete. Durations count in unscaled time.
 */
#include "platform/anim/skeleton_animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace {

class Armature : public testing::Test {
 protected:
  // Each clip gives its name, its length in seconds and whether it loops by itself. "intro" comes
  // first because PlayDefault falls back to the first clip.
  void SetUp() override {
    anim = engine.CreateObject("armature")->AddComponent<SkeletonAnimation>();
    anim->animations = {{"intro", 1.0f, false}, {"spin", 0.5f, true}, {"blink", 0, false}};
    anim->onComplete.Subscribe([this](const std::string& n) { completed.push_back(n); });
  }
  Engine engine;
  SkeletonAnimation* anim = nullptr;
  std::vector<std::string> completed;
};

TEST_F(Armature, APlayOnceRunsItsDurationOnUnscaledTimeThenFinishes) {
  engine.time().timeScale = 0;
  ASSERT_TRUE(anim->PlayDefault());  // no default named: the first clip
  EXPECT_EQ(anim->currentAnimation(), "intro");
  engine.RunSeconds(0.5f);
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_NEAR(anim->currentTime(), 0.5f, 0.02f);
  engine.RunSeconds(0.6f);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_TRUE(anim->finished());
  EXPECT_FLOAT_EQ(anim->currentTime(), 1.0f);  // held on its last pose
  EXPECT_EQ(completed, (std::vector<std::string>{"intro"}));
}

// A count of 0 follows the clip's own loop flag, a positive count is exact and -1 repeats without
// end. For "spin", 3.1 s / 0.5 s gives 6 whole passes; the zero-length "blink" completes one pass
// and ends.
TEST_F(Armature, PlayTimesDecideHowOftenAClipRuns) {
  struct Case {
    const char* clip;
    int playTimes;
    float seconds;
    bool playing;
    int passes;
  };
  const Case cases[] = {
      {"spin", 0, 3.1f, true, 6},    // loops by itself
      {"spin", 3, 3.1f, false, 3},   // a fixed count
      {"intro", -1, 2.5f, true, 2},  // forever
      {"blink", 0, 0.1f, false, 1},  // nothing to play through
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + " x" + std::to_string(c.playTimes));
    ASSERT_TRUE(anim->Play(c.clip, c.playTimes));
    engine.RunSeconds(c.seconds);
    EXPECT_EQ(anim->isPlaying(), c.playing);
    EXPECT_EQ(anim->finished(), !c.playing);
    EXPECT_EQ(anim->completedPasses(), c.passes);
  }
}

TEST_F(Armature, ALongFrameCountsWholePassesAndAReplayStartsOver) {
  anim->Play("spin", 4);
  engine.Tick(1.2f);  // two whole passes and part of a third
  EXPECT_EQ(anim->completedPasses(), 2);
  // 1.2 s less two passes of 0.5 s; the remainder carries over into the next pass.
  EXPECT_NEAR(anim->currentTime(), 0.2f, 0.01f);
  anim->Play("spin", 4);
  EXPECT_EQ(anim->completedPasses(), 0);
  EXPECT_FLOAT_EQ(anim->currentTime(), 0);
}

// A failed Play starts nothing. Stop freezes the time where it was and does not count as
// finishing, so onComplete stays silent.
TEST_F(Armature, UnknownNamesAndStopsLeaveItAsItWas) {
  EXPECT_FALSE(anim->Play("dance"));
  EXPECT_FALSE(anim->isPlaying());
  anim->defaultAnimation = "missing";
  EXPECT_FALSE(anim->PlayDefault());
  anim->Play("intro");
  engine.RunSeconds(0.3f);
  anim->Stop();
  float at = anim->currentTime();
  engine.RunSeconds(1.5f);
  EXPECT_FLOAT_EQ(anim->currentTime(), at);
  EXPECT_FALSE(anim->finished());
  EXPECT_TRUE(completed.empty());
}

}  // namespace
