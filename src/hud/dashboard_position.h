#pragma once
// DashboardPosition: puts the on-screen drive controls on the side the player chose. The right
// hand layout mirrors the control group and draws each control unmirrored inside it; screens
// narrower than 1.7:1 get the controls at 0.7 scale.

#include "game/player_model.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class GameObject;

class DashboardPosition : public Component {
 public:
  Ref<GameObject> ControlGroup;  // its children are the drive controls

  void ChangePosition(PlayerModel::DriveDirect rtl);  // the side, then the narrow-screen scale
  void Start() override;                              // the record's side

  static Vector3 SideScale(Vector3 scale,
                           PlayerModel::DriveDirect rtl);  // (-|x|, |y|, 1) or (|x|, |y|, 1)
  static bool IsNarrow(float width, float height);         // width / height below 1.7
};
