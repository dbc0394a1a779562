#pragma once
// Starts the analytics and remote-configuration service once per run, says through
// AnalyticStatus whether analytics events may leave, and fetches the remote rules into the save
// record's remoteConfig. The services come from Services::current; their answers arrive on
// worker threads and are handed to the main thread before anything of the game is touched.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "game/date_time.h"
#include "game/remote_config.h"
#include "platform/core/component.h"
#include "platform/sdk/remote_config_service.h"

enum class CloudServicesStatus : int32_t {
  UnAvailable = 0,
  Checking = 1,
  Available = 2,
  Initialing = 3,
  Initialized = 4,
  Getting = 5,
  Completed = 6,
  Faulted = 7,
  Canceled = 8,
  TimeOut = 9,
  NoInternet = 10,
  UnkownError = 11,
  Success = 12,
  Fetching = 13,
  Pending = 14,
};

class CloudServices : public Component {
 public:
  static inline CloudServices* Instance = nullptr;  // the live object; a later copy replaces it
  // Read from any thread (the analytics logger), written on the main thread.
  static inline std::atomic<CloudServicesStatus> AnalyticStatus{CloudServicesStatus::Initialing};
  static inline std::atomic<CloudServicesStatus> RemoteStatus{CloudServicesStatus::Initialing};

  // ---- fields ---------------------------------------------------------------------------------
  CloudServicesStatus status = CloudServicesStatus::UnAvailable;  // behind Status()
  bool logDebug = false;                  // debug lines of the start (scene setting)
  std::function<void()> OnRemoteSuccess;  // run once the fetched values are applied
  DateTime timeStartStep;                 // when InitCloudry was called (UTC)

  // ---- status ---------------------------------------------------------------------------------
  static CloudServicesStatus Status();  // the live object's status; Faulted without one
  static void SetStatus(CloudServicesStatus value);  // no-op without a live object

  // ---- start and fetch ------------------------------------------------------------------------
  void InitCloudry(std::function<void()> onSuccess);  // returns at once; onSuccess at most once
  void FetchCloudry();                                // a new fetch and apply

  // ---- the remote keys ------------------------------------------------------------------------
  // The 23 keys in order, each with the value of the same field of `defaults`, typed as the field.
  static std::map<std::string, ConfigScalar> DefaultsMap(const RemoteConfig& defaults);
  // Sets every field of `target` from the service's value of its key; a value that cannot be read
  // as the field's type (or a whole number outside int32) keeps `defaults`' value and is logged.
  static void ApplyKeys(const RemoteConfigService& service, const RemoteConfig& defaults,
                        RemoteConfig& target);
  static void ResetStatics();  // both statuses back to Initialing (tests, a new run)

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;      // becomes Instance and survives scene loads
  void OnDestroy() override;  // lets go of Instance
  ~CloudServices() override;

 private:
  void OnDependencies(bool available, const std::string& failureName);  // main thread
  void InitializeCloudry();
  void FetchDataAsync();
  void FetchComplete();  // main thread
  void SetAllKeys();     // main thread

  // Runs fn on the main thread next frame if this object still lives then; any thread.
  std::function<void(std::function<void(CloudServices&)>)> PosterToMain();
};
