#pragma once
// The exact ray test against a Bullet box, shared by the physics queries and the vehicle's wheel
// rays. Bullet tests rays against boxes with a convex cast whose error grows with the box: on a
// slab a few kilometres wide it lands centimetres off, or misses.

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <LinearMath/btVector3.h>

// The ray from..to against a box object (slabs in the box's frame): the fraction along the ray and
// the world normal of the face it enters. A ray that starts inside sees no surface, as with
// Bullet's own test. The object's shape must be a btBoxShape.
bool ExactBoxRayHit(const btCollisionObject& box, const btVector3& from, const btVector3& to,
                    btScalar& fraction, btVector3& normal);
