// trackgen: writes the stunt tracks under assets/levels/ from a compact list of segments per
// level, so that every track follows the same rules of road width, ramp angles, gap sizes,
// run-ups and speeds. Run it after changing a design and commit the JSON it writes:
//
//   trackgen assets/catalog.json assets
//
// It reads the catalog for the track file names and time limits, and refuses to write anything
// when a design breaks a rule (a jump that a car at its speed would not clear, a run-up too
// short to reach that speed from a standstill at the checkpoint before it, a road that crosses
// itself, a track too long for its time limit).
//
// A design is a line of segments, each a letter and numbers:
//   S<len>[flags]           straight road; flags: c coins, o obstacles at the sides,
//                           b breakable boxes across, m a standing figure, s a star
//   K<deg>/<kmh>            small ramp: up and straight down again, no gap
//   J<gap>/<kmh>/<deg>      jump: take-off ramp, a gap over the fail zone, landing ramp, run-out
//   T<deg>/<radius>         turn, positive to the right
//   U<rise>/<len>, D<drop>/<len>   climb or descent (eased in and out, at most 10 degrees)
//   P                       checkpoint here
//   F                       finish line (last), followed by a run-out and an end wall

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

constexpr double kPi = 3.14159265358979323846;
constexpr double kG = 9.81;
constexpr double kRunUpAccel = 2.5;    // m/s^2 a modest car gathers speed with
constexpr double kBrakeDecel = 4.0;    // m/s^2 the line asks the driver to brake with
constexpr double kTurnGrip = 0.45;     // share of g a turn at the line's speed asks for
constexpr double kGapShare = 0.6;      // a gap is at most this share of the flight at line speed
constexpr double kSlowShare = 0.85;    // ... and is still cleared, 2 m spare, at this share of it
constexpr double kTimeShare = 0.5;     // the line's driving time against the level's limit
constexpr double kTakeoffLength = 16;  // metres of a jump's take-off ramp
constexpr double kLandingStretch = 1.25;  // landing ramps: same height, this much longer
constexpr double kKickerLength = 8;
constexpr double kMaxClimbDeg = 10;
constexpr double kLineStep = 8;      // metres between driving-line points on straights
constexpr double kCarAbove = 0.5;    // driving line above the road
constexpr double kSpawnAbove = 1.0;  // start point above the road

double Rad(double deg) {
  return deg * kPi / 180;
}
double Deg(double rad) {
  return rad * 180 / kPi;
}
double Ms(double kmh) {
  return kmh / 3.6;
}

struct V3 {
  double x = 0, y = 0, z = 0;
  V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  V3 operator*(double s) const { return {x * s, y * s, z * s}; }
};

