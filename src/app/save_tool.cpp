/*
 * Moves the save record between the preference store, a file and readable JSON. Show and export
 * fetch the stored text through ReadStored; show decodes it, export copies it out as it is. Import
 * decodes the file completely, backs up the stored value, encodes the record afresh and only then
 * overwrites, so a failure at an earlier step leaves the stored record alone. The reading helpers
 * write their own message to err and return none, so their callers just return 1.
 */
#include "app/save_tool.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <type_traits>

#include "game/save_codec.h"
#include "game/utility.h"
#include "platform/prefs/sqlite_preference_store.h"

namespace {

// An import bigger than this is not a save record (a large one is a few tens of kilobytes).
constexpr std::uintmax_t kMaxImportBytes = 16u << 20;

// The ToJson overloads share one name so that ListJson can pick the right one by element type.
nlohmann::ordered_json ToJson(const RemoteConfig& c) {
  return {{"UseAdnovaInter", c.UseAdnovaInter},
          {"UseAdnovaReward", c.UseAdnovaReward},
          {"UseAdnovaBanner", c.UseAdnovaBanner},
          {"UseAdnovaMrec", c.UseAdnovaMrec},
          {"UseLumora", c.UseLumora},
          {"ShowInter", c.ShowInter},
          {"InterStartLevel", c.InterStartLevel},
          {"InterStartFromLevel", c.InterStartFromLevel},
          {"DurationBetweenAds", c.DurationBetweenAds},
          {"TimeFirstInter", c.TimeFirstInter},
          {"TimeLoadOpenAds", c.TimeLoadOpenAds},
          {"TimeAutoCloseAge", c.TimeAutoCloseAge},
          {"TimeShowCloseAge", c.TimeShowCloseAge},
          {"ShowLevel", c.ShowLevel},
          {"UseTutorial", c.UseTutorial},
          {"LevelRate", c.LevelRate},
          {"BonusRate", c.BonusRate},
          {"LevelAdsBonus", c.LevelAdsBonus},
          {"LogLevelDetail", c.LogLevelDetail},
          {"UseTimeUp", c.UseTimeUp},
          {"TimeUpValue", c.TimeUpValue},
          {"TimeUpExtra", c.TimeUpExtra},
          {"MaxRevive", c.MaxRevive}};
}

// Keys follow the fields' spelling, carCusom included, and that enum goes out as its number.
nlohmann::ordered_json ToJson(const PlayerCar& c) {
  return {{"carId", c.carId},           {"carLevel", c.carLevel},
          {"accelLevel", c.accelLevel}, {"speedLevel", c.speedLevel},
          {"gripLevel", c.gripLevel},   {"brakeLevel", c.brakeLevel},
          {"color", c.color},           {"decal", c.decal},
          {"wheel", c.wheel},           {"carCusom", static_cast<int32_t>(c.carCusom)}};
}

nlohmann::ordered_json ToJson(const PlayerLevel& l) {
  return {{"ID", l.ID},
          {"Coin", l.Coin},
          {"CurrentTime", l.CurrentTime},
          {"BestTime", l.BestTime},
          {"CurrentStar", l.CurrentStar},
          {"FirstTime", l.FirstTime},
          {"Unlock", l.Unlock},
          {"Current", l.Current},
          {"Mode", static_cast<int32_t>(l.Mode)}};
}

// Starts from an explicit array so that an empty list prints as [] and not as null. Plain int32_t
// items go in directly; for them the ToJson branch is never instantiated, which matters because no
// overload takes an integer.
template <typename T>
nlohmann::ordered_json ListJson(const std::vector<T>& items) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const T& item : items) {
    if constexpr (std::is_same_v<T, int32_t>)
      list.push_back(item);
    else
      list.push_back(ToJson(item));
  }
  return list;
}

// The same folder and file name that GameSession opens, so the tool and the game work on one
// database.
std::filesystem::path StoreFile(const SaveToolContext& ctx) {
  return ctx.dataDir / SqlitePreferenceStore::kFileName;
}

