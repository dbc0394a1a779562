// Casts against the world: rays, lines and swept spheres, filtered by layer, trigger and body.

#include <algorithm>
#include <cmath>

#include "platform/physics/box_ray.h"
#include "platform/physics/physics_internal.h"

namespace {

using Impl = PhysicsSystem::Impl;

constexpr float kFarthest = 1e6f;  // Bullet needs a finite end point

// Filtering takes two steps. The body and trigger tests run per object before any shape is tested,
// while the layer test waits until a hit names its collider, because children of one compound can
// sit on different layers.
struct CastFilter {
  int layerMask;
  bool includeTriggers;
  const Rigidbody* ignore;

  // Whole objects: triggers and the ignored body's shapes are never tested.
  bool Accepts(const btCollisionObject* o) const {
    const ObjectEntry* e = Impl::EntryOf(o);
    if (!e) return false;
    if (e->trigger && !includeTriggers) return false;
    if (ignore && e->body == ignore) return false;
    return true;
  }
  // Each collider's own layer, children of a compound included.
  bool Accepts(const Collider* c) const {
    // The mask is shifted as unsigned and the layer is cut to 0..31, which keeps the shift
    // defined. With mask 0x20, layer 5 gives 0x20 >> 5 = 1 and passes, while layer 4 gives 2,
    // whose low bit is 0, and fails. A null collider is refused.
    return c && ((static_cast<uint32_t>(layerMask) >> (c->gameObject().layer() & 31)) & 1u);
  }
};

// Bullet uses this one field for a compound's child number and for a mesh's triangle number, so
// TriangleOf checks the shape type before it trusts the value as a triangle.
int ChildOf(const btCollisionWorld::LocalShapeInfo* info) {
  return info ? info->m_triangleIndex : -1;
}

int TriangleOf(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
  const ObjectEntry* e = Impl::EntryOf(o);
  if (!info || !e || !e->collider) return -1;
  int shapeType = o->getCollisionShape()->getShapeType();
  return shapeType == TRIANGLE_MESH_SHAPE_PROXYTYPE ? info->m_triangleIndex : -1;
}

RaycastHit MakeHit(Collider* c, btVector3 point, btVector3 normal, float distance, int triangle) {
  RaycastHit h;
  h.point = FromBt(point);
  // A zero normal is passed on as it is, since normalizing it would divide by zero.
  h.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
  h.distance = distance;
  h.collider = c;
  h.rigidbody = c->attachedRigidbody();
  h.gameObject = &c->gameObject();
  h.triangleIndex = triangle;
  return h;
}

// Collects ray hits: the nearest, or every collider's nearest.
struct RayCollector : btCollisionWorld::RayResultCallback {
  // The end points must be the ones given to rayTest, and length the distance between them: hit
  // fractions are turned into points and distances with these values.
  RayCollector(CastFilter f, btVector3 from, btVector3 to, float length, bool all)
      : filter(f), from(from), to(to), length(length), all(all) {}

  // Bullet tests a ray against a box with a convex cast whose error grows with the box (on a
  // slab a few kilometres wide it lands centimetres off, or misses); boxes, which most tracks are
  // made of, are tested here exactly instead, and every other shape goes to Bullet.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!filter.Accepts(o)) return false;
    if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
    btScalar f = 1;
    btVector3 n;
    // For a nearest-hit cast the comparison has to happen here, because addSingleResult overwrites
    // the stored hit without checking which is closer.
    if (ExactBoxRayHit(*o, from, to, f, n) && (all || f <= m_closestHitFraction)) {
      // The null shape info makes both the child and triangle index -1. The normal is already in
      // world space, hence the true below.
      btCollisionWorld::LocalRayResult r(o, nullptr, n, f);
      // Bullet declares needsCollision const, but the box hit must be recorded during it.
      // Returning false afterwards keeps Bullet from testing the same box again.
      const_cast<RayCollector*>(this)->addSingleResult(r, true);
    }
    return false;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = Impl::ColliderAt(r.m_collisionObject, ChildOf(r.m_localShapeInfo));
    if (!filter.Accepts(c)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    float f = r.m_hitFraction;
    RaycastHit hit = MakeHit(c, from.lerp(to, f), n, f * length,
                             TriangleOf(r.m_collisionObject, r.m_localShapeInfo));
    if (all) {
      // One hit per collider (a mesh reports each triangle it crosses): keep the nearest.
      auto same = std::find_if(hits.begin(), hits.end(),
                               [&](const RaycastHit& h) { return h.collider == c; });
      // If a mesh is crossed at 12 and then at 7, the entry is replaced and 7 remains; the reverse
      // order leaves 7 alone.
      if (same == hits.end()) {
        hits.push_back(hit);
      } else if (hit.distance < same->distance) {
        *same = hit;
      }
      m_collisionObject = r.m_collisionObject;
      return m_closestHitFraction;  // unchanged: keep looking
    }
    // Lowering the fraction lets Bullet skip whatever lies farther along the ray.
    m_closestHitFraction = f;
    m_collisionObject = r.m_collisionObject;
    hits.assign(1, hit);
    return f;
  }

  CastFilter filter;
  btVector3 from, to;
  float length;
  bool all;
  std::vector<RaycastHit> hits;
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  SweepCollector(CastFilter f, float length) : filter(f), length(length) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                           bool normalInWorldSpace) override {
    Collider* c = Impl::ColliderAt(r.m_hitCollisionObject, ChildOf(r.m_localShapeInfo));
    if (!filter.Accepts(c)) return m_closestHitFraction;
    // Only a strictly nearer hit replaces the stored one, so the first of two equal hits stays.
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    // Bullet reports a shape the sphere starts in at fraction 0; a cast from inside sees out.
    if (r.m_hitFraction <= 0) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    m_closestHitFraction = r.m_hitFraction;
    // Bullet names it local, but the sweep reports the hit point in world space.
    hit = MakeHit(c, r.m_hitPointLocal, n, r.m_hitFraction * length,
                  TriangleOf(r.m_hitCollisionObject, r.m_localShapeInfo));
    found = true;
    return m_closestHitFraction;
  }

