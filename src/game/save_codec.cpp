/*
 * Turns the player's record into a .NET binary-format object graph and back, and carries that
 * graph to and from bytes and Base64 text. Saving goes from record to graph to bytes to text, and
 * loading runs the same steps backwards. On the way out, nested objects enter the graph first and
 * hand back ids, which the members of the root object then refer to. On the way in, members are
 * looked up by name and references are followed. Both directions spell the member names out
 * separately, so a new or renamed field has to be changed in both.
 */
#include "game/save_codec.h"

#include <map>

#include <spdlog/spdlog.h>

using nrbf::Graph;
using nrbf::MemberSpec;
using nrbf::TypeInfo;
using nrbf::Value;

namespace {

// Type names as recorded in the stream. The control kind's name is ours.
constexpr const char* kPlayerModel = "PlayerModel";
// The plus sign is how .NET writes the name of a nested type, here DriveDirect inside PlayerModel.
constexpr const char* kDriveDirect = "PlayerModel+DriveDirect";
constexpr const char* kControlKind = "VehicleControlKind";
// This name and those of the car and level classes are written and also checked on loading.
// Changing one makes objects stored under the old name be rejected.
constexpr const char* kRemoteConfig = "RemoteConfig";
constexpr const char* kPlayerCar = "PlayerCar";
constexpr const char* kPlayerLevel = "PlayerLevel";
// Needed only as the element type of the null levelData list; no object of this class is written.
constexpr const char* kLevelModel = "LevelModel";
// The enumeration names go into the stream, but the loading code asks GetEnum for a member by its
// name alone and passes no type name.
constexpr const char* kCarCustom = "CAR_CUSTOM";
constexpr const char* kLevelMode = "LEVEL_MODE";

Value Bool(bool v) {
  return Value::Bool(v);
}
Value I32(int32_t v) {
  return Value::Int32(v);
}

// The kind is carried over by number, so DateTimeKind and nrbf::DateTimeKind must number
// Unspecified, Utc and Local alike.
nrbf::Timestamp ToTimestamp(const DateTime& t) {
  return {t.ticks, static_cast<nrbf::DateTimeKind>(t.kind)};
}

// The kind is mapped case by case here instead of being cast, because the stored form has a fourth
// kind with no counterpart in DateTimeKind. A LocalAmbiguous time is therefore saved again as
// plain Local.
DateTime FromTimestamp(const nrbf::Timestamp& t) {
  // LocalAmbiguous only matters to .NET's own daylight-saving bookkeeping; it is still local.
  DateTimeKind kind = t.kind == nrbf::DateTimeKind::Utc           ? DateTimeKind::Utc
                      : t.kind == nrbf::DateTimeKind::Unspecified ? DateTimeKind::Unspecified
                                                                  : DateTimeKind::Local;
  // Both ends of the range are accepted: 0 and kMaxTicks pass. One tick beyond either end fails
  // the whole load; the time is not clamped.
  if (t.ticks < 0 || t.ticks > DateTime::kMaxTicks)
    throw nrbf::Error("date-time outside the calendar");
  return {t.ticks, kind};
}

// Adds the record's nested objects to one graph. Methods that return an int32_t have added an
// object and give its id; those that return a MemberSpec give a finished member for the owner's
// table. The writer keeps a reference to the graph, so the graph must outlive it.
class GraphWriter {
 public:
  // Creating a writer already adds the library to the graph. Using one writer per graph lets its
  // classes and enumerations share a single library id.
  explicit GraphWriter(Graph& g) : g_(g), lib_(nrbf::AddLibrary(g, kSaveLibraryName)) {}

  TypeInfo Class(const char* name) const { return TypeInfo::Class(name, lib_); }

  // An enumeration is stored as an object of its own and the member only refers to it. Each call
  // adds a new object, even for a value that was written before.
  MemberSpec Enum(const char* member, const char* type, int32_t value) {
    return {member, Class(type), Value::Ref(nrbf::AddEnum(g_, type, lib_, value))};
  }

