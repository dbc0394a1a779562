/*
 * Attaches behaviour to the objects of a built track and runs that behaviour while the car drives.
 * AddTrackObjects reads the TrackObjectSpec left on an object, adds the component for its kind and
 * fills in its settings and child parts. From then on control comes from engine callbacks: a
 * trigger or collision is tested with IsPlayer, and the component then reacts, in several cases by
 * telling the LevelController found through LevelOf. Components that must react only once set a
 * flag before doing anything else, because they can stay in the scene for a while after the hit.
 */
#include "level/track_objects.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "car/car_action.h"
#include "game/catalog_records.h"
#include "level/level_controller.h"
#include "level/outside_calls.h"
#include "level/track_object_spec.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/tween/tween.h"
#include "platform/vehicle/vehicle.h"
#include "ui/ui_manager.h"

namespace {

constexpr float kGateHideDelay = 1;      // seconds a passed gate stays on screen
constexpr float kStarRise = 2;           // units a picked star rises
constexpr float kStarRiseTime = 0.3f;    // seconds it takes
constexpr float kMagnetPull = 10;        // share of the offset a magnet coin closes per second
constexpr float kFigureRemoveDelay = 5;  // seconds a hit figure stays
constexpr float kFigureFallSpeed = 240;  // degrees per second it tips over
constexpr float kCrashEffectLife = 3;    // seconds a crash effect stays
constexpr float kBurstOut = 7;           // m/s the broken box's pieces fly out from its centre
constexpr float kBurstUp = 4;            // m/s they are thrown up

// The level controller a track object answers to: the one among its parents, or the running one
// for an object placed outside a level.
LevelController* LevelOf(const Component& c) {
  if (LevelController* level = c.GetComponentInParent<LevelController>()) return level;
  return LevelController::Instance;
}

Transform* FindChild(GameObject& g, const char* name) {
  return g.transform().Find(name);
}

// A missing child gives an empty Ref, which SetShown and TrafficLights::Paint skip, so an object
// built without one of its parts still works.
Ref<GameObject> ChildRef(GameObject& g, const char* name) {
  Transform* t = FindChild(g, name);
  return t ? Ref<GameObject>(&t->gameObject()) : Ref<GameObject>();
}

void SetShown(const Ref<GameObject>& obj, bool on) {
  if (obj) obj->SetActive(on);
}

// The broken box: four pieces that spring apart, solid for `timeDuration`, then falling through.
// They are made where the car already is: without the burst they would sit in front of it and be
// shoved along the road for the whole solid time, holding the car back.
Template BrokenBoxTemplate(Vector3 size, float timeDuration) {
  // Size and duration are captured by value because this builder is stored in the BoxDestructible
  // and runs later, when the box is hit.
  return {"BoxBroken", [size, timeDuration](GameObject& root) {
            Engine& engine = root.engine();
            auto* broken = root.AddComponent<BoxBroken>();
            broken->timeDuration = timeDuration;
            // Halved on all three axes. A 2 x 2 x 2 box gives four 1 x 1 x 1 pieces with centres
            // at x and z of plus or minus 0.5 and y 0, so they form one layer at mid-height.
            const Vector3 piece = size * 0.5f;
            MaterialPtr wood = MakeMaterial("Crate", Color{0.72f, 0.5f, 0.27f, 1});
            for (int i = 0; i < 4; ++i) {
              GameObject* g = engine.CreateObject("Piece", &root);
              // The low bit of i picks the x side and the high bit the z side: 0 is (-,-), 1 is
              // (+,-), 2 is (-,+) and 3 is (+,+).
              const float x = (i % 2 ? 0.5f : -0.5f) * piece.x;
              const float z = (i / 2 ? 0.5f : -0.5f) * piece.z;
              g->transform().SetLocalPosition({x, 0, z});
              auto* r = g->AddComponent<MeshRenderer>();
              r->primitive = PrimitiveType::Box;
              r->size = piece;
              r->SetSharedMaterial(wood);
              auto* body = g->AddComponent<Rigidbody>();
              body->mass = 20;
              // The outward direction is worked out in the box's own frame and turned to world
              // space, so a rotated box still bursts away from its centre. For a cube the 7 m/s
              // splits into about 4.95 along each of the two horizontal axes.
              const Vector3 out =
                  root.transform().TransformDirection(Vector3(x, 0, z).normalized());
              body->SetVelocity(out * kBurstOut + Vector3::up() * kBurstUp);
              body->SetAngularVelocity(Vector3(z, 0, -x).normalized() * 6);  // tumbling outwards
              auto* box = g->AddComponent<BoxCollider>();
              box->size = piece;
              // BoxBroken needs this list later to stop the pieces being solid.
              broken->colliders.push_back(box);
            }
          }};
}

// A short burst of sparks where the car hit an obstacle.
Template CrashEffectTemplate() {
  return {"CrashCar", [](GameObject& root) {
            auto* ps = root.AddComponent<ParticleSystem>();
            ps->loop = false;
            // Obstacle starts the effect itself with Play once the instance exists.
            ps->playOnAwake = false;
            ps->duration = 1;
            ps->startLifetime = 0.8f;
            ps->startSpeed = 8;
            ps->startSize = 0.4f;
            ps->startColor = Color{1, 0.55f, 0.1f, 1};
            ps->gravityModifier = 0.6f;
            // No steady stream: all 40 sparks come from the single burst at time 0.
            ps->rateOverTime = 0;
            ps->bursts = {{0, 40}};
            ps->shapeAngle = 70;
            root.transform().SetLocalEulerAngles({-90, 0, 0});
          }};
}

}  // namespace

