/*
 * Ties colliders to the physics system and builds Bullet shapes from their settings. A collider
 * registers when enabled and unregisters when disabled or destroyed. KeyOf condenses the settings
 * a shape depends on into a value that can be compared, and BuildShape picks a builder by kind. A
 * built result carries the shape, the triangle data it reads if it is a triangle mesh, and a
 * volume. The local centre is not part of the shape; CenterOf gives it separately.
 */
#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/physics/physics_internal.h"

// ---- Collider -------------------------------------------------------------------------------

Collider::Collider(Kind kind) : kind_(kind), s_(std::make_unique<State>()) {}

// The body runs before s_ is destroyed, so the state can still be read here. Unregistering keeps
// the system from holding a pointer to a freed collider.
Collider::~Collider() {
  if (s_->sys) s_->sys->Unregister(*this);
}

void Collider::OnEnable() {
  Physics(engine()).impl_->Register(*this);
}

void Collider::OnDisable() {
  if (s_->sys) s_->sys->Unregister(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  return s_->sys ? s_->owner : nullptr;
}

// A collider with a Bullet object of its own is judged by that object's broadphase handle.
// Otherwise it is a child of its body's compound, so it needs a child index and the body's handle
// counts for it.
bool Collider::isInWorld() const {
  const State& s = *s_;
  if (!s.sys || !s.built || !s.shape) return false;
  if (s.object) return s.object->getBroadphaseHandle() != nullptr;
  return s.owner && s.childIndex >= 0 && s.owner->body() && s.owner->body()->getBroadphaseHandle();
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<uint32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  // KeyOf compares this number instead of the vertices; without the bump a new mesh would give the
  // same key as the old one.
  ++revision_;
  NoteColliderChanged(*this);
}

void NoteColliderChanged(Collider& c) {
  PhysicsSystem::Impl::NoteChanged(c);
}

// ---- shapes ---------------------------------------------------------------------------------

ShapeKey KeyOf(const Collider& c) {
  // Holds the collider's own settings only. BuildShape also depends on the scale and on onBody, so
  // equal keys alone do not mean equal shapes.
  ShapeKey k;
  switch (c.kind()) {
    case Collider::Kind::Box: {
      auto& b = static_cast<const BoxCollider&>(c);
      const Vector3 center = b.center, size = b.size;
      k.v = {center.x, center.y, center.z, size.x, size.y, size.z, 0, 0};
      break;
    }
    case Collider::Kind::Sphere: {
      auto& s = static_cast<const SphereCollider&>(c);
      const Vector3 center = s.center;
      k.v = {center.x, center.y, center.z, s.radius, 0, 0, 0, 0};
      break;
    }
    case Collider::Kind::Capsule: {
      auto& s = static_cast<const CapsuleCollider&>(c);
      const Vector3 center = s.center;
      k.v = {center.x, center.y, center.z, s.radius, s.height, static_cast<float>(s.direction),
             0,        0};
      break;
    }
    case Collider::Kind::Mesh: {
      auto& m = static_cast<const MeshCollider&>(c);
      k.v = {0, 0, 0, m.convex ? 1.0f : 0.0f, 0, 0, 0, 0};
      k.revision = m.meshRevision();
      break;
    }
  }
  return k;
}

Vector3 CenterOf(const Collider& c) {
  switch (c.kind()) {
    case Collider::Kind::Box:
      return Finite(static_cast<const BoxCollider&>(c).center);
    case Collider::Kind::Sphere:
      return Finite(static_cast<const SphereCollider&>(c).center);
    case Collider::Kind::Capsule:
      return Finite(static_cast<const CapsuleCollider&>(c).center);
    case Collider::Kind::Mesh:
      // A mesh has no centre setting; its vertices already place it in the object's frame.
      return {};
  }
  return {};
}

namespace {

constexpr float kMinExtent = 1e-4f;  // Bullet needs some thickness; a flat box stays usable

// A signed maximum: {-3, 1, 1} gives 1. The scale must therefore be absolute before it gets here.
float MaxOf(Vector3 v) {
  return std::max({v.x, v.y, v.z});
}

BuiltShape BuildBox(const BoxCollider& b, Vector3 scale) {
  Vector3 half = Abs(Vector3::Scale(Finite(b.size), scale)) * 0.5f;
  // Size {2, 1, 0} at scale 1 gives half extents {1, 0.5, 0.0001}.
  half = {std::max(half.x, kMinExtent), std::max(half.y, kMinExtent), std::max(half.z, kMinExtent)};
  auto shape = std::make_unique<btBoxShape>(ToBt(half));
  // The margin lives inside the box; a thin box needs a thinner one to keep its size.
  float minHalf = std::min({half.x, half.y, half.z});
  // With a margin of 0.04, a smallest half extent of 0.06 is under 0.08, so the margin becomes
  // 0.03.
  if (minHalf < 2 * shape->getMargin()) shape->setMargin(minHalf * 0.5f);
  return {std::move(shape), nullptr, 8 * half.x * half.y * half.z};
}

BuiltShape BuildSphere(const SphereCollider& s, Vector3 scale) {
  float r = std::max(std::fabs(Finite(s.radius)) * MaxOf(scale), kMinExtent);
  // 4.18879 is 4/3 pi, so the last value is the sphere's volume.
  return {std::make_unique<btSphereShape>(r), nullptr, 4.18879f * r * r * r};
}

BuiltShape BuildCapsule(const CapsuleCollider& c, Vector3 scale) {
  int axis = std::clamp(c.direction.get(), 0, 2);
  float along = scale[axis];
  // The modulo picks the two axes other than the capsule's own: for axis 2 they are 0 and 1.
  float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
  float r = std::max(std::fabs(Finite(c.radius)) * across, kMinExtent);
  // Bullet's capsule height leaves out the caps. Height 2 with radius 0.5 gives a cylinder of 1;
  // height 0.6 would give -0.4 and is held at 0, which leaves a sphere.
  float cylinder = std::max(0.0f, std::fabs(Finite(c.height)) * along - 2 * r);
  std::unique_ptr<btCollisionShape> shape;
  if (axis == 0) {
    shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
  } else if (axis == 1) {
    shape = std::make_unique<btCapsuleShape>(r, cylinder);
  } else {
    shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
  }
  return {std::move(shape), nullptr, Mathf::PI * r * r * cylinder + 4.18879f * r * r * r};
}

BuiltShape BuildMesh(const MeshCollider& m, Vector3 scale, bool onBody) {
  const std::string& name = m.name();
  const auto& verts = m.vertices();
  if (verts.empty()) {
    spdlog::warn("MeshCollider on '{}' has no vertices; it collides with nothing", name);
    return {};
  }
  if (m.convex || onBody) {
    if (!m.convex)
      spdlog::warn("MeshCollider on '{}' is a triangle mesh on a rigid body; using its convex hull",
                   name);
    auto hull = std::make_unique<btConvexHullShape>();
    // The false puts off the bounds update for each point; recalcLocalAabb then does it once, and
    // must run before getAabb reads the bounds.
    for (const Vector3& v : verts) hull->addPoint(ToBt(Vector3::Scale(Finite(v), scale)), false);
    hull->recalcLocalAabb();
    btVector3 lo, hi;
    hull->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 ext = hi - lo;
    // The volume is that of the bounding box, an upper estimate for the hull.
    return {std::move(hull), nullptr, ext.x() * ext.y() * ext.z()};
  }
  auto mesh = std::make_unique<btTriangleMesh>(true, false);
  const auto& idx = m.indices();
  size_t skipped = 0;
  // Stops before an incomplete last triangle: 8 indices give two triangles and 2 strays.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    if (idx[i] >= verts.size() || idx[i + 1] >= verts.size() || idx[i + 2] >= verts.size()) {
      ++skipped;
      continue;
    }
    mesh->addTriangle(ToBt(Vector3::Scale(Finite(verts[idx[i]]), scale)),
                      ToBt(Vector3::Scale(Finite(verts[idx[i + 1]]), scale)),
                      ToBt(Vector3::Scale(Finite(verts[idx[i + 2]]), scale)));
  }
  if (skipped > 0 || idx.size() % 3 != 0)
    spdlog::warn(
        "MeshCollider on '{}': {} triangles name missing vertices, {} stray indices; they are left "
        "out",
        name, skipped, idx.size() % 3);
  if (mesh->getNumTriangles() == 0) {
    spdlog::warn("MeshCollider on '{}' has no usable triangles; it collides with nothing", name);
    return {};
  }
  auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
  // The Bullet shape only points at the triangle data and does not own it, so both are handed back
  // and the data must outlive the shape.
  return {std::move(shape), std::move(mesh), 0};
}

}  // namespace

// absScale must have no negative parts, as the sphere and capsule builders take plain maxima of
// it. onBody matters only to meshes. A null shape in the result means there is nothing to collide
// with.
BuiltShape BuildShape(const Collider& c, Vector3 absScale, bool onBody) {
  switch (c.kind()) {
    case Collider::Kind::Box:
      return BuildBox(static_cast<const BoxCollider&>(c), absScale);
    case Collider::Kind::Sphere:
      return BuildSphere(static_cast<const SphereCollider&>(c), absScale);
    case Collider::Kind::Capsule:
      return BuildCapsule(static_cast<const CapsuleCollider&>(c), absScale);
    case Collider::Kind::Mesh:
      return BuildMesh(static_cast<const MeshCollider&>(c), absScale, onBody);
  }
  return {};
}
