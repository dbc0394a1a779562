#pragma once
// Stand-in for the attribution service's ad-revenue module: started once per process, then every
// paid impression is reported. Reports go to the analytics event file as "ad_revenue_report"
// lines, whether or not analytics itself is ready: the two services are separate.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/app/utc_time.h"
#include "platform/sdk/event_file_writer.h"

// Which kind of network earned the revenue, in the service's own terms.
enum class AdRevenueNetworkType { Adnova, MedixHub, Custom };
const char* AdRevenueNetworkTypeName(AdRevenueNetworkType type);  // "adnova", "medixhub", "custom"

struct AdRevenueReport {
  std::string source;  // network label, e.g. "adnova"
  AdRevenueNetworkType networkType = AdRevenueNetworkType::Custom;
  double revenue = 0;                         // currency units (MicrosToUnits)
  std::string currency = "USD";               // ISO 4217: three capital letters
  std::string adUnit;                         // may be empty
  std::string placement;                      // may be empty
  std::map<std::string, std::string> extras;  // e.g. "AdUnitID"
};

double MicrosToUnits(int64_t micros);  // 1'500'000 -> 1.5

struct AttributionConfig {
  std::shared_ptr<EventFileWriter> events;  // AnalyticsService::eventFile(); none: reports dropped
  std::function<UtcTimePoint()> clock;      // any thread; system clock when empty
};

class AttributionService {
 public:
  static constexpr const char* kEventName = "ad_revenue_report";

  explicit AttributionService(AttributionConfig config) : config_(std::move(config)) {}

  // ---- ad-revenue module (any thread) --------------------------------------------------------
  bool StartAdRevenue();  // true the first time; later calls change nothing, log and answer false
  bool adRevenueStarted() const { return started_.load(); }

  // ---- reports (any thread) ------------------------------------------------------------------
  bool LogAdRevenue(const AdRevenueReport& report);  // false: not started, or refused (logged)
  uint64_t reportsRefused() const { return refused_.load(); }

 private:
  AttributionConfig config_;
  std::atomic<bool> started_{false};
  std::atomic<uint64_t> refused_{0};
};
