/*
 * Reads a track from JSON and returns either the track or a list of the problems found in it.
 * LoadTrack checks the file and passes its text to ParseTrack, where a TrackReader walks the
 * document, using Fields for the keys and Reader for the values. CheckLayout then judges the
 * start, gates and finishes against the driving line. They report into one shared Problems object,
 * and a value that fails leaves a default behind so that reading can go on; a single problem is
 * enough to withhold the track. The functions at the end measure a line by the distance along it,
 * and the layout check builds on them.
 */
#include "level/track_format.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/json_kind.h"

namespace {

using nlohmann::json;

// ---- problems
// ------------------------------------------------------------------------------------

// Gathers every problem of one file, so a track author fixes them in one pass.
class Problems {
 public:
  explicit Problems(std::string file) : file_(std::move(file)) {}

  // Counts each problem but stores only the first kMaxProblems, so a badly broken file cannot
  // produce an endless list. An empty path stands for the whole document and is shown as "/".
  void Add(const std::string& path, const std::string& what) {
    if (++count_ <= kMaxProblems)
      list_.push_back(file_ + ": " + (path.empty() ? "/" : path) + ": " + what);
  }
  // Asks the count and not the list, so the answer stays the same after Take has moved the list
  // out.
  bool any() const { return count_ > 0; }
  std::vector<std::string> Take() {
    // The closing line tells how many were left out: with a limit of 20 and 23 problems it would
    // say 3 more.
    if (count_ > kMaxProblems) {
      list_.push_back(file_ + ": and " + std::to_string(count_ - kMaxProblems) + " more problems");
    }
    return std::move(list_);
  }

 private:
  std::string file_;
  std::vector<std::string> list_;
  size_t count_ = 0;
};

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

// One decimal, for messages only, so 0.04 reads as 0.0. A float near 1e38 would need 41
// characters; snprintf cuts it to the buffer instead of writing past it.
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// A JSON pointer step: "~" and "/" are the two characters a key must escape.
std::string Step(const std::string& path, const std::string& key) {
  // Escaping in one pass keeps the marks it inserts from being escaped again: the key "a/b~c"
  // becomes "a~1b~0c".
  std::string escaped;
  for (char c : key) {
    if (c == '~')
      escaped += "~0";
    else if (c == '/')
      escaped += "~1";
    else
      escaped += c;
  }
  return path + "/" + escaped;
}

std::string Step(const std::string& path, size_t index) {
  return path + "/" + std::to_string(index);
}

std::string KindOf(const json& v) {
  return JsonKindName(v, JsonNumbers::Together);
}

// ---- plain values
// ----------------------------------------------------------------------------------

class Reader {
 public:
  explicit Reader(Problems& p) : p_(p) {}

  void Wrong(const json& v, const std::string& path, const std::string& expected) {
    p_.Add(path, "expected " + expected + ", got " + KindOf(v));
  }

  // Like the readers below, it reports its own problem under the given path and returns nothing.
  // The caller only has to leave its default in place.
  std::optional<float> Float(const json& v, const std::string& path) {
    if (!v.is_number()) {
      Wrong(v, path, "a number");
      return std::nullopt;
    }
    double d = v.get<double>();
    // Tested while still a double: 1e39 is valid JSON and a finite double, but it lies outside the
    // range of a float, where the cast would be undefined.
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
      p_.Add(path, "must be a finite number of float range");
      return std::nullopt;
    }
    return static_cast<float>(d);
  }

  // A number in [lo, hi]; `above` makes the lower bound exclusive.
  std::optional<float> Ranged(const json& v, const std::string& path, float lo, float hi,
                              bool above = false) {
    std::optional<float> f = Float(v, path);
    if (!f) return f;
    // The comparisons are negated so that anything not clearly in range fails, NaN included. A
    // lower bound of 0 lets 0 through for friction, while a driving speed, read with `above`, must
    // be greater.
    if (above ? !(*f > lo) : !(*f >= lo)) {
      p_.Add(path, std::string("must be ") + (above ? "above " : "at least ") + Number(lo) +
                       ", got " + Number(*f));
      return std::nullopt;
    }
    if (*f > hi) {
      p_.Add(path, "must be at most " + Number(hi) + ", got " + Number(*f));
      return std::nullopt;
    }
    return f;
  }

