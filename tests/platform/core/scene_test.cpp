/*
 * Drives scene loading, unloading and object lookup on an engine and checks the results through
 * scene counts, finds and event logs. Builders are registered under a name first; a load then runs
 * the builder, and the objects it makes land in the scene being built. LoadSceneNow and the queued
 * LoadSceneAsync and UnloadSceneAsync work on one set of loaded scenes, but queued work advances
 * only when the engine ticks, in the order requested. The persistent scene stands outside that
 * set, and its objects outlive single loads.
 */
#include <gtest/gtest.h>

#include "core_test_util.h"

namespace {

// A scene whose builder makes one root named after the scene, with a child "child".
SceneBuilder Named(const std::string& root) {
  // root is captured by value because the builder is kept by Register and runs at a later load,
  // when the argument may be gone.
  return [root](Engine& e, Scene&) {
    GameObject* g = e.CreateObject(root);
    e.CreateObject("child", g);
  };
}

struct SceneLog {
  std::vector<std::string> loaded, unloaded;
  // The lambdas hold this, so the log must stay in place and outlive the events it listens to. The
  // tests declare it before the engine, so it is destroyed after it.
  void Attach(SceneManager& sm) {
    sm.sceneLoaded.Subscribe([this](Scene* s, LoadSceneMode m) {
      loaded.push_back(s->name() + (m == LoadSceneMode::Single ? " single" : " additive"));
    });
    sm.sceneUnloaded.Subscribe([this](Scene* s) { unloaded.push_back(s->name()); });
  }
};

TEST(Scenes, AsyncLoadClimbsToPointNineAndWaitsForActivation) {
  Engine engine;
  SceneManager& sm = engine.scenes();
  // The 3 spreads the load over three frames, each adding a third of 0.9: 0.3, 0.6, 0.9. The last
  // 0.1 is kept for activation.
  sm.Register("1_MainScene_1", Named("GameController"), 3);
  auto op = sm.LoadSceneAsync("1_MainScene_1");
  ASSERT_TRUE(op);
  // Holds the load at 0.9 once its frames are done: until the release neither the scene nor its
  // objects can be found, and the manager stays busy.
  op->allowSceneActivation = false;
  int completions = 0;
  op->completed.Subscribe([&](AsyncOperation& o) {
    ++completions;
    EXPECT_TRUE(o.isDone());
  });
  EXPECT_FLOAT_EQ(op->progress(), 0);

  std::vector<float> progress;
  for (int i = 0; i < 3; ++i) {
    engine.Tick(1.0f / 60);
    progress.push_back(op->progress());
  }
  EXPECT_NEAR(progress[0], 0.3f, 1e-5);
  EXPECT_NEAR(progress[1], 0.6f, 1e-5);
  EXPECT_NEAR(progress[2], 0.9f, 1e-5);
  EXPECT_GE(progress[2], 0.9f);  // callers wait for ">= 0.9": it must not round below
  engine.RunFrames(30);          // held
  EXPECT_NEAR(op->progress(), 0.9f, 1e-5);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(sm.GetSceneByName("1_MainScene_1"), nullptr);
  EXPECT_EQ(engine.Find("GameController"), nullptr);
  EXPECT_TRUE(sm.busy());

  op->allowSceneActivation = true;
  // One tick after the release is enough to build the scene, make it active, set the progress to 1
  // and fire completed.
  engine.Tick(1.0f / 60);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1);
  EXPECT_EQ(completions, 1);
  ASSERT_NE(sm.GetSceneByName("1_MainScene_1"), nullptr);
  EXPECT_TRUE(sm.GetSceneByName("1_MainScene_1")->isLoaded());
  EXPECT_EQ(sm.GetActiveScene(), sm.GetSceneByName("1_MainScene_1"));
  EXPECT_NE(engine.Find("GameController"), nullptr);
  engine.RunFrames(3);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(sm.busy());
}

