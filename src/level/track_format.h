#pragma once
// The track files under assets/levels/: what a level is built from, read and checked whole.
//
// A track is one JSON object. Units are metres (world units), angles Euler degrees (the engine's
// order: z, then x, then y; each within 720), colours "#RRGGBB" or "#RRGGBBAA", speeds km/h.
// Every vector is an array of three numbers; positions lie within kMaxTrackCoordinate of the
// origin. Fields not listed are refused, so a misspelt name cannot silently fall back to a
// default.
//
//   {
//     "version": 1,
//     "name": "Canyon Hop",                       optional, for people reading the file
//     "pieces": [ PIECE, ... ],                   the static road, ramps and scenery
//     "objects": [ OBJECT, ... ],                 what reacts to the car
//     "cameraZones": [ ZONE, ... ],               optional
//     "drivingLine": [ POINT, ... ]               the autopilot's line, at least two points
//   }
//
// PIECE: {"kind": "box" | "wedge" | "cylinder" | "plane", "name": optional text,
//         "position": centre of the piece's bounding box, "rotation": optional, default 0,
//         "size": local extents, each above 0 and below 2000,
//         "color": optional, default grey, "friction": optional, 0..2, default 0.8}
//   box       edges size.x by size.y by size.z
//   wedge     a ramp filling the box of its size: its bottom face is whole, and it rises from the
//             bottom of its back (-z) face to the top of its front (+z) face; slope atan(y / z)
//   cylinder  diameter size.x, height size.y along local y (size.z is not used)
//   plane     size.x by size.z facing +y at `position`; size.y is the thickness of its collider,
//             which lies under the surface
//
// OBJECT: {"kind": KIND, "position": ..., "rotation": optional, "size": ..., settings}
//   StartPoint       where the car is placed (its origin) facing the object's +z; exactly one
//   CheckPoint       gate; position is the middle of the gate's foot on the road, which is also
//                    the respawn point (raised 1 unit); size is width, height, depth, default
//                    16 x 6 x 2; at least one, listed in driving-line order
//   FinishPoint      gate like a checkpoint; at least one
//   FailPoint        trigger box centred on position; size required
//   Star, Coin       pick-ups centred on position; size default 2 x 2 x 2 and 1.5 x 1.5 x 1.5
//   BoxDestructible  breakable box centred on position, size default 2 x 2 x 2;
//                    "timeDuration": seconds its broken pieces stay solid, default 2
//   Obstacle         solid block centred on position, size default 2 x 2 x 2 (hitting it crashes)
//   SpiderMan        solid standing figure centred on position, size default 1 x 2 x 1
//   TrafficLights    light head at position facing +z; "delayTime": seconds to green, default 4.8
//   coinLine         {"kind": "coinLine", "from": ..., "to": ..., "count": 1..500}: coins evenly
//                    spaced from `from` to `to` (one coin at `from` when count is 1)
//
// ZONE: {"kind": "TriggerChangeCamera" | "FixCamera", "position": centre, "rotation": optional,
//        "size": ..., settings}
//   TriggerChangeCamera  "type": "Flying" (at a take-off) or "TPS" (the marker at every
//                        landing); "timeSlow": time scale during a flight, (0, 1], default 0.33
//   FixCamera            "addForce": true or false, default false
//
// POINT: {"position": ..., "speed": target speed in km/h, above 0 and at most 400}. The line runs
// from the start through every checkpoint in order to past the finish; each checkpoint, the
// finish and the start lie within kLineReach of it.
//
// Problems are reported as "<file>: <JSON pointer>: <what is wrong>", all of them (up to
// kMaxProblems); a file with any problem gives no track at all.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

// ==== Limits =====================================================================================

inline constexpr float kMaxTrackSize = 2000;         // every size is below this
inline constexpr float kMaxTrackCoordinate = 50000;  // |x|, |y|, |z| of every position
inline constexpr float kLineReach = 6;      // how far a gate or the start may be from the line
inline constexpr size_t kMaxProblems = 50;  // further ones are counted, not listed
inline constexpr size_t kMaxTrackBytes = 8u << 20;  // a real track is a few hundred kilobytes

