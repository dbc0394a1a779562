/*
 * Turns camera settings and the owner's transform into matrices, screen positions and layer tests,
 * and finds the cameras in use. Everything is computed on each call from the current screen size
 * and transform, with nothing cached. The pixel rectangle feeds the aspect ratio, which in turn
 * feeds both the projection matrix and the viewport mapping.
 */
#include <algorithm>
#include <cmath>

#include "platform/app/application.h"
#include "platform/render/render.h"

Rect Camera::pixelRect() const {
  const Application& app = engine().application();
  float w = static_cast<float>(std::max(app.screenWidth, 0)),
        h = static_cast<float>(std::max(app.screenHeight, 0));
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
  Rect r = pixelRect();
  // An empty viewport, as with a zero-sized screen, gives 1, so the callers that divide by the
  // aspect never divide by zero.
  return r.width > 0 && r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
  if (orthographic) {
    float h = orthographicSize, w = orthographicSize * aspect();
    return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  // The game's cameras look along +z; OpenGL's look down -z, hence the flip after the inverse.
  Matrix4x4 view =
      Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::one()).inverse();
  Matrix4x4 flip;
  flip.at(2, 2) = -1;
  return flip * view;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  // Undoes position and rotation only; the transform's scale plays no part, just as in
  // worldToCameraMatrix.
  Vector3 local = Quaternion::Inverse(transform().rotation()) * (world - transform().position());
  float x, y;
  if (orthographic) {
    float h = orthographicSize > 0 ? orthographicSize : 1.0f;
    x = local.x / (h * aspect());
    y = local.y / h;
  } else {
    // A point on the camera plane or behind it has no place on screen; keep it finite.
    float z = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
    float t = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    if (!(t > 0)) t = 1;
    x = local.x / (z * t * aspect());
    y = local.y / (z * t);
  }
  // Maps -1..1 to 0..1. With a 90 degree field of view (t = 1) and aspect 2, local (10, 0, 10)
  // gives x = 0.5 and so 0.75 across, 0.5 up. Behind the camera z is negative and x and y come out
  // mirrored, so check z before using them.
  return {x * 0.5f + 0.5f, y * 0.5f + 0.5f, local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 v = WorldToViewportPoint(world);
  Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

bool Camera::Culls(const GameObject& obj) const {
  int layer = obj.layer();
  // Shifting by a count outside 0..31 would be undefined, so such layers count as not drawn.
  if (layer < 0 || layer > 31) return true;
  return (static_cast<unsigned>(cullingMask) & (1u << layer)) == 0;
}

Camera* Camera::main(Engine& engine) {
  for (GameObject* g : engine.FindGameObjectsWithTag("MainCamera"))
    for (Camera* c : g->GetComponents<Camera>())
      if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras(Engine& engine) {
  std::vector<Camera*> out = engine.FindObjectsOfType<Camera>();
  std::erase_if(out, [](Camera* c) { return !c->isActiveAndEnabled(); });
  // Stable, so cameras of equal depth keep the order in which they were found.
  std::stable_sort(out.begin(), out.end(),
                   [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}