// True when the tag is on the collider's own object or on the object of the rigidbody it belongs
// to, so an untagged part of the car counts as the car. Null gives false.
bool IsPlayer(const Collider* other) {
  if (!other) return false;
  if (other->gameObject().CompareTag("Player")) return true;
  const Rigidbody* body = other->attachedRigidbody();
  return body && body->gameObject().CompareTag("Player");
}

// ==== Bringing a track to life ===================================================================

int AddTrackObjects(GameObject& trackRoot) {
  // Fields are all set before any of the new components wakes up.
  Engine::ConstructionScope scope(trackRoot.engine());
  int added = 0;
  for (TrackObjectSpec* spec : trackRoot.GetComponentsInChildren<TrackObjectSpec>(true)) {
    GameObject& g = spec->gameObject();
    const TrackObject& o = spec->data;
    switch (o.kind) {
      case TrackObjectKind::StartPoint:
        g.AddComponent<StartPoint>();
        break;
      case TrackObjectKind::CheckPoint: {
        auto* c = g.AddComponent<CheckPoint>();
        // The spec sits on a child of the gate, so the visible parts are looked up from the
        // parent. Without a parent the three references stay empty.
        if (GameObject* gate = g.parent()) {
          c->normalParticle = ChildRef(*gate, "normalParticle");
          c->activeParticle = ChildRef(*gate, "activeParticle");
          c->roundCheck = ChildRef(*gate, "roundCheck");
        }
        break;
      }
      case TrackObjectKind::FailPoint:
        g.AddComponent<FailPoint>();
        break;
      case TrackObjectKind::FinishPoint:
        g.AddComponent<FinishPoint>()->animFinish = ChildRef(g, "animFinish");
        break;
      case TrackObjectKind::Star:
        g.AddComponent<Star>();
        break;
      case TrackObjectKind::Coin:
        g.AddComponent<Coin>();
        break;
      case TrackObjectKind::BoxDestructible:
        g.AddComponent<BoxDestructible>()->destroyedVersion =
            BrokenBoxTemplate(o.size, o.timeDuration);
        break;
      case TrackObjectKind::Obstacle:
        g.AddComponent<Obstacle>()->crashCar = CrashEffectTemplate();
        break;
      case TrackObjectKind::SpiderMan:
        // SpiderMan reads its "die" flag from an Animator on the same object and never falls
        // without one, so both are added.
        g.AddComponent<Animator>();
        g.AddComponent<SpiderMan>();
        break;
      case TrackObjectKind::TrafficLights: {
        auto* t = g.AddComponent<TrafficLights>();
        t->redLight1 = ChildRef(g, "redLight1");
        t->redLight2 = ChildRef(g, "redLight2");
        t->greenLight = ChildRef(g, "greenLight");
        // Must be set before the component wakes, since OnEnable starts the timer with it; the
        // construction scope above makes this order hold.
        t->delayTime = o.delayTime;
        break;
      }
      case TrackObjectKind::TriggerChangeCamera:
      case TrackObjectKind::FixCamera:
        // Skips the count below as well: a track with three coins and two camera zones returns 3.
        continue;  // the cameras' zones
    }
    ++added;
  }
  return added;
}

// ==== CheckPoint =================================================================================

void CheckPoint::OnTriggerEnter(Collider* other) {
  if (passed || !IsPlayer(other)) return;
  Pass();
}