  // The id must belong to an object that is already in the graph, such as the one
  // RemoteConfigObject returns.
  MemberSpec Object(const char* member, const char* type, int32_t id) {
    return {member, Class(type), Value::Ref(id)};
  }

  // The table follows the declaration order of the struct, which is the stored order.
  // ReadRemoteConfig must use the same spellings, or the value is not found on loading.
  int32_t RemoteConfigObject(const RemoteConfig& c) {
    return nrbf::AddClass(g_, kRemoteConfig, lib_,
                          {{"UseAdnovaInter", Bool(c.UseAdnovaInter)},
                           {"UseAdnovaReward", Bool(c.UseAdnovaReward)},
                           {"UseAdnovaBanner", Bool(c.UseAdnovaBanner)},
                           {"UseAdnovaMrec", Bool(c.UseAdnovaMrec)},
                           {"UseLumora", Bool(c.UseLumora)},
                           {"ShowInter", Bool(c.ShowInter)},
                           {"InterStartLevel", Bool(c.InterStartLevel)},
                           {"InterStartFromLevel", I32(c.InterStartFromLevel)},
                           {"DurationBetweenAds", Value::Single(c.DurationBetweenAds)},
                           {"TimeFirstInter", Value::Single(c.TimeFirstInter)},
                           {"TimeLoadOpenAds", Value::Single(c.TimeLoadOpenAds)},
                           {"TimeAutoCloseAge", Value::Single(c.TimeAutoCloseAge)},
                           {"TimeShowCloseAge", Value::Single(c.TimeShowCloseAge)},
                           {"ShowLevel", Bool(c.ShowLevel)},
                           {"UseTutorial", Bool(c.UseTutorial)},
                           {"LevelRate", I32(c.LevelRate)},
                           {"BonusRate", I32(c.BonusRate)},
                           {"LevelAdsBonus", I32(c.LevelAdsBonus)},
                           {"LogLevelDetail", I32(c.LogLevelDetail)},
                           {"UseTimeUp", Bool(c.UseTimeUp)},
                           {"TimeUpValue", Value::Single(c.TimeUpValue)},
                           {"TimeUpExtra", Value::Single(c.TimeUpExtra)},
                           {"MaxRevive", I32(c.MaxRevive)}});
  }

  // The enumeration object is added while the member table is being built, so it enters the graph
  // before the car that refers to it. The stored name is carCusom, and ReadCar looks for exactly
  // that spelling.
  int32_t CarObject(const PlayerCar& c) {
    return nrbf::AddClass(g_, kPlayerCar, lib_,
                          {{"carId", I32(c.carId)},
                           {"carLevel", I32(c.carLevel)},
                           {"accelLevel", I32(c.accelLevel)},
                           {"speedLevel", I32(c.speedLevel)},
                           {"gripLevel", I32(c.gripLevel)},
                           {"brakeLevel", I32(c.brakeLevel)},
                           {"color", I32(c.color)},
                           {"decal", I32(c.decal)},
                           {"wheel", I32(c.wheel)},
                           Enum("carCusom", kCarCustom, static_cast<int32_t>(c.carCusom))});
  }

  // The two times are stored as 64-bit values, unlike the other numbers here, and ReadLevel has to
  // fetch them at the same width.
  int32_t LevelObject(const PlayerLevel& l) {
    return nrbf::AddClass(g_, kPlayerLevel, lib_,
                          {{"ID", I32(l.ID)},
                           {"Coin", I32(l.Coin)},
                           {"CurrentTime", Value::Int64(l.CurrentTime)},
                           {"BestTime", Value::Int64(l.BestTime)},
                           {"CurrentStar", I32(l.CurrentStar)},
                           {"FirstTime", Bool(l.FirstTime)},
                           {"Unlock", Bool(l.Unlock)},
                           {"Current", Bool(l.Current)},
                           Enum("Mode", kLevelMode, static_cast<int32_t>(l.Mode))});
  }

