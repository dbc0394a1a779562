/*
 * Builds the level's camera objects in code and passes the level flow's camera calls on to them.
 * The intro is made first, since CameraController and Trip_CameraController both hold it; the two
 * systems, the drag panel and the main camera follow. Apart from the child views of the mix and
 * the intro, the virtual cameras start disabled, and priorities rank those that are enabled later.
 * AttachCameraZones adds trigger components to a track that is already built. The LevelCameras
 * functions reach both systems through their static instances and skip one that is absent.
 */
#include "camera/level_cameras.h"

#include "camera/camera_controller.h"
#include "camera/camera_drag_panel.h"
#include "camera/camera_holders.h"
#include "camera/fix_camera.h"
#include "camera/mixing_camera.h"
#include "camera/motions_blur.h"
#include "camera/test_camera_depth.h"
#include "camera/trigger_change_camera.h"
#include "camera/trip_camera.h"
#include "camera/trip_camera_controller.h"
#include "level/track_object_spec.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vcam/vcam.h"

namespace {

// Who wins when several views are enabled at once. The chase camera is the everyday view; a
// reversal's front view beats it; the orbit view under a drag beats both (11, back to 9 after);
// the intro and the finish shot beat everything. The rig's own chase mix sits below the chase
// camera and shows only in a level without one.
constexpr int kMixPriority = 8;
constexpr int kTripPriority = 9;
constexpr int kFrontPriority = 10;
// Equal to the chase camera's priority without a contest: CameraController raises the orbit view
// to 11 in the call that enables it and disables it in the step that puts 9 back. Both numbers are
// literals there, so a change here must be made there too.
constexpr int kOrbitRestPriority = 9;
constexpr int kIntroPriority = 12;
constexpr int kFinishPriority = 13;
constexpr int kDragPanelSortingOrder = 4;  // just under the level HUD (5)

template <class T = VirtualCamera>
T* MakeVcam(Engine& engine, const char* name, GameObject* parent, int priority, Vector3 offset,
            bool enabled) {
  GameObject* g = engine.CreateObject(name, parent);
  T* cam = g->AddComponent<T>();
  cam->priority = priority;
  cam->followOffset = offset;
  cam->SetEnabled(enabled);
  return cam;
}

// Each view goes into a holder component and the holder into the rig. CameraController skips null
// cameras, so a forgotten assignment raises no error and shows only as a view that does not
// appear.
void BuildRig(Engine& engine, GameObject& root, SequenceVirtualCamera* intro) {
  GameObject* obj = engine.CreateObject("CameraController", &root);
  CameraController* rig = obj->AddComponent<CameraController>();
  rig->blendListCamera = intro;

  // Chase/flying mix: the chase view low behind the car, the flying view off its left flank.
  MixingCamera* mixing = obj->AddComponent<MixingCamera>();
  auto* mix = MakeVcam<MixingVirtualCamera>(engine, "MixingCamera", obj, kMixPriority, {}, false);
  mix->blendTime = 0.6f;
  // The extension sits on the mix itself, not on a child, so the boost moves one offset whichever
  // child has the weight.
  mixing->offset = mix->gameObject().AddComponent<CameraOffset>();
  VirtualCamera* chase = MakeVcam(engine, "TPSCamera", &mix->gameObject(), 0, {0, 2.3f, -6}, true);
  chase->lookAtOffset = {0, 1, 0};
  chase->gameObject().AddComponent<TPSCamera>()->tpsCamera = chase;
  VirtualCamera* flying =
      MakeVcam(engine, "FlyingCarCamera", &mix->gameObject(), 0, {-9, 3.5f, 1.5f}, true);
  flying->fieldOfView = 55;
  flying->positionDamping = 0.3f;
  flying->gameObject().AddComponent<FlyingCarCamera>()->flyCarCamera = flying;
  // The order matters: CameraController::Init resets the weights by index, 0 for the chase view
  // and 1 for the flying view.
  mix->AddChild(chase, 1);
  mix->AddChild(flying, 0);
  mixing->mixingCamera = mix;
  mixing->virtualCamera[0] = chase;
  mixing->virtualCamera[1] = flying;
  rig->mixingCamera = mixing;

  // Front views for reversing: low ahead of the car, to one side, looking back at it.
  auto front = [&](const char* name, float side) {
    // The side is the x of the follow offset, so -2.2 puts the camera on the car's left and 2.2 on
    // its right.
    VirtualCamera* cam = MakeVcam(engine, name, obj, kFrontPriority, {side, 1.2f, 4.5f}, false);
    cam->blendTime = 0.5f;
    CameraOffset* offset = cam->gameObject().AddComponent<CameraOffset>();
    // Must match the 0.5 that CameraController::BoostOffsets returns to after a boost, or the view
    // would settle somewhere else than it started.
    offset->m_Offset = {0, 0, 0.5f};
    return std::pair{cam, offset};
  };
  auto [left, leftOffset] = front("FontLeftCamera", -2.2f);
  ::FontLeftCamera* l = left->gameObject().AddComponent<::FontLeftCamera>();
  l->fontLeftCamera = left;
  l->offset = leftOffset;
  rig->FontLeftCamera = l;
  auto [right, rightOffset] = front("FontRightCamera", 2.2f);
  ::FontRightCamera* r = right->gameObject().AddComponent<::FontRightCamera>();
  r->fontRightCamera = right;
  r->offset = rightOffset;
  rig->FontRightCamera = r;

  auto* orbit =
      MakeVcam<FreeLookVirtualCamera>(engine, "FreeLookCamera", obj, kOrbitRestPriority, {}, false);
  orbit->blendTime = 0.4f;
  orbit->positionDamping = 0.2f;
  FreeLookCamera* holder = orbit->gameObject().AddComponent<FreeLookCamera>();
  holder->freeLook = orbit;
  rig->freeLookCamera = holder;

  // Finish: off the car's front-left, swinging round slowly as it drifts to a stop.
  VirtualCamera* finish =
      MakeVcam(engine, "FinishCamera", obj, kFinishPriority, {-4, 1.6f, 4.5f}, false);
  finish->positionDamping = 0.8f;
  finish->blendTime = 1.2f;
  rig->finishCamera = finish;
}

// Returned disabled; CameraController::Init enables it and gives it the car as target.
SequenceVirtualCamera* BuildIntro(Engine& engine, GameObject& root) {
  auto* intro =
      MakeVcam<SequenceVirtualCamera>(engine, "IntroCamera", &root, kIntroPriority, {}, false);
  // Three shots around the waiting car, ending close behind it where the chase view picks up.
  struct ShotSpec {
    const char* name;
    Vector3 offset;
    float hold, blend;
  };
  // The first shot has none before it to blend from, hence its 0. These times do not end the intro
  // for CameraController, which switches it off by its own timer, 3.5 s after the hand-over by
  // default; longer shots need that timer raised as well.
  const ShotSpec shots[] = {{"IntroFront", {5, 1.1f, 7}, 0.7f, 0},
                            {"IntroSide", {-6, 2.5f, -1}, 0.6f, 1.0f},
                            {"IntroBack", {0, 3, -8}, 0.6f, 1.0f}};
  for (const ShotSpec& s : shots) {
    VirtualCamera* cam = MakeVcam(engine, s.name, &intro->gameObject(), 0, s.offset, true);
    // Without damping a shot stands at its offset at once instead of trailing in from another
    // pose.
    cam->positionDamping = 0;
    cam->aimDamping = 0;
    intro->AddShot(cam, s.hold, s.blend);
  }
  return intro;
}

void BuildTrip(Engine& engine, GameObject& root, SequenceVirtualCamera* intro) {
  GameObject* camObj = engine.CreateObject("Trip_Camera", &root);
  VirtualCamera* pass = camObj->AddComponent<VirtualCamera>();  // no targets: its own pose
  pass->priority = kTripPriority;
  pass->SetEnabled(false);
  Trip_Camera* trip = camObj->AddComponent<Trip_Camera>();
  trip->SetEnabled(false);  // Init hands it the car; the intro plays first

  GameObject* ctlObj = engine.CreateObject("Trip_CameraController", &root);
  Trip_CameraController* ctl = ctlObj->AddComponent<Trip_CameraController>();
  ctl->trip_Camera = trip;
  ctl->startCam = intro;
}

void BuildDragPanel(Engine& engine, GameObject& root) {
  GameObject* canvas = engine.CreateObject("CameraDrag", &root);
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>()->sortingOrder = kDragPanelSortingOrder;
  GameObject* panel = engine.CreateObject("DragPanel", canvas);
  RectTransform* rt = panel->AddComponent<RectTransform>();
  // Anchors on opposite corners with a zero size delta stretch the panel over the whole canvas at
  // any resolution.
  rt->SetAnchors({0, 0}, {1, 1});
  rt->SetSizeDelta({0, 0});
  Image* image = panel->AddComponent<Image>();
  // Fully transparent, so the panel can take drags without covering the picture.
  image->color = Color::clear();
  panel->AddComponent<CameraDragPanel>();
}

}  // namespace

