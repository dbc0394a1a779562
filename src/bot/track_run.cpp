/*
 * Runs one track in an engine of its own, without a level: the constructor builds the track, puts
 * a watcher on each checkpoint, finish, fail point and obstacle, places the car and starts the
 * autopilot. Each Step ticks one fixed frame, during which the watchers call Record. The outcome
 * is then read from the recorded events.
 */
#include "bot/track_run.h"

#include "level/track_builder.h"
#include "level/track_object_spec.h"
#include "level/track_objects.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kCarAboveStart = 0.2f;  // as the game places the car

// The collider that touches may sit on an untagged child of the car, so the object of its
// rigidbody is checked as well.
bool FromPlayer(const Collider* other) {
  if (!other) return false;
  if (other->gameObject().CompareTag("Player")) return true;
  const Rigidbody* body = other->attachedRigidbody();
  return body && body->gameObject().CompareTag("Player");
}

// Tells the run when the player's car enters its object's trigger.
class TriggerWatch : public Component {
 public:
  TriggerWatch(TrackRun& run, TrackObjectKind kind, int index)
      : run_(run), kind_(kind), index_(index) {}
  void OnTriggerEnter(Collider* other) override {
    if (FromPlayer(other)) run_.Record(kind_, index_);
  }
  // Solid objects report a collision instead of a trigger, and both end in the same kind of event.
  void OnCollisionEnter(const Collision& collision) override {
    if (FromPlayer(collision.collider)) run_.Record(kind_, index_);
  }

 private:
  // A plain reference: the run must stay at the same address for as long as its engine ticks.
  TrackRun& run_;
  TrackObjectKind kind_;
  int index_;
};

}  // namespace

TrackRun::TrackRun(const Track& track, const VehicleSpec& spec, AutopilotSettings settings)
    : engine_(std::make_unique<Engine>()) {
  Engine& e = *engine_;
  Physics(e);
  root_ = e.Instantiate(BuildTrackTemplate(track));
  int counts[4] = {0, 0, 0, 0};
  for (TrackObjectSpec* s : root_->GetComponentsInChildren<TrackObjectSpec>(true)) {
    // Stays -1 for kinds that are not watched.
    int slot = -1;
    switch (s->data.kind) {
      case TrackObjectKind::CheckPoint:
        slot = 0;
        break;
      case TrackObjectKind::FinishPoint:
        slot = 1;
        break;
      case TrackObjectKind::FailPoint:
        slot = 2;
        break;
      case TrackObjectKind::Obstacle:
        slot = 3;
        break;
      default:
        break;
    }
    if (slot < 0) continue;
    // Each kind counts from 0 on its own, in the order the search returns them: the second
    // checkpoint gets index 1 even if an obstacle lies between.
    s->gameObject().AddComponent<TriggerWatch>(*this, s->data.kind, counts[slot]++);
  }
  checkpoints_ = counts[0];
  // The game's own behaviour after the watchers, which so hear each entry first (a checkpoint
  // deactivates its object at once). Without a level controller it only acts on the track.
  AddTrackObjects(*root_);

  // These values hold when the track has no start point.
  Vector3 at;
  Quaternion facing = Quaternion::identity();
  if (Transform* objects = root_->transform().Find("Objects")) {
    if (Transform* start = objects->Find("StartPoint")) {
      at = start->position();
      facing = start->rotation();
    }
  }
  GameObject* obj =
      e.Instantiate(MakeCarTemplate(spec), at + Vector3(0, kCarAboveStart, 0), facing);
  car_ = Vehicles(e).RegisterPlayerVehicle(obj);
  if (car_) car_->topSpeed = spec.topSpeed;
  pilot_ = &Autopilots(e);
  pilot_->settings = settings;
  pilot_->Drive(track.drivingLine, &root_->transform());
}

TrackRun::~TrackRun() = default;

// time_ moves on after the tick, so an event in the first frame carries time 0.
void TrackRun::Step() {
  engine_->Tick(kFrame);
  time_ += kFrame;
}

// The limit is on the total time of the run, not of this call: after 10 s, RunUntilDone(10) takes
// no further step. A finish and a failure in the same frame still return true.
bool TrackRun::RunUntilDone(float maxSeconds) {
  while (time_ < maxSeconds && !finished() && !failed()) Step();
  return finished();
}

// Entries are not merged, so passing a gate twice can leave two events.
void TrackRun::Record(TrackObjectKind kind, int index) {
  events_.push_back({kind, index, time_, pilot_ ? pilot_->progress() : 0});
}

bool TrackRun::finished() const {
  for (const GateEvent& e : events_)
    if (e.kind == TrackObjectKind::FinishPoint) return true;
  return false;
}

// Touching an obstacle ends the run just as a fail point does.
bool TrackRun::failed() const {
  for (const GateEvent& e : events_)
    if (e.kind == TrackObjectKind::FailPoint || e.kind == TrackObjectKind::Obstacle) return true;
  return false;
}