// Can be called without a trigger, so it checks the flag again. A second call changes nothing, and
// the save point is recorded once.
void CheckPoint::Pass() {
  if (passed) return;
  passed = true;
  SetShown(normalParticle, false);
  if (activeParticle) {
    activeParticle->SetActive(true);
    if (auto* ps = activeParticle->GetComponent<ParticleSystem>()) ps->Play();
  }
  SetShown(roundCheck, false);
  LevelController* level = LevelOf(*this);
  // This object is deactivated below, which would stop a routine of its own: the gate is hidden
  // by the level controller, or by a delayed call that outlives the deactivation.
  if (GameObject* gate = gameObject().parent()) {
    if (level) {
      level->HideLater(gate, kGateHideDelay);
    } else {
      // A Ref, not a bare pointer, so the delayed call can tell whether the gate was destroyed in
      // the meantime.
      Ref<GameObject> g(gate);
      Invoke("HideGate", kGateHideDelay, [g] {
        if (g) g->SetActive(false);
      });
    }
  }
  if (level) level->SavePoint(&gameObject());
  AudioCheckpoint();
  if (UIManager::Instance) UIManager::Instance->ShowCheckPoint();
  gameObject().SetActive(false);
}

// ==== FailPoint ==================================================================================

void FailPoint::OnTriggerEnter(Collider* other) {
  if (!IsPlayer(other)) return;
  if (LevelController* level = LevelOf(*this)) level->CrashCar();
}

// ==== FinishPoint ================================================================================

void FinishPoint::OnTriggerEnter(Collider* other) {
  if (crossed || !IsPlayer(other)) return;
  // Prefers the body's object over the collider's, which may be just one part of the car, as the
  // starting point for the search in Cross.
  const Rigidbody* body = other->attachedRigidbody();
  Cross(body ? body->gameObject() : other->gameObject());
}

void FinishPoint::Cross(GameObject& car) {
  if (crossed) return;
  // Set before the level is asked, so a refusal is final: later entries are ignored even if
  // CrossFinishLine returned false.
  crossed = true;
  if (LevelController* level = LevelOf(*this)) {
    if (!level->CrossFinishLine()) return;  // the run ended before the line
  }
  CarAction* action = car.GetComponentInParent<CarAction>();
  // When nothing from the given object upwards has a CarAction, the current player vehicle is
  // tried. If that fails too, the finish animation is still shown.
  if (!action) {
    if (VehicleController* vehicle = Vehicles(engine()).playerVehicle())
      action = vehicle->GetComponent<CarAction>();
  }
  if (action) action->FinishLevel();
  SetShown(animFinish, true);
}

// ==== Star =======================================================================================

void Star::OnTriggerEnter(Collider* other) {
  if (taken || !IsPlayer(other)) return;
  // The star remains in place for the 0.3 seconds of its rise, so without this flag another of the
  // car's colliders could start the sound and the tween again.
  taken = true;
  AudioStar();
  Transform& t = transform();
  Ref<GameObject> self(&gameObject());
  Tweens(engine())
      .LocalMoveTo(t, t.localPosition() + Vector3{0, kStarRise, 0}, kStarRiseTime)
      .OnComplete([self] {
        if (!self) return;
        Tweens(self->engine()).KillTarget(self.get());
        self->engine().Destroy(self.get());
      });
}

// ==== Coin =======================================================================================

void Coin::Start() {
  // These assignments overwrite whatever was set on the component before Start.
  picked = false;
  coinRadius = 15;
  coinCollect = 1;
  _level = LevelOf(*this);
  if (LevelController* level = _level.get()) level->AddMagnetCoin(this);
}

void Coin::OnTriggerEnter(Collider* other) {
  if (picked || !IsPlayer(other)) return;
  Collect();
}