TEST(Scenes, AHeldLoadKeepsTheQueueBehindItWaiting) {
  Engine engine;
  SceneManager& sm = engine.scenes();
  sm.Register("main", Named("main"), 1);
  sm.Register("garage", Named("garage"), 1);
  sm.LoadSceneNow("main");
  auto held = sm.LoadSceneAsync("garage", LoadSceneMode::Additive);
  held->allowSceneActivation = false;
  // The unload sits behind the held load, so five frames leave main loaded. After the release
  // garage comes in first, which means a scene is there to take over as the active one when main
  // goes.
  auto unload = sm.UnloadSceneAsync("main");
  ASSERT_TRUE(unload);
  engine.RunFrames(5);
  EXPECT_FALSE(unload->isDone());
  EXPECT_NE(sm.GetSceneByName("main"), nullptr);
  held->allowSceneActivation = true;
  engine.RunFrames(2);
  EXPECT_TRUE(held->isDone());
  EXPECT_TRUE(unload->isDone());
  EXPECT_EQ(sm.GetSceneByName("main"), nullptr);
  EXPECT_EQ(sm.GetActiveScene(), sm.GetSceneByName("garage"));
}

TEST(Scenes, AdditiveLoadsKeepTheirOrderAndTheActiveScene) {
  SceneLog log;
  Engine engine;
  SceneManager& sm = engine.scenes();
  log.Attach(sm);
  sm.Register("1_MainScene_1", Named("main"), 1);
  sm.Register("2_GarageScene", Named("garage"), 2);
  sm.Register("3_RaceScene", Named("race"), 2);
  Scene* main = sm.LoadSceneNow("1_MainScene_1");
  ASSERT_NE(main, nullptr);
  auto g = sm.LoadSceneAsync("2_GarageScene", LoadSceneMode::Additive);
  auto r = sm.LoadSceneAsync("3_RaceScene", LoadSceneMode::Additive);
  // The queue runs in order, so once the race scene is done the garage scene must be too, though
  // only r is polled.
  engine.RunUntil([&] { return r->isDone(); }, 2);
  ASSERT_TRUE(g->isDone());
  ASSERT_EQ(sm.sceneCount(), 3);
  EXPECT_EQ(sm.GetSceneAt(0)->name(), "1_MainScene_1");
  EXPECT_EQ(sm.GetSceneAt(1)->name(), "2_GarageScene");
  EXPECT_EQ(sm.GetSceneAt(2)->name(), "3_RaceScene");
  EXPECT_EQ(sm.GetSceneAt(3), nullptr);
  EXPECT_EQ(sm.GetActiveScene(), main);  // additive loads leave the active scene alone
  EXPECT_EQ(log.loaded, (std::vector<std::string>{"1_MainScene_1 single", "2_GarageScene additive",
                                                  "3_RaceScene additive"}));

  // New roots go to the active scene.
  Scene* race = sm.GetSceneByName("3_RaceScene");
  // Makes the race scene the target for made, which then has to disappear along with that scene
  // below.
  EXPECT_TRUE(sm.SetActiveScene(race));
  GameObject* made = engine.CreateObject("made");
  EXPECT_EQ(made->scene(), race);
  EXPECT_EQ(engine.Find("race/child")->scene(), race);

  // Unloading the active scene hands the part to the first loaded one.
  auto u = sm.UnloadSceneAsync(race);
  ASSERT_TRUE(u);
  EXPECT_EQ(sm.UnloadSceneAsync(race), nullptr);  // already queued
  engine.Tick(1.0f / 60);
  EXPECT_TRUE(u->isDone());
  EXPECT_EQ(sm.sceneCount(), 2);
  EXPECT_EQ(sm.GetActiveScene(), main);
  EXPECT_EQ(engine.Find("made"), nullptr);
  EXPECT_EQ(log.unloaded, (std::vector<std::string>{"3_RaceScene"}));
}

