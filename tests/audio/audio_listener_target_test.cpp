/*
 * Takes the one shared audio listener through its life on a headless engine: made on first demand,
 * moved from camera to camera, lost with the scene that holds its camera, and made again by the
 * next call. The tests work on two class-wide statics, instance and resource. The first has to
 * read null once the listener is gone, and the second has to be put back by a test that replaces
 * it.
 */
#include "audio/audio_listener_target.h"

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/core/core.h"

namespace {

// Every test leaves the class-wide resource as the game ships it.
struct KeepResource {
  // A destructor also runs when a failed ASSERT returns from the test early. Declared before the
  // engine, the guard is destroyed after it.
  ~KeepResource() { AudioListenerTarget::resource = AudioListenerTarget::DefaultResource(); }
};

TEST(AudioListenerTarget, FollowsTheCameraItIsGivenAndComesBackAfterItsScene) {
  Engine engine;
  SceneManager& scenes = engine.scenes();
  scenes.Register("Level", [](Engine& e, Scene&) {
    e.CreateObject("Trip_Camera")->transform().SetPosition({10, 2, -6});
  });
  GameObject* ui = engine.CreateObject("UICamera");
  ui->transform().SetPosition({0, 5, 0});

  ASSERT_TRUE(AudioListenerTarget::LookTarget(engine, "UICamera"));
  AudioListenerTarget* first = AudioListenerTarget::instance;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->transform().parent(), &ui->transform());
  EXPECT_EQ(Audio(engine).activeListener(), first->GetComponent<AudioListener>());
  EXPECT_EQ(first->transform().position(), (Vector3{0, 5, 0}));

  // Additive loading leaves the UICamera in place, so it can take the listener again once the
  // level has been unloaded.
  ASSERT_NE(scenes.LoadSceneNow("Level", LoadSceneMode::Additive), nullptr);
  ASSERT_TRUE(AudioListenerTarget::LookTarget(engine, "Trip_Camera"));
  EXPECT_EQ(AudioListenerTarget::instance, first);  // moved, not copied
  EXPECT_EQ(first->transform().position(), (Vector3{10, 2, -6}));

  // The level goes, and the listener with its camera; the next call makes a fresh one.
  ASSERT_TRUE(scenes.UnloadSceneAsync(scenes.GetSceneByName("Level")));
  // The unload is asynchronous, so a few frames pass before instance is read.
  engine.RunFrames(3);
  EXPECT_EQ(AudioListenerTarget::instance, nullptr);
  ASSERT_TRUE(AudioListenerTarget::LookTarget(&ui->transform()));
  ASSERT_NE(AudioListenerTarget::instance, nullptr);
  EXPECT_EQ(AudioListenerTarget::instance->transform().parent(), &ui->transform());
  // A count of one shows that the old listener went with its camera instead of lingering
  // unregistered.
  EXPECT_EQ(engine.FindObjectsOfType<AudioListener>().size(), 1u);
}

TEST(AudioListenerTarget, ALaterListenerIsLeftUnregistered) {
  Engine engine;
  ASSERT_TRUE(AudioListenerTarget::IsExist(engine));
  AudioListenerTarget* first = AudioListenerTarget::instance;
  // Building from the template directly bypasses IsExist, which gives a second listener while the
  // first still holds instance.
  engine.Instantiate(AudioListenerTarget::DefaultResource());
  EXPECT_EQ(AudioListenerTarget::instance, first);
}

TEST(AudioListenerTarget, MissingTargetOrResourceIsLoggedAndTheCallerGoesOn) {
  KeepResource keep;
  Engine engine;
  LogCapture log;
  EXPECT_FALSE(AudioListenerTarget::LookTarget(nullptr));
  EXPECT_FALSE(AudioListenerTarget::LookTarget(engine, "NoSuchCamera"));
  EXPECT_TRUE(log.Contains("NoSuchCamera"));
  EXPECT_EQ(AudioListenerTarget::instance, nullptr);  // a bad target makes no listener

  AudioListenerTarget::resource = Template{};
  GameObject* camera = engine.CreateObject("UICamera");
  EXPECT_FALSE(AudioListenerTarget::IsExist(engine));
  EXPECT_FALSE(AudioListenerTarget::LookTarget(&camera->transform()));
  EXPECT_TRUE(log.Contains("Could not find the AudioListenerTarget prefab"));

  // A builder that throws must not take the caller down: LookTarget returns false and the
  // exception's text ends up in the log.
  AudioListenerTarget::resource =
      Template{"AudioListener", [](GameObject&) { throw std::runtime_error("broken resource"); }};
  EXPECT_FALSE(AudioListenerTarget::LookTarget(&camera->transform()));
  EXPECT_TRUE(log.Contains("exception: broken resource"));
}

}  // namespace
