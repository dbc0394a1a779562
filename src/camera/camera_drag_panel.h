#pragma once
// CameraDragPanel: a full-screen, invisible UI panel under the level HUD that passes the player's
// drags on the open screen to both camera systems (the rig's orbit view, the chase camera's orbit).

#include "platform/core/component.h"
#include "platform/ui/ui.h"

class CameraDragPanel : public Component, public IDragHandler, public IEndDragHandler {
 public:
  void OnDrag(PointerEventData& e) override;     // to CameraController and Trip_Camera
  void OnEndDrag(PointerEventData& e) override;  // to CameraController
  // The garage's drag surface sits in the UI canvas above the level HUD and would take every
  // drag; its camera is gone in a level, so it is switched off (opening the garage turns it on).
  void OnEnable() override;
};
