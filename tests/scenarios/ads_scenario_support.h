#pragma once
// Shared by the whole-game runs with the stand-in ad networks: their answers come from worker
// threads, so the runs pump frames with a little real time between them, and each run has a
// consent service of its own.

#include <chrono>
#include <functional>
#include <thread>

#include "ads/consent_controller.h"
#include "platform/core/engine.h"
#include "platform/sdk/consent_service.h"
#include "support/scratch_files.h"

namespace adsscenario {

// Frames with `sleepMicros` of real time between them until pred holds; false after the cap.
inline bool Pump(Engine& engine, const std::function<bool()>& pred, double capSeconds,
                 int sleepMicros) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<int>(capSeconds * 1000));
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::microseconds(sleepMicros));
  }
  return true;
}

// A consent service in a scratch folder, the one consent controllers use while this lives.
class LocalConsent {
 public:
  LocalConsent() : service_(Config(dir_)) { ConsentController::defaultService = &service_; }
  ~LocalConsent() { ConsentController::defaultService = nullptr; }
  LocalConsent(const LocalConsent&) = delete;
  LocalConsent& operator=(const LocalConsent&) = delete;

 private:
  static ConsentConfig Config(const testfiles::ScratchDir& dir) {
    ConsentConfig config;
    config.dataDir = dir.path();
    return config;
  }
  testfiles::ScratchDir dir_;
  ConsentService service_;
};

}  // namespace adsscenario
