/*
 * Turns the JSON text of a catalog into a Catalog value, or into one message with the file, the
 * path of the offending value and the reason. Record readers wrap their JSON object in a Fields,
 * take values out by key with range checks, and finish with Done, which rejects keys nobody asked
 * for. ReadCatalog fills the lists in an order that lets later checks look up earlier records, and
 * leaves the checks that join cars to levels and rewards for last. A failed check throws a Problem
 * through all the readers up to ParseCatalog, which writes the message.
 */
#include "game/catalog_loader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/json_kind.h"

namespace {

using nlohmann::json;

// The first problem found; caught once at the top so that nothing half-built escapes.
struct Problem {
  std::string path;
  std::string what;
};

// Being noreturn lets callers go on without a branch: Need dereferences its pointer right after
// the check, and ReadEnum ends without a return.
[[noreturn]] void Fail(const std::string& path, std::string what) {
  throw Problem{path, std::move(what)};
}

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

std::string KindOf(const json& v) {
  return JsonKindName(v, JsonNumbers::Apart);
}

[[noreturn]] void WrongKind(const json& v, const std::string& path, const char* expected) {
  Fail(path, std::string("expected ") + expected + ", got " + KindOf(v));
}

// ---- enumerations by name ----------------------------------------------------------------------

template <class E>
struct Named {
  const char* name;
  E value;
};

constexpr Named<PRICE_TYPE> kPriceTypes[] = {
    {"FREE", PRICE_TYPE::FREE}, {"GOLD", PRICE_TYPE::GOLD},   {"GEM", PRICE_TYPE::GEM},
    {"ADS", PRICE_TYPE::ADS},   {"LEVEL", PRICE_TYPE::LEVEL}, {"DAY", PRICE_TYPE::DAY}};
constexpr Named<UPGRADE_TYPE> kUpgradeTypes[] = {{"ACCEL", UPGRADE_TYPE::ACCEL},
                                                 {"SPEED", UPGRADE_TYPE::SPEED},
                                                 {"GRIP", UPGRADE_TYPE::GRIP},
                                                 {"BRAKE", UPGRADE_TYPE::BRAKE}};
constexpr Named<LEVEL_MODE> kLevelModes[] = {{"GT_STUNT", LEVEL_MODE::GT_STUNT},
                                             {"TORVOLT", LEVEL_MODE::TORVOLT},
                                             {"MULTI", LEVEL_MODE::MULTI}};
constexpr Named<REWARD_TYPE> kRewardTypes[] = {
    {"NONE", REWARD_TYPE::NONE},   {"GOLD", REWARD_TYPE::GOLD},   {"GEM", REWARD_TYPE::GEM},
    {"CAR", REWARD_TYPE::CAR},     {"COLOR", REWARD_TYPE::COLOR}, {"DECAL", REWARD_TYPE::DECAL},
    {"WHEEL", REWARD_TYPE::WHEEL}, {"ADS", REWARD_TYPE::ADS},     {"MAGNET", REWARD_TYPE::MAGNET}};
constexpr Named<CustomModel::ScreenOrientation> kOrientations[] = {
    {"Portrait", CustomModel::ScreenOrientation::Portrait},
    {"Landscape", CustomModel::ScreenOrientation::Landscape}};

// Used while an error message is being built, so a value that is not in the table becomes "?"
// rather than a second failure.
template <class E, size_t N>
const char* NameOf(E value, const Named<E> (&table)[N]) {
  for (const Named<E>& n : table)
    if (n.value == value) return n.name;
  return "?";
}

// The match is exact, case included. Names passed on the way are collected, so after a miss the
// message lists the whole table: "gold" as a price type answers with one of FREE, GOLD, GEM, ADS,
// LEVEL, DAY.
template <class E, size_t N>
E ReadEnum(const json& v, const std::string& path, const char* typeName,
           const Named<E> (&table)[N]) {
  if (!v.is_string()) WrongKind(v, path, "a name");
  const std::string& text = v.get_ref<const std::string&>();
  std::string names;
  for (const Named<E>& n : table) {
    if (text == n.name) return n.value;
    names += names.empty() ? "" : ", ";
    names += n.name;
  }
  Fail(path, "unknown " + std::string(typeName) + " " + Quote(text) + " (one of " + names + ")");
}

// ---- plain values ----------------------------------------------------------------------------

int32_t ReadInt(const json& v, const std::string& path, int64_t min) {
  // A number written with a fraction or exponent, even 5.0, is a float to the parser and is
  // refused.
  if (!v.is_number_integer()) WrongKind(v, path, "an integer");
  // Tested while still unsigned: 18446744073709551615 would become -1 in the conversion to int64_t
  // below and pass the range check.
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX))
    Fail(path, "out of range");
  int64_t n = v.get<int64_t>();
  if (n > INT32_MAX || n < INT32_MIN) Fail(path, "out of range");
  // The lower bound comes after the 32-bit range, so a minimum of INT32_MIN means no further
  // limit. With a minimum of 1, a value of 0 reports "must be at least 1, got 0".
  if (n < min) {
    Fail(path, (min == 0 ? "must not be negative" : "must be at least " + std::to_string(min)) +
                   ", got " + std::to_string(n));
  }
  return static_cast<int32_t>(n);
}