V3 Fwd(double yawDeg) {
  return {std::sin(Rad(yawDeg)), 0, std::cos(Rad(yawDeg))};
}
V3 Right(double yawDeg) {
  return {std::cos(Rad(yawDeg)), 0, -std::sin(Rad(yawDeg))};
}
V3 Up(double h) {
  return {0, h, 0};
}
double Flat(V3 a, V3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}
double Dist(V3 a, V3 b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Flight range over level ground from a ramp of `deg` at `kmh`.
double Range(double kmh, double deg) {
  return Ms(kmh) * Ms(kmh) * std::sin(2 * Rad(deg)) / kG;
}
double ApexHeight(double kmh, double deg) {
  double vy = Ms(kmh) * std::sin(Rad(deg));
  return vy * vy / (2 * kG);
}

// Dividing by a power of ten (not multiplying by a step) keeps the written decimals short.
double Round(double v, double perUnit) {
  return std::round(v * perUnit) / perUnit;
}
Json Vec(V3 v) {
  return Json::array({Round(v.x, 1000), Round(v.y, 1000), Round(v.z, 1000)});
}
Json Euler(double x, double y, double z = 0) {
  auto wrap = [](double a) {
    a = std::fmod(a, 360);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return Round(a, 1000);
  };
  return Json::array({wrap(x), wrap(y), wrap(z)});
}

struct Theme {
  const char* road;
  const char* ramp;
  const char* landing;
  const char* pillar;
  const char* floor;   // under a raised road: water, lava, night
  const char* ground;  // tracks on the ground
  const char* wall;
};

constexpr Theme kGt{"#3B3F45", "#E8542F", "#F2C14E", "#8A8F96", "#2E6F9E", "#4C8C3A", "#D9D9D9"};
constexpr Theme kGtLava{"#3B3F45", "#E8542F", "#F2C14E", "#6E6A66",
                        "#C8401E", "#4C8C3A", "#D9D9D9"};
constexpr Theme kTorvolt{"#2A2440", "#19D3E6", "#B84DFF", "#5B5775",
                         "#1B0F2E", "#3A2F55", "#8C86A8"};

struct Design {
  const char* file;  // the catalog's track file
  const Theme* theme;
  double height;  // road above the floor; 0 for a road on the ground
  double width;   // of the road, 12..16
  double cruise;  // km/h on straights
  const char* segments;
};

// Level 1 of each mode is a short straight road with one small ramp; the later ones grow longer,
// with bigger gaps, higher roads, turns and more to avoid.
const Design kDesigns[] = {
    {"levels/gt_stunt_01.json", &kGt, 0, 14, 80, "S60 K10/60 S60c P S70cs F"},
    {"levels/gt_stunt_02.json", &kGt, 10, 14, 90, "S190c J8/80/14 P S80cs F"},
    {"levels/gt_stunt_03.json", &kGt, 14, 14, 95, "S180c J10/85/14 S30 P S150c J12/90/15 P S60s F"},
    {"levels/gt_stunt_04.json", &kGt, 14, 14, 95,
     "S170c J12/90/15 P S60c T90/50 S140co J14/95/15 P S50 T-90/50 S80cs F"},
    {"levels/gt_stunt_05.json", &kGt, 12, 14, 100,
     "S170cb J14/95/15 P S80co T-60/60 S160cb J16/100/16 P S90com T60/60 S60s F"},
    {"levels/gt_stunt_06.json", &kGt, 16, 14, 100,
     "S180c J14/95/15 S150c J16/100/16 P S60co T90/55 S170cb J18/100/16 P S80cs F"},
    {"levels/gt_stunt_07.json", &kGt, 18, 14, 100,
     "S150c U6/60 S120co J16/100/16 P S80c D6/60 T-90/55 S180cb J18/105/16 P S80cs F"},
    {"levels/gt_stunt_08.json", &kGt, 24, 14, 105,
     "S180c J16/100/16 P S60 D8/70 S100co T90/60 S170cb J20/105/17 P S60c D6/60 S80m T-90/60 "
     "S120cs F"},
    {"levels/gt_stunt_09.json", &kGt, 14, 14, 100,
     "S170cb J16/100/16 P S40 T90/50 S60cb T-90/50 S60co T-90/50 S170cb J20/105/17 P S60c "
     "T90/50 S100com F"},
    {"levels/gt_stunt_10.json", &kGt, 16, 14, 105,
     "S160c U6/60 T90/55 S40 U6/60 T90/55 S170c J20/105/17 P S60co D6/60 T-90/55 D6/60 "
     "S170cb J22/108/17 P S80cs F"},
    {"levels/gt_stunt_11.json", &kGt, 22, 14, 110,
     "S190c J20/105/17 P S70c T-60/60 S190cb J24/110/17 P S70co T60/60 S200c J26/112/18 P "
     "S80cs F"},
    {"levels/gt_stunt_12.json", &kGt, 20, 14, 105,
     "S160c U6/60 S160co J20/105/17 P S60c U6/60 S60 T90/55 S190cb J22/108/17 P S60 D6/60 "
     "T-90/55 S80m D6/60 S170c J22/108/17 P S80cs F"},
    {"levels/gt_stunt_13.json", &kGt, 28, 12, 105,
     "S190co J20/105/17 P S80cob T60/60 S80o T-60/60 S180co J24/110/17 P S80cm T-90/60 "
     "S200cb J26/112/18 P S60co T90/60 S100cs F"},
    {"levels/gt_stunt_14.json", &kGtLava, 20, 14, 110,
     "S200c J22/108/17 P S60c T-90/60 S80co T-90/60 S200cb J26/112/18 P S60c U6/60 T90/60 "
     "S80cm T90/60 S60 D6/60 S190co J26/112/18 P S60 T-60/60 S100cs F"},
    {"levels/gt_stunt_15.json", &kGtLava, 26, 14, 110,
     "S200c J24/110/17 P S60co T90/60 S200cb J28/115/18 P S60c U6/60 S60m T-90/60 S200co "
     "J28/115/18 P S60c D6/60 T-90/60 S200cb J30/115/18 P S60co T90/60 S120cs F"},

    {"levels/torvolt_01.json", &kTorvolt, 0, 14, 80, "S70 K12/65 S70cs P S60c F"},
    {"levels/torvolt_02.json", &kTorvolt, 12, 14, 90, "S120c T-45/60 S120c J10/85/14 P S90cs F"},
    {"levels/torvolt_03.json", &kTorvolt, 14, 14, 95,
     "S180c J12/90/15 P S70c T45/60 S160cb J14/95/15 P S70cs F"},
    {"levels/torvolt_04.json", &kTorvolt, 14, 14, 95,
     "S120c T60/50 S60c T-60/50 S150co J14/95/15 P S60c T-45/60 S170cb J16/100/16 P S70cs F"},
    {"levels/torvolt_05.json", &kTorvolt, 16, 14, 100,
     "S180c J16/100/16 P S60c U6/60 S170co J18/100/16 P S60cm D6/60 T90/55 S80cs F"},
    {"levels/torvolt_06.json", &kTorvolt, 18, 16, 100,
     "S150c U8/70 S170cb J18/105/16 P S60co T-90/55 S60c T-90/55 S170c J20/105/17 P S60c "
     "D8/70 S80cs F"},
    {"levels/torvolt_07.json", &kTorvolt, 14, 14, 100,
     "S170cb J16/100/16 P S50 T90/50 S80cb T90/50 S60co T-90/50 S60cb T-90/50 S180cb "
     "J20/105/17 P S80cms F"},
    {"levels/torvolt_08.json", &kTorvolt, 28, 14, 105,
     "S190c J18/105/16 P S60c D8/70 T90/55 S170co J20/105/17 P S60c D8/70 T-90/55 S180cb "
     "J22/108/17 P S80cs F"},
    {"levels/torvolt_09.json", &kTorvolt, 18, 14, 110,
     "S220co J22/110/17 P S160cob S100co J24/110/17 P S70c T-60/60 S200cb J24/110/17 P S80cms F"},
    {"levels/torvolt_10.json", &kTorvolt, 22, 12, 105,
     "S190co J20/105/17 P S70cob T-90/55 S60o T90/55 S190cb J22/108/17 P S70com T90/55 "
     "S190co J24/110/17 P S80cs F"},
    {"levels/torvolt_11.json", &kTorvolt, 24, 14, 110,
     "S200c J22/108/17 S160c J24/110/17 P S70co T90/60 S200cb J26/112/18 S170c J26/112/18 P "
     "S60cm T-90/60 S200co J28/115/18 P S90cs F"},
    {"levels/torvolt_12.json", &kTorvolt, 26, 14, 110,
     "S200c J24/110/17 P S60co U6/60 T-90/60 S200cb J26/112/18 P S60c T-90/60 S80cm D6/60 "
     "S200co J28/115/18 P S60c T90/60 S200cb J30/115/18 P S100cs F"},
};

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

struct Sample {
  V3 pos;      // on the driving line
  double cap;  // km/h the road allows here
  bool inAir = false;
};

struct JumpMark {
  size_t lip;  // driving-line sample at the ramp's lip
  double kmh, gap, deg;
  std::string where;
};

class Generator {
 public:
  Generator(const Design& d, double levelTime) : d_(d), th_(*d.theme), levelTime_(levelTime) {
    ground_ = d.height <= 0;
    W_ = d.width;
    T_ = ground_ ? 0.4 : 1.0;
    p_ = {0, ground_ ? 0.06 : d.height, 0};
    minTop_ = p_.y;
    // Straights let the car reach the fastest jump's speed, whatever the design's cruise.
    cruise_ = d.cruise;
    std::istringstream in(d.segments);
    for (std::string t; in >> t;)
      if (t[0] == 'J') cruise_ = std::max(cruise_, Numbers(t, 3)[1]);
  }

  Json Run(const std::string& name) {
    Start();
    std::istringstream in(d_.segments);
    std::string token;
    bool finished = false;
    while (in >> token) {
      if (finished) Fail("nothing may follow the finish (" + token + ")");
      where_ = token;
      Segment(token, finished);
    }
    if (!finished) Fail("a design ends with F");
    if (gates_ == 0) Fail("a design needs at least one checkpoint");
    Profile();
    CheckCrossings();
    Surroundings();
    return Document(name);
  }

 private:
  // ---- pieces and objects ----------------------------------------------------------------------

  void Piece(const char* kind, const std::string& name, V3 centre, Json rotation, V3 size,
             const char* color, double friction = 1.0) {
    Json j;
    j["kind"] = kind;
    j["name"] = name;
    j["position"] = Vec(centre);
    if (rotation != Euler(0, 0)) j["rotation"] = rotation;
    j["size"] = Vec(size);
    j["color"] = color;
    j["friction"] = friction;
    pieces_.push_back(std::move(j));
  }

  Json& Object(const char* kind, V3 position, std::optional<double> yaw = {},
               std::optional<V3> size = {}) {
    Json j;
    j["kind"] = kind;
    j["position"] = Vec(position);
    if (yaw) j["rotation"] = Euler(0, *yaw);
    if (size) j["size"] = Vec(*size);
    objects_.push_back(std::move(j));
    return objects_.back();
  }

  Json& Zone(const char* kind, V3 centre, double yaw, V3 size) {
    Json j;
    j["kind"] = kind;
    j["position"] = Vec(centre);
    j["rotation"] = Euler(0, yaw);
    j["size"] = Vec(size);
    zones_.push_back(std::move(j));
    return zones_.back();
  }

  // A flat slab of road from `from` along the heading, `len` long, its top at from.y.
  void Road(V3 from, double len, const std::string& name) {
    V3 c = from + Fwd(yaw_) * (len / 2) - Up(T_ / 2);
    Piece("box", name, c, Euler(0, yaw_), {W_, T_, len + 0.1}, th_.road);
    Pillar(from + Fwd(yaw_) * (len / 2), from.y - T_);
  }

  void Pillar(V3 at, double topOfPillar) {
    if (ground_ || topOfPillar - Floor() < 3) return;
    double h = topOfPillar - Floor();
    pillars_.push_back({at.x, Floor() + h / 2, at.z, h});
  }

  double Floor() const { return ground_ ? 0 : d_.height - 26; }

  void Line(V3 onRoad, double cap, bool inAir = false) {
    line_.push_back({onRoad + Up(kCarAbove), cap, inAir});
  }

  void Track(V3 from, double len) {  // footprint for the crossing check
    for (double s = 0; s <= len; s += 5) footprint_.push_back({from + Fwd(yaw_) * s, dist_ + s});
  }

  // ---- segments
  // ----------------------------------------------------------------------------------

  std::vector<double> Numbers(const std::string& t, size_t count) {
    std::vector<double> out;
    size_t at = 1;
    while (out.size() < count) {
      size_t used = 0;
      double v = std::stod(t.substr(at), &used);
      out.push_back(v);
      at += used;
      if (out.size() < count) {
        if (at >= t.size() || t[at] != '/') Fail("expected " + std::to_string(count) + " numbers");
        ++at;
      }
    }
    rest_ = t.substr(at);
    return out;
  }

  void Segment(const std::string& t, bool& finished) {
    switch (t[0]) {
      case 'S': {
        auto n = Numbers(t, 1);
        Straight(n[0], rest_);
        break;
      }
      case 'K': {
        auto n = Numbers(t, 2);
        Kicker(n[0], n[1]);
        break;
      }
      case 'J': {
        auto n = Numbers(t, 3);
        Jump(n[0], n[1], n[2]);
        break;
      }
      case 'T': {
        auto n = Numbers(t, 2);
        Turn(n[0], n[1]);
        break;
      }
      case 'U':
      case 'D': {
        auto n = Numbers(t, 2);
        Climb(t[0] == 'U' ? n[0] : -n[0], n[1]);
        break;
      }
      case 'P':
        CheckPoint();
        break;
      case 'F':
        Finish();
        finished = true;
        break;
      default:
        Fail("unknown segment");
    }
    if (t[0] != 'S' && !rest_.empty()) rest_.clear();
  }

  void Start() {
    // A pad behind the start, so the car never stands at the road's very end.
    V3 back = p_ - Fwd(yaw_) * 25;
    Road(back, 25, "start pad");
    footprint_.push_back({back, -25});
    Object("StartPoint", p_ - Fwd(yaw_) * 10 + Up(kSpawnAbove), yaw_);
    Line(p_ - Fwd(yaw_) * 10, 0);
    Line(p_, cruise_);
    starts_.push_back(0);
    // The lights hang over the road ahead of the car, facing it.
    V3 gantry = p_ + Fwd(yaw_) * 8;
    Object("TrafficLights", gantry + Up(6.5), yaw_ + 180)["delayTime"] = 4.8;
    Piece("box", "light gantry", gantry + Up(8.2) + Fwd(yaw_) * 0.5, Euler(0, yaw_),
          {W_ + 3, 0.6, 0.6}, th_.pillar);
    for (double side : {-1.0, 1.0})
      Piece("cylinder", "gantry post", gantry + Right(yaw_) * (side * (W_ / 2 + 1.5)) + Up(3.7),
            Euler(0, 0), {0.6, 9, 0.6}, th_.pillar);
  }

  void Straight(double len, const std::string& flags) {
    if (len < 10) Fail("a straight is at least 10 m");
    V3 start = p_;
    int chunks = static_cast<int>(std::ceil(len / 50));
    for (int i = 0; i < chunks; ++i)
      Road(start + Fwd(yaw_) * (len * i / chunks), len / chunks, "road");
    Track(start, len);
    int steps = static_cast<int>(std::ceil(len / kLineStep));
    for (int i = 1; i <= steps; ++i) Line(start + Fwd(yaw_) * (len * i / steps), cruise_);
    auto at = [&](double s, double side, double up) {
      return start + Fwd(yaw_) * s + Right(yaw_) * side + Up(up);
    };
    for (char f : flags) {
      switch (f) {
        case 'c': {
          Json& line = Object("coinLine", at(len * 0.15, 0, 1.0));
          line.erase("position");
          line["from"] = Vec(at(len * 0.15, 0, 1.0));
          line["to"] = Vec(at(len * 0.85, 0, 1.0));
          line["count"] = std::max(3, static_cast<int>(std::round(len * 0.7 / 5)));
          break;
        }
        case 'o': {
          int side = 1;
          for (double s = 25; s < len - 15; s += 35, side = -side)
            Object("Obstacle", at(s, side * (W_ / 2 - 1.5), 0.8), yaw_, V3{2, 1.6, 2});
          break;
        }
        case 'b': {
          for (double s = len / 2; s < len - 10; s += 80)
            for (double side : {-2.2, 0.0, 2.2})
              Object("BoxDestructible", at(s, side, 1.0), yaw_, V3{2, 2, 2})["timeDuration"] = 2;
          break;
        }
        case 'm':
          Object("SpiderMan", at(len * 0.6, W_ / 2 - 1.2, 1.0), yaw_ - 90, V3{1, 2, 1});
          break;
        case 's':
          Object("Star", at(len * 0.5, 0, 1.2), {}, V3{3, 3, 3});
          break;
        default:
          Fail(std::string("unknown straight flag ") + f);
      }
    }
    p_ = start + Fwd(yaw_) * len;
    dist_ += len;
  }

  void Kicker(double deg, double kmh) {
    if (deg < 10 || deg > 20) Fail("ramps are 10 to 20 degrees");
    double h = kKickerLength * std::tan(Rad(deg));
    V3 start = p_;
    Road(start, 2 * kKickerLength, "road");
    Track(start, 2 * kKickerLength);
    Piece("wedge", "kicker up", start + Fwd(yaw_) * (kKickerLength / 2) + Up(h / 2), Euler(0, yaw_),
          {W_, h, kKickerLength}, th_.ramp, 0.9);
    Piece("wedge", "kicker down", start + Fwd(yaw_) * (kKickerLength * 1.5) + Up(h / 2),
          Euler(0, yaw_ + 180), {W_, h, kKickerLength}, th_.landing, 0.9);
    Line(start + Fwd(yaw_) * (kKickerLength / 2) + Up(h / 2), kmh);
    Line(start + Fwd(yaw_) * kKickerLength + Up(h), kmh);
    Line(start + Fwd(yaw_) * (2 * kKickerLength), kmh);
    // Even a small hop ends with the landing marker, so the chase view is back for certain.
    Zone("TriggerChangeCamera", start + Fwd(yaw_) * (2 * kKickerLength + 10) + Up(2), yaw_,
         {W_, 4, 20})["type"] = "TPS";
    p_ = start + Fwd(yaw_) * (2 * kKickerLength);
    dist_ += 2 * kKickerLength;
  }

  void Jump(double gap, double kmh, double deg) {
    if (deg < 10 || deg > 20) Fail("ramps are 10 to 20 degrees");
    double range = Range(kmh, deg);
    if (gap > kGapShare * range) {
      Fail("gap " + std::to_string(gap) + " m is more than " + std::to_string(kGapShare) +
           " of the flight (" + std::to_string(range) + " m)");
    }
    if (gap + 2 > Range(kmh * kSlowShare, deg)) Fail("gap not cleared at a lower speed");
    double h = kTakeoffLength * std::tan(Rad(deg));
    double landLen = kTakeoffLength * kLandingStretch;
    if (Deg(std::atan(h / landLen)) < 10) Fail("the landing ramp would be flatter than 10 degrees");

    V3 start = p_;
    Road(start, kTakeoffLength, "road");
    Track(start, kTakeoffLength);
    Piece("wedge", "take-off ramp", start + Fwd(yaw_) * (kTakeoffLength / 2) + Up(h / 2),
          Euler(0, yaw_), {W_, h, kTakeoffLength}, th_.ramp, 0.9);
    V3 lip = start + Fwd(yaw_) * kTakeoffLength + Up(h);
    V3 far = start + Fwd(yaw_) * (kTakeoffLength + gap);  // the landing ramp's high edge, below
    Road(far, landLen, "road");
    dist_ += kTakeoffLength + gap;
    Track(far, landLen);
    Piece("wedge", "landing ramp", far + Fwd(yaw_) * (landLen / 2) + Up(h / 2),
          Euler(0, yaw_ + 180), {W_, h, landLen}, th_.landing, 0.9);

    Line(start + Fwd(yaw_) * (kTakeoffLength / 2) + Up(h / 2), kmh);
    jumps_.push_back({line_.size(), kmh, gap, deg, where_});
    Line(lip, kmh);
    double apex = ApexHeight(kmh, deg);
    Line(lip + Fwd(yaw_) * (range / 2) + Up(apex), kmh, true);
    Line(far + Fwd(yaw_) * landLen, kmh);

    // A star at the top of the flight, coins along it.
    Object("Star", lip + Fwd(yaw_) * (range / 2) + Up(apex + 0.6), {}, V3{3, 3, 3});
    for (double t : {0.2, 0.35, 0.65, 0.8}) {
      double y = 4 * apex * t * (1 - t);  // the flight's parabola through the lip and its end
      Object("Coin", lip + Fwd(yaw_) * (range * t) + Up(y + 0.6));
    }
    Zone("TriggerChangeCamera", lip + Fwd(yaw_) * 2 + Up(2), yaw_, {W_, 6, 8})["type"] = "Flying";
    double zoneFrom = landLen * 0.5, zoneTo = landLen + 20;
    double lo = -0.5, hi = h / 2 + 2.5;
    Zone("TriggerChangeCamera", far + Fwd(yaw_) * ((zoneFrom + zoneTo) / 2) + Up((lo + hi) / 2),
         yaw_, {W_, hi - lo, zoneTo - zoneFrom})["type"] = "TPS";

    p_ = far + Fwd(yaw_) * landLen;
    dist_ += landLen;
    // Room to land long: a car up to 15% fast flies this much further.
    double runOut = std::max(30.0, Range(kmh * 1.15, deg) - gap - landLen + 15);
    Straight(std::ceil(runOut), "");
  }

  void Turn(double deg, double radius) {
    if (radius < 40) Fail("turns have a radius of at least 40 m");
    int steps = static_cast<int>(std::ceil(std::fabs(deg) / 10));
    double step = deg / steps;
    double sign = deg > 0 ? 1 : -1;
    V3 centre = p_ + Right(yaw_) * (sign * radius);
    double cap = std::min(cruise_, 3.6 * std::sqrt(kTurnGrip * kG * radius));
    double arc = std::fabs(Rad(step)) * radius;
    for (int i = 0; i < steps; ++i) {
      V3 rel = p_ - centre;
      double c = std::cos(Rad(step)), s = std::sin(Rad(step));
      V3 next = centre + V3{rel.x * c + rel.z * s, 0, -rel.x * s + rel.z * c};
      double chordYaw = yaw_ + step / 2;
      double len = 2 * (radius + W_ / 2) * std::sin(std::fabs(Rad(step)) / 2) + 0.3;
      V3 mid = (p_ + next) * 0.5;
      Piece("box", "curve", mid - Up(T_ / 2), Euler(0, chordYaw), {W_, T_, len}, th_.road);
      if (i % 2 == 0) Pillar(mid, mid.y - T_);
      footprint_.push_back({mid, dist_ + arc / 2});
      Line(next, cap);
      p_ = next;
      yaw_ += step;
      dist_ += arc;
    }
  }

  void Climb(double rise, double len) {
    // Eased: half the slope over the first and last 15%, so the car neither bottoms out nor
    // takes off at the kinks. Find the slope that makes the rise.
    auto made = [&](double a) {
      return 2 * 0.15 * len * std::tan(a / 2) + 0.7 * len * std::tan(a);
    };
    double lo = 0, hi = Rad(45);
    for (int i = 0; i < 60; ++i) (made((lo + hi) / 2) < std::fabs(rise) ? lo : hi) = (lo + hi) / 2;
    double slope = (lo + hi) / 2;
    if (Deg(slope) > kMaxClimbDeg) Fail("a climb is at most 10 degrees");
    double sign = rise > 0 ? 1 : -1;
    const double parts[3][2] = {{0.15, slope / 2}, {0.7, slope}, {0.15, slope / 2}};
    for (auto& part : parts) {
      double run = part[0] * len, phi = sign * part[1];
      double dy = run * std::tan(phi);
      V3 topMid = p_ + Fwd(yaw_) * (run / 2) + Up(dy / 2);
      V3 normal{-std::sin(phi) * std::sin(Rad(yaw_)), std::cos(phi),
                -std::sin(phi) * std::cos(Rad(yaw_))};
      Piece("box", rise > 0 ? "climb" : "descent", topMid - normal * (T_ / 2),
            Euler(-Deg(phi), yaw_), {W_, T_, run / std::cos(phi) + 0.05}, th_.road);
      Pillar(topMid, topMid.y - T_);
      Track(p_, run);
      int steps = static_cast<int>(std::ceil(run / kLineStep));
      for (int i = 1; i <= steps; ++i)
        Line(p_ + Fwd(yaw_) * (run * i / steps) + Up(dy * i / steps), cruise_);
      p_ = p_ + Fwd(yaw_) * run + Up(dy);
      dist_ += run;
    }
    minTop_ = std::min(minTop_, p_.y);
    if (!ground_ && minTop_ - Floor() < 8) Fail("the road comes down too close to the floor");
  }

  void CheckPoint() {
    Object("CheckPoint", p_, yaw_, V3{W_ + 2, 6, 2});
    starts_.push_back(line_.size() - 1);
    ++gates_;
  }

  void Finish() {
    Object("FinishPoint", p_, yaw_, V3{W_ + 2, 7, 2});
    // The car drifts to a stop after the line: a long run-out, then a wall.
    V3 start = p_;
    double runOut = 140;
    for (int i = 0; i < 3; ++i) Road(start + Fwd(yaw_) * (runOut * i / 3), runOut / 3, "run-out");
    Track(start, runOut);
    for (int i = 1; i <= 5; ++i) Line(start + Fwd(yaw_) * (8.0 * i), cruise_);
    Piece("box", "end wall", start + Fwd(yaw_) * (runOut + 0.5) + Up(1.5), Euler(0, yaw_),
          {W_, 3, 1}, th_.wall);
    p_ = start + Fwd(yaw_) * runOut;
  }

  // ---- whole-track rules
  // -------------------------------------------------------------------------

  // Target speeds: no faster than the road allows, reachable by accelerating from the start and
  // by braking before each slower stretch.
  std::vector<double> Reachable(size_t from, double v0) const {
    std::vector<double> v(line_.size());
    v[from] = v0;
    for (size_t i = from + 1; i < line_.size(); ++i) {
      double d = Dist(line_[i - 1].pos, line_[i].pos);
      double next = line_[i].inAir || line_[i - 1].inAir
                        ? v[i - 1]
                        : std::sqrt(v[i - 1] * v[i - 1] + 2 * kRunUpAccel * d);
      v[i] = std::min(Ms(line_[i].cap), next);
    }
    return v;
  }

  void Profile() {
    speeds_ = Reachable(0, 0);
    for (size_t i = line_.size() - 1; i-- > 0;) {
      double d = Dist(line_[i].pos, line_[i + 1].pos);
      speeds_[i] =
          std::min(speeds_[i], std::sqrt(speeds_[i + 1] * speeds_[i + 1] + 2 * kBrakeDecel * d));
    }
    for (const JumpMark& j : jumps_) {
      if (speeds_[j.lip] * 3.6 < j.kmh - 0.5) {
        Fail(j.where + ": the run-up reaches " + std::to_string(speeds_[j.lip] * 3.6) + " of " +
             std::to_string(j.kmh) + " km/h");
      }
    }
    // A car put back at a checkpoint starts from rest: it must still reach the next jump's speed.
    for (size_t s : starts_) {
      std::vector<double> v = Reachable(s, 0);
      for (const JumpMark& j : jumps_) {
        if (j.lip <= s) continue;
        if (v[j.lip] * 3.6 < j.kmh - 0.5) {
          Fail(j.where + ": from a standstill at the checkpoint before it, the run-up reaches " +
               std::to_string(v[j.lip] * 3.6) + " of " + std::to_string(j.kmh) + " km/h");
        }
        break;
      }
    }
    double seconds = 0;
    for (size_t i = 1; i < line_.size(); ++i) {
      double a = std::max(speeds_[i - 1], Ms(15)), b = std::max(speeds_[i], Ms(15));
      seconds += Dist(line_[i - 1].pos, line_[i].pos) / ((a + b) / 2);
    }
    if (seconds > kTimeShare * levelTime_) {
      Fail("the line takes " + std::to_string(seconds) + " s, more than " +
           std::to_string(kTimeShare) + " of the " + std::to_string(levelTime_) + " s limit");
    }
    seconds_ = seconds;
  }

  // No overpasses or crossings: stretches far apart along the road keep clear of each other.
  void CheckCrossings() const {
    for (size_t i = 0; i < footprint_.size(); ++i)
      for (size_t j = i + 1; j < footprint_.size(); ++j) {
        const auto& a = footprint_[i];
        const auto& b = footprint_[j];
        if (std::fabs(a.second - b.second) > 60 && Flat(a.first, b.first) < W_ + 6) {
          Fail("the road comes back over itself at " + std::to_string(a.second) + " m and " +
               std::to_string(b.second) + " m");
        }
      }
  }

  // The floor, the pillars and the fail zone under and around the whole road.
  void Surroundings() {
    double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
    for (const auto& [p, s] : footprint_) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z),
      z1 = std::max(z1, p.z);
    }
    // The road's last end, with the wall.
    x0 = std::min(x0, p_.x), x1 = std::max(x1, p_.x), z0 = std::min(z0, p_.z),
    z1 = std::max(z1, p_.z);
    double floorMargin = ground_ ? 120 : 80, failMargin = ground_ ? 160 : 60;
    V3 mid{(x0 + x1) / 2, Floor(), (z0 + z1) / 2};
    double fx = x1 - x0 + 2 * floorMargin, fz = z1 - z0 + 2 * floorMargin;
    Piece("plane", ground_ ? "ground" : "floor", mid, Euler(0, 0), {fx, 2, fz},
          ground_ ? th_.ground : th_.floor, 0.8);
    for (const auto& pl : pillars_)
      Piece("cylinder", "pillar", {pl[0], pl[1], pl[2]}, Euler(0, 0), {3, pl[3], 3}, th_.pillar);

    // Under a raised road the zone starts 4 m below its lowest stretch; under a road on the
    // ground, below the ground, for a car that drives off the edge of the world.
    double top = ground_ ? -8 : minTop_ - 4;
    double bottom = Floor() - 30;
    double ax0 = x0 - failMargin, ax1 = x1 + failMargin, az0 = z0 - failMargin,
           az1 = z1 + failMargin;
    int nx = static_cast<int>(std::ceil((ax1 - ax0) / 1000)),
        nz = static_cast<int>(std::ceil((az1 - az0) / 1000));
    for (int i = 0; i < nx; ++i)
      for (int k = 0; k < nz; ++k) {
        double sx = (ax1 - ax0) / nx, sz = (az1 - az0) / nz;
        Object("FailPoint", {ax0 + sx * (i + 0.5), (top + bottom) / 2, az0 + sz * (k + 0.5)}, {},
               V3{sx, top - bottom, sz});
      }
  }

  Json Document(const std::string& name) const {
    Json doc;
    doc["version"] = 1;
    doc["name"] = name;
    doc["pieces"] = pieces_;
    doc["objects"] = objects_;
    doc["cameraZones"] = zones_;
    Json line = Json::array();
    for (size_t i = 0; i < line_.size(); ++i) {
      Json p;
      p["position"] = Vec(line_[i].pos);
      p["speed"] = Round(std::max(speeds_[i] * 3.6, 15.0), 10);
      line.push_back(std::move(p));
    }
    doc["drivingLine"] = std::move(line);
    return doc;
  }

 public:
  double seconds() const { return seconds_; }
  size_t jumpCount() const { return jumps_.size(); }
  double length() const { return dist_; }

 private:
  const Design& d_;
  const Theme& th_;
  double levelTime_;
  double cruise_ = 0;  // km/h on straights
  bool ground_ = false;
  double W_ = 14, T_ = 1;
  V3 p_;             // the road's centre line at its top, where the next segment starts
  double yaw_ = 0;   // heading, degrees; 0 is +z, 90 is +x (a right turn is positive)
  double dist_ = 0;  // along the road so far
  double minTop_ = 0;
  std::string where_;
  std::string rest_;  // the flags after a segment's numbers
  Json pieces_ = Json::array(), objects_ = Json::array(), zones_ = Json::array();
  std::vector<Sample> line_;
  std::vector<double> speeds_;  // m/s, per line sample
  std::vector<size_t> starts_;  // line samples where a car may start from rest
  std::vector<JumpMark> jumps_;
  std::vector<std::pair<V3, double>> footprint_;  // road centre samples and their distance
  std::vector<std::array<double, 4>> pillars_;    // x, centre y, z, height
  int gates_ = 0;
  double seconds_ = 0;
};

