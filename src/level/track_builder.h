#pragma once
// Builds a loaded track into the engine: its pieces as drawn shapes with static colliders, its
// objects and camera zones as named objects with their triggers (or solid colliders) and a
// TrackObjectSpec holding their data. Behaviour components are added by the level code.
//
// The tree under the root (coordinates are local to it):
//   Pieces/<piece name or shape>   MeshRenderer + BoxCollider (box, plane) or convex MeshCollider
//                                  (wedge, cylinder), with the piece's friction
//   Objects/StartPoint             tag "StartPoint", no collider
//   Objects/CheckPointGate         the gate: posts, "normalParticle", "activeParticle" (inactive),
//            /CheckPoint           "roundCheck"; its child CheckPoint holds the trigger, so that
//                                  hiding the gate after the pass leaves nothing behind
//   Objects/FinishPoint            trigger; children: posts, banner, "animFinish" (inactive)
//   Objects/FailPoint              invisible trigger box
//   Objects/Star, Coin, BoxDestructible   triggers with a shape to see
//   Objects/Obstacle, SpiderMan    solid colliders (the car collides with them)
//   Objects/TrafficLights          housing with "redLight1", "redLight2", "greenLight"
//   CameraZones/TriggerChangeCamera, FixCamera   invisible trigger boxes

#include <string>

#include "level/track_format.h"
#include "platform/core/game_object.h"
#include "platform/core/template.h"

// ==== Building ===================================================================================

Template BuildTrackTemplate(Track track, std::string rootName = "Track");  // owns a copy of it
void BuildTrack(const Track& track, GameObject& root);  // adds the tree above under root

// ==== Shapes =====================================================================================

// The corners of a wedge of `size` centred on its bounding box (bottom four, then the top edge).
std::vector<Vector3> WedgeVertices(Vector3 size);
float WedgeSlopeDegrees(Vector3 size);  // atan(size.y / size.z)
