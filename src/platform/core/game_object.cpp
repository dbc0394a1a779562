/*
 * Walks and edits the object tree, turning world-space requests into local values and passing life
 * cycle changes to the engine. World values are not cached: getters climb the parent chain and
 * world setters convert back through the parent, so moving a parent carries its children without
 * touching them. Routines and delayed calls sit in the engine's lists, tied to their component. A
 * transform whose local values or parent change enters the engine's moved list once, and its
 * moveSlot_ must keep matching its index there.
 */
#include "platform/core/game_object.h"

#include <algorithm>

#include "platform/core/engine.h"

// ---- GameObject --------------------------------------------------------------------------------

GameObject::GameObject(Engine& engine, std::string n) : name(std::move(n)), engine_(&engine) {}

GameObject::~GameObject() {
  // The moved list holds raw pointers and outlives the object, so the entry has to go while the
  // transform still exists.
  transform_.ForgetMove();
}

Scene* GameObject::scene() const {
  const GameObject* g = this;
  while (g->parent_) g = g->parent_;
  // Only a root carries scene_; on a child it is null, hence the climb first.
  return g->scene_;
}

void GameObject::SetLayer(int layer) {
  if (layer_ == layer) return;
  layer_ = layer;
  // NoteMoved rather than Changed: version_ stays as it was, since no local value changed. The
  // moved() test prevents a second entry, which would leave the first without a slot pointing to
  // it.
  if (!transform_.moved()) transform_.NoteMoved();  // so the physics looks at its colliders
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* g = this; g; g = g->parent_)
    if (!g->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  // Only a change of the parent chain's state matters to the subtree.
  if (parent_ && !parent_->activeInHierarchy()) return;
  // Reached only when the chain above is active. Under an inactive parent the new flag is merely
  // stored, and counts once that parent becomes active.
  engine_->RefreshTree(this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  // Comes last because the component reaches its engine through gameObject_, and by now the object
  // owns it.
  engine_->OnAttached(raw);
}

// ---- Component ---------------------------------------------------------------------------------

Component::~Component() = default;

Transform& Component::transform() const {
  return gameObject_->transform();
}
Engine& Component::engine() const {
  return gameObject_->engine();
}
const Time& Component::time() const {
  return gameObject_->engine().time();
}
const std::string& Component::name() const {
  return gameObject_->name;
}
bool Component::CompareTag(std::string_view tag) const {
  return gameObject_->CompareTag(tag);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && awoken_ && !destroyed_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  engine().RefreshComponent(this);
}

RoutineHandle Component::StartRoutine(Routine r) {
  return engine().StartRoutine(this, std::move(r));
}
void Component::StopRoutine(RoutineHandle h) {
  engine().StopRoutine(this, h);
}
void Component::StopAllRoutines() {
  engine().StopRoutinesOf(this);
}
bool Component::IsRunning(RoutineHandle h) const {
  return engine().IsRunning(h);
}

void Component::Invoke(std::string n, float delay, std::function<void()> fn) {
  // A rate of 0 marks a single call.
  InvokeRepeating(std::move(n), delay, 0, std::move(fn));
}

void Component::InvokeRepeating(std::string n, float delay, float rate, std::function<void()> fn) {
  Engine& e = engine();
  // Due times count on timeAsDouble, not the unscaled time. A negative delay is clamped, so -1 at
  // time 10 is due at 10; a negative rate becomes 0, which means one call.
  e.invokes_.push_back({e.nextInvokeSeq_++, this, id(), std::move(n),
                        e.time_.timeAsDouble + std::max(0.0f, delay), std::max(0.0f, rate),
                        std::move(fn)});
}

void Component::CancelInvoke(std::string_view n) {
  // Cancelling clears the owner instead of erasing, so the list keeps its size and order even if a
  // delayed function cancels while the list is being walked. pendingInvokeCount() counts the entry
  // until it is removed.
  for (auto& inv : engine().invokes_)
    if (inv.owner == this && inv.name == n) inv.owner = nullptr;
}

void Component::CancelInvoke() {
  for (auto& inv : engine().invokes_)
    if (inv.owner == this) inv.owner = nullptr;
}

bool Component::IsInvoking(std::string_view n) const {
  for (auto& inv : engine().invokes_)
    if (inv.owner == this && inv.name == n) return true;
  return false;
}

// ---- Transform ---------------------------------------------------------------------------------

void Transform::NoteMoved() {
  // Call only while moveSlot_ is negative; a second entry would overwrite the slot of the first.
  std::vector<Transform*>& list = owner_.engine_->movedTransforms_;
  moveSlot_ = static_cast<int>(list.size());
  list.push_back(this);
}

void Transform::ForgetMove() {
  if (moveSlot_ < 0) return;
  Engine& e = *owner_.engine_;
  // Leaves a hole rather than erasing, so the slots stored in the other transforms stay right.
  e.movedTransforms_[static_cast<size_t>(moveSlot_)] = nullptr;
  moveSlot_ = -1;
  // Without a reader (no physics) the list would only grow with the holes of freed objects.
  if (++e.movedHoles_ > 64 && e.movedHoles_ * 2 > e.movedTransforms_.size()) {
    // Compacts only when holes exceed 64 and half the list: 65 holes in 129 entries qualify, in
    // 130 they do not. Erasing shifts the survivors, so each one's slot is rewritten.
    std::erase(e.movedTransforms_, nullptr);
    for (size_t i = 0; i < e.movedTransforms_.size(); ++i)
      e.movedTransforms_[i]->moveSlot_ = static_cast<int>(i);
    e.movedHoles_ = 0;
  }
}

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  if (Transform* p = parent()) return p->localToWorldMatrix() * local;
  return local;
}

