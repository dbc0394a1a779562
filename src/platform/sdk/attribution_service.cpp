/*
 * Checks ad-revenue reports and turns accepted ones into lines of the shared event file.
 * StartAdRevenue sets an atomic flag that nothing here clears; LogAdRevenue refuses reports until
 * it is set. It then tests amount, currency and writer, and builds the parameters last.
 */
#include "platform/sdk/attribution_service.h"

#include <cmath>
#include <vector>

#include <spdlog/spdlog.h>

const char* AdRevenueNetworkTypeName(AdRevenueNetworkType type) {
  switch (type) {
    case AdRevenueNetworkType::Adnova:
      return "adnova";
    case AdRevenueNetworkType::MedixHub:
      return "medixhub";
    case AdRevenueNetworkType::Custom:
      return "custom";
  }
  return "custom";
}

double MicrosToUnits(int64_t micros) {
  // The division is in floating point, so small amounts keep their fraction: 250 micros give
  // 0.00025.
  return static_cast<double>(micros) / 1e6;
}

bool AttributionService::StartAdRevenue() {
  // exchange returns the old value, so when two threads race here exactly one sees false and
  // starts the module.
  if (started_.exchange(true)) {
    spdlog::info("[attribution] the ad-revenue module is already started; start ignored");
    return false;
  }
  spdlog::info("[attribution] ad-revenue module started");
  return true;
}

namespace {
// Tests the shape, not a list of real codes: "USD" passes, "usd" and "EURO" do not.
bool IsCurrencyCode(const std::string& c) {
  if (c.size() != 3) return false;
  for (char ch : c)
    if (ch < 'A' || ch > 'Z') return false;
  return true;
}
}  // namespace

bool AttributionService::LogAdRevenue(const AdRevenueReport& report) {
  auto refuse = [&](const char* why) {
    ++refused_;
    spdlog::warn("[attribution] ad revenue from {} not reported: {}", report.source, why);
    return false;
  };
  if (!started_.load()) return refuse("the ad-revenue module is not started");
  // NaN is not below zero, so the finite test is what stops it. Zero is accepted.
  if (!std::isfinite(report.revenue) || report.revenue < 0)
    return refuse("the revenue must be a finite amount of zero or more");
  if (!IsCurrencyCode(report.currency)) return refuse("the currency must be an ISO 4217 code");
  if (!config_.events) return refuse("no event file");

  std::vector<EventParameter> params = {
      {"source", report.source},
      {"network_type", AdRevenueNetworkTypeName(report.networkType)},
      {"revenue", report.revenue},
      {"currency", report.currency},
  };
  if (!report.adUnit.empty()) params.emplace_back("ad_unit", report.adUnit);
  if (!report.placement.empty()) params.emplace_back("placement", report.placement);
  for (const auto& [key, value] : report.extras) params.emplace_back(key, value);
  UtcTimePoint now = config_.clock ? config_.clock() : std::chrono::system_clock::now();
  // The result is the writer's own; a false from Append does not raise refused_.
  return config_.events->Append(FormatEventLine(now, kEventName, params));
}
