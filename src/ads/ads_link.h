#pragma once
// How the ad networks' callbacks reach the controller: each holds the link, posts its work to
// the engine's main thread, and the work runs only if the controller is still there.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class AdsController;
class MainThread;

struct AdsLink {
  std::mutex mutex;               // guards main (read on the networks' threads)
  MainThread* main = nullptr;     // none once the controller is gone
  AdsController* self = nullptr;  // main thread only
  static void Post(const std::shared_ptr<AdsLink>& link, std::function<void(AdsController&)> fn);
};

std::string AdsTrim(const std::string& s);  // without leading and trailing white space
