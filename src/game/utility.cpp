#include "game/utility.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <spdlog/spdlog.h>

#include "game/save_codec.h"
#include "platform/core/write_all.h"
#include "platform/i18n/i18n.h"
#include "platform/nrbf/base64.h"
#include "platform/prefs/preference_store.h"

namespace {

struct Binding {
  PreferenceStore* store = nullptr;
  std::string appId;
  std::filesystem::path dataDir;
  // Stored text that could not be read and has no copy on disk yet. Until it has one, nothing is
  // written over it.
  std::optional<std::string> uncopiedText;
  // The load could not read the store at all: whatever is stored was never seen, so it is read
  // (and copied) before the first save replaces it.
  bool storeUnread = false;
  bool notice = false;  // the player is still to be told about an unreadable record
  std::filesystem::path backupPath;
};

Binding& State() {
  static Binding binding;
  return binding;
}

// Copies the unreadable text to a file, or remembers it for the next save to try again.
void KeepUnreadable(Binding& b, const std::string& text) {
  b.notice = true;
  std::filesystem::path path = WriteBackupFile(b.dataDir, "unreadable-save-", text);
  if (path.empty()) {
    b.uncopiedText = text;
    spdlog::error(
        "the unreadable save record could not be copied; it stays stored, and nothing "
        "is saved over it until a copy is made");
    return;
  }
  b.uncopiedText.reset();
  b.backupPath = path;
  spdlog::warn("the unreadable save record was copied to {}; starting with a new record",
               path.string());
}

}  // namespace

std::filesystem::path WriteBackupFile(const std::filesystem::path& dir, const std::string& prefix,
                                      const std::string& text) {
  if (dir.empty()) {
    spdlog::error("no data folder to keep {}*.txt in", prefix);
    return {};
  }
  const std::string stamp = DateTime::UtcNow().ToCompactUtcText();
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::string name = prefix;
    name += stamp;
    if (attempt > 1) {
      name += '-';
      name += std::to_string(attempt);
    }
    name += ".txt";
    std::filesystem::path path = dir / name;
    // O_EXCL: never overwrite an earlier copy, never follow a planted link.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      spdlog::error("cannot create {}: {}", path.string(), std::strerror(errno));
      return {};
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    ::close(fd);
    if (!ok) {
      spdlog::error("cannot write {}: {}", path.string(), std::strerror(err));
      ::unlink(path.c_str());
      return {};
    }
    // The copy must be on disk before the store is written over.
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    return path;
  }
  spdlog::error("cannot create {}{}*.txt: too many copies this second", prefix, stamp);
  return {};
}

void Utility::Bind(PreferenceStore* store, std::string appId, std::filesystem::path dataDir) {
  Binding& b = State();
  b = Binding{};
  b.store = store;
  b.appId = std::move(appId);
  b.dataDir = std::move(dataDir);
  // The language the player chose is kept in the same store. A store without one starts in
  // English, whatever an earlier run in this process chose.
  Localization& strings = Localization::Instance();
  strings.BindStore(nullptr);
  strings.SetLanguage(Localization::kEnglish);
  strings.BindStore(store);
}

void Utility::Unbind() {
  State() = Binding{};
  Localization::Instance().BindStore(nullptr);
}

bool Utility::TakeUnreadableSaveNotice() {
  bool notice = State().notice;
  State().notice = false;
  return notice;
}

std::filesystem::path Utility::UnreadableSaveBackup() {
  return State().backupPath;
}

std::vector<uint8_t> Utility::ToByteArray(const PlayerModel& data) {
  return EncodePlayerModel(data);
}

std::optional<PlayerModel> Utility::FromByteArray(std::span<const uint8_t> array) {
  try {
    return DecodePlayerModel(array);
  } catch (const std::exception& e) {
    spdlog::error("exception: {}", e.what());
    return std::nullopt;
  }
}

PlayerModel Utility::CheckVersion(const PlayerModel& player) {
  if (player.version > 0) return player;
  spdlog::info("save record of version {}: starting over with its {} coins", player.version,
               player.currentGold);
  PlayerModel fresh;
  fresh.chooseLang = true;
  fresh.chooseAge = true;
  fresh.currentGold = player.currentGold;
  return fresh;
}

PlayerModel Utility::LoadGameData() {
  Binding& b = State();
  if (!b.store) {
    spdlog::error("no preference store is bound; starting with a new record that is not kept");
    return PlayerModel();
  }
  PrefRead stored = b.store->Read(b.appId);
  if (stored.status == PrefRead::Status::Failed) {
    spdlog::error(
        "the save record could not be read; starting with a new one, and the stored "
        "one is not replaced before it has been read");
    b.storeUnread = true;
    return PlayerModel();
  }
  if (stored.status == PrefRead::Status::Missing) {
    PlayerModel fresh;
    SaveGameData(fresh);
    return fresh;
  }
  std::optional<std::vector<uint8_t>> bytes = nrbf::Base64Decode(stored.value);
  if (!bytes) {
    spdlog::error("exception: the stored save record is not valid Base64");
    KeepUnreadable(b, stored.value);
    return PlayerModel();
  }
  std::optional<PlayerModel> loaded = FromByteArray(*bytes);
  if (!loaded) {
    KeepUnreadable(b, stored.value);
    return PlayerModel();
  }
  if (loaded->version <= 0) {
    // The version rule keeps only the coins; the old record stays on disk for the player.
    std::filesystem::path copy = WriteBackupFile(b.dataDir, "save-backup-", stored.value);
    if (!copy.empty()) spdlog::info("the old save record was copied to {}", copy.string());
  }
  return CheckVersion(*loaded);
}

bool Utility::SaveGameData(const PlayerModel& saveData) {
  Binding& b = State();
  if (!b.store) {
    spdlog::error("not saved: no preference store is bound");
    return false;
  }
  if (b.storeUnread) {
    PrefRead stored = b.store->Read(b.appId);
    if (stored.status == PrefRead::Status::Failed) {
      spdlog::error(
          "not saved: the stored record still cannot be read, and is not replaced unseen");
      return false;
    }
    b.storeUnread = false;
    if (stored.status == PrefRead::Status::Found) KeepUnreadable(b, stored.value);
  }
  if (b.uncopiedText) {
    std::filesystem::path path = WriteBackupFile(b.dataDir, "unreadable-save-", *b.uncopiedText);
    if (path.empty()) {
      spdlog::error("not saved: the unreadable record could not be copied yet");
      return false;
    }
    b.uncopiedText.reset();
    b.backupPath = path;
    spdlog::warn("the unreadable save record was copied to {}", path.string());
  }
  std::string text;
  try {
    text = nrbf::Base64Encode(ToByteArray(saveData));
  } catch (const std::exception& e) {
    spdlog::error("exception: the save record could not be serialised: {}", e.what());
    return false;
  }
  if (!b.store->SetString(b.appId, text)) {
    spdlog::error("the save record could not be written; the previous one is kept");
    return false;
  }
  return true;
}
