#pragma once
// Helpers for the analytics and cloud-service tests: real stand-in services in a scratch folder,
// published as Services::current, and the event file read back as (name, parameters) records.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/cloud_services.h"
#include "analytics/services.h"
#include "platform/sdk/analytics_service.h"
#include "platform/sdk/sdk_test_support.h"

namespace analyticstest {

struct SentEvent {
  std::string name;
  std::vector<std::pair<std::string, std::string>> params;  // name -> value as text, in order
  std::vector<std::string> types;                           // "string", "int" or "double"
};

inline std::vector<SentEvent> ReadEvents(const std::filesystem::path& file) {
  std::vector<SentEvent> events;
  for (const std::string& line : sdktest::ReadLines(file)) {
    nlohmann::json j = nlohmann::json::parse(line);
    SentEvent e;
    e.name = j["name"].get<std::string>();
    for (const auto& p : j["params"]) {
      const auto& v = p["value"];
      e.params.emplace_back(p["name"].get<std::string>(),
                            v.is_string() ? v.get<std::string>() : v.dump());
      e.types.push_back(p["type"].get<std::string>());
    }
    events.push_back(std::move(e));
  }
  return events;
}

inline std::vector<std::string> Names(const std::vector<SentEvent>& events) {
  std::vector<std::string> names;
  for (const SentEvent& e : events) names.push_back(e.name);
  return names;
}

// Services in a scratch folder for one test; the analytics statuses start as in a new run.
class ServiceWorld {
 public:
  explicit ServiceWorld(ServiceOptions options = {}) {
    CloudServices::ResetStatics();
    if (options.dataDir.empty()) options.dataDir = dir.path();
    services = std::make_unique<OwnedServices>(options);
  }
  ~ServiceWorld() { CloudServices::ResetStatics(); }

  // Everything logged so far, once it is on disk.
  std::vector<SentEvent> Events() {
    services->view().analytics->Flush();
    return ReadEvents(services->view().analytics->filePath());
  }

  // Runs the dependency check and waits for it, as CloudServices does at start.
  void MakeReady() {
    sdktest::Answer<DependencyStatus> answer;
    services->view().analytics->CheckAndFixDependencies(answer.Fn());
    answer.Wait();
    CloudServices::AnalyticStatus.store(CloudServicesStatus::Initialized);
  }

  sdktest::ScratchDir dir;
  std::unique_ptr<OwnedServices> services;
};

}  // namespace analyticstest