float ReadFloat(const json& v, const std::string& path) {
  if (!v.is_number()) WrongKind(v, path, "a number");
  double d = v.get<double>();
  // Checked as a double, before narrowing: 1e39 is finite here but larger than a float can hold.
  if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) Fail(path, "out of range");
  return static_cast<float>(d);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Color ReadColor(const json& v, const std::string& path) {
  if (!v.is_string()) WrongKind(v, path, "a colour \"#RRGGBB\"");
  const std::string& s = v.get_ref<const std::string&>();
  bool shaped = (s.size() == 7 || s.size() == 9) && s[0] == '#';
  // Stops at the first bad digit. Once this has passed, the byte lambda below cannot meet
  // HexDigit's -1.
  for (size_t i = 1; shaped && i < s.size(); ++i) shaped = HexDigit(s[i]) >= 0;
  if (!shaped) Fail(path, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + Quote(s));
  auto byte = [&](size_t at) {
    return static_cast<uint8_t>(HexDigit(s[at]) * 16 + HexDigit(s[at + 1]));
  };
  // Each pair of digits makes one byte: "#FF8000" gives 15*16+15 = 255, 8*16+0 = 128 and 0, and
  // with only 7 characters the alpha is 255. The length test keeps byte(7) from reading past the
  // end.
  return Color::FromBytes(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 255);
}

// One JSON object being read: remembers which fields were asked for, so that whatever is left
// over at the end is reported as unknown.
class Fields {
 public:
  // The argument has been moved into path_ by the time the body runs, so the message takes its
  // path from Where().
  Fields(const json& j, std::string path) : j_(j), path_(std::move(path)) {
    if (!j.is_object()) WrongKind(j, Where(), "an object");
  }

  std::string At(const char* key) const { return path_ + "/" + key; }
  const std::string& path() const { return path_; }

  // The key counts as known even when it is absent. A key present with a JSON null is returned
  // like any other value, so it fails the kind check of the reader instead of taking the fallback.
  const json* Find(const char* key) {
    asked_.insert(key);
    auto it = j_.find(key);
    return it == j_.end() ? nullptr : &*it;
  }
  const json& Need(const char* key) {
    const json* v = Find(key);
    if (!v) Fail(At(key), "missing");
    return *v;
  }