// The stored text, or none after writing the reason to err. Never creates a database.
std::optional<std::string> ReadStored(const SaveToolContext& ctx, std::ostream& err) {
  std::error_code ec;
  // With an error_code this returns false instead of throwing, so a path that cannot be examined
  // is also reported as not existing.
  if (!std::filesystem::is_regular_file(StoreFile(ctx), ec)) {
    err << "no save record: " << StoreFile(ctx).string() << " does not exist\n";
    return std::nullopt;
  }
  SqlitePreferenceStore store(StoreFile(ctx));
  PrefRead stored = store.Read(ctx.appId);
  if (stored.status == PrefRead::Status::Failed) {
    err << "cannot read the preference store " << StoreFile(ctx).string() << "\n";
    return std::nullopt;
  }
  if (stored.status == PrefRead::Status::Missing) {
    err << "no save record under " << ctx.appId << " in " << StoreFile(ctx).string() << "\n";
    return std::nullopt;
  }
  // A member of a local is not moved on return by itself; without std::move the text would be
  // copied.
  return std::move(stored.value);
}

// The size is checked before any byte is read, so an oversized file costs no memory. The limit
// itself is allowed: 16u << 20 is 16,777,216 bytes, and one byte more is refused.
std::optional<std::string> ReadFile(const std::filesystem::path& file, std::ostream& err) {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    err << "cannot read " << file.string() << ": " << ec.message() << "\n";
    return std::nullopt;
  }
  if (size > kMaxImportBytes) {
    err << "import refused: " << file.string() << " is too large to be a save record\n";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that failed to open has failbit without eofbit and is caught here. The buffer iterators
  // do not touch the stream's state, so an empty file passes and is left for the decoder to judge.
  if (!in.good() && !in.eof()) {
    err << "cannot read " << file.string() << "\n";
    return std::nullopt;
  }
  return data;
}

}  // namespace

// Keys appear in the order they are assigned, so moving a line here moves the key in the output.
// Enums are written as numbers.
nlohmann::ordered_json SaveRecordToJson(const PlayerModel& p) {
  nlohmann::ordered_json j;
  j["sound"] = p.sound;
  j["music"] = p.music;
  j["shadow"] = p.shadow;
  j["driveDirect"] = static_cast<int32_t>(p.driveDirect);
  j["driveType"] = static_cast<int32_t>(p.driveType);
  j["currentCar"] = p.currentCar;
  j["trialCar"] = p.trialCar;
  j["trialCount"] = p.trialCount;
  j["currentLevel"] = p.currentLevel;
  j["currentMode"] = p.currentMode;
  j["unlockLevel"] = p.unlockLevel;
  j["currentWheel"] = p.currentWheel;
  j["currentDecal"] = p.currentDecal;
  j["currentColor"] = p.currentColor;
  j["currentVolant"] = p.currentVolant;
  j["firstStart"] = p.firstStart;
  j["dayLogin"] = p.dayLogin;
  j["dailyReward"] = p.dailyReward;
  j["adsSpin"] = p.adsSpin;
  j["freeSpin"] = p.freeSpin;
  j["chooseLang"] = p.chooseLang;
  j["chooseAge"] = p.chooseAge;
  j["age"] = p.age;
  j["firstOpen"] = p.firstOpen;
  j["currentGold"] = p.currentGold;
  j["lastLogin"] = p.lastLogin.ToIso8601();
  j["lastClaim"] = p.lastClaim.ToIso8601();
  j["remoteConfig"] = ToJson(p.remoteConfig);
  j["removeAds"] = p.removeAds;
  j["showRate"] = p.showRate;
  j["showLevel"] = p.showLevel;
  j["completeLevel"] = p.completeLevel;
  j["dailyRewardShow"] = p.dailyRewardShow;
  j["hasNitro"] = p.hasNitro;
  j["completeCount"] = p.completeCount;
  j["failCount"] = p.failCount;
  j["magnet"] = p.magnet;
  j["x2coin"] = p.x2coin;
  // Always null: the key keeps its place in the order, but no value is taken from the record.
  j["levelData"] = nullptr;
  j["levels"] = ListJson(p.levels);
  j["listCar"] = ListJson(p.listCar);
  j["listWheel"] = ListJson(p.listWheel);
  j["listVolant"] = ListJson(p.listVolant);
  j["listDecal"] = ListJson(p.listDecal);
  j["listColor"] = ListJson(p.listColor);
  j["version"] = p.version;
  return j;
}