void BuildLevelCameras(Engine& engine, GameObject& levelRoot) {
  Engine::ConstructionScope scope(engine);
  // Has to come first, because both camera systems store this pointer while they are built.
  SequenceVirtualCamera* intro = BuildIntro(engine, levelRoot);
  BuildTrip(engine, levelRoot, intro);
  BuildRig(engine, levelRoot, intro);
  BuildDragPanel(engine, levelRoot);

  GameObject* main = engine.CreateObject("Main Camera", &levelRoot);
  main->tag = "MainCamera";
  Camera* camera = main->AddComponent<Camera>();
  camera->fieldOfView = 60;
  camera->farClipPlane = 1500;
  camera->depth = 0;
  main->AddComponent<CameraBrain>();
  main->AddComponent<TestCameraDepth>();

  // Speed lines streaming past the lens while the boost is held.
  GameObject* blast = engine.CreateObject("SpeedBlast", main);
  // The emitter sits 7 units ahead and is turned round to face the lens. At speed 28 a particle
  // covers 28 * 0.25 = 7 units in its lifetime, so it dies about level with the camera; change
  // distance, speed or lifetime together. At 90 per second some 22 are alive at once.
  blast->transform().SetLocalPosition({0, 0, 7});
  blast->transform().SetLocalEulerAngles({0, 180, 0});
  ParticleSystem* lines = blast->AddComponent<ParticleSystem>();
  lines->startLifetime = 0.25f;
  lines->startSpeed = 28;
  lines->startSize = 0.06f;
  lines->startColor = Color{1, 1, 1, 0.55f};
  lines->rateOverTime = 90;
  lines->shapeAngle = 4;
  lines->shapeRadius = 3.5f;
  // Starts inactive so that no lines show before a boost; the blur component gets the object to
  // switch.
  blast->SetActive(false);
  MotionsBlur* blur = main->AddComponent<MotionsBlur>();
  blur->speedBlast = blast;
  blur->isActiveBlur = true;
  Vcams(engine);  // in the frame from now on
}

