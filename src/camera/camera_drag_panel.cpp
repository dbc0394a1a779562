#include "camera/camera_drag_panel.h"

#include "camera/camera_controller.h"
#include "camera/trip_camera.h"
#include "camera/trip_camera_controller.h"
#include "platform/core/game_object.h"
#include "ui/ui_manager.h"

// Every control kind of ours is an on-screen (mobile) one, so drags always reach the cameras.
void CameraDragPanel::OnDrag(PointerEventData& e) {
  if (CameraController* rig = CameraController::instance) rig->OnDrag(e);
  if (Trip_CameraController* trip = Trip_CameraController::Instance)
    if (Trip_Camera* cam = trip->Trip_Camera()) cam->OnDrag(e);
}

void CameraDragPanel::OnEndDrag(PointerEventData& e) {
  if (CameraController* rig = CameraController::instance) rig->OnEndDrag(e);
}

void CameraDragPanel::OnEnable() {
  if (UIManager* ui = UIManager::Instance)
    if (GameObject* garageDrag = ui->UIDrag.get()) garageDrag->SetActive(false);
}
