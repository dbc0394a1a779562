/*
 * Checks renderers, particle systems, cameras, per-scene settings and trails through the state
 * they report, not through drawn pixels. Every test builds its own engine, so nothing carries over
 * from one to the next. The particle and trail tests advance time with RunFrames or RunSeconds and
 * then compare counts and positions with what the rate, lifetime and duration predict; the others
 * read the result straight after a call. The particle tests share a small rig that fixes these
 * settings before the system wakes.
 */
#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

TEST(RenderMaterial, RendererCopiesOnFirstTouch) {
  Engine engine;
  MaterialPtr paint = MakeMaterial("Paint_Red", Color::red());
  auto* a = engine.CreateObject("CarA")->AddComponent<MeshRenderer>();
  auto* b = engine.CreateObject("CarB")->AddComponent<MeshRenderer>();
  a->SetSharedMaterial(paint);
  b->SetSharedMaterial(paint);
  EXPECT_FALSE(a->IsInstanced());

  // material() is what makes the copy, even if the caller only reads from it; sharedMaterial()
  // leaves the sharing as it is.
  Material& own = a->material();
  own.color = Color::blue();
  own.SetColor("_EmissionColor", Color::yellow());
  EXPECT_TRUE(a->IsInstanced());
  EXPECT_EQ(&a->material(), &own);  // one copy, kept
  EXPECT_EQ(paint->color, Color::red());
  EXPECT_FALSE(paint->HasColor("_EmissionColor"));
  EXPECT_EQ(b->sharedMaterial(), paint);
  // "_Color" reads the plain color field set above, while a name that was never set reads as
  // clear.
  EXPECT_EQ(own.GetColor("_Color"), Color::blue());
  EXPECT_EQ(own.GetColor("_EmissionColor"), Color::yellow());
  EXPECT_EQ(own.GetColor("_Missing"), Color::clear());

  // Assigning a shared material again ends the copy; the next touch copies the new one.
  MaterialPtr decal = MakeMaterial("Decal_Flames");
  decal->texture = "flames";
  a->SetSharedMaterial(decal);
  EXPECT_FALSE(a->IsInstanced());
  EXPECT_EQ(a->material().texture, "flames");
  // The read of the texture just above already counted as a touch, so the slot now holds a copy
  // and no longer the decal itself.
  EXPECT_NE(a->sharedMaterial(), decal);

  // Further slots grow on demand; an empty slot gets a default material.
  a->SetSharedMaterial(paint, 2);
  // Filling slot 2 takes the count from 1 to 3 and leaves slot 1 empty between them.
  EXPECT_EQ(a->materialCount(), 3);
  EXPECT_EQ(a->sharedMaterial(1), nullptr);
  EXPECT_EQ(a->material(1).color, Color::white());
  // Asking for a slot past the end gives null and is not an error.
  EXPECT_EQ(a->sharedMaterial(7), nullptr);
}

TEST(RenderMesh, WorldBoundsFollowTheTransform) {
  Engine engine;
  GameObject* g = engine.CreateObject("Ramp");
  auto* r = g->AddComponent<MeshRenderer>();
  r->primitive = PrimitiveType::Wedge;
  r->size = {4, 2, 10};
  g->transform().SetPosition({10, 0, 0});
  g->transform().SetEulerAngles({0, 90, 0});
  Vector3 lo, hi;
  r->GetWorldBounds(lo, hi);
  // The half sizes are 2, 1 and 5. The quarter turn swaps those of x and z, so around x = 10 the
  // bounds run from 5 to 15, and z from -2 to 2.
  EXPECT_NEAR(lo.x, 5, 1e-4f);  // the 10-long side now runs along x
  EXPECT_NEAR(hi.x, 15, 1e-4f);
  EXPECT_NEAR(lo.z, -2, 1e-4f);
  EXPECT_NEAR(hi.y, 1, 1e-4f);
}

namespace {
// An engine with one particle system of known numbers: 60 particles a second living half a second,
// so about 30 at once in steady state. The engine must stay the first member, because the
// initialiser of `obj` uses it.
struct ParticleRig {
  Engine engine;
  GameObject* obj = engine.CreateObject("Coins");
  ParticleSystem* ps = nullptr;
  explicit ParticleRig(bool playOnAwake = true) {
    // Settings go in before Awake, as a scene builder sets them.
    Engine::ConstructionScope scope(engine);
    // The scope is still open here, so the fields can be set after AddComponent and still count
    // when the system wakes. Without it, playOnAwake = false would come too late.
    ps = obj->AddComponent<ParticleSystem>();
    ps->playOnAwake = playOnAwake;
    ps->rateOverTime = 60;
    ps->startLifetime = 0.5f;
    ps->duration = 1;
  }
};
}  // namespace