// ==== Records ====================================================================================

enum class PieceShape { Box, Wedge, Cylinder, Plane };

struct TrackPiece {
  PieceShape shape = PieceShape::Box;
  std::string name;       // may be empty; names the built object
  Vector3 position;       // centre of the bounding box of its size
  Vector3 rotation;       // Euler degrees
  Vector3 size{1, 1, 1};  // local extents, each in (0, kMaxTrackSize)
  Color color{0.5f, 0.5f, 0.5f, 1};
  float friction = 0.8f;  // of its collider, 0..2
};

enum class TrackObjectKind {
  StartPoint,
  CheckPoint,
  FailPoint,
  FinishPoint,
  Star,
  Coin,
  BoxDestructible,
  Obstacle,
  SpiderMan,
  TrafficLights,
  TriggerChangeCamera,  // camera zones
  FixCamera,
};

enum class ChangeType { Flying = 0, TPS = 1 };  // what a TriggerChangeCamera zone switches to

// One object or camera zone; fields a kind does not use keep their defaults.
struct TrackObject {
  TrackObjectKind kind = TrackObjectKind::Coin;
  Vector3 position;        // see the kinds above: a gate's foot, a start's car origin, else centre
  Vector3 rotation;        // Euler degrees
  Vector3 size{2, 2, 2};   // trigger, gate or solid extents; the kind's default when not given
  float delayTime = 4.8f;  // TrafficLights: seconds until green
  float timeDuration = 2;  // BoxDestructible: seconds the broken pieces stay solid
  ChangeType type = ChangeType::Flying;  // TriggerChangeCamera
  float timeSlow = 0.33f;                // TriggerChangeCamera: time scale in flight, (0, 1]
  bool addForce = false;                 // FixCamera
  std::string source;  // JSON pointer it was read from ("/objects/4"), for messages
};

struct DrivingPoint {
  Vector3 position;
  float speed = 0;  // target speed, km/h
};

struct Track {
  std::string name;
  std::vector<TrackPiece> pieces;
  std::vector<TrackObject> objects;  // coin lines already spread into coins, in file order
  std::vector<TrackObject> cameraZones;
  std::vector<DrivingPoint> drivingLine;

  const TrackObject* startPoint() const;  // null only for a track that was never validated
  std::vector<const TrackObject*> ObjectsOf(TrackObjectKind kind) const;  // in file order
};

struct TrackLoad {
  std::optional<Track> track;         // set only when the file has no problem at all
  std::vector<std::string> problems;  // "<file>: <JSON pointer>: <what>", at most kMaxProblems+1
};

// ==== Loading ====================================================================================

// Reads and checks a track file; `shownName` names it in messages (default: the path as given).
TrackLoad LoadTrack(const std::filesystem::path& file, const std::string& shownName = {});
TrackLoad ParseTrack(std::string_view text, const std::string& fileName);  // same, from text

// ==== Names ======================================================================================

const char* KindName(TrackObjectKind kind);  // "CheckPoint", ... as written in the files
const char* ShapeName(PieceShape shape);     // "box", "wedge", "cylinder", "plane"

// ==== The driving line ===========================================================================

struct LinePlace {
  float distance = 0;  // along the line from its first point
  float offset = 0;    // straight-line distance from the point to the line
  Vector3 point;       // the nearest point on the line
};

float LineLength(const std::vector<DrivingPoint>& line);
// Nearest place on the line at or after `fromDistance` (the whole line by default).
LinePlace NearestOnLine(const std::vector<DrivingPoint>& line, Vector3 p, float fromDistance = 0);
float SpeedAt(const std::vector<DrivingPoint>& line, float distance);  // km/h, interpolated
// Seconds to drive the line at its target speeds (linear in speed between points).
float LineDrivingTime(const std::vector<DrivingPoint>& line);