  std::optional<Vector3> Vec3(const json& v, const std::string& path) {
    if (!v.is_array() || v.size() != 3) {
      if (v.is_array())
        p_.Add(path, "expected an array of 3 numbers, got " + std::to_string(v.size()) + " items");
      else
        Wrong(v, path, "an array of 3 numbers");
      return std::nullopt;
    }
    float c[3];
    bool ok = true;
    // Goes on after a bad number, so one pass reports each bad one. The array is read only if all
    // three slots were filled.
    for (size_t i = 0; i < 3; ++i) {
      std::optional<float> f = Float(v[i], Step(path, i));
      if (f)
        c[i] = *f;
      else
        ok = false;
    }
    if (!ok) return std::nullopt;
    return Vector3{c[0], c[1], c[2]};
  }

  std::optional<Vector3> Position(const json& v, const std::string& path) {
    std::optional<Vector3> p = Vec3(v, path);
    if (!p) return p;
    const float c[3] = {p->x, p->y, p->z};
    for (size_t i = 0; i < 3; ++i) {
      // The limit itself is allowed on both sides of the origin. The first coordinate beyond it
      // ends the check.
      if (std::fabs(c[i]) > kMaxTrackCoordinate) {
        p_.Add(Step(path, i), "must be within " + Number(kMaxTrackCoordinate) +
                                  " of the origin, got " + Number(c[i]));
        return std::nullopt;
      }
    }
    return p;
  }

  std::optional<Vector3> Size(const json& v, const std::string& path) {
    std::optional<Vector3> s = Vec3(v, path);
    if (!s) return s;
    const float c[3] = {s->x, s->y, s->z};
    bool ok = true;
    for (size_t i = 0; i < 3; ++i) {
      // Both bounds are exclusive, so 0 and kMaxTrackSize are refused. A side of 0 would leave a
      // collider without volume. Each bad side is reported, not just the first.
      if (!(c[i] > 0)) {
        p_.Add(Step(path, i), "must be above 0, got " + Number(c[i]));
        ok = false;
      } else if (!(c[i] < kMaxTrackSize)) {
        p_.Add(Step(path, i), "must be below " + Number(kMaxTrackSize) + ", got " + Number(c[i]));
        ok = false;
      }
    }
    if (!ok) return std::nullopt;
    return s;
  }

  std::optional<Vector3> Rotation(const json& v, const std::string& path) {
    std::optional<Vector3> r = Vec3(v, path);
    if (!r) return r;
    const float c[3] = {r->x, r->y, r->z};
    for (size_t i = 0; i < 3; ++i) {
      // Allows up to two full turns either way, with -720 and 720 still accepted.
      if (std::fabs(c[i]) > 720) {
        p_.Add(Step(path, i), "must be within 720 degrees, got " + Number(c[i]));
        return std::nullopt;
      }
    }
    return r;
  }

  std::optional<Color> Colour(const json& v, const std::string& path) {
    if (!v.is_string()) {
      Wrong(v, path, "a colour \"#RRGGBB\"");
      return std::nullopt;
    }
    const std::string& s = v.get_ref<const std::string&>();
    bool shaped = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    // The digits are checked before the conversion because stoi throws on text that is no number
    // and quietly accepts a leading space or sign. The cast is needed since isxdigit is undefined
    // for negative char values.
    for (size_t i = 1; shaped && i < s.size(); ++i)
      shaped = std::isxdigit(static_cast<unsigned char>(s[i]));
    if (!shaped) {
      p_.Add(path, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + Quote(s));
      return std::nullopt;
    }
    // Takes the two hex digits at an index counted from the "#". For "#FF8000" the pairs at 1, 3
    // and 5 give 255, 128 and 0; with no pair at 7, alpha becomes 255.
    auto byte = [&](size_t at) {
      return static_cast<uint8_t>(std::stoi(s.substr(at, 2), nullptr, 16));
    };
    return Color::FromBytes(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 255);
  }

  std::optional<bool> Bool(const json& v, const std::string& path) {
    if (!v.is_boolean()) {
      Wrong(v, path, "true or false");
      return std::nullopt;
    }
    return v.get<bool>();
  }

  std::optional<std::string> Text(const json& v, const std::string& path) {
    if (!v.is_string()) {
      Wrong(v, path, "a string");
      return std::nullopt;
    }
    return v.get<std::string>();
  }

  Problems& problems() { return p_; }

 private:
  Problems& p_;
};

// The members of one JSON object: each read marks its key, Done() refuses the rest.
class Fields {
 public:
  // Keeps references to the JSON value and the reader, so both must outlive it. The value has to
  // be an object, because key() in Done throws for anything else; callers test that first.
  Fields(const json& j, std::string path, Reader& r) : j_(j), path_(std::move(path)), r_(r) {}

