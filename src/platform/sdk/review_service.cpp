/*
 * Supplies the fallback behaviour: both review requests fail synchronously, with the callback run
 * inside the call itself, and a store address reaches the application only after it passes the
 * https check.
 */
#include "platform/sdk/review_service.h"

#include <spdlog/spdlog.h>

#include "platform/app/application.h"

ReviewService& ReviewService::Get() {
  static ReviewService standIn;
  return current ? *current : standIn;
}

void ReviewService::RequestReviewFlow(RequestDone onDone) {
  if (onDone) onDone(false, "NotSupported");
}

void ReviewService::LaunchReviewFlow(FlowDone onDone) {
  if (onDone) onDone(false, false, "NotSupported");
}

bool OpenStorePage(Application& app, const std::string& url) {
  if (!IsHttpsUrl(url)) {
    spdlog::warn("store page not opened: \"{}\" is not an https: address", url);
    return false;
  }
  return app.OpenURL(url);
}