// One item a line, so a diff of a regenerated track shows what moved.
std::string Write(const Json& doc) {
  std::string out = "{\n";
  bool firstKey = true;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    out += firstKey ? "" : ",\n";
    firstKey = false;
    out += "  " + Json(it.key()).dump() + ": ";
    if (!it->is_array()) {
      out += it->dump();
      continue;
    }
    out += "[\n";
    for (size_t i = 0; i < it->size(); ++i)
      out += "    " + (*it)[i].dump() + (i + 1 < it->size() ? ",\n" : "\n");
    out += "  ]";
  }
  return out + "\n}\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: trackgen CATALOG.json ASSETS_DIR\n";
    return 2;
  }
  std::filesystem::path catalogFile = argv[1], assets = argv[2];
  Json catalog;
  try {
    std::ifstream in(catalogFile);
    if (!in) throw std::runtime_error("cannot be read");
    catalog = Json::parse(in);
  } catch (const std::exception& e) {
    std::cerr << catalogFile.string() << ": " << e.what() << "\n";
    return 1;
  }

  std::map<std::string, const Design*> designs;
  for (const Design& d : kDesigns) designs[d.file] = &d;
  std::map<std::string, std::string> written;  // file -> text
  int failures = 0;
  for (const Json& mode : catalog.at("modes")) {
    for (const Json& level : mode.at("listLevels")) {
      std::string file = level.at("trackFile").get<std::string>();
      auto it = designs.find(file);
      if (it == designs.end()) {
        std::cerr << file << ": the catalog names it, but there is no design for it\n";
        ++failures;
        continue;
      }
      if (file.rfind("levels/", 0) != 0 || file.find("..") != std::string::npos) {
        std::cerr << file << ": tracks live under levels/\n";
        ++failures;
        continue;
      }
      try {
        Generator g(*it->second, level.at("levelTime").get<double>());
        Json doc = g.Run(level.at("levelName").get<std::string>());
        written[file] = Write(doc);
        std::printf("%-26s %6.0f m  %d jumps  %5.1f s of %3.0f s\n", file.c_str(), g.length(),
                    static_cast<int>(g.jumpCount()), g.seconds(),
                    level.at("levelTime").get<double>());
      } catch (const std::exception& e) {
        std::cerr << file << ": " << e.what() << "\n";
        ++failures;
      }
      designs.erase(it);
    }
  }
  for (const auto& [file, d] : designs) {
    std::cerr << file << ": designed, but no level of the catalog names it\n";
    ++failures;
  }
  if (failures > 0) {
    std::cerr << failures << " problems; nothing written\n";
    return 1;
  }
  for (const auto& [file, text] : written) {
    std::filesystem::path path = assets / file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
      std::cerr << path.string() << ": cannot be written\n";
      return 1;
    }
  }
  std::printf("%zu tracks written under %s\n", written.size(),
              (assets / "levels").string().c_str());
  return 0;
}