  // The pointer leads into the document itself. Null means the key is absent; a JSON null comes
  // back as a value and then fails its type check.
  const json* Get(const char* key) {
    seen_.insert(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  const json* Need(const char* key) {
    const json* v = Get(key);
    // Reported at the object's own path, since the missing key has no place to point to.
    if (!v) r_.problems().Add(path_, std::string("needs \"") + key + "\"");
    return v;
  }
  std::string At(const char* key) const { return Step(path_, key); }
  const std::string& path() const { return path_; }

  // Call it after the last Get or Need, as any key not asked for by then counts as unknown. That
  // catches a misspelt optional field, such as "colour" for "color", which would otherwise be
  // ignored in silence.
  void Done(const std::string& owner) {
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      if (!seen_.count(it.key()))
        r_.problems().Add(Step(path_, it.key()), "unknown field for " + owner);
    }
  }

 private:
  const json& j_;
  std::string path_;
  Reader& r_;
  std::set<std::string> seen_;
};

// ---- kinds
// ---------------------------------------------------------------------------------------

struct KindRule {
  const char* name;
  TrackObjectKind kind;
  bool isZone;     // belongs in "cameraZones", not "objects"
  bool hasSize;    // reads "size"
  bool needsSize;  // "size" must be given
  // Stands when the file gives no size. StartPoint and TrafficLights never read one, so for them
  // it is final.
  Vector3 defaultSize;
};

// Reading, the lists in error messages and KindName all draw on this table, so a new kind needs a
// row here.
constexpr KindRule kKinds[] = {
    {"StartPoint", TrackObjectKind::StartPoint, false, false, false, {2, 2, 2}},
    {"CheckPoint", TrackObjectKind::CheckPoint, false, true, false, {16, 6, 2}},
    {"FailPoint", TrackObjectKind::FailPoint, false, true, true, {2, 2, 2}},
    {"FinishPoint", TrackObjectKind::FinishPoint, false, true, false, {16, 6, 2}},
    {"Star", TrackObjectKind::Star, false, true, false, {2, 2, 2}},
    {"Coin", TrackObjectKind::Coin, false, true, false, {1.5f, 1.5f, 1.5f}},
    {"BoxDestructible", TrackObjectKind::BoxDestructible, false, true, false, {2, 2, 2}},
    {"Obstacle", TrackObjectKind::Obstacle, false, true, false, {2, 2, 2}},
    {"SpiderMan", TrackObjectKind::SpiderMan, false, true, false, {1, 2, 1}},
    {"TrafficLights", TrackObjectKind::TrafficLights, false, false, false, {1, 3, 1}},
    {"TriggerChangeCamera", TrackObjectKind::TriggerChangeCamera, true, true, true, {2, 2, 2}},
    {"FixCamera", TrackObjectKind::FixCamera, true, true, true, {2, 2, 2}},
};

const KindRule& RuleOf(TrackObjectKind kind) {
  for (const KindRule& r : kKinds)
    if (r.kind == kind) return r;
  // Reached only by a kind without a row, which would then pass for a StartPoint.
  return kKinds[0];
}

std::string KindList(bool zones) {
  std::string names;
  for (const KindRule& r : kKinds) {
    if (r.isZone != zones) continue;
    names += names.empty() ? "" : ", ";
    names += r.name;
  }
  // A coinLine has no row in the table because it becomes single coins while being read, so its
  // name is added by hand.
  if (!zones) names += ", coinLine";
  return names;
}

constexpr size_t kMaxCoins = 10000;  // more than any track carries; bounds a hostile coin line
constexpr size_t kMaxItems = 20000;  // pieces, objects, zones or line points, each list

// ---- the document
// --------------------------------------------------------------------------------

class TrackReader {
 public:
  explicit TrackReader(Problems& p) : r_(p), p_(p) {}

