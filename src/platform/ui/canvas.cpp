#include <cmath>

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

// ---- CanvasScaler ------------------------------------------------------------------------------

float CanvasScaler::ScaleFor(Vector2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize)
    return std::isfinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1.0f;
  // A headless run may report a 0 x 0 screen; scale 1 keeps the layout at the design size.
  if (!(screen.x > 0 && screen.y > 0 && referenceResolution.x > 0 && referenceResolution.y > 0))
    return 1.0f;
  // Blending in log space makes 0.5 a true middle: 2x wider and 2x shorter gives scale 1.
  float logWidth = std::log2(screen.x / referenceResolution.x);
  float logHeight = std::log2(screen.y / referenceResolution.y);
  return std::exp2(Mathf::LerpUnclamped(logWidth, logHeight, Mathf::Clamp01(matchWidthOrHeight)));
}

// ---- Canvas ------------------------------------------------------------------------------------

bool Canvas::isRootCanvas() const {
  for (GameObject* g = gameObject().parent(); g; g = g->parent())
    if (g->GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() const {
  Canvas* top = const_cast<Canvas*>(this);
  for (GameObject* g = gameObject().parent(); g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) top = c;
  return top;
}

void Canvas::Refresh() {
  if (!isRootCanvas()) return;
  const Application& app = engine().application();
  Vector2 screen{static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight)};
  auto* scaler = GetComponent<CanvasScaler>();
  float s = scaler ? scaler->ScaleFor(screen) : 1.0f;
  Vector2 size;
  if (screen.x > 0 && screen.y > 0) {
    size = screen / s;
  } else if (scaler && scaler->uiScaleMode == ScaleMode::ScaleWithScreenSize) {
    size = scaler->referenceResolution;
  }
  scaleFactor_ = s;
  RectTransform& rt = UiRect(gameObject());
  // The canvas drives its own rectangle; writes happen only on a change so the children's
  // layouts stay settled from frame to frame.
  if (!(rt.anchorMin() == Vector2{}) || !(rt.anchorMax() == Vector2{})) rt.SetAnchors({}, {});
  if (!(rt.pivot() == Vector2{0.5f, 0.5f})) rt.SetPivot({0.5f, 0.5f});
  if (!(rt.sizeDelta() == size)) rt.SetSizeDelta(size);
  Transform& t = transform();
  if (!(t.localScale() == Vector3{s, s, s})) t.SetLocalScale({s, s, s});
  if (!(t.localRotation() == Quaternion::identity())) t.SetLocalRotation(Quaternion::identity());
  Vector3 center{size.x * s * 0.5f, size.y * s * 0.5f, 0};
  Vector3 at = t.position();
  if (std::fabs(at.x - center.x) > 1e-4f || std::fabs(at.y - center.y) > 1e-4f || at.z != 0)
    t.SetPosition(center);
}

void Canvas::OnEnable() {
  Ui(engine()).Register(this);
  Refresh();
}

void Canvas::OnDisable() {
  if (auto* ui = engine().GetSystem<UiInput>()) ui->Unregister(this);
}

// ---- CanvasGroup -------------------------------------------------------------------------------

namespace {
// Visits the enabled groups from obj upwards, stopping after one that ignores its parents.
template <class F>
void ForEachGroup(const GameObject& obj, F&& f) {
  for (const GameObject* g = &obj; g; g = g->parent()) {
    bool stop = false;
    for (CanvasGroup* cg : g->GetComponents<CanvasGroup>()) {
      if (!cg->enabled()) continue;
      f(*cg);
      stop = stop || cg->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

float GroupAlpha(const GameObject& obj) {
  float a = 1;
  ForEachGroup(obj, [&](const CanvasGroup& g) {
    a *= std::isnan(g.alpha) ? 0.0f : Mathf::Clamp01(g.alpha);
  });
  return a;
}

bool GroupsAllowInteraction(const GameObject& obj) {
  bool ok = true;
  ForEachGroup(obj, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
  return ok;
}

bool GroupsBlockRaycasts(const GameObject& obj) {
  bool ok = true;
  ForEachGroup(obj, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
  return ok;
}