  // The minimum is applied only to a value from the document; the fallback is returned as it
  // stands and has to be legal by itself.
  int32_t Int(const char* key, int32_t fallback, int64_t min = INT32_MIN) {
    const json* v = Find(key);
    return v ? ReadInt(*v, At(key), min) : fallback;
  }
  int32_t NeedInt(const char* key, int64_t min = INT32_MIN) {
    return ReadInt(Need(key), At(key), min);
  }
  float Float(const char* key, float fallback) {
    const json* v = Find(key);
    return v ? ReadFloat(*v, At(key)) : fallback;
  }
  // A measure that must be above zero (lengths, masses, time limits).
  float Positive(const char* key, float fallback) {
    float f = Float(key, fallback);
    // Unlike in Int, the fallback is checked too. The negated comparison also refuses NaN, and
    // since it sees the narrowed float, a tiny value such as 1e-60, which becomes 0, is refused as
    // well.
    if (!(f > 0)) Fail(At(key), "must be above zero, got " + Number(f));
    return f;
  }
  float NeedPositive(const char* key) {
    float f = ReadFloat(Need(key), At(key));
    if (!(f > 0)) Fail(At(key), "must be above zero, got " + Number(f));
    return f;
  }
  float NonNegative(const char* key, float fallback) {
    float f = Float(key, fallback);
    if (f < 0) Fail(At(key), "must not be negative, got " + Number(f));
    return f;
  }
  bool Bool(const char* key, bool fallback) {
    const json* v = Find(key);
    if (!v) return fallback;
    if (!v->is_boolean()) WrongKind(*v, At(key), "true or false");
    return v->get<bool>();
  }
  std::string String(const char* key, std::string fallback) {
    const json* v = Find(key);
    if (!v) return fallback;
    if (!v->is_string()) WrongKind(*v, At(key), "a string");
    return v->get<std::string>();
  }
  std::string NeedName(const char* key) {
    const json& v = Need(key);
    if (!v.is_string()) WrongKind(v, At(key), "a string");
    if (v.get_ref<const std::string&>().empty()) Fail(At(key), "must not be empty");
    return v.get<std::string>();
  }
  Color ColorOf(const char* key, Color fallback) {
    const json* v = Find(key);
    return v ? ReadColor(*v, At(key)) : fallback;
  }
  template <class E, size_t N>
  E Enum(const char* key, E fallback, const char* typeName, const Named<E> (&table)[N]) {
    const json* v = Find(key);
    return v ? ReadEnum(*v, At(key), typeName, table) : fallback;
  }
  template <class E, size_t N>
  E NeedEnum(const char* key, const char* typeName, const Named<E> (&table)[N]) {
    return ReadEnum(Need(key), At(key), typeName, table);
  }
  const json& NeedArray(const char* key) {
    const json& v = Need(key);
    if (!v.is_array()) WrongKind(v, At(key), "an array");
    return v;
  }

  // Has to come after the last field has been asked for, or fields still to be read would be
  // reported. It is what catches a misspelt optional key, which would otherwise leave the default
  // in place without a word.
  void Done() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!asked_.count(it.key())) Fail(path_ + "/" + it.key(), "unknown field");
  }

 private:
  // Streamed rather than passed to std::to_string to keep messages short: -0.5 prints as -0.5, not
  // -0.500000.
  static std::string Number(float f) {
    std::ostringstream out;
    out << f;
    return out.str();
  }
  // The root object has an empty path, so that At("cars") gives "/cars"; alone it is shown as "/".
  std::string Where() const { return path_.empty() ? "/" : path_; }

  // A reference, not a copy: the parsed document must outlive this object and the pointers Find
  // hands out.
  const json& j_;
  std::string path_;
  std::set<std::string, std::less<>> asked_;
};

// Positions count from 0, so the second car is /cars/1 and its speed /cars/1/speed.
std::string Index(const std::string& arrayPath, size_t i) {
  return arrayPath + "/" + std::to_string(i);
}

// ---- records -----------------------------------------------------------------------------------

UpgradeItem ReadUpgrade(const json& j, const std::string& path) {
  Fields f(j, path);
  // A default-constructed record supplies the fallbacks, here and in the readers below: an
  // optional field that is absent keeps the value its struct starts with.
  UpgradeItem u;
  u.type = f.NeedEnum("type", "UPGRADE_TYPE", kUpgradeTypes);
  u.name = f.String("name", u.name);
  u.maxLevel = f.Int("maxLevel", u.maxLevel, 0);
  u.baseValue = f.Int("baseValue", u.baseValue, 0);
  u.updateType = f.Enum("updateType", u.updateType, "PRICE_TYPE", kPriceTypes);
  u.priceBase = f.Int("priceBase", u.priceBase, 0);
  u.priceStep = f.Int("priceStep", u.priceStep, 0);
  u.priceScale = f.Float("priceScale", u.priceScale);
  u._price = f.Int("_price", u._price, 0);
  u.valueBase = f.Float("valueBase", u.valueBase);
  u.valueMax = f.Float("valueMax", u.valueMax);
  // No minimum is given, so this one may be negative, unlike the levels and prices above.
  u.rewardPointBase = f.Int("rewardPointBase", u.rewardPointBase);
  f.Done();
  return u;
}