  // A list as one filled by Add calls: capacity doubling from 4, one _version step per Add.
  // Empty lists of one element type share one empty backing array, as .NET's do.
  MemberSpec List(const char* member, const TypeInfo& element, std::vector<Value> items) {
    // Taken before items is moved from, because the list object at the end still needs the count.
    int32_t count = static_cast<int32_t>(items.size());
    TypeInfo type = nrbf::ListType(g_, element);
    int32_t array;
    if (count == 0) {
      // The map entry starts as a 0 placeholder, and fresh tells whether this is the first empty
      // list of its type. Only then is an array created. For a new player listDecal and listColor
      // are both empty: listDecal creates the array and listColor refers to the same id.
      auto [it, fresh] = emptyArrays_.try_emplace(type.class_name, 0);
      if (fresh) it->second = nrbf::AddListArray(g_, element, {}, 0);
      array = it->second;
    } else {
      // The backing array may be longer than the list. Five items give a capacity of 8, while the
      // count stays 5.
      array = nrbf::AddListArray(g_, element, std::move(items), nrbf::ListCapacity(count));
    }
    // The count is passed twice, as the size and as _version, since a list filled only by Add has
    // taken one step per item.
    return {member, type, Value::Ref(nrbf::AddListOver(g_, element, array, count, count))};
  }

  // The numbers sit directly in the backing array and need no objects of their own, so the size
  // estimate in PlayerModelToGraph leaves these lists' entries out.
  MemberSpec IntList(const char* member, const std::vector<int32_t>& ids) {
    std::vector<Value> items;
    items.reserve(ids.size());
    for (int32_t id : ids) items.push_back(I32(id));
    return List(member, TypeInfo::Primitive(nrbf::PrimitiveType::Int32), std::move(items));
  }

  int32_t lib() const { return lib_; }