Vector3 Transform::position() const {
  // The object's own rotation and scale don't move its origin, so the parent's matrix is enough.
  if (Transform* p = parent()) return p->TransformPoint(localPosition_);
  return localPosition_;
}

void Transform::SetPosition(Vector3 pos) {
  if (Transform* p = parent()) {
    SetLocalPosition(p->InverseTransformPoint(pos));
  } else {
    SetLocalPosition(pos);
  }
}

Quaternion Transform::rotation() const {
  if (Transform* p = parent()) return (p->rotation() * localRotation_).normalized();
  return localRotation_;
}

void Transform::SetRotation(Quaternion q) {
  if (Transform* p = parent()) {
    // World rotation is parent * local, so local is inverse(parent) * world.
    SetLocalRotation(Quaternion::Inverse(p->rotation()) * q);
  } else {
    SetLocalRotation(q);
  }
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  Transform* parent = this->parent();
  if (!parent) {
    localPosition_ = p;
    localRotation_ = q.normalized();
  } else {
    localPosition_ = parent->worldToLocalMatrix().MultiplyPoint(p);
    localRotation_ = (Quaternion::Inverse(parent->rotation()) * q).normalized();
  }
  // The fields are written directly so that version_ goes up once for both; that is why the
  // rotation is normalized here by hand.
  Changed();
}

Vector3 Transform::lossyScale() const {
  // Multiplies per axis and ignores rotations, so it is only approximate when a rotated child sits
  // under an unevenly scaled parent.
  if (Transform* p = parent()) return Vector3::Scale(p->lossyScale(), localScale_);
  return localScale_;
}

Vector3 Transform::TransformPoint(Vector3 p) const {
  return localToWorldMatrix().MultiplyPoint(p);
}
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  return worldToLocalMatrix().MultiplyPoint(p);
}
Vector3 Transform::TransformVector(Vector3 v) const {
  return localToWorldMatrix().MultiplyVector(v);
}

void Transform::Translate(Vector3 d, Space space) {
  SetPosition(position() + (space == Space::Self ? TransformDirection(d) : d));
}

void Transform::Rotate(Vector3 eulerDeg, Space space) {
  Quaternion r = Quaternion::Euler(eulerDeg);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world's.
    SetLocalRotation(localRotation_ * r);
  } else {
    SetRotation(r * rotation());
  }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float deg) {
  Quaternion q = Quaternion::AngleAxis(deg, axis);
  // With point at the origin, 180 degrees about y takes (1, 0, 0) to (-1, 0, 0). The second call
  // then turns the object itself by the same amount.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
  Vector3 dir = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation is kept.
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::parent() const {
  return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (Transform* p = t->parent()) t = p;
  return const_cast<Transform*>(t);
}

int Transform::childCount() const {
  return static_cast<int>(owner_.children_.size());
}

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return &owner_.children_[static_cast<size_t>(i)]->transform_;
}

// Takes the first child matching each part and never backtracks: with two children named "a",
// "a/b" searches only the first. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto& ch : cur->owner_.children_)
      if (ch->name == part) {
        next = &ch->transform_;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* t) const {
  for (const Transform* c = this; c; c = c->parent())
    if (c == t) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  auto& list = owner_.parent_ ? owner_.parent_->children_ : owner_.scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &owner_) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  auto& list = owner_.parent_ ? owner_.parent_->children_ : owner_.scene_->roots_;
  int cur = GetSiblingIndex();
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (cur == index) return;
  auto node = std::move(list[static_cast<size_t>(cur)]);
  list.erase(list.begin() + cur);
  // The index counts after the removal: moving A to 2 in [A, B, C] gives [B, C], then [B, C, A].
  list.insert(list.begin() + index, std::move(node));
}

void Transform::SetAsLastSibling() {
  // Larger than any real list; the clamp turns it into the last index.
  SetSiblingIndex(1 << 30);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent()) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
  Engine& e = owner_.engine();
  bool wasActive = owner_.activeInHierarchy();
  // World values, active state and scene must be read before Detach, while the old chain is still
  // in place. An object that becomes a root stays in the scene it was in.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  Scene* scene = owner_.scene();
  std::unique_ptr<GameObject> node = e.Detach(&owner_);
  if (newParent) {
    owner_.parent_ = &newParent->owner_;
    owner_.scene_ = nullptr;
    newParent->owner_.children_.push_back(std::move(node));
  } else {
    owner_.parent_ = nullptr;
    owner_.scene_ = scene;
    scene->roots_.push_back(std::move(node));
  }
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
    auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
    // World scale 2 under a parent scale of 4 gives local 0.5. On an axis where the parent's scale
    // is near zero, the world value is used as it is.
    SetLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
  }
  // A new chain above moves it in the world even when its local values stay.
  if (moveSlot_ < 0) NoteMoved();
  // Hooks depend on the effective state, so a move between two active parents refreshes nothing.
  if (wasActive != owner_.activeInHierarchy()) e.RefreshTree(&owner_);
}