// Asks only that measures are above zero. The limits of what can be driven are applied later by
// ToVehicleSpec, which corrects with a warning instead of failing: a length of 0.5 loads here and
// becomes 1.5 there.
CarBody ReadBody(const json& j, const std::string& path) {
  Fields f(j, path);
  CarBody b;
  b.length = f.Positive("length", b.length);
  b.width = f.Positive("width", b.width);
  b.height = f.Positive("height", b.height);
  b.wheelBase = f.Positive("wheelBase", b.wheelBase);
  b.track = f.Positive("track", b.track);
  b.wheelRadius = f.Positive("wheelRadius", b.wheelRadius);
  b.mass = f.Positive("mass", b.mass);
  b.bodyColor = f.ColorOf("bodyColor", b.bodyColor);
  b.trimColor = f.ColorOf("trimColor", b.trimColor);
  f.Done();
  return b;
}

// The tracks are found by position everywhere in the garage, so their order is part of the data.
constexpr UPGRADE_TYPE kTrackOrder[] = {UPGRADE_TYPE::ACCEL, UPGRADE_TYPE::SPEED,
                                        UPGRADE_TYPE::GRIP, UPGRADE_TYPE::BRAKE};

CarModel ReadCar(const json& j, const std::string& path) {
  Fields f(j, path);
  CarModel c;
  // Ids start at 1 because CurrentCar takes 0 or below as no choice made and answers with the
  // first car.
  c.carId = f.NeedInt("carId", 1);
  // What the number means depends on unlockType: a count of advertisements for ADS, a level id for
  // LEVEL, a login day for DAY. CheckCars tests those three once everything is loaded.
  c.price = f.Int("price", c.price, 0);
  c.unlockType = f.Enum("unlockType", c.unlockType, "PRICE_TYPE", kPriceTypes);
  c.isTrial = f.Bool("isTrial", c.isTrial);
  c.carName = f.NeedName("carName");
  // Only the kind of value is checked here; the paints and decals are read after the cars, so
  // CheckCars looks these ids up.
  c.baseColor = f.NeedInt("baseColor");
  c.baseDecal = f.NeedInt("baseDecal");
  c.carThumb = f.String("carThumb", c.carThumb);
  c.carDes = f.String("carDes", c.carDes);
  c.star = f.Int("star", c.star, 0);
  c.speed = f.NeedPositive("speed");  // the vehicle's top speed; zero would leave it standing
  c.accel = f.NonNegative("accel", c.accel);
  c.brake = f.NonNegative("brake", c.brake);
  c.grid = f.NonNegative("grid", c.grid);

  const json& upgrades = f.NeedArray("upgrades");
  std::string upgradesPath = f.At("upgrades");
  // Has to precede the loop, which uses the same index for kTrackOrder: a fifth track would read
  // past its end.
  if (upgrades.size() != std::size(kTrackOrder)) {
    Fail(upgradesPath, "expected 4 upgrade tracks (ACCEL, SPEED, GRIP, BRAKE), got " +
                           std::to_string(upgrades.size()));
  }
  // Drops whatever tracks a default CarModel may hold, so that the list ends up with exactly the
  // four from the document.
  c.upgrades.clear();
  for (size_t i = 0; i < upgrades.size(); ++i) {
    std::string at = Index(upgradesPath, i);
    c.upgrades.push_back(ReadUpgrade(upgrades[i], at));
    // With SPEED in the first place, the first car fails at /cars/0/upgrades/0/type, expecting
    // ACCEL.
    if (c.upgrades.back().type != kTrackOrder[i]) {
      Fail(at + "/type", std::string("expected ") + NameOf(kTrackOrder[i], kUpgradeTypes) +
                             " here (the tracks go ACCEL, SPEED, GRIP, BRAKE), got " +
                             NameOf(c.upgrades.back().type, kUpgradeTypes));
    }
  }
  if (const json* body = f.Find("body")) c.body = ReadBody(*body, f.At("body"));
  f.Done();
  return c;
}

BodyMaterial ReadMaterial(const json& j, const std::string& path) {
  Fields f(j, path);
  BodyMaterial m;
  m.color = f.ColorOf("color", m.color);
  m.pattern = f.String("pattern", m.pattern);
  m.patternColor = f.ColorOf("patternColor", m.patternColor);
  m.metallic = f.NonNegative("metallic", m.metallic);
  // The lower end was checked by NonNegative, so together they keep the value within 0..1.
  if (m.metallic > 1) Fail(f.At("metallic"), "must be between 0 and 1");
  f.Done();
  return m;
}