 private:
  Graph& g_;
  int32_t lib_;
  std::map<std::string, int32_t> emptyArrays_;  // list type name -> shared empty array id
};

// Reads list entries of one class; null entries (which the game never writes) are skipped.
template <typename Read>
void ReadClassList(const Graph& g, const nrbf::Object& owner, const char* member,
                   const char* className, Read read) {
  // A missing or null list leads to no call of read, so the caller's vector stays as it was before
  // the call.
  const nrbf::Object* list = nrbf::GetObject(g, owner, member);
  if (!list) return;
  for (const Value& item : nrbf::ListItems(g, *list)) {
    const nrbf::Object* entry = nrbf::Follow(g, item);
    if (!entry) {
      spdlog::warn("save record: a null entry in {} was skipped", member);
      continue;
    }
    // Unlike a null entry, a foreign object ends the load. Since missing members read as zero,
    // accepting it could put an entry full of zeros into the record.
    if (!nrbf::IsClass(g, *entry, className))
      throw nrbf::Error(std::string(member) + " holds an object that is not a " + className);
    read(*entry);
  }
}

// A missing or null list gives an empty vector. A single entry that is not a 32-bit integer fails
// the whole list.
std::vector<int32_t> ReadIntList(const Graph& g, const nrbf::Object& owner, const char* member) {
  std::vector<int32_t> out;
  const nrbf::Object* list = nrbf::GetObject(g, owner, member);
  if (!list) return out;
  try {
    for (const Value& item : nrbf::ListItems(g, *list)) out.push_back(nrbf::ToInt32(item));
  } catch (const nrbf::FormatError&) {
    // Handlers are tried in order, so this one must stand before the nrbf::Error handler, which
    // would replace the exception with a new one. A FormatError leaves here with its type and text
    // unchanged.
    throw;
  } catch (const nrbf::Error& e) {
    // ToInt32 sees only the value, so the member's name is put in front here to show which list
    // was at fault.
    throw nrbf::Error(std::string("member ") + member + ": " + e.what());
  }
  return out;
}

// Assigns every field, so the struct's defaults do not show through for members that the stored
// object lacks.
RemoteConfig ReadRemoteConfig(const Graph& g, const nrbf::Object& o) {
  using nrbf::GetBool, nrbf::GetInt32, nrbf::GetFloat;
  RemoteConfig c;
  c.UseAdnovaInter = GetBool(g, o, "UseAdnovaInter");
  c.UseAdnovaReward = GetBool(g, o, "UseAdnovaReward");
  c.UseAdnovaBanner = GetBool(g, o, "UseAdnovaBanner");
  c.UseAdnovaMrec = GetBool(g, o, "UseAdnovaMrec");
  c.UseLumora = GetBool(g, o, "UseLumora");
  c.ShowInter = GetBool(g, o, "ShowInter");
  c.InterStartLevel = GetBool(g, o, "InterStartLevel");
  c.InterStartFromLevel = GetInt32(g, o, "InterStartFromLevel");
  c.DurationBetweenAds = GetFloat(g, o, "DurationBetweenAds");
  c.TimeFirstInter = GetFloat(g, o, "TimeFirstInter");
  c.TimeLoadOpenAds = GetFloat(g, o, "TimeLoadOpenAds");
  c.TimeAutoCloseAge = GetFloat(g, o, "TimeAutoCloseAge");
  c.TimeShowCloseAge = GetFloat(g, o, "TimeShowCloseAge");
  c.ShowLevel = GetBool(g, o, "ShowLevel");
  c.UseTutorial = GetBool(g, o, "UseTutorial");
  c.LevelRate = GetInt32(g, o, "LevelRate");
  c.BonusRate = GetInt32(g, o, "BonusRate");
  c.LevelAdsBonus = GetInt32(g, o, "LevelAdsBonus");
  c.LogLevelDetail = GetInt32(g, o, "LogLevelDetail");
  c.UseTimeUp = GetBool(g, o, "UseTimeUp");
  c.TimeUpValue = GetFloat(g, o, "TimeUpValue");
  c.TimeUpExtra = GetFloat(g, o, "TimeUpExtra");
  c.MaxRevive = GetInt32(g, o, "MaxRevive");
  return c;
}

// The reverse of CarObject. Values are taken over as stored.
PlayerCar ReadCar(const Graph& g, const nrbf::Object& o) {
  using nrbf::GetInt32;
  PlayerCar c;
  c.carId = GetInt32(g, o, "carId");
  c.carLevel = GetInt32(g, o, "carLevel");
  c.accelLevel = GetInt32(g, o, "accelLevel");
  c.speedLevel = GetInt32(g, o, "speedLevel");
  c.gripLevel = GetInt32(g, o, "gripLevel");
  c.brakeLevel = GetInt32(g, o, "brakeLevel");
  c.color = GetInt32(g, o, "color");
  c.decal = GetInt32(g, o, "decal");
  c.wheel = GetInt32(g, o, "wheel");
  c.carCusom = static_cast<CAR_CUSTOM>(nrbf::GetEnum(g, o, "carCusom"));
  return c;
}

// The reverse of LevelObject. The getters must match the stored kinds, because a member holding
// another kind of value makes the load throw.
PlayerLevel ReadLevel(const Graph& g, const nrbf::Object& o) {
  using nrbf::GetBool, nrbf::GetInt32, nrbf::GetInt64;
  PlayerLevel l;
  l.ID = GetInt32(g, o, "ID");
  l.Coin = GetInt32(g, o, "Coin");
  l.CurrentTime = GetInt64(g, o, "CurrentTime");
  l.BestTime = GetInt64(g, o, "BestTime");
  l.CurrentStar = GetInt32(g, o, "CurrentStar");
  l.FirstTime = GetBool(g, o, "FirstTime");
  l.Unlock = GetBool(g, o, "Unlock");
  l.Current = GetBool(g, o, "Current");
  l.Mode = static_cast<LEVEL_MODE>(nrbf::GetEnum(g, o, "Mode"));
  return l;
}

}  // namespace

