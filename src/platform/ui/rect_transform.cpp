/*
 * Computes UI rectangles lazily from anchors, pivot and size, and keeps them in step with the
 * Transform and the parent rect. Readers that depend on the layout settle it first through Sync,
 * which compares the Transform version and the parent's stamp with those of the last layout.
 * Setters settle, change a field, then lay out again. A rectangle that really changed gets a new
 * stamp and passes the change down to its children. Screen conversions build on the settled
 * rectangle and the object's world matrix.
 */
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace {
// Stamps only need to differ from every earlier one; the UI runs on the main thread.
uint64_t NextStamp() {
  // The first stamp handed out is 1, which leaves 0 free to mean that there is no parent rect.
  static uint64_t last = 0;
  return ++last;
}

float Axis(Vector2 v, int axis) {
  return axis == 0 ? v.x : v.y;
}
void SetAxis(Vector2& v, int axis, float value) {
  (axis == 0 ? v.x : v.y) = value;
}
}  // namespace

// ---- settling ----------------------------------------------------------------------------------

void RectTransform::Sync() const {
  GameObject* parentObj = gameObject().parent();
  const RectTransform* parent = parentObj ? parentObj->GetComponent<RectTransform>() : nullptr;
  // The parent's own Sync may reach this rect through PropagateToChildren. The checks below then
  // find everything current and return.
  if (parent) parent->Sync();  // parents settle first: this rect hangs off theirs
  ObjectId pid = parentObj ? parentObj->id() : ObjectId{};
  uint64_t pstamp = parent ? parent->stamp_ : 0;
  const Transform& t = transform();
  // A fresh rect starts at anchored (0, 0) unless its Transform was placed before it came
  // (an object instantiated at a position): then that place is kept.
  bool moved = laidOut_ ? t.version() != transformVersion_ : t.version() != 0;
  // A stamp follows the parent's rectangle, not its position: a parent that merely moves carries
  // its children along without a new layout.
  bool parentChanged = !laidOut_ || pid != parentId_ || pstamp != parentStamp_;
  if (!moved && !parentChanged) return;
  if (moved) {
    // Someone placed the Transform: its x/y is the truth. After a re-parent the reference point
    // to measure from is the new parent's; otherwise the one the old position was made with.
    Vector2 ref = (!laidOut_ || pid != parentId_) ? AnchorReference(parent) : anchorRef_;
    // Going back from local x/y to the anchored position is the inverse of what Layout does, so
    // Layout then reproduces the place that was set. When only the parent changed, this step is
    // skipped: the anchored position stays and x/y is derived anew.
    Vector3 lp = t.localPosition();
    anchoredPosition_ = Vector2{lp.x, lp.y} - ref;
  }
  uint64_t before = stamp_;
  Layout(parent);
  if (stamp_ != before) PropagateToChildren();
}

// The pivot picks the point between the two anchors. With a parent spanning x -100..100, anchors
// 0.25 and 0.75 and pivot 0, the reference is -100 + 200 * 0.25 = -50; with pivot 1 it is 50. The
// parent must be settled already, since its stored rect is read directly.
Vector2 RectTransform::AnchorReference(const RectTransform* parent) const {
  Rect prect = parent ? parent->rect_ : Rect{};
  Vector2 psize{prect.width, prect.height};
  return prect.min() +
         Vector2::Scale(psize, anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_));
}

void RectTransform::Layout(const RectTransform* parent) const {
  Rect prect = parent ? parent->rect_ : Rect{};
  Vector2 psize{prect.width, prect.height};
  // The anchors' share of the parent plus sizeDelta: in a parent 200 wide, anchors 0.25 and 0.75
  // with sizeDelta 20 give 100 + 20 = 120. With pivot 0.5 the rect then runs from -60 to 60.
  Vector2 sz = Vector2::Scale(psize, anchorMax_ - anchorMin_) + sizeDelta_;
  Rect r{-pivot_.x * sz.x, -pivot_.y * sz.y, sz.x, sz.y};
  anchorRef_ = AnchorReference(parent);
  Transform& t = transform();
  Vector3 lp = t.localPosition();
  Vector3 want{anchorRef_.x + anchoredPosition_.x, anchorRef_.y + anchoredPosition_.y, lp.z};
  if (!(want == lp)) t.SetLocalPosition(want);
  // Taken after the write above, so that this layout's own move is not later mistaken for someone
  // else placing the Transform.
  transformVersion_ = t.version();
  // The stamp changes only with the rectangle itself. A plain move keeps it, and the children are
  // left alone.
  if (!laidOut_ || !(r == rect_)) {
    rect_ = r;
    stamp_ = NextStamp();
  }
  GameObject* parentObj = gameObject().parent();
  parentId_ = parentObj ? parentObj->id() : ObjectId{};
  parentStamp_ = parent ? parent->stamp_ : 0;
  laidOut_ = true;
}

