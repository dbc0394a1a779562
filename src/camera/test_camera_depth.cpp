#include "camera/test_camera_depth.h"

#include "platform/render/render.h"

// Our renderer never makes a depth texture for a camera, so there is no mode to switch off: the
// component only takes the camera, as the scenes expect to find it there.
void TestCameraDepth::Awake() {
  m_camera = GetComponent<Camera>();
}