TEST(Scenes, ASingleLoadUnloadsTheOthersButNotThePersistentScene) {
  SceneLog log;
  Journal j;
  Engine engine;
  SceneManager& sm = engine.scenes();
  sm.Register("0_SplashScene", Named("splash"), 1);
  sm.Register("2_GarageScene", Named("garage"), 1);
  sm.Register("3_RaceScene", Named("race"), 1);
  sm.LoadSceneNow("0_SplashScene");
  sm.LoadSceneNow("2_GarageScene", LoadSceneMode::Additive);
  // No scene is being built at this point, so the new root goes to the active scene, the splash
  // one, and the single load would destroy it there. DontDestroyOnLoad is what saves it.
  GameObject* keeper = engine.CreateObject("AdsController");
  keeper->AddComponent<Recorder>(&j, "keeper");
  GameObject* keeperChild = engine.CreateObject("banner", keeper);
  engine.DontDestroyOnLoad(keeperChild);  // moves its whole root
  EXPECT_EQ(keeper->scene(), sm.persistentScene());
  engine.Find("splash")->AddComponent<Recorder>(&j, "splash");
  // Attached only now, so the two setup loads stay out of the log and it holds just the single
  // load and the two unloads it causes.
  log.Attach(sm);

  auto op = sm.LoadSceneAsync("3_RaceScene");
  engine.RunUntil([&] { return op->isDone(); }, 1);
  EXPECT_EQ(sm.sceneCount(), 1);
  EXPECT_EQ(sm.GetActiveScene()->name(), "3_RaceScene");
  EXPECT_EQ(engine.Find("splash"), nullptr);
  EXPECT_EQ(engine.Find("garage"), nullptr);
  EXPECT_EQ(engine.Find("AdsController"), keeper);
  EXPECT_EQ(engine.Find("AdsController/banner"), keeperChild);
  EXPECT_EQ(Only(j, "keeper.OnDestroy").size(), 0u);
  EXPECT_EQ(Only(j, "splash.OnDestroy").size(), 1u);
  EXPECT_EQ(log.loaded, (std::vector<std::string>{"3_RaceScene single"}));
  EXPECT_EQ(log.unloaded.size(), 2u);
  // The root moved by DontDestroyOnLoad is not counted here; the race scene has only the one its
  // builder made.
  EXPECT_EQ(sm.GetSceneAt(0)->GetRootGameObjects().size(), 1u);
}

TEST(Scenes, UnknownNamesAndScenesNotLoadedGiveNull) {
  Engine engine;
  SceneManager& sm = engine.scenes();
  sm.Register("main", Named("main"), 1);
  LogCapture log;
  EXPECT_EQ(sm.LoadSceneAsync("4_NoSuchScene"), nullptr);
  EXPECT_TRUE(log.Contains("4_NoSuchScene"));
  EXPECT_EQ(sm.LoadSceneNow("4_NoSuchScene"), nullptr);
  EXPECT_EQ(sm.UnloadSceneAsync("main"), nullptr);  // registered, not loaded
  // UnloadSceneAsync takes a name or a scene; the cast picks the scene form for the null.
  EXPECT_EQ(sm.UnloadSceneAsync(static_cast<Scene*>(nullptr)), nullptr);
  EXPECT_EQ(sm.UnloadSceneAsync(sm.persistentScene()), nullptr);
  EXPECT_FALSE(sm.SetActiveScene(sm.persistentScene()));
  EXPECT_FALSE(sm.IsRegistered("4_NoSuchScene"));
  EXPECT_TRUE(sm.IsRegistered("main"));
  EXPECT_FALSE(sm.busy());
}