WheelStyle ReadWheelStyle(const json& j, const std::string& path) {
  Fields f(j, path);
  WheelStyle w;
  w.shape = f.NeedName("shape");
  w.radiusFactor = f.Positive("radiusFactor", w.radiusFactor);
  w.widthFactor = f.Positive("widthFactor", w.widthFactor);
  f.Done();
  return w;
}

// The kind of list decides which parts an item has. Paints and decals need "Mat" and wheel sets
// need "wheel"; in the other lists these keys are never asked for, so Done reports them as unknown
// fields.
CustomModel ReadItem(const json& j, const std::string& path, CUSTOM_TYPE list) {
  Fields f(j, path);
  CustomModel m;
  m.ID = f.NeedInt("ID", 1);
  m.Name = f.NeedName("Name");
  m.Price = f.Int("Price", m.Price, 0);
  m.UnlockType = f.Enum("UnlockType", m.UnlockType, "PRICE_TYPE", kPriceTypes);
  m.Thumb = f.String("Thumb", m.Thumb);
  if (list == CUSTOM_TYPE::COLOR || list == CUSTOM_TYPE::DECAL) {
    m.Mat = ReadMaterial(f.Need("Mat"), f.At("Mat"));
    // A paint may leave its pattern empty, a decal may not.
    if (list == CUSTOM_TYPE::DECAL && m.Mat.pattern.empty())
      Fail(f.At("Mat") + "/pattern", "a decal needs a pattern name");
  }
  m.ColorCode = f.ColorOf("ColorCode", m.ColorCode);
  m.Description = f.String("Description", m.Description);
  m.Orientation = f.Enum("Orientation", m.Orientation, "orientation", kOrientations);
  if (list == CUSTOM_TYPE::WHEEL) m.wheel = ReadWheelStyle(f.Need("wheel"), f.At("wheel"));
  f.Done();
  return m;
}

// A track file is opened under the assets folder; it must stay inside it.
void CheckTrackFile(const std::string& file, const std::string& path) {
  std::filesystem::path p(file);
  // The root name is tested apart because on Windows "C:a.json" is not absolute yet leaves the
  // folder. Backslashes are refused on all platforms: where they are not separators, "..\a.json"
  // is a single part and would get past the loop below.
  bool inside = !p.is_absolute() && !p.has_root_name() && file.find('\\') == std::string::npos;
  // Compares whole parts, so "a..b.json" is accepted, while "x/../a.json" is refused even though
  // it would end up inside.
  for (const auto& part : p)
    if (part == "..") inside = false;
  if (!inside) Fail(path, "must be a path inside the assets folder, got " + Quote(file));
  if (p.extension() != ".json") Fail(path, "must name a .json file, got " + Quote(file));
}

// The caller derives the mode and the expected id from where the level stands, so the document can
// only confirm them. Numbering starts again in each mode, which means a level id alone does not
// single out one level.
LevelModel ReadLevel(const json& j, const std::string& path, LEVEL_MODE mode, int32_t expectedId) {
  Fields f(j, path);
  int32_t id = f.NeedInt("levelId");
  if (id != expectedId) {
    Fail(f.At("levelId"), "expected " + std::to_string(expectedId) +
                              " (levels are numbered 1, 2, 3... in play order), got " +
                              std::to_string(id));
  }
  LevelModel l(id, f.NeedName("levelName"));
  // A level may leave its mode out and takes the enclosing one; naming a different mode is an
  // error.
  l.levelMode = f.Enum("levelMode", mode, "LEVEL_MODE", kLevelModes);
  if (l.levelMode != mode) {
    Fail(f.At("levelMode"), std::string("expected its mode ") + NameOf(mode, kLevelModes) +
                                ", got " + NameOf(l.levelMode, kLevelModes));
  }
  l.levelTime = f.NeedPositive("levelTime");  // the star rating divides by it
  l.baseGold = f.Int("baseGold", l.baseGold, 0);
  l.unlock = f.Bool("unlock", l.unlock);
  l.skybox = f.Int("skybox", l.skybox, 0);
  l.trackFile = f.NeedName("trackFile");
  CheckTrackFile(l.trackFile, f.At("trackFile"));
  f.Done();
  return l;
}