void RectTransform::Relayout() {
  uint64_t before = stamp_;
  Layout(parentRectTransform());
  if (stamp_ != before) PropagateToChildren();
}

// Children that already recorded the current stamp are skipped. A child whose own rect changes in
// turn goes on to its children, so the change travels down just as far as it matters.
void RectTransform::PropagateToChildren() const {
  for (auto& child : gameObject().children())
    if (auto* rt = child->GetComponent<RectTransform>(); rt && rt->parentStamp_ != stamp_)
      rt->Sync();
}

void RectTransform::Awake() {
  Sync();
}

// ---- layout values -----------------------------------------------------------------------------

Vector2 RectTransform::anchorMin() const {
  return anchorMin_;
}
Vector2 RectTransform::anchorMax() const {
  return anchorMax_;
}
Vector2 RectTransform::pivot() const {
  return pivot_;
}
Vector2 RectTransform::sizeDelta() const {
  return sizeDelta_;
}

Vector2 RectTransform::anchoredPosition() const {
  Sync();
  return anchoredPosition_;
}

void RectTransform::SetAnchorMin(Vector2 v) {
  // Settling comes before the change in this and the other setters. Otherwise Layout would
  // overwrite a Transform move that has not been adopted yet, or work from a stale parent rect.
  Sync();
  anchorMin_ = v;
  Relayout();
}

void RectTransform::SetAnchorMax(Vector2 v) {
  Sync();
  anchorMax_ = v;
  Relayout();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  Sync();
  anchorMin_ = min;
  anchorMax_ = max;
  Relayout();
}

void RectTransform::SetPivot(Vector2 v) {
  Sync();
  pivot_ = v;
  Relayout();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  Sync();
  anchoredPosition_ = v;
  Relayout();
}

void RectTransform::SetSizeDelta(Vector2 v) {
  Sync();
  sizeDelta_ = v;
  Relayout();
}

Vector2 RectTransform::offsetMin() const {
  Sync();
  return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
  Sync();
  return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::SetOffsetMin(Vector2 v) {
  // Moves the lower-left corner only: the upper-right one stays where it is.
  Vector2 offset = v - offsetMin();
  // With size 100, pivot 0.5 and anchored position 0, the offsets are -50 and 50. Setting the
  // lower one to -30 gives an offset of 20, size 80 and position 10: the corners are now at -30
  // and, as before, 50.
  sizeDelta_ -= offset;
  anchoredPosition_ += Vector2::Scale(offset, Vector2::one() - pivot_);
  Relayout();
}

void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  // The mirror case, with the lower-left corner fixed. Raising the upper offset from 50 to 70
  // makes size 100 into 120 and, with pivot 0.5, moves the position by 10, so the lower offset
  // stays at -50.
  sizeDelta_ += offset;
  anchoredPosition_ += Vector2::Scale(offset, pivot_);
  Relayout();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float sz) {
  Sync();
  int a = static_cast<int>(axis);
  Rect prect = parentRect();
  float parentSize = a == 0 ? prect.width : prect.height;
  // Takes the anchors' share off the wanted size: 150 in a parent 200 wide with anchors 0 and 1
  // needs a sizeDelta of -50. The other axis keeps its value.
  SetAxis(sizeDelta_, a, sz - parentSize * (Axis(anchorMax_, a) - Axis(anchorMin_, a)));
  Relayout();
}