TEST(Scenes, LoadingTheSameSceneTwiceGivesTwoCopies) {
  Engine engine;
  SceneManager& sm = engine.scenes();
  sm.Register("3_RaceScene", Named("LevelController"), 1);
  Scene* a = sm.LoadSceneNow("3_RaceScene", LoadSceneMode::Additive);
  Scene* b = sm.LoadSceneNow("3_RaceScene", LoadSceneMode::Additive);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_NE(a->handle(), b->handle());
  EXPECT_EQ(sm.sceneCount(), 2);
  // Two copies, each with a root and a child, and none given a tag of its own: 2 * 2 = 4 objects
  // with the default tag.
  EXPECT_EQ(engine.FindGameObjectsWithTag("Untagged").size(), 4u);
  EXPECT_EQ(a->GetRootGameObjects()[0]->scene(), a);
  EXPECT_EQ(b->GetRootGameObjects()[0]->scene(), b);
  // The copy in a was loaded first, so the unload by name takes it and b moves up to index 0.
  auto u = sm.UnloadSceneAsync("3_RaceScene");  // the first of that name
  engine.Tick(1.0f / 60);
  EXPECT_TRUE(u->isDone());
  ASSERT_EQ(sm.sceneCount(), 1);
  EXPECT_EQ(sm.GetSceneAt(0), b);
}

class Marker : public Component {
 public:
  int value = 0;
};
class Other : public Component {};