// A record that is stored but does not decode gives exit code 1 and leaves out empty, so a reader
// of the JSON never gets half a record.
int RunSaveShow(const SaveToolContext& ctx, std::ostream& out, std::ostream& err) {
  std::optional<std::string> stored = ReadStored(ctx, err);
  if (!stored) return 1;
  SaveTextDecode decoded = DecodeSaveText(*stored);
  if (!decoded.record) {
    err << "the stored save record is unreadable: " << decoded.error << "\n";
    return 1;
  }
  out << SaveRecordToJson(*decoded.record).dump(2) << "\n";
  return 0;
}

// The text is not decoded on the way, so even a record that show rejects can be copied out. The
// target is truncated only after the store has been read; with no record to export, an existing
// file keeps its content.
int RunSaveExport(const SaveToolContext& ctx, const std::filesystem::path& file, std::ostream& out,
                  std::ostream& err) {
  std::optional<std::string> stored = ReadStored(ctx, err);
  if (!stored) return 1;
  std::ofstream o(file, std::ios::binary | std::ios::trunc);
  o << *stored;
  // Closing flushes the buffer, and a failed flush sets failbit. Testing the stream before this
  // could miss a disk that filled up on the last write; a file that never opened is caught by the
  // same test.
  o.close();
  if (!o) {
    err << "cannot write " << file.string() << "\n";
    return 1;
  }
  out << "save record written to " << file.string() << "\n";
  return 0;
}

// What gets stored is a new encoding of the decoded record, not the file's own bytes, so raw and
// Base64 input end up in the same form.
int RunSaveImport(const SaveToolContext& ctx, const std::filesystem::path& file, std::ostream& out,
                  std::ostream& err) {
  std::optional<std::string> data = ReadFile(file, err);
  if (!data) return 1;
  // A raw stream starts with its header record, type 0; Base64 text never holds a zero byte.
  bool raw = !data->empty() && (*data)[0] == '\0';
  std::optional<PlayerModel> record;
  if (raw) {
    try {
      // DecodePlayerModel reports bad input by throwing, while DecodeSaveText hands back an error
      // text, hence the two ways of refusing.
      record = DecodePlayerModel({reinterpret_cast<const uint8_t*>(data->data()), data->size()});
    } catch (const std::exception& e) {
      err << "import refused: " << file.string() << " is not a save record: " << e.what() << "\n";
      return 1;
    }
  } else {
    SaveTextDecode decoded = DecodeSaveText(*data);
    if (!decoded.record) {
      err << "import refused: " << file.string() << ": " << decoded.error << "\n";
      return 1;
    }
    record = std::move(decoded.record);
  }

  SqlitePreferenceStore store(StoreFile(ctx));
  PrefRead current = store.Read(ctx.appId);
  // Failed differs from Missing: a record may be there, and overwriting it would lose it without a
  // copy. Missing passes this test and the next, as there is nothing to keep.
  if (current.status == PrefRead::Status::Failed) {
    err << "import refused: the current save record in " << StoreFile(ctx).string()
        << " cannot be read, so it cannot be kept\n";
    return 1;
  }
  if (current.status == PrefRead::Status::Found) {
    std::filesystem::path backup = WriteBackupFile(ctx.dataDir, "save-backup-", current.value);
    // An empty path means the backup was not written; stop while the old record is still in the
    // store.
    if (backup.empty()) {
      err << "import refused: the current save record could not be copied to "
          << ctx.dataDir.string() << "\n";
      return 1;
    }
    out << "previous save record kept in " << backup.string() << "\n";
  }
  std::string text;
  try {
    // Encoding comes before SetString so that a throw leaves the stored text unchanged. A backup
    // may already have been written by then, and it stays.
    text = EncodeSaveText(*record);
  } catch (const std::exception& e) {
    err << "import failed: the record could not be written again: " << e.what() << "\n";
    return 1;
  }
  if (!store.SetString(ctx.appId, text)) {
    err << "import failed: cannot write to " << StoreFile(ctx).string() << "\n";
    return 1;
  }
  out << "save record imported from " << file.string() << "\n";
  return 0;
}