// Collects the root's members in declaration order and adds nested objects to the graph as their
// members come up. The player is only read.
Graph PlayerModelToGraph(const PlayerModel& p) {
  Graph g;
  // Every entry adds an object and its enumeration; the rest is a fixed handful.
  const size_t objects = 24 + 2 * (p.listCar.size() + p.levels.size());
  // Reserving only saves regrowth and sets no limit. A new player with one car and one level gets
  // 24 + 2 * (1 + 1) = 28 slots.
  g.objects.reserve(objects);
  g.index.reserve(objects);
  GraphWriter w(g);
  std::vector<MemberSpec> m;
  // One slot for each of the 46 members added below.
  m.reserve(46);
  m.emplace_back("sound", Bool(p.sound));
  m.emplace_back("music", Bool(p.music));
  m.emplace_back("shadow", Bool(p.shadow));
  m.push_back(w.Enum("driveDirect", kDriveDirect, static_cast<int32_t>(p.driveDirect)));
  m.push_back(w.Enum("driveType", kControlKind, static_cast<int32_t>(p.driveType)));
  m.emplace_back("currentCar", I32(p.currentCar));
  m.emplace_back("trialCar", I32(p.trialCar));
  m.emplace_back("trialCount", I32(p.trialCount));
  m.emplace_back("currentLevel", I32(p.currentLevel));
  m.emplace_back("currentMode", I32(p.currentMode));
  m.emplace_back("unlockLevel", I32(p.unlockLevel));
  m.emplace_back("currentWheel", I32(p.currentWheel));
  m.emplace_back("currentDecal", I32(p.currentDecal));
  m.emplace_back("currentColor", I32(p.currentColor));
  m.emplace_back("currentVolant", I32(p.currentVolant));
  m.emplace_back("firstStart", Bool(p.firstStart));
  m.emplace_back("dayLogin", I32(p.dayLogin));
  m.emplace_back("dailyReward", Bool(p.dailyReward));
  m.emplace_back("adsSpin", I32(p.adsSpin));
  m.emplace_back("freeSpin", I32(p.freeSpin));
  m.emplace_back("chooseLang", Bool(p.chooseLang));
  m.emplace_back("chooseAge", Bool(p.chooseAge));
  m.emplace_back("age", I32(p.age));
  m.emplace_back("firstOpen", Bool(p.firstOpen));
  m.emplace_back("currentGold", I32(p.currentGold));
  m.emplace_back("lastLogin", Value::DateTime(ToTimestamp(p.lastLogin)));
  m.emplace_back("lastClaim", Value::DateTime(ToTimestamp(p.lastClaim)));
  m.push_back(w.Object("remoteConfig", kRemoteConfig, w.RemoteConfigObject(p.remoteConfig)));
  m.emplace_back("removeAds", Bool(p.removeAds));
  m.emplace_back("showRate", Bool(p.showRate));
  m.emplace_back("showLevel", Bool(p.showLevel));
  m.emplace_back("completeLevel", Bool(p.completeLevel));
  m.emplace_back("dailyRewardShow", Bool(p.dailyRewardShow));
  m.emplace_back("hasNitro", Bool(p.hasNitro));
  m.emplace_back("completeCount", I32(p.completeCount));
  m.emplace_back("failCount", I32(p.failCount));
  m.emplace_back("magnet", I32(p.magnet));
  m.emplace_back("x2coin", I32(p.x2coin));
  // Written as null whatever the pointer holds. The member still keeps its place and its declared
  // list type in the root's layout.
  m.emplace_back("levelData", nrbf::ListType(g, w.Class(kLevelModel)), Value::Null());

  std::vector<Value> levels;
  levels.reserve(p.levels.size());
  // List entries are references, so each level is added to the graph before the list that names
  // its id. The cars below work the same way.
  for (const PlayerLevel& l : p.levels) levels.push_back(Value::Ref(w.LevelObject(l)));
  m.push_back(w.List("levels", w.Class(kPlayerLevel), std::move(levels)));
  std::vector<Value> cars;
  cars.reserve(p.listCar.size());
  for (const PlayerCar& c : p.listCar) cars.push_back(Value::Ref(w.CarObject(c)));
  m.push_back(w.List("listCar", w.Class(kPlayerCar), std::move(cars)));
  m.push_back(w.IntList("listWheel", p.listWheel));
  m.push_back(w.IntList("listVolant", p.listVolant));
  m.push_back(w.IntList("listDecal", p.listDecal));
  m.push_back(w.IntList("listColor", p.listColor));
  // Written as the record holds it: a record loaded with 0 is saved with 0 again unless the number
  // was changed in between.
  m.emplace_back("version", I32(p.version));

  // The root goes in last because its table holds the ids of the objects added above. Setting
  // root_id marks it as the starting point for loading.
  g.root_id = nrbf::AddClass(g, kPlayerModel, w.lib(), std::move(m));
  return g;
}

