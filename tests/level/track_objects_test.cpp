/*
 * Runs the objects of a built track in the engine and checks what they do when a car, a loose
 * crate or the passing of time sets them off. Some tests build a track directly, where BuildTrack
 * has to come before AddTrackObjects because the second puts components on the objects made by the
 * first. The others play a whole level through LevelWorld, starting it and running the countdown
 * before the car is placed. Effects are read after some frames or seconds have run, since
 * collisions and delays are worked out as the engine steps.
 */
#include "level/track_objects.h"

#include <gtest/gtest.h>

#include "game/catalog_records.h"
#include "level/level_test_support.h"
#include "platform/render/render.h"

namespace {

// Looks below the folder where the level keeps its track objects and returns null when the path is
// not there, so callers assert on the result first.
GameObject* FindTrackObject(LevelController* level, const char* path) {
  Transform* t = level->transform().Find(std::string("Level/Track/Objects/") + path);
  return t ? &t->gameObject() : nullptr;
}

TEST(TrackObjects, EveryObjectOfABuiltTrackGetsItsComponent) {
  Engine engine;
  GameObject* root = engine.CreateObject("Track");
  BuildTrack(TestTrack(), *root);
  // The returned count is the number of objects given a component, matching the five kinds looked
  // up below.
  EXPECT_EQ(AddTrackObjects(*root), 5);
  EXPECT_NE(root->GetComponentInChildren<StartPoint>(), nullptr);
  CheckPoint* check = root->GetComponentInChildren<CheckPoint>();
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->normalParticle && check->activeParticle && check->roundCheck);
  EXPECT_TRUE(root->GetComponentInChildren<FinishPoint>()->animFinish);
  EXPECT_NE(root->GetComponentInChildren<FailPoint>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Coin>(), nullptr);
}

TEST(TrackObjects, OnlyThePlayersCarSetsThemOff) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  w.RunCountdown();
  // A loose crate driven through the checkpoint and into the fail zone.
  auto drop = [&](Vector3 at) {
    GameObject* crate = w.engine().CreateObject("Crate");
    crate->transform().SetPosition(at);
    crate->AddComponent<Rigidbody>()->mass = 50;
    crate->AddComponent<BoxCollider>()->size = {1, 1, 1};
  };
  drop(kCheckPoint + Vector3{0, 1, 0});
  drop(kFailZone);
  w.engine().RunFrames(5);
  // Neither crate had an effect: no respawn point was set and the level was not frozen.
  EXPECT_FALSE(level->lastCheckpoint);
  EXPECT_TRUE(level->checkCrash);
  EXPECT_FALSE(w.frozen());
}

TEST(TrackObjects, ACheckpointFiresOnceAndItsGateGoesASecondLater) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  w.RunCountdown();
  GameObject* gate = FindTrackObject(level, "CheckPointGate");
  ASSERT_NE(gate, nullptr);
  CheckPoint* check = gate->GetComponentInChildren<CheckPoint>();
  w.PlaceCar(kCheckPoint);
  w.engine().RunFrames(3);
  ASSERT_TRUE(check->passed);
  // The checkpoint switches its own object off at once while the gate stays until later, so the
  // delayed hiding cannot depend on that object being active.
  EXPECT_FALSE(check->gameObject().activeSelf());
  EXPECT_FALSE(check->roundCheck->activeSelf());
  EXPECT_TRUE(check->activeParticle->activeSelf());
  const float respawnY = level->lastCheckpoint->transform().position().y;
  EXPECT_TRUE(gate->activeSelf());
  // Back through it: nothing moves the respawn point again.
  w.PlaceCar({0, 0, 30});
  w.engine().RunFrames(3);
  w.PlaceCar(kCheckPoint);
  w.engine().RunFrames(3);
  EXPECT_FLOAT_EQ(level->lastCheckpoint->transform().position().y, respawnY);
  w.engine().RunSeconds(1);
  EXPECT_FALSE(gate->activeSelf());  // hidden although the checkpoint itself was deactivated
}

TEST(TrackObjects, ACoinIsNeverCountedTwice) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  w.RunCountdown();
  level->levelModel->magnet = true;  // trigger and magnet both reach for it in the same frame
  Coin* coin = level->GetComponentInChildren<Coin>();
  ASSERT_NE(coin, nullptr);
  // The coin is at z 60, so the car stands 0.4 units short of its centre, well inside the magnet's
  // reach too.
  w.PlaceCar({0, 0, 59.6f});
  w.engine().RunFrames(3);
  EXPECT_EQ(level->levelModel->collectedCoin, 1);
  // Looked up again because the collected coin has been destroyed and the old pointer must not be
  // used.
  coin = level->GetComponentInChildren<Coin>();
  EXPECT_EQ(coin, nullptr);  // gone
}

TEST(TrackObjects, TheMagnetPullsCoinsWithinFifteenUnits) {
  struct Case {
    // Straight-line distance to the coin, including its height of 1 unit. For 12 the car is put
    // sqrt(143), about 11.96 units, back along z; for 16 it is about 15.97.
    float distance;
    bool collected;
  };
  for (const Case c : {Case{12, true}, Case{16, false}}) {
    SCOPED_TRACE(c.distance);
    LevelWorld w;
    LevelController* level = w.StartLevel();
    w.RunCountdown();
    // Beside the coin (z 60, 1 unit up), off its trigger; the car stands still.
    w.PlaceCar({0, 0, 60 - std::sqrt(c.distance * c.distance - 1)});
    w.engine().RunFrames(5);
    // Shows that the car does not pick the coin up from where it stands, so a later count of 1 can
    // come only from the magnet.
    EXPECT_EQ(level->levelModel->collectedCoin, 0);  // the magnet is off
    level->levelModel->magnet = true;
    w.engine().RunSeconds(2);
    EXPECT_EQ(level->levelModel->collectedCoin, c.collected ? 1 : 0);
  }
}

