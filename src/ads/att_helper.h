#pragma once
// Starts the attribution service's ad-revenue reporting when its object is created. Several
// scenes may carry one; the module is started at most once per process.

#include <atomic>

#include "platform/core/component.h"
#include "platform/core/routine.h"

class AttributionService;

class ATTHelper : public Component {
 public:
  // Process-wide: set once the ad-revenue module has been started by any ATTHelper.
  static inline std::atomic<bool> isAttriboAdRevenueStarted{false};

  // ---- fields (scene-set) ---------------------------------------------------------------------
  bool checkAtAwake = false;                  // start the module when the object is created
  AttributionService* attribution = nullptr;  // the service; none: nothing to start

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;  // with checkAtAwake, runs CheckAdRevenue

 private:
  Routine CheckAdRevenue();  // the module's start once per process, then 0.1 s
};