  CastFilter filter;
  float length;
  RaycastHit hit;
  bool found = false;
};

// Unit direction and a finite length, or false for a cast that cannot hit anything.
bool Normalize(Vector3 origin, Vector3& direction, float& maxDistance) {
  // The arguments are changed in place, and callers must use the changed values: hit distances are
  // fractions of the clamped length.
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
    return false;
  direction = Finite(direction);
  float m = direction.magnitude();
  // The negated comparisons also reject NaN, which fails every ordering test.
  if (!(m > 1e-8f) || !(maxDistance > 0) || std::isnan(maxDistance)) return false;
  direction = direction / m;
  // An infinite distance is accepted and becomes kFarthest.
  maxDistance = std::min(maxDistance, kFarthest);
  return true;
}

std::vector<RaycastHit> RunRay(Impl& impl, Vector3 origin, Vector3 direction, float maxDistance,
                               CastFilter filter, bool all) {
  if (!Normalize(origin, direction, maxDistance)) return {};
  // This comes before the query reads the world, but after the input check, so a rejected cast
  // skips it.
  impl.EnsureBuilt();
  btVector3 from = ToBt(origin), to = ToBt(origin + direction * maxDistance);
  RayCollector cb(filter, from, to, maxDistance, all);
  impl.world.rayTest(from, to, cb);
  // Hits arrive in the order Bullet visits objects, not by distance. A nearest-hit cast holds at
  // most one and needs no sort.
  if (all)
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  // A member of a local is not moved implicitly on return, so without std::move the vector would
  // be copied.
  return std::move(cb.hits);
}

}  // namespace

bool PhysicsSystem::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                            int layerMask, bool includeTriggers, const Rigidbody* ignore) {
  auto hits =
      RunRay(*impl_, origin, direction, maxDistance, {layerMask, includeTriggers, ignore}, false);
  if (hits.empty()) return false;
  // The caller's hit is written only on success; a miss leaves it untouched.
  hit = hits.front();
  return true;
}

bool PhysicsSystem::Linecast(Vector3 from, Vector3 to, RaycastHit& hit, int layerMask,
                             bool includeTriggers, const Rigidbody* ignore) {
  // The direction need not be unit length, as RunRay normalizes it. From (0,0,0) to (3,0,4) casts
  // 5 units along (0.6,0,0.8); two equal points give false.
  return Raycast(from, to - from, (to - from).magnitude(), hit, layerMask, includeTriggers, ignore);
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(Vector3 origin, Vector3 direction,
                                                  float maxDistance, int layerMask,
                                                  bool includeTriggers, const Rigidbody* ignore) {
  return RunRay(*impl_, origin, direction, maxDistance, {layerMask, includeTriggers, ignore}, true);
}

bool PhysicsSystem::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                               RaycastHit& hit, int layerMask, bool includeTriggers,
                               const Rigidbody* ignore) {
  if (!Normalize(origin, direction, maxDistance) || !(radius > 0) || !std::isfinite(radius))
    return false;
  impl_->EnsureBuilt();
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction * maxDistance));
  // The distance reported is how far the sphere's centre travels before contact, not the distance
  // to the contact point.
  SweepCollector cb({layerMask, includeTriggers, ignore}, maxDistance);
  impl_->world.convexSweepTest(&sphere, from, to, cb);
  if (!cb.found) return false;
  hit = cb.hit;
  return true;
}

// Clips the segment against the box's three pairs of faces in box space. For half size 1 at the
// origin and a ray from x=-5 to x=5, the x faces give 0.4 and 0.6, so the fraction is 0.4 and the
// normal is -x. The shape must be a box, because the cast below is unchecked.
bool ExactBoxRayHit(const btCollisionObject& o, const btVector3& from, const btVector3& to,
                    btScalar& fraction, btVector3& normal) {
  const auto* box = static_cast<const btBoxShape*>(o.getCollisionShape());
  const btVector3 half = box->getHalfExtentsWithMargin();
  const btTransform& pose = o.getWorldTransform();
  const btVector3 origin = pose.invXform(from);
  // The transpose of a rotation is its inverse. The vector keeps its full length, so the values
  // computed below are fractions of the segment.
  const btVector3 dir = pose.getBasis().transpose() * (to - from);
  btScalar enter = 0, leave = 1;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to these faces would divide by about zero. It misses if it starts outside
    // them; otherwise this axis sets no limit.
    if (std::fabs(dir[i]) < 1e-9f) {
      if (std::fabs(origin[i]) > half[i]) return false;
      continue;
    }
    btScalar a = (-half[i] - origin[i]) / dir[i];
    btScalar b = (half[i] - origin[i]) / dir[i];
    // Travel towards negative coordinates meets the far face first, so the two are swapped.
    if (a > b) std::swap(a, b);
    if (a > enter) {
      enter = a;
      axis = i;
    }
    leave = std::min(leave, b);
    // The ray leaves one pair of faces before entering another, or the box lies outside the
    // segment.
    if (enter > leave) return false;
  }
  // No face was entered after the start, so the ray began inside or on the box. That counts as no
  // hit, as in the sphere sweep.
  if (axis < 0) return false;
  btVector3 n(0, 0, 0);
  // The normal faces against the travel: moving along +x enters through the -x face.
  n[axis] = dir[axis] > 0 ? -1 : 1;
  fraction = enter;
  normal = pose.getBasis() * n;
  return true;
}