// Runs over the specs the track builder left on the objects and copies the settings out of them,
// so a later change to a spec does not reach its zone.
void AttachCameraZones(GameObject& trackRoot) {
  for (TrackObjectSpec* spec : trackRoot.GetComponentsInChildren<TrackObjectSpec>(true)) {
    GameObject& g = spec->gameObject();
    const TrackObject& data = spec->data;
    if (data.kind == TrackObjectKind::TriggerChangeCamera) {
      // A zone that already has its component is left as it is, so a second call on the same track
      // adds no duplicate and does not reset its settings.
      if (g.GetComponent<TriggerChangeCamera>()) continue;
      TriggerChangeCamera* zone = g.AddComponent<TriggerChangeCamera>();
      zone->type = data.type;
      zone->timeSlow = data.timeSlow;
    } else if (data.kind == TrackObjectKind::FixCamera) {
      if (g.GetComponent<FixCamera>()) continue;
      g.AddComponent<FixCamera>()->addForce = data.addForce;
    }
  }
}

// CameraController::Update does nothing until this has been called with true. Switching it off
// again stops the selection only: routines and tweens already started run on.
void LevelCamerasCheckCamera(bool on) {
  if (CameraController* rig = CameraController::instance) rig->SetCheckCamera(on);
  if (Trip_CameraController* trip = Trip_CameraController::Instance)
    if (Trip_Camera* cam = trip->Trip_Camera()) cam->SetCheckCamera(on);
}

// The rig also puts the engine's time scale back to 1 here, so the call ends slow motion along
// with the camera change.
void LevelCamerasSetDefault() {
  if (CameraController* rig = CameraController::instance) rig->SetDefaulCamera();
  if (Trip_CameraController* trip = Trip_CameraController::Instance) trip->SetDefaulCamera();
}

// The rig lets go of the car one frame later, in a routine, so its chase targets are still set
// when this returns.
void LevelCamerasFinishDrift() {
  if (CameraController* rig = CameraController::instance) rig->FinishDiftCar();
  if (Trip_CameraController* trip = Trip_CameraController::Instance) trip->FinishDiftCar();
}

// The rig's finish view has the highest priority here, 13, so it wins over whatever is still
// enabled, an orbit view under a drag included.
void LevelCamerasFinishLevelCamera() {
  if (CameraController* rig = CameraController::instance) rig->FinishLevelCamera();
  if (Trip_CameraController* trip = Trip_CameraController::Instance) trip->FinishLevelCamera();
}