// Works by distance to the player's car: up to 1 unit the coin is collected, beyond 15 it is left
// alone, and in between it is attached to the car and drawn in. It moves one step per call, so it
// has to be called repeatedly.
void Coin::PullByMagnet() {
  if (picked) return;
  VehicleController* vehicle = Vehicles(engine()).playerVehicle();
  if (!vehicle) return;
  Transform& car = vehicle->transform();
  const float d = Vector3::Distance(car.position(), transform().position());
  if (d <= coinCollect) {
    Collect();
    return;
  }
  if (d > coinRadius) return;
  if (!attached_) {
    // Attaching happens once. With the car as parent, localPosition below is the offset from the
    // car, so the coin keeps up while that offset shrinks.
    attached_ = true;
    transform().SetParent(&car, true);
    // Riding on the car, its trigger would join the car's body; the distance collects it now.
    if (auto* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
  }
  const Vector3 local = transform().localPosition();
  // Scaled by frame time: at 0.02 seconds the share is 0.2, so an offset of 10 becomes 8, then
  // 6.4. The cap at 1 keeps a frame longer than 0.1 seconds from throwing the coin past the car.
  const float share = std::min(1.0f, kMagnetPull * time().deltaTime);
  transform().SetLocalPosition(local - local * share);
}

// Reached from both the trigger and the magnet; the flag makes the coin count once whichever comes
// first.
void Coin::Collect() {
  if (picked) return;
  picked = true;
  AudioStar();
  // The particle system belongs to the level, not to the coin, so it can go on playing after the
  // coin is destroyed.
  if (_level && _level->coinParticle) {
    _level->coinParticle->transform().SetPosition(transform().position());  // the burst is here
    _level->coinParticle->Play();
  }
  if (auto* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
  if (_level && _level->levelModel) _level->levelModel->collectedCoin += 1;
  engine().Destroy(&gameObject());
}

// ==== Breakable boxes ============================================================================

void BoxDestructible::OnTriggerEnter(Collider* other) {
  if (broken || !IsPlayer(other)) return;
  broken = true;
  if (destroyedVersion) {
    Transform& t = transform();
    // Placed under the box's parent, not under the box itself, which is destroyed next.
    engine().Instantiate(destroyedVersion, t.position(), t.rotation(), gameObject().parent());
  }
  engine().Destroy(&gameObject());
}

void BoxBroken::Start() {
  Ref<BoxBroken> self(this);
  // As triggers the pieces no longer rest on the road and drop through it for one second before
  // removal. With a timeDuration of 2 they are gone 3 seconds after Start.
  Invoke("Loosen", timeDuration, [self] {
    if (!self) return;
    for (auto& c : self->colliders)
      if (c) c->isTrigger = true;
    self->engine().Destroy(&self->gameObject(), 1);
  });
}

// ==== Obstacle ===================================================================================

void Obstacle::OnCollisionEnter(const Collision& collision) {
  if (!IsPlayer(collision.collider)) return;
  if (crashCar) {
    // The sparks appear at the position of the body that hit, or of the colliding object when
    // there is no body, not at the contact point.
    const Vector3 at = collision.rigidbody ? collision.rigidbody->transform().position()
                                           : collision.gameObject->transform().position();
    GameObject* effect =
        engine().Instantiate(crashCar, at, Quaternion::identity(), gameObject().parent());
    if (auto* ps = effect->GetComponent<ParticleSystem>()) ps->Play();
    // Sparks live 0.8 seconds, so they have faded well before the effect object is removed.
    engine().Destroy(effect, kCrashEffectLife);
  }
  // No flag is kept here, so a further hit reports a crash again.
  if (LevelController* level = LevelOf(*this)) level->CrashCar();
}

// ==== Animator and the falling figure ============================================================

void Animator::SetBool(const std::string& name, bool value) {
  for (auto& [n, v] : bools_)
    if (n == name) {
      v = value;
      return;
    }
  bools_.emplace_back(name, value);
}

// A name that was never set reads as false, which keeps the figure standing until "die" is set.
bool Animator::GetBool(const std::string& name) const {
  for (auto& [n, v] : bools_)
    if (n == name) return v;
  return false;
}

void SpiderMan::Start() {
  animator = GetComponent<Animator>();
}

void SpiderMan::OnCollisionEnter(const Collision& collision) {
  if (hit || !IsPlayer(collision.collider)) return;
  hit = true;
  if (animator) animator->SetBool("die", true);
  // The fall takes 90 / 240 = 0.375 seconds, so the figure lies on the ground for most of this
  // delay.
  engine().Destroy(&gameObject(), kFigureRemoveDelay);
}

void SpiderMan::Update() {
  if (!animator || !animator->GetBool("die") || fallen_ >= 90) return;
  // The last step is cut so the total is exactly 90 degrees. At 0.02 seconds a frame, eighteen
  // steps of 4.8 reach 86.4 and the nineteenth adds 3.6.
  const float step = std::min(90 - fallen_, kFigureFallSpeed * time().deltaTime);
  fallen_ += step;
  transform().Rotate({step, 0, 0});
}

// ==== TrafficLights ==============================================================================

void TrafficLights::Paint(const Ref<GameObject>& light, Color c) {
  if (!light) return;
  if (auto* r = light->GetComponent<MeshRenderer>()) r->material().color = c;
}

void TrafficLights::Start() {
  Paint(redLight1, redOn);
  Paint(redLight2, redOn);
  Paint(greenLight, greenOff);
}

void TrafficLights::OnEnable() {
  // Drops a call still pending from an earlier enable, so switching the lights off and on restarts
  // the full delay and leaves one timer running.
  CancelInvoke("Green");
  Invoke("Green", delayTime, [this] {
    Paint(redLight1, redOff);
    Paint(redLight2, redOff);
    Paint(greenLight, greenOn);
  });
}
