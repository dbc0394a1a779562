#include "ads/att_helper.h"

#include <spdlog/spdlog.h>

#include "platform/sdk/attribution_service.h"

void ATTHelper::Awake() {
  if (checkAtAwake) StartRoutine(CheckAdRevenue());
}

Routine ATTHelper::CheckAdRevenue() {
  if (!isAttriboAdRevenueStarted.load()) {
    if (!attribution) {
      // Left unset, so a later scene that has the service can still start it.
      spdlog::warn("[ATTHelper] no attribution service: ad revenue is not reported");
    } else {
      attribution->StartAdRevenue();
      spdlog::info("[ATTHelper] AttriboAdRevenue Start");
      isAttriboAdRevenueStarted.store(true);
    }
  }
  co_await WaitForSeconds(0.1f);
}