  // Each list is read even if an earlier one failed, so the author sees the problems of the whole
  // document together.
  void Read(const json& doc) {
    if (!doc.is_object()) {
      r_.Wrong(doc, "", "an object");
      return;
    }
    Fields f(doc, "", r_);
    if (const json* v = f.Need("version")) {
      // The integer test comes first because get<int64_t> would cut 1.5 down to 1 and accept it as
      // the version.
      if (!v->is_number_integer())
        r_.Wrong(*v, f.At("version"), "the number 1");
      else if (v->get<int64_t>() != 1)
        p_.Add(f.At("version"), "unsupported version " + v->dump() + " (this game reads 1)");
    }
    if (const json* v = f.Get("name")) {
      if (auto s = r_.Text(*v, f.At("name"))) track_.name = *s;
    }
    // The last argument is the least number of items: one piece here, and two points for the
    // driving line, below which it has no length. Objects may be empty at this stage, since
    // CheckLayout reports what is missing by kind.
    if (const json* v = f.Need("pieces")) ReadList(*v, f.At("pieces"), &TrackReader::ReadPiece, 1);
    if (const json* v = f.Need("objects"))
      ReadList(*v, f.At("objects"), &TrackReader::ReadObject, 0);
    if (const json* v = f.Get("cameraZones"))
      ReadList(*v, f.At("cameraZones"), &TrackReader::ReadZone, 0);
    if (const json* v = f.Need("drivingLine"))
      ReadList(*v, f.At("drivingLine"), &TrackReader::ReadPoint, 2);
    f.Done("a track");
  }

  Track& track() { return track_; }

 private:
  using ItemReader = void (TrackReader::*)(const json&, const std::string&);

  // Applies the count limits and builds each item's path, then calls the given member function on
  // it, so the item readers deal with one object each.
  void ReadList(const json& v, const std::string& path, ItemReader read, size_t least) {
    if (!v.is_array()) {
      r_.Wrong(v, path, "an array");
      return;
    }
    // Too few items is reported, but those present are still read for problems of their own.
    if (v.size() < least) {
      p_.Add(path, "needs at least " + std::to_string(least) + (least == 1 ? " item" : " items") +
                       ", got " + std::to_string(v.size()));
    }
    // Too many items ends the reading at once, which bounds the time and memory one list can take.
    if (v.size() > kMaxItems) {
      p_.Add(path, "holds " + std::to_string(v.size()) + " items, more than a track may (" +
                       std::to_string(kMaxItems) + ")");
      return;
    }
    for (size_t i = 0; i < v.size(); ++i) {
      std::string at = Step(path, i);
      // The item readers open a Fields on the value straight away, which works only on an object.
      if (!v[i].is_object()) {
        r_.Wrong(v[i], at, "an object");
        continue;
      }
      (this->*read)(v[i], at);
    }
  }

  void ReadPiece(const json& j, const std::string& path) {
    static constexpr std::pair<const char*, PieceShape> kShapes[] = {
        {"box", PieceShape::Box},
        {"wedge", PieceShape::Wedge},
        {"cylinder", PieceShape::Cylinder},
        {"plane", PieceShape::Plane}};
    Fields f(j, path, r_);
    TrackPiece piece;
    if (const json* v = f.Need("kind")) {
      if (auto s = r_.Text(*v, f.At("kind"))) {
        bool known = false;
        for (auto& [name, shape] : kShapes) {
          if (*s == name) {
            piece.shape = shape;
            known = true;
          }
        }
        if (!known)
          p_.Add(f.At("kind"),
                 "unknown kind " + Quote(*s) + " (one of box, wedge, cylinder, plane)");
      }
    }
    if (const json* v = f.Get("name")) {
      if (auto s = r_.Text(*v, f.At("name"))) piece.name = *s;
    }
    if (const json* v = f.Need("position")) {
      if (auto p = r_.Position(*v, f.At("position"))) piece.position = *p;
    }
    if (const json* v = f.Get("rotation")) {
      if (auto p = r_.Rotation(*v, f.At("rotation"))) piece.rotation = *p;
    }
    if (const json* v = f.Need("size")) {
      if (auto p = r_.Size(*v, f.At("size"))) piece.size = *p;
    }
    if (const json* v = f.Get("color")) {
      if (auto c = r_.Colour(*v, f.At("color"))) piece.color = *c;
    }
    if (const json* v = f.Get("friction")) {
      if (auto x = r_.Ranged(*v, f.At("friction"), 0, 2)) piece.friction = *x;
    }
    f.Done("a piece");
    // Stored even when some fields were bad. The defaults left in it never leave this file, as
    // ParseTrack withholds the track after any problem.
    track_.pieces.push_back(std::move(piece));
  }