// Starts from a new player's record, but nearly every field is then overwritten, so a missing
// member ends up as zero and not as its default: without magnet in the stream the result is 0, not
// 5. Only levelData and a null remoteConfig keep their defaults.
PlayerModel PlayerModelFromGraph(const Graph& g) {
  using nrbf::GetBool, nrbf::GetInt32, nrbf::GetEnum;
  const nrbf::Object& o = nrbf::Root(g);
  if (!nrbf::IsClass(g, o, kPlayerModel)) {
    // Only a class object has a class name to ask for, so the kind is tested first. The name goes
    // into the error text.
    std::string found = o.kind == nrbf::ObjectKind::Class    ? nrbf::ClassOf(g, o).name
                        : o.kind == nrbf::ObjectKind::String ? "a string"
                                                             : "an array";
    throw nrbf::Error("the stream holds " + found + ", not a PlayerModel");
  }
  PlayerModel p;
  p.sound = GetBool(g, o, "sound");
  p.music = GetBool(g, o, "music");
  p.shadow = GetBool(g, o, "shadow");
  p.driveDirect = static_cast<PlayerModel::DriveDirect>(GetEnum(g, o, "driveDirect"));
  p.driveType = static_cast<VehicleControlKind>(GetEnum(g, o, "driveType"));
  p.currentCar = GetInt32(g, o, "currentCar");
  p.trialCar = GetInt32(g, o, "trialCar");
  p.trialCount = GetInt32(g, o, "trialCount");
  p.currentLevel = GetInt32(g, o, "currentLevel");
  p.currentMode = GetInt32(g, o, "currentMode");
  p.unlockLevel = GetInt32(g, o, "unlockLevel");
  p.currentWheel = GetInt32(g, o, "currentWheel");
  p.currentDecal = GetInt32(g, o, "currentDecal");
  p.currentColor = GetInt32(g, o, "currentColor");
  p.currentVolant = GetInt32(g, o, "currentVolant");
  p.firstStart = GetBool(g, o, "firstStart");
  p.dayLogin = GetInt32(g, o, "dayLogin");
  p.dailyReward = GetBool(g, o, "dailyReward");
  p.adsSpin = GetInt32(g, o, "adsSpin");
  p.freeSpin = GetInt32(g, o, "freeSpin");
  p.chooseLang = GetBool(g, o, "chooseLang");
  p.chooseAge = GetBool(g, o, "chooseAge");
  p.age = GetInt32(g, o, "age");
  p.firstOpen = GetBool(g, o, "firstOpen");
  p.currentGold = GetInt32(g, o, "currentGold");
  p.lastLogin = FromTimestamp(nrbf::GetDateTime(g, o, "lastLogin"));
  p.lastClaim = FromTimestamp(nrbf::GetDateTime(g, o, "lastClaim"));
  // A stream with no remoteConfig keeps MaxRevive at 3, while a stored object that lacks just that
  // member gives 0.
  if (const nrbf::Object* rc = nrbf::GetObject(g, o, "remoteConfig")) {
    if (!nrbf::IsClass(g, *rc, kRemoteConfig))
      throw nrbf::Error("remoteConfig holds an object that is not a RemoteConfig");
    p.remoteConfig = ReadRemoteConfig(g, *rc);
  }  // a null one keeps the defaults: every consumer needs the rules
  p.removeAds = GetBool(g, o, "removeAds");
  p.showRate = GetBool(g, o, "showRate");
  p.showLevel = GetBool(g, o, "showLevel");
  p.completeLevel = GetBool(g, o, "completeLevel");
  p.dailyRewardShow = GetBool(g, o, "dailyRewardShow");
  p.hasNitro = GetBool(g, o, "hasNitro");
  p.completeCount = GetInt32(g, o, "completeCount");
  p.failCount = GetInt32(g, o, "failCount");
  p.magnet = GetInt32(g, o, "magnet");
  p.x2coin = GetInt32(g, o, "x2coin");
  // levelData is never filled by the game; whatever a stream holds there is not read.
  p.levels.clear();
  // The clear comes first because a new PlayerModel already holds level 1. Without it, three
  // stored levels would load as four, and each further save and load would add another.
  ReadClassList(g, o, "levels", kPlayerLevel,
                [&](const nrbf::Object& e) { p.levels.push_back(ReadLevel(g, e)); });
  // Cleared for the same reason: the default car 1 would otherwise stand beside the stored car 1
  // and break the rule of one entry per id.
  p.listCar.clear();
  ReadClassList(g, o, "listCar", kPlayerCar,
                [&](const nrbf::Object& e) { p.listCar.push_back(ReadCar(g, e)); });
  // Assignment replaces the default {1}, so no clear is needed. A missing list leaves the player
  // with no entry here, not with wheel set 1.
  p.listWheel = ReadIntList(g, o, "listWheel");
  p.listVolant = ReadIntList(g, o, "listVolant");
  p.listDecal = ReadIntList(g, o, "listDecal");
  p.listColor = ReadIntList(g, o, "listColor");
  // Only the number is read; no older layout is converted here.
  p.version = GetInt32(g, o, "version");
  return p;
}