TEST(TrackObjects, TheFinishLineActsOncePerRun) {
  LevelWorld w;
  LevelController* level = w.StartLevel();
  w.RunCountdown();
  FinishPoint* finish = level->GetComponentInChildren<FinishPoint>();
  ASSERT_NE(finish, nullptr);
  Rigidbody* body = w.car()->rigidbody();
  body->SetVelocity({0, 0, 8});
  w.engine().RunFrames(1);
  finish->Cross(w.car()->gameObject());
  // Taken after the first crossing, as the value that the further calls must leave unchanged.
  const Vector3 once = body->velocity();
  finish->Cross(w.car()->gameObject());
  // With the object's own flag cleared, the third call can be stopped only by something kept
  // outside this object.
  finish->crossed = false;  // even a second finish object
  finish->Cross(w.car()->gameObject());
  EXPECT_NEAR(body->velocity().z, once.z, 1e-4);
  EXPECT_TRUE(level->finished());
  EXPECT_TRUE(finish->animFinish->activeSelf());
}

// A track of one breakable box standing at (0, 1, 0).
void BuildCrateTrack(GameObject& root, float timeDuration = 2) {
  // The track is filled in by hand and not parsed, so it needs no start, gate or finish.
  TrackObject box;
  box.kind = TrackObjectKind::BoxDestructible;
  box.position = {0, 1, 0};
  box.timeDuration = timeDuration;
  Track track;
  track.objects.push_back(box);
  BuildTrack(track, root);
  AddTrackObjects(root);
}

TEST(TrackObjects, BrokenBoxesLetTheCarThroughAndGo) {
  Engine engine;
  GameObject* root = engine.CreateObject("Track");
  BuildCrateTrack(*root, 0.5f);
  BoxDestructible* crate = root->GetComponentInChildren<BoxDestructible>();
  ASSERT_NE(crate, nullptr);
  GameObject* car = engine.CreateObject("Car");
  car->tag = "Player";
  car->transform().SetPosition({0, 1, 0});
  // Without gravity the car stays inside the box and does not fall out of the test.
  car->AddComponent<Rigidbody>()->useGravity = false;
  car->AddComponent<BoxCollider>();
  engine.RunFrames(3);
  BoxBroken* broken = root->GetComponentInChildren<BoxBroken>();
  ASSERT_NE(broken, nullptr);
  // The whole box is gone and a broken one with four pieces has taken its place.
  EXPECT_EQ(root->GetComponentInChildren<BoxDestructible>(), nullptr);
  ASSERT_EQ(broken->colliders.size(), 4u);
  EXPECT_FALSE(broken->colliders[0]->isTrigger);
  // The pieces stay solid for the box's timeDuration of 0.5 seconds and then become triggers,
  // which no longer block the car.
  engine.RunSeconds(0.6f);
  EXPECT_TRUE(broken->colliders[0]->isTrigger);
  engine.RunSeconds(1.1f);
  EXPECT_EQ(root->GetComponentInChildren<BoxBroken>(), nullptr);
}

TEST(TrackObjects, ABrokenBoxsPiecesFlyApart) {
  Engine engine;
  GameObject* root = engine.CreateObject("Track");
  BuildCrateTrack(*root);
  // A pole that reaches into the box from above without touching where the pieces appear.
  GameObject* car = engine.CreateObject("Car");
  car->tag = "Player";
  car->transform().SetPosition({0, 2.6f, 0});
  // A kinematic body neither falls nor is pushed by the pieces. With a height of 2 around y 2.6,
  // its lower end is at 1.6.
  car->AddComponent<Rigidbody>()->isKinematic = true;
  car->AddComponent<BoxCollider>()->size = {0.2f, 2, 0.2f};
  engine.RunFrames(2);
  BoxBroken* broken = root->GetComponentInChildren<BoxBroken>();
  ASSERT_NE(broken, nullptr);
  // Much shorter than the default duration of 2 seconds, so the pieces are measured in flight,
  // before they let things through.
  engine.RunSeconds(0.25f);
  for (auto& piece : broken->colliders) {
    const Vector3 p = piece->transform().position();
    EXPECT_GT(Vector3(p.x, 0, p.z).magnitude(), 1.2f);  // out from 0.71 m
    EXPECT_GT(p.y, 1.2f);                               // thrown up
  }
}

TEST(TrackObjects, TrafficLightsTurnGreenAfterTheirDelay) {
  Engine engine;
  GameObject* root = engine.CreateObject("Track");
  TrackObject lights;
  lights.kind = TrackObjectKind::TrafficLights;
  lights.delayTime = 2;
  Track track;
  track.objects.push_back(lights);
  BuildTrack(track, *root);
  AddTrackObjects(*root);
  TrafficLights* t = root->GetComponentInChildren<TrafficLights>();
  ASSERT_NE(t, nullptr);
  auto color = [](const Ref<GameObject>& g) {
    return g->GetComponent<MeshRenderer>()->material().color;
  };
  // Stops 0.1 seconds before the delay of 2 runs out; the next step ends 0.1 seconds after it,
  // which pins the change between the two.
  engine.RunSeconds(1.9f);
  EXPECT_EQ(color(t->redLight1), t->redOn);
  EXPECT_EQ(color(t->greenLight), t->greenOff);
  engine.RunSeconds(0.2f);
  EXPECT_EQ(color(t->redLight1), t->redOff);
  EXPECT_EQ(color(t->redLight2), t->redOff);
  EXPECT_EQ(color(t->greenLight), t->greenOn);
}

}  // namespace
