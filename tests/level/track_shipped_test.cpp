// The tracks we ship: every level of the catalog has one, each is valid, and each is drivable
// by a car at its driving line's speeds: a road wide enough, ramps of 10 to 20 degrees, jumps
// whose gaps a car clears with margin (range of a ballistic flight), landings where the car comes
// down, a fail zone wherever it falls, run-ups long enough after a respawn, and a length that
// fits the time limit. Jumps are found from the built colliders, not from how the tracks were made.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/catalog_loader.h"
#include "level/track_builder.h"
#include "level/track_format.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace {

const std::filesystem::path kAssets = STUNTLINE_SOURCE_ASSETS;

constexpr float kG = 9.81f;
constexpr float kSlowShare = 0.85f;    // a jump is still cleared at this share of the line's speed
constexpr float kGapSpare = 2;         // ... with this many metres to spare
constexpr float kRespawnAccel = 3.0f;  // m/s^2 of a car starting from rest at a checkpoint
constexpr float kTimeShare = 0.6f;     // the line's driving time against the level's limit

struct Level {
  std::string file;  // as the catalog names it
  std::string name;
  LEVEL_MODE mode = LEVEL_MODE::GT_STUNT;
  int id = 0;
  float levelTime = 0;
};

void PrintTo(const Level& l, std::ostream* os) {
  *os << l.file;
}

std::vector<Level> CatalogLevels() {
  std::vector<Level> out;
  CatalogLoad load = LoadCatalog(kAssets / "catalog.json");
  if (!load.catalog) return out;
  for (const LevelMode& m : load.catalog->levelData.modes)
    for (const LevelModel& l : m.listLevels)
      out.push_back({l.trackFile, l.levelName, m.mode, l.levelId, l.levelTime});
  return out;
}

// Flight range of a car leaving a ramp of `deg` at `v` m/s and landing `drop` metres lower.
float Range(float v, float deg, float drop) {
  float a = deg * Mathf::Deg2Rad;
  float vx = v * std::cos(a), vy = v * std::sin(a);
  float t = (vy + std::sqrt(vy * vy + 2 * kG * std::max(drop, -vy * vy / (2 * kG)))) / kG;
  return vx * t;
}

struct Jump {
  Vector3 lip;       // top of the take-off ramp's front edge, middle of the road
  Vector3 forward;   // flat, along the ramp
  float deg = 0;     // the ramp's slope
  float kmh = 0;     // the driving line's speed at the lip
  float lineAt = 0;  // the lip's distance along the line
  float gap = 0;     // flat distance from the lip to the next surface near its height
  Vector3 landing;   // that surface where the gap ends
};

bool Inside(const TrackObject& box, Vector3 p) {
  Vector3 local = Quaternion::Inverse(Quaternion::Euler(box.rotation)) * (p - box.position);
  return std::fabs(local.x) <= box.size.x / 2 && std::fabs(local.y) <= box.size.y / 2 &&
         std::fabs(local.z) <= box.size.z / 2;
}

// One shipped track, loaded and built into an engine of its own.
class Built {
 public:
  explicit Built(const Level& level) : level_(level) {
    load_ = LoadTrack(kAssets / level.file, level.file);
    if (!load_.track) return;
    engine_.Instantiate(BuildTrackTemplate(*load_.track));
    engine_.RunFrames(1);
  }

  const Level& level() const { return level_; }
  const TrackLoad& load() const { return load_; }
  const Track& track() const { return *load_.track; }
  PhysicsSystem& physics() { return physics_; }

  Vector3 LineDirection(float distance) const {
    const auto& line = track().drivingLine;
    float total = LineLength(line);
    Vector3 a = Along(std::max(0.0f, distance - 2)), b = Along(std::min(total, distance + 2));
    Vector3 d = b - a;
    d.y = 0;
    return d.normalized();
  }

  Vector3 Along(float distance) const {
    const auto& line = track().drivingLine;
    float start = 0;
    for (size_t i = 1; i < line.size(); ++i) {
      float len = Vector3::Distance(line[i - 1].position, line[i].position);
      if (distance <= start + len)
        return Vector3::Lerp(line[i - 1].position, line[i].position,
                             len > 0 ? (distance - start) / len : 0);
      start += len;
    }
    return line.back().position;
  }