LevelMode ReadMode(const json& j, const std::string& path) {
  Fields f(j, path);
  LevelMode m;
  m.ID = f.NeedInt("ID", 1);
  m.Name = f.NeedName("Name");
  m.mode = f.NeedEnum("mode", "LEVEL_MODE", kLevelModes);
  // The level select finds a mode by ID and the level lookups by mode: they must agree.
  if (m.ID != static_cast<int32_t>(m.mode)) {
    Fail(f.At("ID"),
         "must equal the value of its mode " + std::string(NameOf(m.mode, kLevelModes)) + " (" +
             std::to_string(static_cast<int32_t>(m.mode)) + "), got " + std::to_string(m.ID));
  }
  m.Thumb = f.String("Thumb", m.Thumb);
  m.Lock = f.Bool("Lock", m.Lock);
  const json& levels = f.NeedArray("listLevels");
  for (size_t i = 0; i < levels.size(); ++i) {
    // The third entry, i = 2, must carry levelId 3.
    m.listLevels.push_back(
        ReadLevel(levels[i], Index(f.At("listLevels"), i), m.mode, static_cast<int32_t>(i + 1)));
  }
  f.Done();
  return m;
}

RewardModel ReadReward(const json& j, const std::string& path) {
  Fields f(j, path);
  RewardModel r;
  // 0 is accepted because the spin wheel only needs its ids to differ; the daily rewards are held
  // to 1, 2, 3... afterwards in ReadCatalog.
  r.ID = f.NeedInt("ID", 0);
  r.Type = f.Enum("Type", r.Type, "REWARD_TYPE", kRewardTypes);
  // For a CAR reward this is a carId, which CheckCarReward looks up.
  r.Value = f.Int("Value", r.Value, 0);
  r.Name = f.String("Name", r.Name);
  r.Thumb = f.String("Thumb", r.Thumb);
  r.Icon = f.String("Icon", r.Icon);
  r.Color = f.ColorOf("Color", r.Color);
  r.IsFree = f.Bool("IsFree", r.IsFree);
  f.Done();
  return r;
}

LanguageModel ReadLanguage(const json& j, const std::string& path) {
  Fields f(j, path);
  LanguageModel l;
  l.ID = f.NeedInt("ID");
  l.name = f.NeedName("name");
  l.thumb = f.String("thumb", l.thumb);
  f.Done();
  return l;
}

// ---- checks across records -------------------------------------------------------------------

template <class T, class IdOf>
void CheckUnique(const std::vector<T>& items, const std::string& arrayPath, const char* idField,
                 IdOf idOf) {
  // Each id with the position where it was first met.
  std::map<int32_t, size_t> seen;
  for (size_t i = 0; i < items.size(); ++i) {
    // On a clash emplace leaves the map unchanged and returns the earlier entry, which lets the
    // message name both places: ids 3, 5, 3 fail at position 2, "also at" position 0.
    auto [it, fresh] = seen.emplace(idOf(items[i]), i);
    if (!fresh) {
      Fail(Index(arrayPath, i) + "/" + idField, "duplicate " + std::string(idField) + " " +
                                                    std::to_string(it->first) + " (also at " +
                                                    Index(arrayPath, it->second) + ")");
    }
  }
}

// Stricter than CheckUnique and so needs no help from it: ids 1, 3 fail at position 1 with
// "expected 2, got 3", and a repeated id fails the same way. An empty list passes; callers that
// need an entry test for it themselves.
void CheckNumberedFromOne(const std::vector<int32_t>& ids, const std::string& arrayPath,
                          const char* idField, const char* why) {
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] != static_cast<int32_t>(i + 1)) {
      Fail(Index(arrayPath, i) + "/" + idField,
           "expected " + std::to_string(i + 1) + " (" + why + "), got " + std::to_string(ids[i]));
    }
  }
}

// The record type is deduced from the reader function. Items and levels need more than a value and
// a path, so ReadItems and ReadMode run their own loops.
template <class T>
std::vector<T> ReadList(Fields& root, const char* key, T (*read)(const json&, const std::string&)) {
  const json& list = root.NeedArray(key);
  std::vector<T> out;
  out.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) out.push_back(read(list[i], Index(root.At(key), i)));
  return out;
}

std::vector<CustomModel> ReadItems(Fields& root, const char* key, CUSTOM_TYPE type) {
  const json& list = root.NeedArray(key);
  std::vector<CustomModel> out;
  for (size_t i = 0; i < list.size(); ++i)
    out.push_back(ReadItem(list[i], Index(root.At(key), i), type));
  // Ids must differ within one list only: a paint 1 and a decal 1 can exist side by side.
  CheckUnique(out, root.At(key), "ID", [](const CustomModel& m) { return m.ID; });
  return out;
}

