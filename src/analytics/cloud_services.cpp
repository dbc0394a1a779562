#include "analytics/cloud_services.h"

#include <chrono>
#include <limits>

#include <spdlog/spdlog.h>

#include "analytics/analytics_logger.h"
#include "analytics/services.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/sdk/analytics_service.h"

namespace {

// One remote key and the field it fills; exactly one member pointer is set.
struct RemoteKey {
  const char* name;
  bool RemoteConfig::*asBool = nullptr;
  int32_t RemoteConfig::*asInt = nullptr;
  float RemoteConfig::*asFloat = nullptr;  // read as a whole number, stored as float
};

RemoteKey B(const char* n, bool RemoteConfig::*m) {
  return {n, m, nullptr, nullptr};
}
RemoteKey I(const char* n, int32_t RemoteConfig::*m) {
  return {n, nullptr, m, nullptr};
}
RemoteKey F(const char* n, float RemoteConfig::*m) {
  return {n, nullptr, nullptr, m};
}

const std::vector<RemoteKey>& Keys() {
  static const std::vector<RemoteKey> keys = {
      B("UseAdnovaInter", &RemoteConfig::UseAdnovaInter),
      B("UseAdnovaReward", &RemoteConfig::UseAdnovaReward),
      B("UseAdnovaBanner", &RemoteConfig::UseAdnovaBanner),
      B("UseAdnovaMrec", &RemoteConfig::UseAdnovaMrec),
      B("UseLumora", &RemoteConfig::UseLumora),
      B("ShowInter", &RemoteConfig::ShowInter),
      B("InterStartLevel", &RemoteConfig::InterStartLevel),
      I("InterStartFromLevel", &RemoteConfig::InterStartFromLevel),
      F("DurationBetweenAds", &RemoteConfig::DurationBetweenAds),
      F("TimeFirstInter", &RemoteConfig::TimeFirstInter),
      F("TimeLoadOpenAds", &RemoteConfig::TimeLoadOpenAds),
      F("TimeAutoCloseAge", &RemoteConfig::TimeAutoCloseAge),
      F("TimeShowCloseAge", &RemoteConfig::TimeShowCloseAge),
      B("ShowLevel", &RemoteConfig::ShowLevel),
      B("UseTutorial", &RemoteConfig::UseTutorial),
      I("LevelRate", &RemoteConfig::LevelRate),
      I("BonusRate", &RemoteConfig::BonusRate),
      I("LevelAdsBonus", &RemoteConfig::LevelAdsBonus),
      I("LogLevelDetail", &RemoteConfig::LogLevelDetail),
      B("UseTimeUp", &RemoteConfig::UseTimeUp),
      F("TimeUpValue", &RemoteConfig::TimeUpValue),
      F("TimeUpExtra", &RemoteConfig::TimeUpExtra),
      I("MaxRevive", &RemoteConfig::MaxRevive),
  };
  return keys;
}

bool FitsInt32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

// ---- status ------------------------------------------------------------------------------------

CloudServicesStatus CloudServices::Status() {
  return Instance ? Instance->status : CloudServicesStatus::Faulted;
}

void CloudServices::SetStatus(CloudServicesStatus value) {
  if (Instance) Instance->status = value;
}

void CloudServices::ResetStatics() {
  AnalyticStatus.store(CloudServicesStatus::Initialing);
  RemoteStatus.store(CloudServicesStatus::Initialing);
}

// ---- hooks -------------------------------------------------------------------------------------

void CloudServices::Awake() {
  Instance = this;
  engine().DontDestroyOnLoad(&gameObject());
}

void CloudServices::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

CloudServices::~CloudServices() {
  if (Instance == this) Instance = nullptr;
}

std::function<void(std::function<void(CloudServices&)>)> CloudServices::PosterToMain() {
  Engine* e = &engine();
  Ref<CloudServices> self(this);
  return [e, self](std::function<void(CloudServices&)> fn) {
    e->mainThread().Post([self, fn = std::move(fn)] {
      // The object may have gone between the answer and this frame: then nobody is waiting.
      if (CloudServices* live = self.get()) fn(*live);
    });
  };
}

// ---- start -------------------------------------------------------------------------------------

void CloudServices::InitCloudry(std::function<void()> onSuccess) {
  timeStartStep = DateTime::UtcNow();
  OnRemoteSuccess = std::move(onSuccess);
  Services* services = Services::current;
  if (!services || !services->analytics) {
    OnDependencies(false, "no analytics service");
    return;
  }
  auto post = PosterToMain();
  services->analytics->CheckAndFixDependencies([post](DependencyStatus answer) {
    const bool available = answer == DependencyStatus::Available;
    std::string name = DependencyStatusName(answer);
    post([available, name](CloudServices& self) { self.OnDependencies(available, name); });
  });
}

void CloudServices::OnDependencies(bool available, const std::string& failureName) {
  AnalyticStatus.store(CloudServicesStatus::Initialing);
  if (!available) {
    AnalyticStatus.store(CloudServicesStatus::UnkownError);
    if (logDebug)
      spdlog::info("[Cloudry] Could not resolve all Cloudry dependencies: {}", failureName);
    return;
  }
  AnalyticStatus.store(CloudServicesStatus::Initialized);
  if (logDebug) spdlog::info("[Cloudry] Init cloudry successful");
  InitializeCloudry();
}

void CloudServices::InitializeCloudry() {
  RemoteStatus.store(CloudServicesStatus::Initialing);
  Services* services = Services::current;
  if (!GameController::Instance || !services || !services->remoteConfig) return;
  // The defaults are in force when SetDefaults returns, so the fetch below can never be answered
  // before them: a key the server leaves out reads as its default, never as a zero.
  services->remoteConfig->SetDefaults(DefaultsMap(GameController::Instance->remoteConfig));
  FetchDataAsync();
}

void CloudServices::FetchCloudry() {
  FetchDataAsync();
}

void CloudServices::FetchDataAsync() {
  Services* services = Services::current;
  if (!services || !services->remoteConfig) return;
  auto post = PosterToMain();
  services->remoteConfig->Fetch(std::chrono::seconds(0), [post](const FetchInfo&) {
    post([](CloudServices& self) { self.FetchComplete(); });
  });
}

void CloudServices::FetchComplete() {
  Services* services = Services::current;
  if (!services || !services->remoteConfig) return;
  const FetchInfo info = services->remoteConfig->lastFetchInfo();
  switch (info.status) {
    case LastFetchStatus::Pending:
      RemoteStatus.store(CloudServicesStatus::Pending);
      spdlog::info("[Cloudry Remote] Latest Fetch call still pending.");
      return;
    case LastFetchStatus::Failure:
      RemoteStatus.store(CloudServicesStatus::UnkownError);
      if (info.failureReason == FetchFailureReason::Throttled)
        spdlog::info("[Cloudry Remote] Fetch throttled until {}",
                     FormatIso8601Utc(info.throttledEndTime));
      else if (info.failureReason == FetchFailureReason::Error)
        spdlog::info("[Cloudry Remote] Fetch failed for unknown reason");
      return;
    case LastFetchStatus::Success: {
      auto post = PosterToMain();
      try {
        // false only means nothing new became active, which still leaves valid values to apply.
        services->remoteConfig->Activate(
            [post](bool) { post([](CloudServices& self) { self.SetAllKeys(); }); },
            [post](const std::string& error) {
              // A fetch whose values could not be made active is a failed fetch.
              post([error](CloudServices&) {
                RemoteStatus.store(CloudServicesStatus::UnkownError);
                spdlog::error("[Cloudry Remote] Activation failed: {}", error);
              });
            });
      } catch (const std::exception& e) {
        // A fetch whose values could not be made active is a failed fetch, not a success.
        RemoteStatus.store(CloudServicesStatus::UnkownError);
        spdlog::error("[Cloudry Remote] Activation failed: {}", e.what());
      }
      return;
    }
    case LastFetchStatus::NoFetchYet:
      break;
  }
  RemoteStatus.store(CloudServicesStatus::UnkownError);
}

// ---- applying the keys -------------------------------------------------------------------------

std::map<std::string, ConfigScalar> CloudServices::DefaultsMap(const RemoteConfig& defaults) {
  std::map<std::string, ConfigScalar> map;
  for (const RemoteKey& k : Keys()) {
    if (k.asBool)
      map[k.name] = ConfigScalar(defaults.*k.asBool);
    else if (k.asInt)
      map[k.name] = ConfigScalar(int64_t{defaults.*k.asInt});
    else
      map[k.name] = ConfigScalar(static_cast<double>(defaults.*k.asFloat));
  }
  return map;
}

void CloudServices::ApplyKeys(const RemoteConfigService& service, const RemoteConfig& defaults,
                              RemoteConfig& target) {
  for (const RemoteKey& k : Keys()) {
    const ConfigValue value = service.GetValue(k.name);
    // A value the rule's type cannot hold falls back to the registered default, so one bad
    // entry on the server neither zeroes a rule nor blocks the others.
    auto keep = [&](const char* why) {
      spdlog::warn("[Cloudry Remote] \"{}\" = \"{}\" is not {}; keeping the default", k.name,
                   value.AsString(), why);
    };
    if (k.asBool) {
      if (auto b = value.AsBool()) {
        target.*k.asBool = *b;
      } else {
        keep("a boolean");
        target.*k.asBool = defaults.*k.asBool;
      }
    } else if (k.asInt) {
      auto i = value.AsInt64();
      if (i && FitsInt32(*i)) {
        target.*k.asInt = static_cast<int32_t>(*i);
      } else {
        keep("a whole number in the int32 range");
        target.*k.asInt = defaults.*k.asInt;
      }
    } else {
      if (auto i = value.AsInt64()) {
        target.*k.asFloat = static_cast<float>(*i);
      } else {
        keep("a whole number");
        target.*k.asFloat = defaults.*k.asFloat;
      }
    }
  }
}

void CloudServices::SetAllKeys() {
  GameController* controller = GameController::Instance;
  Services* services = Services::current;
  if (!controller || !services || !services->remoteConfig) return;
  RemoteConfig& rules = controller->_player.remoteConfig;
  ApplyKeys(*services->remoteConfig, controller->remoteConfig, rules);
  // Saved at once: the next start may have no network, and nothing else is bound to save before
  // the player quits; the rules fetched now must be the ones in force then.
  Utility::SaveGameData(controller->_player);
  RemoteStatus.store(CloudServicesStatus::Initialized);
  const int64_t elapsed = static_cast<int64_t>((DateTime::UtcNow() - timeStartStep).TotalSeconds());
  AnalyticsLogger::RegularEvent("Fetch_remote_success",
                                static_cast<double>(((elapsed % 60) + 60) % 60));
  // Once: a later FetchCloudry must not start the advertising a second time.
  std::function<void()> done = std::move(OnRemoteSuccess);
  OnRemoteSuccess = nullptr;
  if (done) done();
}