  // The nearest solid surface straight below `from` within `depth`, if any.
  bool Ground(Vector3 from, float depth, RaycastHit& hit) {
    return physics_.Raycast(from, Vector3::down(), depth, hit, PhysicsSystem::AllLayers, false);
  }

  // Take-off ramps: wedges rising the way the driving line goes.
  std::vector<Jump> Jumps() {
    std::vector<Jump> out;
    for (const TrackPiece& p : track().pieces) {
      if (p.shape != PieceShape::Wedge) continue;
      Quaternion q = Quaternion::Euler(p.rotation);
      Vector3 forward = q * Vector3::forward();
      Vector3 lip = p.position + forward * (p.size.z / 2) + (q * Vector3::up()) * (p.size.y / 2);
      LinePlace place = NearestOnLine(track().drivingLine, lip);
      if (Vector3::Dot(forward, LineDirection(place.distance)) < 0.9f) continue;  // a landing
      Jump j;
      j.lip = lip;
      j.forward = forward;
      j.deg = WedgeSlopeDegrees(p.size);
      j.kmh = SpeedAt(track().drivingLine, place.distance);
      j.lineAt = place.distance;
      j.gap = -1;
      for (float x = 0.25f; x < 150; x += 0.25f) {
        RaycastHit hit;
        if (Ground(lip + forward * x + Vector3::up() * 0.5f, 4, hit)) {
          j.gap = x;
          j.landing = hit.point;
          break;
        }
      }
      out.push_back(j);
    }
    std::sort(out.begin(), out.end(),
              [](const Jump& a, const Jump& b) { return a.lineAt < b.lineAt; });
    return out;
  }

  bool InZone(ChangeType type, Vector3 p) const {
    for (const TrackObject& z : track().cameraZones)
      if (z.kind == TrackObjectKind::TriggerChangeCamera && z.type == type && Inside(z, p))
        return true;
    return false;
  }

  // What a car falling from `from` meets first: a fail zone, or a solid surface (`hit`).
  std::string FallsInto(Vector3 from, RaycastHit* hit) {
    for (const RaycastHit& h :
         physics_.RaycastAll(from, Vector3::down(), 400, PhysicsSystem::AllLayers, true)) {
      if (h.gameObject->name == "FailPoint") return "FailPoint";
      if (h.collider->isTrigger) continue;  // pick-ups and camera zones catch nothing
      *hit = h;
      return "solid";
    }
    return "nothing";
  }

 private:
  Level level_;
  TrackLoad load_;
  Engine engine_;
  PhysicsSystem& physics_ = Physics(engine_);
};

class ShippedTrack : public ::testing::TestWithParam<Level> {
 protected:
  void SetUp() override {
    built_ = std::make_unique<Built>(GetParam());
    ASSERT_TRUE(built_->load().track) << ::testing::PrintToString(built_->load().problems);
  }
  Built& b() { return *built_; }
  const Track& t() { return built_->track(); }
  std::unique_ptr<Built> built_;
};

TEST(ShippedTracks, EveryCatalogLevelNamesATrackThatExists) {
  std::vector<Level> levels = CatalogLevels();
  ASSERT_FALSE(levels.empty()) << LoadCatalog(kAssets / "catalog.json").error;
  std::map<LEVEL_MODE, int> perMode;
  for (const Level& l : levels) {
    EXPECT_TRUE(std::filesystem::is_regular_file(kAssets / l.file)) << l.file;
    ++perMode[l.mode];
  }
  EXPECT_GE(perMode[LEVEL_MODE::GT_STUNT], 12);
  EXPECT_GE(perMode[LEVEL_MODE::TORVOLT], 12);
}