  // The kind of an object or zone; null (after a problem) when it is none of the right list.
  const KindRule* ReadKind(Fields& f, bool zones, bool* coinLine) {
    const json* v = f.Need("kind");
    if (!v) return nullptr;
    std::optional<std::string> s = r_.Text(*v, f.At("kind"));
    if (!s) return nullptr;
    // Tested before the table, where it has no row. The result is null here without a problem, so
    // the caller must look at the flag before it treats null as a failure. Among zones the name is
    // simply unknown.
    if (!zones && *s == "coinLine") {
      *coinLine = true;
      return nullptr;
    }
    for (const KindRule& rule : kKinds) {
      if (*s != rule.name) continue;
      // A real kind in the wrong list gets a message naming the right one, which helps more than
      // calling it unknown.
      if (rule.isZone != zones) {
        p_.Add(f.At("kind"),
               Quote(*s) + (zones ? " belongs in /objects" : " belongs in /cameraZones"));
        return nullptr;
      }
      return &rule;
    }
    p_.Add(f.At("kind"), "unknown kind " + Quote(*s) + " (one of " + KindList(zones) + ")");
    return nullptr;
  }

  void ReadPlacement(Fields& f, const KindRule& rule, TrackObject& o) {
    o.kind = rule.kind;
    // The JSON pointer of the item, such as /objects/3, lets the layout check name it long after
    // the JSON has been read.
    o.source = f.path();
    // Set before the file's size is read, so a missing or bad one leaves the default.
    o.size = rule.defaultSize;
    if (const json* v = f.Need("position")) {
      if (auto p = r_.Position(*v, f.At("position"))) o.position = *p;
    }
    if (const json* v = f.Get("rotation")) {
      if (auto p = r_.Rotation(*v, f.At("rotation"))) o.rotation = *p;
    }
    // Where a kind takes no size the key is not asked for, so a size on a StartPoint ends as an
    // unknown field in Done.
    if (rule.hasSize) {
      if (const json* v = rule.needsSize ? f.Need("size") : f.Get("size")) {
        if (auto p = r_.Size(*v, f.At("size"))) o.size = *p;
      }
    }
  }

  void ReadObject(const json& j, const std::string& path) {
    Fields f(j, path, r_);
    bool coinLine = false;
    const KindRule* rule = ReadKind(f, false, &coinLine);
    if (coinLine) {
      ReadCoinLine(f);
      return;
    }
    if (!rule) return;  // the kind's problem is reported; its fields would only add noise
    TrackObject o;
    ReadPlacement(f, *rule, o);
    // Fields of a single kind are asked for only on that kind. A timeDuration on a Star is
    // therefore refused by Done instead of being dropped.
    if (rule->kind == TrackObjectKind::BoxDestructible) {
      if (const json* v = f.Get("timeDuration")) {
        if (auto x = r_.Ranged(*v, f.At("timeDuration"), 0, 600)) o.timeDuration = *x;
      }
    }
    if (rule->kind == TrackObjectKind::TrafficLights) {
      if (const json* v = f.Get("delayTime")) {
        if (auto x = r_.Ranged(*v, f.At("delayTime"), 0, 600)) o.delayTime = *x;
      }
    }
    // Counted so that a coinLine further on includes the coins already placed when it tests the
    // limit.
    if (rule->kind == TrackObjectKind::Coin) ++coins_;
    f.Done(std::string("a ") + rule->name);
    track_.objects.push_back(std::move(o));
  }

  void ReadCoinLine(Fields& f) {
    std::optional<Vector3> from, to;
    std::optional<int64_t> count;
    if (const json* v = f.Need("from")) from = r_.Position(*v, f.At("from"));
    if (const json* v = f.Need("to")) to = r_.Position(*v, f.At("to"));
    if (const json* v = f.Need("count")) {
      if (!v->is_number_integer())
        r_.Wrong(*v, f.At("count"), "a whole number");
      else if (v->get<int64_t>() < 1 || v->get<int64_t>() > 500)
        p_.Add(f.At("count"), "must be 1 to 500, got " + v->dump());
      else
        count = v->get<int64_t>();
    }
    // Runs before the early return, so stray fields are reported even when from, to or count was
    // bad.
    f.Done("a coinLine");
    if (!from || !to || !count) return;
    // Tested before the first coin is added, so a line goes in whole or not at all. The count is 1
    // to 500 here, which makes the cast harmless.
    if (coins_ + static_cast<size_t>(*count) > kMaxCoins) {
      p_.Add(f.path(), "brings the track past " + std::to_string(kMaxCoins) + " coins");
      return;
    }
    coins_ += static_cast<size_t>(*count);
    for (int64_t i = 0; i < *count; ++i) {
      TrackObject o;
      o.kind = TrackObjectKind::Coin;
      o.size = RuleOf(TrackObjectKind::Coin).defaultSize;
      // Spreads the coins evenly with both ends included: 5 coins get t 0, 0.25, 0.5, 0.75 and 1.
      // A single coin would divide by zero, so it is placed at `from`.
      float t = *count == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(*count - 1);
      o.position = Vector3::LerpUnclamped(*from, *to, t);
      // The coins of one line share its path, so the source leads to the line and not to one coin.
      o.source = f.path();
      track_.objects.push_back(std::move(o));
    }
  }

