#pragma once
// The outside services the game talks to, created by the runner (or a test) with the data folder
// and handed to the game through one pointer: `Services::current`. The owner sets it before the
// main scene starts and clears it before the services go; the services must be destroyed before
// the engine, since their worker threads post to the engine's main thread until they stop.
// Every field may be null: the game then behaves as if that service were unavailable.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class AnalyticsService;
class RemoteConfigService;
class AttributionService;

struct Services {
  AnalyticsService* analytics = nullptr;        // events and the dependency check
  RemoteConfigService* remoteConfig = nullptr;  // defaults, fetch, activation, typed reads
  AttributionService* attribution = nullptr;    // ad-revenue reports

  static inline Services* current = nullptr;  // set by the owner, on the main thread
};

// ---- owning the services for a run -------------------------------------------------------------

struct ServiceOptions {
  std::filesystem::path dataDir;   // analytics.jsonl and remote-config.json live here
  bool analyticsAvailable = true;  // false: the dependency check fails (--no-analytics)
  std::string remoteConfigUrl;     // the rules' source; empty: every fetch fails
  std::function<bool()> isOnline;  // asked on the main thread at each fetch; none: online
};

// Creates the three services and publishes them as Services::current until it is destroyed.
class OwnedServices {
 public:
  explicit OwnedServices(const ServiceOptions& options);
  ~OwnedServices();  // clears Services::current (when it is ours), then stops the services
  OwnedServices(const OwnedServices&) = delete;
  OwnedServices& operator=(const OwnedServices&) = delete;

  Services& view() { return view_; }

 private:
  std::unique_ptr<AnalyticsService> analytics_;
  std::unique_ptr<AttributionService> attribution_;
  std::unique_ptr<RemoteConfigService> remoteConfig_;
  Services view_;
};

// The remote-configuration address of the settings: a file address with a relative path
// ("file:remote-config.json") names a file under the assets folder; others are kept as given.
std::string ResolveRemoteConfigUrl(const std::string& url, const std::filesystem::path& assetsDir);