TEST(RenderParticles, PlayPauseStopAndClear) {
  ParticleRig rig;
  ParticleSystem* ps = rig.ps;
  EXPECT_TRUE(ps->isPlaying());  // played when enabled
  rig.engine.RunSeconds(0.25f);
  int count = ps->particleCount();
  // A quarter of a second at 60 a second gives 15. The margin of one allows for where the frame
  // borders fall.
  EXPECT_NEAR(count, 15, 1);

  ps->Pause();
  EXPECT_TRUE(ps->isPaused());
  EXPECT_FALSE(ps->isEmitting());
  Vector3 frozen = ps->particles().front().position;
  rig.engine.RunSeconds(1);
  EXPECT_EQ(ps->particleCount(), count);
  EXPECT_EQ(ps->particles().front().position, frozen);
  ps->Play();  // on from where it paused
  EXPECT_TRUE(ps->isPlaying());
  // The second spent paused did not count: the clock still stands at the 0.25 s reached before.
  EXPECT_NEAR(ps->time(), 0.25f, 1e-3f);

  ps->Stop();  // emission ends, the live ones run out
  EXPECT_TRUE(ps->isStopped());
  // Stopped and alive are separate states: a stopped system stays alive until its last particle
  // has run out.
  EXPECT_TRUE(ps->IsAlive());
  count = ps->particleCount();
  rig.engine.RunFrames(1);
  EXPECT_LE(ps->particleCount(), count);
  // 0.6 s is longer than the lifetime of 0.5 s, so even a particle born in the last frame before
  // Stop is gone.
  rig.engine.RunSeconds(0.6f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());

  ps->Play();
  rig.engine.RunSeconds(0.2f);
  EXPECT_GT(ps->particleCount(), 0);
  ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  rig.engine.RunSeconds(0.2f);
  ps->Clear();  // clears without stopping
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying());
}

TEST(RenderParticles, OneShotEndsByItselfAndBurstsRepeatPerCycle) {
  ParticleRig rig(false);
  ParticleSystem* ps = rig.ps;
  EXPECT_TRUE(ps->isStopped());
  ps->loop = false;
  ps->rateOverTime = 0;
  // One burst of 30 at time 0. The continuous rate is zero, so every particle counted below comes
  // from a burst.
  ps->bursts = {{0, 30}};
  ps->maxParticles = 20;
  ps->Play();
  rig.engine.RunFrames(1);
  EXPECT_EQ(ps->particleCount(), 20);  // the burst, capped
  rig.engine.RunSeconds(0.6f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying());  // the cycle is not over yet
  // Together with the time above this makes about 1.1 s, past the duration of 1 s, so a system
  // that doesn't loop ends by itself.
  rig.engine.RunSeconds(0.5f);
  EXPECT_TRUE(ps->isStopped());

  ps->loop = true;
  ps->maxParticles = 1000;
  // A lifetime of 5 s outlasts the 2.5 s run, so no burst has died when the count is taken: 3 x 30
  // = 90. The cap was raised for the same reason, as 20 would hide the later bursts.
  ps->startLifetime = 5;
  ps->Play();
  rig.engine.RunSeconds(2.5f);
  EXPECT_EQ(ps->particleCount(), 90);  // bursts at 0, 1 and 2 s
}

TEST(RenderParticles, TimeScaleActivationAndChildren) {
  ParticleRig rig;
  ParticleSystem* ps = rig.ps;
  GameObject* sparkObj = rig.engine.CreateObject("Sparks", rig.obj);
  auto* sparks = sparkObj->AddComponent<ParticleSystem>();
  sparks->useUnscaledTime = true;
  rig.engine.RunSeconds(0.1f);
  rig.engine.time().timeScale = 0;
  // Both counts are taken before any frame runs at time scale 0, so they are the starting point
  // for the comparison.
  int scaled = ps->particleCount(), unscaled = sparks->particleCount();
  rig.engine.RunSeconds(0.5f);
  EXPECT_EQ(ps->particleCount(), scaled);        // game paused: frozen
  EXPECT_GT(sparks->particleCount(), unscaled);  // unscaled effects go on
  rig.engine.time().timeScale = 1;

  ps->Stop();  // with its children by default
  EXPECT_TRUE(sparks->isStopped());
  // False leaves the children out, so the sparks stay stopped while the parent plays.
  ps->Play(false);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(sparks->isStopped());

  // Deactivating both stops and clears, unlike a plain Stop, which lets the live particles run
  // out.
  rig.obj->SetActive(false);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();  // an inactive system cannot play
  EXPECT_TRUE(ps->isStopped());
  rig.obj->SetActive(true);  // playOnAwake plays it again
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(sparks->isPlaying());
}

TEST(RenderParticles, WorldSpaceParticlesStayBehind) {
  ParticleRig rig;
  ParticleSystem* ps = rig.ps;
  // With no speed a particle stays exactly where it was emitted, so its position tells where the
  // object was at that moment.
  ps->startSpeed = 0;
  ps->worldSpace = true;
  rig.engine.RunFrames(3);
  ASSERT_GT(ps->particleCount(), 0);
  rig.obj->transform().SetPosition({100, 0, 0});
  rig.engine.RunFrames(1);
  // The oldest particle is at the front and was emitted at x = 0; the newest is at the back and
  // was emitted after the move to 100.
  EXPECT_NEAR(ps->WorldPosition(ps->particles().front()).x, 0, 1e-4f);
  EXPECT_NEAR(ps->WorldPosition(ps->particles().back()).x, 100, 1e-4f);
  ps->worldSpace = false;
  // Drops the particles emitted in world space, so that the front one below was emitted in local
  // space and follows the object.
  ps->Clear();
  rig.engine.RunFrames(2);
  EXPECT_NEAR(ps->WorldPosition(ps->particles().front()).x, 100, 1e-4f);
}