  void ReadZone(const json& j, const std::string& path) {
    Fields f(j, path, r_);
    // ReadKind sets this flag only when reading objects, so here it stays false and needs no look.
    bool unused = false;
    const KindRule* rule = ReadKind(f, true, &unused);
    if (!rule) return;
    TrackObject o;
    ReadPlacement(f, *rule, o);
    if (rule->kind == TrackObjectKind::TriggerChangeCamera) {
      if (const json* v = f.Need("type")) {
        if (auto s = r_.Text(*v, f.At("type"))) {
          if (*s == "Flying")
            o.type = ChangeType::Flying;
          else if (*s == "TPS")
            o.type = ChangeType::TPS;
          else
            p_.Add(f.At("type"), "unknown type " + Quote(*s) + " (one of Flying, TPS)");
        }
      }
      if (const json* v = f.Get("timeSlow")) {
        // The lower bound is exclusive: 0 is refused, while 1 still passes.
        if (auto x = r_.Ranged(*v, f.At("timeSlow"), 0, 1, true)) o.timeSlow = *x;
      }
    } else {
      // Only FixCamera arrives here, as the table marks just two kinds as zones.
      if (const json* v = f.Get("addForce")) {
        if (auto b = r_.Bool(*v, f.At("addForce"))) o.addForce = *b;
      }
    }
    f.Done(std::string("a ") + rule->name);
    track_.cameraZones.push_back(std::move(o));
  }

  void ReadPoint(const json& j, const std::string& path) {
    Fields f(j, path, r_);
    DrivingPoint point;
    if (const json* v = f.Need("position")) {
      if (auto p = r_.Position(*v, f.At("position"))) point.position = *p;
    }
    if (const json* v = f.Need("speed")) {
      // Speeds are in km/h and must be above 0, because LineDrivingTime leaves out a segment with
      // a speed of 0 at either end.
      if (auto x = r_.Ranged(*v, f.At("speed"), 0, 400, true)) point.speed = *x;
    }
    f.Done("a driving-line point");
    track_.drivingLine.push_back(point);
  }

