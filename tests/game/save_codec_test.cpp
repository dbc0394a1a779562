/*
 * Checks that a player record survives the trip to an nrbf stream or base64 text and back, and
 * that the stream has the class names, member order and list shape expected of .NET data. One
 * filled-in record serves most tests as input. To get a stream the encoder would not write itself,
 * a test builds the graph, edits it in place, writes it to bytes and decodes those. The two
 * decoders report failure differently: DecodePlayerModel throws nrbf::Error, while DecodeSaveText
 * returns no record and an error text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/save_tool.h"
#include "game/save_codec.h"
#include "platform/nrbf/nrbf.h"
#include "save_test_support.h"

namespace {

// A record with no field at its default, so a dropped or swapped member shows.
PlayerModel BusyRecord() {
  // levelData is not set here and stays null; StreamLayout counts on that when it expects a Null
  // member.
  PlayerModel p;
  p.sound = false;
  p.music = false;
  p.shadow = true;
  p.driveDirect = PlayerModel::DriveDirect::Right;
  p.driveType = VehicleControlKind::Joystick;
  p.currentCar = 4;
  p.trialCar = 6;
  p.trialCount = 2;
  p.currentLevel = 12;
  p.currentMode = 2;
  p.unlockLevel = 13;
  p.currentWheel = 3;
  p.currentDecal = 5;
  p.currentColor = 7;
  p.currentVolant = 2;
  p.firstStart = false;
  p.dayLogin = 6;
  p.dailyReward = true;
  p.adsSpin = 5;
  p.freeSpin = 0;
  p.chooseLang = true;
  p.chooseAge = true;
  p.age = 33;
  p.firstOpen = false;
  p.currentGold = 987654;
  p.lastLogin = *DateTime::FromCivil(2024, 5, 17, 9, 30, 1);
  // Adds a part smaller than a millisecond (a tick is 100 ns, so 432.1 µs), which a codec that
  // rounds to seconds or milliseconds would lose.
  p.lastLogin = p.lastLogin.AddTicks(4321);
  // Built from raw ticks so that the kind is Local without any conversion of the time. With
  // lastLogin in Utc, the record covers both kinds.
  p.lastClaim = DateTime{DateTime::FromCivil(2024, 5, 16, 23, 0, 0)->ticks, DateTimeKind::Local};
  RemoteConfig& c = p.remoteConfig;
  c.UseAdnovaInter = c.UseAdnovaReward = c.UseAdnovaBanner = c.UseAdnovaMrec = true;
  c.UseLumora = c.ShowInter = false;
  c.InterStartLevel = true;
  c.InterStartFromLevel = 7;
  // This and the other float values, 2.25 and 15.5, are exact in binary, so they can be compared
  // for equality after the round trip.
  c.DurationBetweenAds = 45.5f;
  c.TimeFirstInter = 2.25f;
  c.TimeLoadOpenAds = 6;
  c.TimeAutoCloseAge = 11;
  c.TimeShowCloseAge = 4;
  c.ShowLevel = true;
  c.UseTutorial = false;
  c.LevelRate = 3;
  c.BonusRate = 4000;
  c.LevelAdsBonus = 9;
  c.LogLevelDetail = 2;
  c.UseTimeUp = true;
  c.TimeUpValue = 15.5f;
  c.TimeUpExtra = 20;
  c.MaxRevive = 1;
  p.removeAds = p.showRate = p.showLevel = p.completeLevel = p.dailyRewardShow = true;
  p.hasNitro = true;
  p.completeCount = 3;
  p.failCount = 1;
  p.magnet = 2;
  p.x2coin = 8;
  // Removes the level a new record starts with, so the list holds just the three added below.
  p.levels.clear();
  // The ids are out of order on purpose: a codec that sorted the list would fail the comparison.
  // Level 3 alone gets TORVOLT and Current, so a mix-up between entries shows too.
  for (int id : {5, 1, 3}) {
    PlayerLevel l(id, id == 3 ? LEVEL_MODE::TORVOLT : LEVEL_MODE::MULTI);
    l.Coin = id * 10;
    l.CurrentTime = 1'700'000'000LL + id;
    l.BestTime = 40 + id;
    l.CurrentStar = id % 4;
    l.FirstTime = false;
    l.Unlock = true;
    l.Current = id == 3;
    p.levels.push_back(l);
  }
  p.listCar.clear();
  // Also unsorted. Car 9 comes last and is the only one with DECAL; StreamLayout reads the entry
  // at this third place.
  for (int id : {4, 1, 9}) {
    PlayerCar car(id);
    car.carLevel = 1;
    car.accelLevel = id % 3;
    car.speedLevel = 2;
    car.gripLevel = 3;
    car.brakeLevel = id;
    car.color = 11;
    car.decal = 12;
    car.wheel = 13;
    car.carCusom = id == 9 ? CAR_CUSTOM::DECAL : CAR_CUSTOM::COLOR;
    p.listCar.push_back(car);
  }
  p.listWheel = {3, 1, 2};
  p.listVolant = {2, 1};
  // A .NET list grows its array to 4 and then 8, so five entries leave spare slots that must not
  // come back as items.
  p.listDecal = {5, 4, 6, 1, 9};
  p.listColor = {7};
  p.version = 3;
  return p;
}

// Compares the JSON forms, so one check covers whatever SaveRecordToJson writes. The round-trip
// test checks ticks, kinds and lists directly as well.
void ExpectSameRecord(const PlayerModel& a, const PlayerModel& b) {
  EXPECT_EQ(SaveRecordToJson(a), SaveRecordToJson(b));
}

TEST(SaveCodec, RoundTripKeepsEveryFieldKindAndOrder) {
  PlayerModel p = BusyRecord();
  PlayerModel back = DecodePlayerModel(EncodePlayerModel(p));
  ExpectSameRecord(p, back);
  EXPECT_EQ(back.lastLogin.ticks, p.lastLogin.ticks);
  EXPECT_EQ(back.lastLogin.kind, DateTimeKind::Utc);
  EXPECT_EQ(back.lastClaim.kind, DateTimeKind::Local);
  EXPECT_EQ(back.remoteConfig, p.remoteConfig);
  EXPECT_EQ(back.levels, p.levels);
  EXPECT_EQ(back.listCar, p.listCar);
  EXPECT_EQ(back.listDecal, p.listDecal);

  // And the default record, whose empty lists share one backing array.
  PlayerModel fresh;
  ExpectSameRecord(DecodePlayerModel(EncodePlayerModel(fresh)), fresh);
  auto text = EncodeSaveText(fresh);
  // The text has to be one unbroken run, with no line wrapping as some base64 writers add.
  EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);
  auto decoded = DecodeSaveText(text);
  ASSERT_TRUE(decoded.record) << decoded.error;
  ExpectSameRecord(*decoded.record, fresh);
}

TEST(SaveCodec, StreamLayout) {
  // Reads the bytes with the general nrbf reader and not with DecodePlayerModel, so a mistake
  // shared by the encoder and its decoder can't hide here.
  nrbf::Graph g = nrbf::Read(EncodePlayerModel(BusyRecord()));
  const nrbf::Object& root = nrbf::Root(g);
  const nrbf::ClassInfo& info = nrbf::ClassOf(g, root);
  EXPECT_EQ(info.name, "PlayerModel");
  ASSERT_NE(nrbf::FindLibrary(g, info.library_id), nullptr);
  EXPECT_EQ(nrbf::FindLibrary(g, info.library_id)->name, kSaveLibraryName);
  // The decoder finds members by name, so a changed order would pass the round trip; only this
  // list catches it.
  const std::vector<std::string> order = {
      "sound",           "music",        "shadow",        "driveDirect",
      "driveType",       "currentCar",   "trialCar",      "trialCount",
      "currentLevel",    "currentMode",  "unlockLevel",   "currentWheel",
      "currentDecal",    "currentColor", "currentVolant", "firstStart",
      "dayLogin",        "dailyReward",  "adsSpin",       "freeSpin",
      "chooseLang",      "chooseAge",    "age",           "firstOpen",
      "currentGold",     "lastLogin",    "lastClaim",     "remoteConfig",
      "removeAds",       "showRate",     "showLevel",     "completeLevel",
      "dailyRewardShow", "hasNitro",     "completeCount", "failCount",
      "magnet",          "x2coin",       "levelData",     "levels",
      "listCar",         "listWheel",    "listVolant",    "listDecal",
      "listColor",       "version"};
  EXPECT_EQ(info.member_names, order);

  // Turns a member's name into its index and takes the type at the same index. An unknown name
  // gives an index equal to the size, and at() then throws instead of reading past the end.
  auto typeOf = [&](const nrbf::Object& o, const std::string& member) {
    const nrbf::ClassInfo& ci = nrbf::ClassOf(g, o);
    auto at = std::find(ci.member_names.begin(), ci.member_names.end(), member);
    return ci.member_types.at(at - ci.member_names.begin());
  };
  // A generic list's class name includes the library of its element type: the save library for the
  // game's own classes, mscorlib for Int32.
  const std::string lib = std::string(kSaveLibraryName);
  const std::string mscorlib = std::string(nrbf::kMscorlib);
  EXPECT_EQ(typeOf(root, "levels").class_name,
            "System.Collections.Generic.List`1[[PlayerLevel, " + lib + "]]");
  EXPECT_EQ(typeOf(root, "listCar").class_name,
            "System.Collections.Generic.List`1[[PlayerCar, " + lib + "]]");
  EXPECT_EQ(typeOf(root, "levelData").class_name,
            "System.Collections.Generic.List`1[[LevelModel, " + lib + "]]");
  EXPECT_EQ(typeOf(root, "listWheel").class_name,
            "System.Collections.Generic.List`1[[System.Int32, " + mscorlib + "]]");
  EXPECT_EQ(typeOf(root, "lastLogin").primitive, nrbf::PrimitiveType::DateTime);
  EXPECT_EQ(typeOf(root, "remoteConfig").class_name, "RemoteConfig");
  // The value is null, yet the class still declares the full list type checked above.
  EXPECT_EQ(nrbf::FindMember(g, root, "levelData")->kind, nrbf::ValueKind::Null);

  // An enum is stored as an object of its own with the single member value__, not as a bare
  // integer. The plus sign in its class name marks a type nested in PlayerModel.
  const nrbf::Object* direct = nrbf::GetObject(g, root, "driveDirect");
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(nrbf::ClassOf(g, *direct).name, "PlayerModel+DriveDirect");
  EXPECT_EQ(nrbf::ClassOf(g, *direct).member_names, std::vector<std::string>{"value__"});
  EXPECT_EQ(nrbf::ClassOf(g, *nrbf::GetObject(g, root, "driveType")).name, "VehicleControlKind");

  // Lists keep .NET's shape: a backing array of the grown capacity and a _size.
  const nrbf::Object* cars = nrbf::GetObject(g, root, "listCar");
  // Three cars in an array grown to 4: _size gives the real count, and the fourth slot is spare.
  EXPECT_EQ(nrbf::GetInt32(g, *cars, "_size"), 3);
  EXPECT_EQ(nrbf::ArrayLength(*nrbf::GetObject(g, *cars, "_items")), 4);
  // List entries are references, so Follow is needed to reach the object; index 2 is car 9.
  const nrbf::Object* car = nrbf::Follow(g, nrbf::ListItems(g, *cars)[2]);
  EXPECT_EQ(nrbf::ClassOf(g, *car).name, "PlayerCar");
  EXPECT_EQ(nrbf::ClassOf(g, *car).member_names.back(), "carCusom");
  EXPECT_EQ(nrbf::ClassOf(g, *nrbf::GetObject(g, *car, "carCusom")).name, "CAR_CUSTOM");
  const nrbf::Object* level =
      nrbf::Follow(g, nrbf::ListItems(g, *nrbf::GetObject(g, root, "levels"))[0]);
  EXPECT_EQ(nrbf::ClassOf(g, *nrbf::GetObject(g, *level, "Mode")).name, "LEVEL_MODE");
}

// Drops a member from the root's class, as a record written before the member existed has it.
void RemoveRootMember(nrbf::Graph& g, const std::string& name) {
  // The graph's index maps an object id to a position in objects, and the object in turn names its
  // class by position in classes.
  nrbf::Object& root = g.objects[g.index.at(g.root_id)];
  nrbf::ClassInfo& info = g.classes[root.class_index];
  auto at = std::find(info.member_names.begin(), info.member_names.end(), name);
  // A failed ASSERT returns from this helper only, not from the test that called it, and it needs
  // a function that returns void.
  ASSERT_NE(at, info.member_names.end());
  // Names, types and values are parallel lists, so the same position has to go from all three;
  // otherwise every later member would pair with its neighbour's value.
  size_t i = at - info.member_names.begin();
  info.member_names.erase(info.member_names.begin() + i);
  info.member_types.erase(info.member_types.begin() + i);
  root.values.erase(root.values.begin() + i);
}

TEST(SaveCodec, MissingMembersReadAsZero) {
  PlayerModel p = BusyRecord();
  nrbf::Graph g = PlayerModelToGraph(p);
  // One member of each sort: an integer, a bool, a list, a date and a nested object.
  for (const char* name : {"version", "sound", "listCar", "lastClaim", "remoteConfig"})
    RemoveRootMember(g, name);
  PlayerModel back = DecodePlayerModel(nrbf::Write(g));
  // The input had version 3 and a new record has 1, so 0 can only mean the member was absent.
  // Utility's version rule relies on this to spot old records.
  EXPECT_EQ(back.version, 0);
  EXPECT_FALSE(back.sound);
  EXPECT_TRUE(back.listCar.empty());
  EXPECT_EQ(back.lastClaim.ticks, 0);
  EXPECT_EQ(back.remoteConfig, RemoteConfig{});  // no rules stored: the defaults
  // Members that were not removed still read their own values, so the gaps did not shift them.
  EXPECT_EQ(back.currentGold, p.currentGold);
  EXPECT_EQ(back.levels, p.levels);
}

TEST(SaveCodec, MembersAreMatchedByNameNotPosition) {
  PlayerModel p = BusyRecord();
  nrbf::Graph g = PlayerModelToGraph(p);
  nrbf::Object& root = g.objects[g.index.at(g.root_id)];
  nrbf::ClassInfo& info = g.classes[root.class_index];
  // All three lists are reversed together, which keeps each name with its type and value and
  // changes only the position.
  std::reverse(info.member_names.begin(), info.member_names.end());
  std::reverse(info.member_types.begin(), info.member_types.end());
  std::reverse(root.values.begin(), root.values.end());
  // Another program's library name and an extra member do not matter either.
  g.libraries[0].name = "Other.Game, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null";
  // The unknown member is added to all three lists as well, so the stream stays well formed and
  // the decoder has to skip it by name.
  info.member_names.push_back("futureField");
  info.member_types.push_back(nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Int32));
  root.values.push_back(nrbf::Value::Int32(5));
  ExpectSameRecord(DecodePlayerModel(nrbf::Write(g)), p);
}

TEST(SaveCodec, RejectsWhatIsNotAPlayerModel) {
  // The root is another class.
  nrbf::Graph other;
  int32_t lib = nrbf::AddLibrary(other, kSaveLibraryName);
  // A well-formed stream whose only fault is the class of its root, so the refusal comes from the
  // decoder's check of the class name.
  other.root_id =
      nrbf::AddClass(other, "RemoteConfig", lib, {{"MaxRevive", nrbf::Value::Int32(3)}});
  EXPECT_THROW(DecodePlayerModel(nrbf::Write(other)), nrbf::Error);

  // A member of the wrong kind.
  nrbf::Graph g = PlayerModelToGraph(PlayerModel());
  nrbf::Object& root = g.objects[g.index.at(g.root_id)];
  nrbf::ClassInfo& info = g.classes[root.class_index];
  // Member 0 is sound. Its type and value change together, so the stream still reads correctly and
  // it is the decoder that refuses the Double.
  info.member_types[0] = nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::Double);
  root.values[0] = nrbf::Value::Double(1.5);
  try {
    DecodePlayerModel(nrbf::Write(g));
    FAIL() << "a Double sound was accepted";
  } catch (const nrbf::Error& e) {
    // The message has to name the member, so that a log tells which field was wrong.
    EXPECT_NE(std::string(e.what()).find("sound"), std::string::npos) << e.what();
  }

  // Damaged text and damaged bytes.
  std::string good = EncodeSaveText(PlayerModel());
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"not base64", "this is not base64!"},
      {"base64 of junk", "aGVsbG8gd29ybGQ="},
      {"truncated stream", nrbf::Base64Encode([&] {
         // Halving the bytes before encoding them again keeps the base64 valid, so this case gets
         // past the text stage and fails in the stream.
         auto bytes = *nrbf::Base64Decode(good);
         bytes.resize(bytes.size() / 2);
         return bytes;
       }())},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SaveTextDecode d = DecodeSaveText(c.text);
    // Bad text must not throw: the loop would end at the first case if it did. Each case gives an
    // empty record and a reason.
    EXPECT_FALSE(d.record) << c.name;
    EXPECT_FALSE(d.error.empty()) << c.name;
  }
}

}  // namespace
