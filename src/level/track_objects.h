#pragma once
// The components that bring a built track's objects to life. Each reacts only to the player's
// car (tag "Player", on the collider's object or on its body's object) and reaches the level
// controller among its parents; a missing controller or manager only skips that call.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/template.h"

class BoxCollider;
class Collider;
class GameObject;
class LevelController;
class MeshRenderer;

// ==== Bringing a track to life ===================================================================

// Adds the behaviour components to a tree made by BuildTrack, reading each object's
// TrackObjectSpec. Returns how many components it added.
int AddTrackObjects(GameObject& trackRoot);
bool IsPlayer(const Collider* other);  // the collider belongs to the player's car

// ==== Components =================================================================================

class CheckPoint : public Component {
 public:
  Ref<GameObject> normalParticle;  // shown before the pass
  Ref<GameObject> activeParticle;  // shown, with its particle effect, at the pass
  Ref<GameObject> roundCheck;      // hidden at the pass
  bool passed = false;             // fired already (its object is also deactivated)

  void OnTriggerEnter(Collider* other) override;
  void Pass();  // what the car's entry does
};

class FailPoint : public Component {
 public:
  void OnTriggerEnter(Collider* other) override;
};

class FinishPoint : public Component {
 public:
  Ref<GameObject> animFinish;  // shown when the car crosses
  bool crossed = false;        // acts once

  void OnTriggerEnter(Collider* other) override;
  void Cross(GameObject& car);  // what the car's entry does
};

class StartPoint : public Component {};  // marks the object tagged "StartPoint"

class Star : public Component {
 public:
  bool taken = false;

  void OnTriggerEnter(Collider* other) override;
};

class Coin : public Component {
 public:
  Ref<LevelController> _level;  // found among the parents at start
  float coinRadius = 15;        // the magnet's reach
  float coinCollect = 1;        // picked up within this distance of the car
  bool picked = false;

  void Start() override;  // also hands the coin to its level, which pulls it while the magnet is on
  void OnTriggerEnter(Collider* other) override;
  void Collect();
  // One frame of the magnet: collected within coinCollect of the car, pulled in within
  // coinRadius. Its level calls it every frame while the magnet is on, for each coin still there:
  // with the magnet off (most runs) no coin costs the frame anything.
  void PullByMagnet();

 private:
  bool attached_ = false;  // made a child of the car by the magnet
};

class BoxDestructible : public Component {
 public:
  Template destroyedVersion;  // the broken box, built where the box stood
  bool broken = false;

  void OnTriggerEnter(Collider* other) override;
};

class BoxBroken : public Component {
 public:
  float timeDuration = 2;                   // seconds the pieces stay solid
  std::vector<Ref<BoxCollider>> colliders;  // turned into triggers, then the pieces go

  void Start() override;
};

class Obstacle : public Component {
 public:
  Template crashCar;  // the crash effect, with a particle system

  void OnCollisionEnter(const Collision& collision) override;
};

// A very small animator: named bools, as the falling character's "die".
class Animator : public Component {
 public:
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, bool>> bools_;
};

// Tips the figure over once "die" is set.
class SpiderMan : public Component {
 public:
  Ref<Animator> animator;  // the object's own, taken at start
  bool hit = false;

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;

 private:
  float fallen_ = 0;  // degrees tipped so far
};

class TrafficLights : public Component {
 public:
  Ref<GameObject> redLight1, redLight2, greenLight;
  float delayTime = 4.8f;
  Color redOff{0.3f, 0, 0, 1}, redOn{1, 0, 0, 1};
  Color greenOff{0, 0.3f, 0, 1}, greenOn{0, 1, 0, 1};

  void Start() override;
  void OnEnable() override;

 private:
  static void Paint(const Ref<GameObject>& light, Color c);
};