TEST(Scenes, FindByNamePathTagAndType) {
  Engine engine;
  SceneManager& sm = engine.scenes();
  sm.Register("level", [](Engine& e, Scene&) {
    GameObject* track = e.CreateObject("Track");
    GameObject* cps = e.CreateObject("Checkpoints", track);
    GameObject* cp = e.CreateObject("CP1", cps);
    cp->tag = "Checkpoint";
    cp->AddComponent<Marker>()->value = 1;
    GameObject* hidden = e.CreateObject("CP2", cps);
    hidden->tag = "Checkpoint";
    hidden->AddComponent<Marker>()->value = 2;
    hidden->SetActive(false);
    GameObject* ui = e.CreateObject("UIanimation");
    ui->tag = "UIanimation";
    ui->AddComponent<Marker>()->value = 3;
    // This disables the component and leaves its object active, while CP2 above has a component
    // left enabled on an inactive object. Either state keeps a Marker out of the default type
    // search, so of the three only the one on CP1 is found.
    ui->GetComponent<Marker>()->SetEnabled(false);
  });
  sm.LoadSceneNow("level");

  struct Case {
    const char* query;
    const char* expect;  // name of the object found, or null
  } cases[] = {
      {"CP1", "CP1"},
      {"Track/Checkpoints/CP1", "CP1"},
      {"/Track/Checkpoints/CP1", "CP1"},
      {"/Track", "Track"},
      {"Track/Checkpoints", "Checkpoints"},
      {"Checkpoints/CP1", "CP1"},     // a relative path may start below a root
      {"/Checkpoints/CP1", nullptr},  // a leading slash anchors it at a root
      {"/CP1", nullptr},
      {"CP2", nullptr},  // inactive
      {"Track/Checkpoints/CP2", nullptr},
      {"Track/Nope", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    GameObject* g = engine.Find(c.query);
    if (c.expect) {
      ASSERT_NE(g, nullptr) << c.query;
      EXPECT_EQ(g->name, c.expect) << c.query;
    } else {
      EXPECT_EQ(g, nullptr) << c.query;
    }
  }

  // CP2 carries the same tag but is inactive, so the tag searches pass over it as well.
  EXPECT_EQ(engine.FindWithTag("Checkpoint")->name, "CP1");
  EXPECT_EQ(engine.FindGameObjectsWithTag("Checkpoint").size(), 1u);
  EXPECT_EQ(engine.FindWithTag("Player"), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Marker>()->value, 1);
  EXPECT_EQ(engine.FindObjectsOfType<Marker>().size(), 1u);      // active and enabled only
  EXPECT_EQ(engine.FindObjectsOfType<Marker>(true).size(), 3u);  // everything
  EXPECT_EQ(engine.FindObjectOfType<Other>(), nullptr);
  EXPECT_NE(engine.FindObjectOfType<Component>(), nullptr);  // by base class

  // An object whose destroy is pending is no longer found, in any scene.
  GameObject* keep = engine.CreateObject("Keeper");
  engine.DontDestroyOnLoad(keep);
  // No tick follows, so the destroys of Keeper and CP1 are still pending when the finds run, and
  // the finds must skip them already. CP1 held the one Marker that was active and enabled, so the
  // type search then comes back empty.
  engine.Destroy(keep);
  EXPECT_EQ(engine.Find("Keeper"), nullptr);
  engine.Destroy(engine.Find("CP1"));
  EXPECT_EQ(engine.FindObjectOfType<Marker>(), nullptr);
}

TEST(Scenes, ObjectsMadeWhileAScenesBuildsLandInThatScene) {
  Engine engine;
  SceneManager& sm = engine.scenes();
  class Spawner : public Component {
   public:
    void Awake() override { engine().CreateObject("spawnedInAwake"); }
    void OnEnable() override { engine().CreateObject("spawnedInOnEnable"); }
  };
  sm.Register("main", Named("main"), 1);
  sm.Register(
      "level",
      [](Engine& e, Scene&) { e.CreateObject("LevelController")->AddComponent<Spawner>(); }, 1);
  Scene* main = sm.LoadSceneNow("main");
  auto op = sm.LoadSceneAsync("level", LoadSceneMode::Additive);
  engine.RunUntil([&] { return op->isDone(); }, 1);
  Scene* level = sm.GetSceneByName("level");
  ASSERT_NE(level, nullptr);
  // The active scene is still main, so the three objects below reach level because it was the one
  // being built, not because it was active.
  EXPECT_EQ(sm.GetActiveScene(), main);
  EXPECT_EQ(engine.Find("LevelController")->scene(), level);
  EXPECT_EQ(engine.Find("spawnedInAwake")->scene(), level);
  EXPECT_EQ(engine.Find("spawnedInOnEnable")->scene(), level);

  // A single load: nothing of the new scene's start may leak into the persistent scene.
  Scene* again = sm.LoadSceneNow("level");
  // The single load removed main and the first copy of level, so Find can only reach the objects
  // of the new copy.
  EXPECT_EQ(engine.Find("spawnedInAwake")->scene(), again);
  EXPECT_EQ(sm.persistentScene()->rootCount(), 0u);

  // Unloading the scene takes them along.
  auto u = sm.UnloadSceneAsync(again);
  engine.Tick(1.0f / 60);
  EXPECT_TRUE(u->isDone());
  EXPECT_EQ(engine.Find("spawnedInAwake"), nullptr);
}

TEST(Scenes, UnloadRunsTheHooksOfItsObjects) {
  Journal j;
  Engine engine;
  SceneManager& sm = engine.scenes();
  sm.Register("garage", [&j](Engine& e, Scene&) {
    e.CreateObject("GarageController")->AddComponent<Recorder>(&j, "gc");
  });
  sm.LoadSceneNow("garage", LoadSceneMode::Additive);
  engine.Tick(1.0f / 60);
  // Counted while the scene is loaded. The builder made one object with one added component, so
  // the unload must bring the count down by exactly two.
  size_t objects = LiveObjectCount();
  auto u = sm.UnloadSceneAsync("garage");
  engine.Tick(1.0f / 60);
  EXPECT_TRUE(u->isDone());
  // Only narrows the journal to the gc.On entries, so back() is the last such hook to run: none of
  // them may follow OnDestroy.
  EXPECT_EQ(Only(j, "gc.On").back(), "gc.OnDestroy");
  EXPECT_EQ(LiveObjectCount(), objects - 2);
  EXPECT_EQ(sm.GetActiveScene(), nullptr);
  EXPECT_EQ(engine.CreateObject("orphan")->scene(), sm.persistentScene());  // no scene at all
}

}  // namespace
