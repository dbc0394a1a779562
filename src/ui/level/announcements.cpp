/*
 * Runs the timed side of the announcements and the start countdown: enabling a pop-up starts its
 * pop-in and a routine, which either hides it after its lifetime or writes the count one step at a
 * time.
 */
#include "ui/level/announcements.h"

#include "level/level_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace {

// The content pops from small to full size on real time, as pop-ups animate.
void PopIn(Engine& engine, GameObject& popup) {
  Transform* content = popup.transform().childCount() > 0 ? popup.transform().GetChild(0) : nullptr;
  if (!content) return;
  // Resetting to 0.4 on each call lets the countdown pop anew at every step, not only when it
  // opens.
  content->SetLocalScale({0.4f, 0.4f, 1});
  Tweens(engine)
      .ScaleTo(*content, 1.0f, 0.3f)
      .SetEase(Ease::OutBack)
      .SetUpdate(true)
      .SetTarget(&content->gameObject());
}

void HideDrivingControls() {
  if (LevelController::Instance) LevelController::Instance->ActionControlCanvas(false);
}

}  // namespace

void PupAnnouncement::OnEnable() {
  PopupBase::OnEnable();
  PopIn(engine(), gameObject());
  if (lifeTime > 0) StartRoutine(CloseLater());
}

Routine PupAnnouncement::CloseLater() {
  co_await WaitForSecondsRealtime(lifeTime);
  Hide();
}

void PupAMissionCompleted::OnEnable() {
  PupAnnouncement::OnEnable();
  HideDrivingControls();
}

void PupAMissionFailed::OnEnable() {
  PupAnnouncement::OnEnable();
  HideDrivingControls();
}

void PupCountDownPlay::OnEnable() {
  PopupBase::OnEnable();
  StartRoutine(Count());
}

Routine PupCountDownPlay::Count() {
  for (const std::string& step : steps) {
    if (txtCount) txtCount->text = step;
    PopIn(engine(), gameObject());
    // This wait is on game time, unlike the one in CloseLater, and the last step ends without
    // hiding the pop-up.
    co_await WaitForSeconds(stepTime);
  }
}
