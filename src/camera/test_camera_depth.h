#pragma once
// TestCameraDepth: switches off the depth texture of the engine camera beside it.

#include "platform/core/component.h"

class Camera;

class TestCameraDepth : public Component {
 public:
  Camera* m_camera = nullptr;  // set at Awake: the camera on the same object, if any
  void Awake() override;
};