  Reader r_;
  Problems& p_;
  Track track_;
  size_t coins_ = 0;
};

// ---- the whole track
// -------------------------------------------------------------------------------

// What only the whole track can tell: the one start, the gates and their order on the line.
void CheckLayout(const Track& t, Problems& p) {
  // ObjectsOf keeps the order of the file, so the gates are judged in the order they are written,
  // and that must be the order in which the car passes them.
  std::vector<const TrackObject*> starts = t.ObjectsOf(TrackObjectKind::StartPoint);
  std::vector<const TrackObject*> gates = t.ObjectsOf(TrackObjectKind::CheckPoint);
  std::vector<const TrackObject*> finishes = t.ObjectsOf(TrackObjectKind::FinishPoint);
  if (starts.empty()) p.Add("/objects", "needs exactly one StartPoint, found none");
  // The first start counts as the right one, and each further one is reported at its own place.
  for (size_t i = 1; i < starts.size(); ++i)
    p.Add(starts[i]->source, "a second StartPoint (the first is " + starts[0]->source + ")");
  if (finishes.empty()) p.Add("/objects", "needs a FinishPoint, found none");
  if (gates.empty()) p.Add("/objects", "needs at least one CheckPoint, found none");

  const std::vector<DrivingPoint>& line = t.drivingLine;
  // Measures against the whole line, so an object off the road is reported as that and not as out
  // of order. True means the problem is already noted and the caller should pass over the object.
  auto far = [&](const TrackObject& o) {
    LinePlace anywhere = NearestOnLine(line, o.position);
    if (anywhere.offset <= kLineReach) return false;
    p.Add(o.source + "/position", Number(anywhere.offset) +
                                      " units from the driving line (at most " +
                                      Number(kLineReach) + ")");
    return true;
  };

  // The search for each gate begins where the last one was found. Where a road crosses itself or
  // doubles back, this picks the later pass by the same spot instead of the earlier one.
  float reached = 0;  // how far along the line the gates so far take the car
  std::string last = "the start of the driving line";
  // Without a usable start the value stays 0, so the gates are still checked from the beginning of
  // the line.
  if (!starts.empty() && !far(*starts[0])) {
    reached = NearestOnLine(line, starts[0]->position).distance;
    last = "the StartPoint";
  }
  for (const TrackObject* gate : gates) {
    if (far(*gate)) continue;
    LinePlace next = NearestOnLine(line, gate->position, reached);
    // The line does pass near this gate, as far() has shown, so nothing in reach from here on
    // means the place lies behind. On a straight line with 100 reached, a gate beside distance 60
    // is 40 away from the nearest point left, and is refused if kLineReach is below 40.
    if (next.offset > kLineReach) {
      p.Add(gate->source, "comes before " + last + " along the driving line");
      // Leaves the distance reached as it was, so one misplaced gate does not put those after it
      // in the wrong.
      continue;
    }
    reached = next.distance;
    last = "the CheckPoint " + gate->source;
  }
  // Each finish is measured from the last accepted gate and does not move that mark, so several
  // finishes do not affect each other.
  for (const TrackObject* finish : finishes) {
    if (far(*finish)) continue;
    LinePlace next = NearestOnLine(line, finish->position, reached);
    if (next.offset > kLineReach) {
      p.Add(finish->source, "comes before " + last + " along the driving line");
    } else if (LineLength(line) - next.distance < 5) {
      p.Add("/drivingLine", "must go on at least 5 units past the FinishPoint " + finish->source);
    }
  }
}

}  // namespace

// ---- Track
// -----------------------------------------------------------------------------------------

const TrackObject* Track::startPoint() const {
  // The pointer leads into the track's own list, so it is good only while that list lives and does
  // not grow. The first match wins.
  for (const TrackObject& o : objects)
    if (o.kind == TrackObjectKind::StartPoint) return &o;
  return nullptr;
}

// Searches both lists, so zone kinds can be asked for as well, and keeps the order within each.
// The pointers lead into the track and must not outlive it.
std::vector<const TrackObject*> Track::ObjectsOf(TrackObjectKind kind) const {
  std::vector<const TrackObject*> out;
  for (const std::vector<TrackObject>* list : {&objects, &cameraZones})
    for (const TrackObject& o : *list)
      if (o.kind == kind) out.push_back(&o);
  return out;
}

// ---- loading
// ---------------------------------------------------------------------------------------

TrackLoad ParseTrack(std::string_view text, const std::string& fileName) {
  Problems problems(fileName);
  TrackLoad result;
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    // Broken syntax ends the work with this one problem, as there is no document left to examine.
    problems.Add("", std::string("not valid JSON (") + e.what() + ")");
    result.problems = problems.Take();
    return result;
  }
  TrackReader reader(problems);
  reader.Read(doc);
  // The layout is judged only on a track whose every item read cleanly: a half-read list would
  // report gates as missing that are merely misspelt.
  if (!problems.any()) CheckLayout(reader.track(), problems);
  // Asked again because CheckLayout may have added problems since the test above. Only a track
  // with none is handed over.
  if (!problems.any()) result.track = std::move(reader.track());
  result.problems = problems.Take();
  return result;
}