// Looks through all modes, so a car may be unlocked by a level number that exists in any one of
// them.
bool HasLevel(const LevelData& data, int32_t levelId) {
  for (const LevelMode& mode : data.modes)
    for (const LevelModel& level : mode.listLevels)
      if (level.levelId == levelId) return true;
  return false;
}

// Needs the cars to be loaded already. Rewards of other types pass without a lookup.
void CheckCarReward(const Catalog& c, const RewardModel& r, const std::string& path) {
  if (r.Type == REWARD_TYPE::CAR && !c.GetCar(r.Value))
    Fail(path + "/Value", "no car with carId " + std::to_string(r.Value));
}

// Runs on the finished catalog, since a car refers to paints, decals, levels and daily rewards,
// all of them read after the cars.
void CheckCars(const Catalog& c) {
  const std::vector<CarModel>& cars = c.cars.listCars;
  if (!c.GetCar(1)) Fail("/cars", "no car with carId 1 (the starter car)");
  for (size_t i = 0; i < cars.size(); ++i) {
    // Has to stay a reference: the LEVEL case compares this address with the one GetCarUnlockLevel
    // returns, and a copy would never be equal.
    const CarModel& car = cars[i];
    std::string at = Index("/cars", i);
    if (!c.GetColor(car.baseColor))
      Fail(at + "/baseColor", "no paint with ID " + std::to_string(car.baseColor) + " in /colors");
    if (!c.GetDecal(car.baseDecal))
      Fail(at + "/baseDecal", "no decal with ID " + std::to_string(car.baseDecal) + " in /decals");
    switch (car.unlockType) {
      case PRICE_TYPE::ADS:
        if (car.price < 1) Fail(at + "/price", "an ADS car needs at least one advertisement");
        break;
      case PRICE_TYPE::LEVEL:
        if (!HasLevel(c.levelData, car.price))
          Fail(at + "/price", "no level " + std::to_string(car.price) + " can unlock this car");
        // Finishing a level hands out only the first car it unlocks.
        if (const CarModel* earlier = c.GetCarUnlockLevel(car.price); earlier != &car) {
          // The search cannot come back empty, because this car itself matches it. A different
          // address therefore means a car earlier in the list has the same level as its price.
          Fail(at + "/price", "level " + std::to_string(car.price) + " already unlocks car " +
                                  std::to_string(earlier->carId));
        }
        break;
      case PRICE_TYPE::DAY: {
        // The car is only ever handed out by the daily reward of that login day.
        const RewardModel* day = nullptr;
        for (const RewardModel& r : c.dailyRewards.listItems)
          if (r.ID == car.price) day = &r;
        // The link must hold from both sides: car 4 with price 7 needs the reward with ID 7 to be
        // a CAR reward whose Value is 4. The days are already known to be numbered without
        // repeats, so at most one reward was found above.
        if (!day || day->Type != REWARD_TYPE::CAR || day->Value != car.carId) {
          Fail(at + "/price", "the daily reward of day " + std::to_string(car.price) +
                                  " does not give car " + std::to_string(car.carId));
        }
        break;
      }
      // The remaining price types refer to no other record.
      default:
        break;
    }
  }
}