TEST_P(ShippedTrack, IsValidAndNamedAfterItsLevel) {
  EXPECT_TRUE(b().load().problems.empty());
  EXPECT_EQ(t().name, GetParam().name);
  EXPECT_GE(t().ObjectsOf(TrackObjectKind::CheckPoint).size(), 1u);
  EXPECT_GE(t().ObjectsOf(TrackObjectKind::Coin).size(), 5u);
  EXPECT_GE(t().ObjectsOf(TrackObjectKind::Star).size(), 1u);
  EXPECT_EQ(t().ObjectsOf(TrackObjectKind::TrafficLights).size(), 1u);
}

TEST_P(ShippedTrack, LineFitsTheTimeLimitWithMargin) {
  float seconds = LineDrivingTime(t().drivingLine);
  EXPECT_GT(seconds, 5);
  EXPECT_LE(seconds, kTimeShare * GetParam().levelTime)
      << "the driving line takes " << seconds << " s of " << GetParam().levelTime;
}

TEST_P(ShippedTrack, RoadUnderTheLineIsAtLeast12Wide) {
  int checked = 0;
  for (const DrivingPoint& p : t().drivingLine) {
    RaycastHit centre;
    if (!b().Ground(p.position + Vector3::up(), 2, centre)) continue;  // in the air over a gap
    LinePlace place = NearestOnLine(t().drivingLine, p.position);
    Vector3 dir = b().LineDirection(place.distance);
    Vector3 side = Vector3::Cross(Vector3::up(), dir).normalized();
    for (float s : {-5.9f, 5.9f}) {
      RaycastHit edge;
      ASSERT_TRUE(b().Ground(p.position + side * s + Vector3::up(), 3, edge))
          << "no road " << s << " m beside the line at " << place.distance << " m";
      EXPECT_NEAR(edge.point.y, centre.point.y, 0.6f) << "at " << place.distance << " m";
    }
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

TEST_P(ShippedTrack, RampsAreTenToTwentyDegrees) {
  for (const TrackPiece& p : t().pieces) {
    if (p.shape != PieceShape::Wedge) continue;
    float deg = WedgeSlopeDegrees(p.size);
    EXPECT_GE(deg, 10 - 0.01f) << p.name << " at " << p.position.z;
    EXPECT_LE(deg, 20 + 0.01f) << p.name << " at " << p.position.z;
  }
}

TEST_P(ShippedTrack, JumpsAreClearedWithMarginAndLandOnTheRoad) {
  for (const Jump& j : b().Jumps()) {
    ASSERT_GE(j.gap, 0) << "nothing to land on after the ramp at " << j.lineAt << " m";
    float v = j.kmh / 3.6f;
    float drop = j.lip.y - j.landing.y;
    float slow = Range(v * kSlowShare, j.deg, drop);
    EXPECT_GE(slow, j.gap + kGapSpare)
        << "jump at " << j.lineAt << " m: gap " << j.gap << " m, a car at " << kSlowShare * j.kmh
        << " km/h flies " << slow << " m";
    // Where the car comes down at the line's speed, and 10% faster, there is road.
    for (float share : {1.0f, 1.1f}) {
      float range = Range(v * share, j.deg, 0);
      RaycastHit hit;
      EXPECT_TRUE(b().Ground(j.lip + j.forward * range + Vector3::up() * 0.5f, 10, hit))
          << "jump at " << j.lineAt << " m: no road where a car at " << share * j.kmh
          << " km/h lands";
    }
    if (j.gap < 1) continue;  // a hump, not a jump over a gap
    EXPECT_TRUE(b().InZone(ChangeType::Flying, j.lip + j.forward * 1 + Vector3::up() * 1))
        << "no flying camera zone at the ramp at " << j.lineAt << " m";
    RaycastHit down;
    ASSERT_TRUE(
        b().Ground(j.lip + j.forward * Range(v, j.deg, 0) + Vector3::up() * 0.5f, 10, down));
    EXPECT_TRUE(b().InZone(ChangeType::TPS, down.point + Vector3::up() * 1))
        << "no landing (TPS) zone where the car lands after the ramp at " << j.lineAt << " m";
    RaycastHit under;
    EXPECT_EQ(b().FallsInto(j.lip + j.forward * (j.gap / 2) - Vector3::up() * 0.5f, &under),
              "FailPoint")
        << "a car falling short of the gap at " << j.lineAt << " m must land in a fail zone";
  }
}

TEST_P(ShippedTrack, FallingOffTheRoadEndsInAFailZone) {
  const auto& line = t().drivingLine;
  for (size_t i = 0; i < line.size(); i += 3) {
    LinePlace place = NearestOnLine(line, line[i].position);
    Vector3 side = Vector3::Cross(Vector3::up(), b().LineDirection(place.distance)).normalized();
    for (float s : {-14.0f, 14.0f}) {
      RaycastHit ground;
      std::string what = b().FallsInto(line[i].position + side * s, &ground);
      // Beside a road on the ground there is flat ground a little below the car; anywhere else
      // the fall ends in a fail zone.
      if (what == "solid") {
        EXPECT_GT(ground.normal.y, 0.99f) << "at " << place.distance << " m, side " << s;
        EXPECT_LT(line[i].position.y - ground.point.y, 3)
            << "at " << place.distance << " m, side " << s;
      } else {
        EXPECT_EQ(what, "FailPoint") << "at " << place.distance << " m, side " << s;
      }
    }
  }
}

TEST_P(ShippedTrack, ARespawnedCarReachesTheNextJumpsSpeed) {
  std::vector<const TrackObject*> starts = t().ObjectsOf(TrackObjectKind::CheckPoint);
  starts.insert(starts.begin(), t().startPoint());
  std::vector<Jump> jumps = b().Jumps();
  for (const TrackObject* s : starts) {
    // The car is put back on flat road, a unit above the gate's foot.
    Vector3 spawn =
        s->position + (s->kind == TrackObjectKind::CheckPoint ? Vector3::up() : Vector3::zero());
    RaycastHit hit;
    ASSERT_TRUE(b().Ground(spawn, 1.5f, hit)) << s->source;
    EXPECT_GT(hit.normal.y, 0.999f) << s->source << " is not on flat road";
    float from = NearestOnLine(t().drivingLine, s->position).distance;
    for (const Jump& j : jumps) {
      if (j.lineAt <= from || j.gap < 1) continue;
      float v = j.kmh / 3.6f;
      EXPECT_GE(j.lineAt - from, v * v / (2 * kRespawnAccel))
          << "from " << s->source << " to the jump at " << j.lineAt
          << " m there is too little run-up";
      break;
    }
  }
}

std::string TrackName(const ::testing::TestParamInfo<Level>& info) {
  std::string n = std::filesystem::path(info.param.file).stem().string();
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Catalog, ShippedTrack, ::testing::ValuesIn(CatalogLevels()), TrackName);

TEST(ShippedTracks, DifficultyRisesThroughEachMode) {
  std::map<LEVEL_MODE, std::vector<Level>> modes;
  for (const Level& l : CatalogLevels()) modes[l.mode].push_back(l);
  ASSERT_FALSE(modes.empty());
  for (auto& [mode, levels] : modes) {
    std::vector<float> lengths, gaps;
    for (const Level& l : levels) {
      Built b(l);
      ASSERT_TRUE(b.load().track) << l.file;
      lengths.push_back(LineLength(b.track().drivingLine));
      float biggest = 0;
      int ramps = 0;
      for (const Jump& j : b.Jumps()) biggest = std::max(biggest, j.gap), ++ramps;
      gaps.push_back(biggest);
      if (l.id == 1) {
        EXPECT_EQ(ramps, 1) << l.file << ": the first level has one small ramp";
        EXPECT_LT(biggest, 1) << l.file << ": and no gap";
      }
    }
    EXPECT_GT(lengths.back(), 3 * lengths.front()) << "mode " << static_cast<int>(mode);
    for (size_t i = 0; i + 1 < gaps.size(); ++i)
      EXPECT_LE(gaps[i], gaps.back() + 0.01f)
          << levels[i].file << " has a bigger gap than the last level";
    // Gaps grow through the mode: the second half's biggest beats the first half's.
    auto half = gaps.begin() + static_cast<long>(gaps.size() / 2);
    EXPECT_GT(*std::max_element(half, gaps.end()), *std::max_element(gaps.begin(), half));
  }
}

}  // namespace