TrackLoad LoadTrack(const std::filesystem::path& file, const std::string& shownName) {
  std::string name = shownName.empty() ? file.generic_string() : shownName;
  // Gives failures found before parsing the same form as those from Problems, so callers can show
  // both alike.
  auto fail = [&](const std::string& what) {
    TrackLoad result;
    result.problems.push_back(name + ": /: " + what);
    return result;
  };
  // With an error code these calls report failure instead of throwing, so an unreachable path also
  // ends as a problem in the result.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return fail("no such file");
  std::uintmax_t bytes = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot be read");
  // Checked before the file is opened, so an oversized one is never read into memory. Exactly
  // kMaxTrackBytes still passes.
  if (bytes > kMaxTrackBytes) {
    return fail("is " + std::to_string(bytes) + " bytes, more than a track may be (" +
                std::to_string(kMaxTrackBytes) + ")");
  }
  // Binary mode leaves line endings untouched, so the text holds the same bytes as the file.
  std::ifstream in(file, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file is no read error: it goes on to ParseTrack and is reported there as invalid
  // JSON.
  if (!in.is_open() || in.bad()) return fail("cannot be read");
  return ParseTrack(text, name);
}

// ---- names
// -----------------------------------------------------------------------------------------

const char* KindName(TrackObjectKind kind) {
  // The spelling is that of the track file, and the track builder names its objects by it, so
  // changing a name in the table changes both.
  return RuleOf(kind).name;
}

const char* ShapeName(PieceShape shape) {
  switch (shape) {
    case PieceShape::Box:
      return "box";
    case PieceShape::Wedge:
      return "wedge";
    case PieceShape::Cylinder:
      return "cylinder";
    case PieceShape::Plane:
      return "plane";
  }
  // Reached only by a value outside the enum.
  return "?";
}

// ---- the driving line
// ------------------------------------------------------------------------------

float LineLength(const std::vector<DrivingPoint>& line) {
  // Adds up the straight segments; a line of no points or one has length 0.
  float total = 0;
  for (size_t i = 1; i < line.size(); ++i)
    total += Vector3::Distance(line[i - 1].position, line[i].position);
  return total;
}

// Walks the segments with a running distance, skips those that end before fromDistance and finds
// the closest point on each of the rest. On a tie the earlier one stays. With an empty line, or a
// fromDistance past its end, the offset stays infinite, which the layout check takes as out of
// reach.
LinePlace NearestOnLine(const std::vector<DrivingPoint>& line, Vector3 p, float fromDistance) {
  LinePlace best;
  best.offset = INFINITY;
  if (line.empty()) return best;
  // A single point has no length to travel, so fromDistance is ignored and the point itself is the
  // answer.
  if (line.size() == 1) return {0, Vector3::Distance(p, line[0].position), line[0].position};
  float start = 0;  // distance at the segment's first point
  for (size_t i = 1; i < line.size(); ++i) {
    Vector3 a = line[i - 1].position, b = line[i].position;
    float len = Vector3::Distance(a, b);
    float end = start + len;
    if (end >= fromDistance) {
      // The projection of p as a fraction of the segment: with a at x 0, b at x 10 and p at x 4 it
      // is 40 / 100 = 0.4. Segments too short to divide by are treated as a point.
      float t = len > 1e-6f ? Vector3::Dot(p - a, b - a) / (len * len) : 0;
      // Shuts out the part before fromDistance: on a segment from 20 to 30, a fromDistance of 25
      // makes 0.5 the lowest fraction allowed.
      float tMin = len > 1e-6f ? std::max(0.0f, (fromDistance - start) / len) : 0;
      t = std::clamp(t, tMin, 1.0f);
      Vector3 q = Vector3::LerpUnclamped(a, b, t);
      float d = Vector3::Distance(p, q);
      if (d < best.offset) best = {start + t * len, d, q};
    }
    start = end;
  }
  return best;
}

// Blends the speeds of the two points around the distance. An empty line gives 0, and past the end
// the last point's speed holds.
float SpeedAt(const std::vector<DrivingPoint>& line, float distance) {
  if (line.empty()) return 0;
  float start = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    float len = Vector3::Distance(line[i - 1].position, line[i].position);
    if (distance <= start + len) {
      // On a first segment 20 long with speeds 50 and 100, a distance of 5 gives t = 0.25 and a
      // speed of 62.5.
      float t = len > 1e-6f ? (distance - start) / len : 0;
      return Mathf::Lerp(line[i - 1].speed, line[i].speed, t);
    }
    start += len;
  }
  return line.back().speed;
}

float LineDrivingTime(const std::vector<DrivingPoint>& line) {
  double seconds = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    double len = Vector3::Distance(line[i - 1].position, line[i].position);
    // From 36 to 72 km/h over 100 m, a is 10 and b is 20, so the time is 100 * ln 2 / 10, about
    // 6.9 s. Nearly equal speeds take the plain division, as the formula would come close to 0 /
    // 0.
    double a = line[i - 1].speed / 3.6, b = line[i].speed / 3.6;  // m/s
    // The logarithm and the division need speeds above 0, so such a segment adds no time at all.
    if (a <= 0 || b <= 0) continue;
    // Speed linear in distance: the time is len * ln(b / a) / (b - a), len / a when equal.
    seconds += std::fabs(b - a) < 1e-6 ? len / a : len * std::log(b / a) / (b - a);
  }
  return static_cast<float>(seconds);
}
