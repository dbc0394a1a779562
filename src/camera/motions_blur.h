#pragma once
// MotionsBlur: shows a speed-lines object while the boost button is held.

#include "platform/core/component.h"
#include "platform/core/object.h"

class GameObject;

class MotionsBlur : public Component {
 public:
  Ref<GameObject> speedBlast;  // shown while boosting
  bool isActiveBlur = false;   // true: hidden and may be shown

  void EnableBlur() {}  // kept for the buttons that call them; the boost input decides
  void DisableBlur() {}
  void FixedUpdate() override;
};