std::vector<uint8_t> EncodePlayerModel(const PlayerModel& player) {
  return nrbf::Write(PlayerModelToGraph(player));
}

// Errors from parsing the bytes and from reading the graph both pass through to the caller.
PlayerModel DecodePlayerModel(std::span<const uint8_t> bytes) {
  return PlayerModelFromGraph(nrbf::Read(bytes));
}

// Failures while encoding are thrown to the caller, whereas DecodeSaveText reports its failures in
// the result.
std::string EncodeSaveText(const PlayerModel& player) {
  return nrbf::Base64Encode(EncodePlayerModel(player));
}

// On success the record is set and the error is empty; on failure there is no record and the error
// says why.
SaveTextDecode DecodeSaveText(std::string_view text) {
  // Bad Base64 shows up as an empty optional and not as an exception, so it is tested before the
  // try block and gets its own message.
  std::optional<std::vector<uint8_t>> bytes = nrbf::Base64Decode(text);
  if (!bytes) return {std::nullopt, "the stored text is not valid Base64"};
  try {
    return {DecodePlayerModel(*bytes), {}};
  } catch (const std::exception& e) {
    // The handler takes std::exception, so standard library failures during decoding, such as a
    // failed allocation, also become an error text.
    return {std::nullopt, std::string("not a readable save record: ") + e.what()};
  }
}