// The order of the steps counts: cars come before the rewards that may hand them out, and each
// list is complete before anything is looked up in it. A return means all checks have passed.
Catalog ReadCatalog(const json& doc) {
  Fields root(doc, "");
  Catalog c;
  c.cars.listCars = ReadList(root, "cars", ReadCar);
  CheckUnique(c.cars.listCars, "/cars", "carId", [](const CarModel& m) { return m.carId; });
  c.colors.listItems = ReadItems(root, "colors", CUSTOM_TYPE::COLOR);
  c.decals.listItems = ReadItems(root, "decals", CUSTOM_TYPE::DECAL);
  c.wheels.listItems = ReadItems(root, "wheels", CUSTOM_TYPE::WHEEL);
  c.volants.listItems = ReadItems(root, "volants", CUSTOM_TYPE::VOLANT);
  if (!c.GetWheel(1)) Fail("/wheels", "no wheel set with ID 1 (every new player owns it)");
  if (!c.volants.Find(1))
    Fail("/volants", "no steering wheel with ID 1 (every new player owns it)");

  c.levelData.modes = ReadList(root, "modes", ReadMode);
  CheckUnique(c.levelData.modes, "/modes", "ID", [](const LevelMode& m) { return m.ID; });
  const LevelMode* first = nullptr;
  size_t firstAt = 0;
  // Stops at the first hit and keeps its position for the error path below. The pointer goes into
  // the modes vector, which must not grow while it is in use.
  for (size_t i = 0; i < c.levelData.modes.size() && !first; ++i)
    if (c.levelData.modes[i].ID == 1) first = &c.levelData.modes[i], firstAt = i;
  if (!first) Fail("/modes", "no mode with ID 1 (where a new player starts)");
  // Having any level is enough, because ReadLevel has already made sure that the first one is
  // number 1.
  if (first->listLevels.empty())
    Fail(Index("/modes", firstAt) + "/listLevels",
         "mode 1 needs level 1 (where a new player starts)");

  c.dailyRewards.listItems = ReadList(root, "dailyRewards", ReadReward);
  std::vector<int32_t> days;
  // Copies the ids out, since CheckNumberedFromOne works on plain numbers and serves the languages
  // as well.
  for (const RewardModel& r : c.dailyRewards.listItems) days.push_back(r.ID);
  CheckNumberedFromOne(days, "/dailyRewards", "ID", "login days are numbered 1, 2, 3... in order");
  for (size_t i = 0; i < days.size(); ++i)
    CheckCarReward(c, c.dailyRewards.listItems[i], Index("/dailyRewards", i));

  c.spinRewards.listGacha = ReadList(root, "spinRewards", ReadReward);
  if (c.spinRewards.listGacha.empty())
    Fail("/spinRewards", "the spin wheel needs at least one sector");
  // The sectors' ids may have gaps and come in any order; they only have to differ.
  CheckUnique(c.spinRewards.listGacha, "/spinRewards", "ID",
              [](const RewardModel& r) { return r.ID; });
  for (size_t i = 0; i < c.spinRewards.listGacha.size(); ++i)
    CheckCarReward(c, c.spinRewards.listGacha[i], Index("/spinRewards", i));

  c.languages.listLanguage = ReadList(root, "languages", ReadLanguage);
  if (c.languages.listLanguage.empty()) Fail("/languages", "at least one language is needed");
  std::vector<int32_t> languageIds;
  for (const LanguageModel& l : c.languages.listLanguage) languageIds.push_back(l.ID);
  // The language screen turns an entry's ID back into its position in the list.
  CheckNumberedFromOne(languageIds, "/languages", "ID",
                       "languages are numbered 1, 2, 3... in order");
  // Placed after the last list has been read; any other key at the top level is an error from here
  // on.
  root.Done();

  CheckCars(c);
  return c;
}

}  // namespace

// The file name is used only to begin messages, so text from anywhere can be parsed without a
// file.
CatalogLoad ParseCatalog(std::string_view text, const std::string& fileName) {
  CatalogLoad result;
  try {
    json doc = json::parse(text.begin(), text.end());
    // Assigned only once ReadCatalog has returned, so after a failed check the result still holds
    // its initial catalog.
    result.catalog = ReadCatalog(doc);
  } catch (const json::parse_error& e) {
    // Text that does not parse has no field to point at, so the path is the root and the parser's
    // own message gives the place.
    result.error = fileName + ": /: not valid JSON (" + e.what() + ")";
  } catch (const Problem& p) {
    // A car without a speed in cat.json reads "cat.json: /cars/0/speed: missing".
    result.error = fileName + ": " + (p.path.empty() ? "/" : p.path) + ": " + p.what;
  }
  return result;
}

CatalogLoad LoadCatalog(const std::filesystem::path& file) {
  std::error_code ec;
  std::ifstream in;
  // The error-code form reports a missing file as false instead of throwing, and directories are
  // never opened. Binary mode hands the bytes to the parser unchanged.
  if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A stream that was never opened still tests as good, so is_open has to be asked separately. An
  // empty file gets through here and is then refused by the parser as invalid JSON.
  if (!in.is_open() || in.bad()) {
    CatalogLoad result;
    result.error = file.string() + ": /: cannot be read";
    return result;
  }
  return ParseCatalog(text, file.string());
}