// ---- rectangles --------------------------------------------------------------------------------

Rect RectTransform::rect() const {
  Sync();
  return rect_;
}

Vector2 RectTransform::size() const {
  Rect r = rect();
  return {r.width, r.height};
}

Rect RectTransform::rectInParent() const {
  Rect r = rect();
  Vector3 lp = transform().localPosition();
  return {r.x + lp.x, r.y + lp.y, r.width, r.height};
}

RectTransform* RectTransform::parentRectTransform() const {
  GameObject* p = gameObject().parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
  RectTransform* p = parentRectTransform();
  return p ? p->rect() : Rect{};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  Rect r = rect();
  Matrix4x4 m = transform().localToWorldMatrix();
  out[0] = m.MultiplyPoint({r.x, r.y, 0});
  out[1] = m.MultiplyPoint({r.x, r.y + r.height, 0});
  out[2] = m.MultiplyPoint({r.x + r.width, r.y + r.height, 0});
  out[3] = m.MultiplyPoint({r.x + r.width, r.y, 0});
}

// For a turned rect the box is larger than the rect itself: a square of 100 turned by 45 degrees
// gives a box about 141 wide.
Rect RectTransform::worldRect() const {
  Vector3 c[4];
  GetWorldCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (int i = 1; i < 4; ++i) {
    x0 = std::min(x0, c[i].x);
    x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y);
    y1 = std::max(y1, c[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ScreenToLocal(Vector2 screen, Vector2& local) const {
  Sync();
  // Screen rays run along z, so a local point (u, v, 0) lands on screen at the x/y rows of the
  // local-to-world matrix. Solving that 2x2 system also covers rotated and scaled rects.
  Matrix4x4 m = transform().localToWorldMatrix();
  // Here c is how far local y shifts screen x, and b how far local x shifts screen y. At scale 2
  // without rotation, placed at (100, 50), the screen point (120, 60) becomes (2 * 20 / 4, 2 * 10
  // / 4) = (10, 5).
  float a = m.at(0, 0), c = m.at(0, 1), b = m.at(1, 0), d = m.at(1, 1);
  float det = a * d - b * c;
  // The finite test is needed besides the size test, because a NaN determinant compares false with
  // any limit and would pass.
  if (!std::isfinite(det) || std::fabs(det) < 1e-9f) return false;
  float px = screen.x - m.at(0, 3), py = screen.y - m.at(1, 3);
  local = {(d * px - c * py) / det, (a * py - b * px) / det};
  return std::isfinite(local.x) && std::isfinite(local.y);
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
  Vector2 local;
  // The order matters: ScreenToLocal settles the layout, so the stored rect may be read directly
  // afterwards.
  return ScreenToLocal(screen, local) && rect_.Contains(local);
}

// ---- helpers -----------------------------------------------------------------------------------

RectTransform& UiRect(GameObject& obj) {
  if (auto* rt = obj.GetComponent<RectTransform>()) return *rt;
  return *obj.AddComponent<RectTransform>();
}

GameObject* CreateUiObject(Engine& engine, std::string name, GameObject* parent) {
  GameObject* g = engine.CreateObject(std::move(name), parent);
  g->AddComponent<RectTransform>();
  return g;
}

GameObject* CreateUiStretched(Engine& engine, std::string name, GameObject* parent) {
  GameObject* g = CreateUiObject(engine, std::move(name), parent);
  RectTransform& rect = UiRect(*g);
  rect.SetAnchors({0, 0}, {1, 1});
  // A new rect starts with a sizeDelta of 100 by 100, which would make it that much larger than
  // its parent once stretched.
  rect.SetSizeDelta({0, 0});
  return g;
}

GameObject* CreateUiBox(Engine& engine, std::string name, GameObject* parent, Vector2 position,
                        Vector2 size, Vector2 anchor) {
  GameObject* g = CreateUiObject(engine, std::move(name), parent);
  RectTransform& rect = UiRect(*g);
  // With both anchors on one point the parent contributes no size, so sizeDelta is the whole size.
  // The position then places the pivot, which is the centre by default.
  rect.SetAnchors(anchor, anchor);
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
  return g;
}