TEST(RenderCamera, MainAndProjection) {
  Engine engine;
  engine.application().SetScreenSize(800, 600);
  GameObject* ui = engine.CreateObject("UICamera");
  auto* uiCam = ui->AddComponent<Camera>();
  uiCam->depth = 5;
  // A camera without the MainCamera tag is never main, even when it is the only one.
  EXPECT_EQ(Camera::main(engine), nullptr);
  GameObject* chase = engine.CreateObject("Trip_Camera");
  chase->tag = "MainCamera";
  auto* cam = chase->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(engine), cam);
  // The list is ordered by depth, not by creation: the UI camera was made first but its depth of 5
  // puts it last.
  EXPECT_EQ(Camera::allCameras(engine), (std::vector<Camera*>{cam, uiCam}));
  cam->SetEnabled(false);
  EXPECT_EQ(Camera::main(engine), nullptr);
  cam->SetEnabled(true);

  chase->transform().SetPosition({0, 0, -10});
  Vector3 centre = cam->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 400, 1e-3f);
  EXPECT_NEAR(centre.y, 300, 1e-3f);
  // z is the distance in front of the camera in world units, here from z = -10 to 0.
  EXPECT_NEAR(centre.z, 10, 1e-4f);
  // tan(30 deg) * 10 up is the top edge of a 60 degree view.
  Vector3 top = cam->WorldToViewportPoint({0, 10 * std::tan(30 * Mathf::Deg2Rad), 0});
  EXPECT_NEAR(top.y, 1, 1e-4f);
  EXPECT_GT(cam->WorldToScreenPoint({1, 0, 0}).x, 400);
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0);  // behind the camera
  // The GL view matrix puts a point ahead of the camera at negative z.
  EXPECT_NEAR(cam->worldToCameraMatrix().MultiplyPoint({0, 0, 0}).z, -10, 1e-4f);

  chase->SetLayer(3);
  cam->cullingMask = ~(1 << 3);
  // Culls answers true when the object is left out, which the mask without bit 3 brings about for
  // layer 3.
  EXPECT_TRUE(cam->Culls(*chase));
  // A screen without a size would make the aspect 0 / 0; it falls back to 1.
  engine.application().SetScreenSize(0, 0);
  EXPECT_EQ(cam->aspect(), 1);
}

TEST(RenderSettings, PerLoadedScene) {
  Engine engine;
  engine.scenes().Register("Garage",
                           [](Engine& e, Scene& s) { Render(e).SettingsFor(s).fog = true; });
  engine.scenes().Register("Race",
                           [](Engine& e, Scene& s) { Render(e).SettingsFor(s).fogDensity = 0.5f; });
  EXPECT_FALSE(Render(engine).active().fog);  // nothing loaded: defaults
  Scene* garage = engine.scenes().LoadSceneNow("Garage");
  EXPECT_TRUE(Render(engine).active().fog);
  Scene* race = engine.scenes().LoadSceneNow("Race", LoadSceneMode::Additive);
  engine.scenes().SetActiveScene(race);
  // The active settings follow the active scene. Race's builder never touches fog, so the default
  // shows, while Garage keeps its own value.
  EXPECT_FALSE(Render(engine).active().fog);
  EXPECT_FLOAT_EQ(Render(engine).active().fogDensity, 0.5f);
  EXPECT_TRUE(Render(engine).SettingsFor(*garage).fog);
  // A fresh copy of a scene starts from its builder, not from the unloaded copy.
  engine.scenes().LoadSceneNow("Race");
  Scene* again = engine.scenes().GetSceneByName("Race");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(Render(engine).SettingsFor(*again).fog);
}

TEST(RenderTrail, PointsExpire) {
  Engine engine;
  GameObject* car = engine.CreateObject("Car");
  auto* trail = car->AddComponent<TrailRenderer>();
  trail->time = 0.5f;
  // The car moves one unit every frame, so each frame can add a point. 30 frames at 60 a second
  // last exactly the trail's 0.5 s.
  for (int i = 0; i < 30; ++i) {
    car->transform().SetPosition({static_cast<float>(i), 0, 0});
    engine.RunFrames(1);
  }
  // Half a second of frames at 60 per second: about 30 points, the oldest dropped.
  EXPECT_NEAR(static_cast<int>(trail->points().size()), 30, 1);
  // Points go on ageing with emission off, so after 0.6 s the last of them has expired as well.
  trail->emitting = false;
  engine.RunSeconds(0.6f);
  EXPECT_TRUE(trail->points().empty());
  trail->emitting = true;
  engine.RunFrames(3);  // standing still: one point
  EXPECT_EQ(trail->points().size(), 1u);
}
