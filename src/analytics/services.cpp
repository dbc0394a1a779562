/*
 * Creates the analytics, attribution and remote-configuration services for a run, publishes them
 * through one shared pointer and takes them down again. Analytics is built first because
 * attribution needs its event file, and the pointer is set last, once the three exist. A separate
 * helper turns a relative file address into an absolute, percent-encoded one.
 */
#include "analytics/services.h"

#include <cctype>

#include "platform/sdk/analytics_service.h"
#include "platform/sdk/attribution_service.h"
#include "platform/sdk/remote_config_service.h"

namespace {

// Percent-encodes everything but unreserved characters and '/', so that any folder name makes a
// valid file address.
std::string EncodePath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The byte is unsigned because std::isalnum must not get a negative value and c >> 4 must stay
  // within 0 to 15. A space (0x20) becomes "%20".
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

OwnedServices::OwnedServices(const ServiceOptions& options) {
  AnalyticsConfig ac;
  ac.dataDir = options.dataDir;
  ac.available = options.analyticsAvailable;
  analytics_ = std::make_unique<AnalyticsService>(std::move(ac));
  AttributionConfig at;
  at.events = analytics_->eventFile();
  attribution_ = std::make_unique<AttributionService>(std::move(at));
  RemoteConfigConfig rc;
  rc.dataDir = options.dataDir;
  rc.sourceUrl = options.remoteConfigUrl;
  rc.isOnline = options.isOnline;
  remoteConfig_ = std::make_unique<RemoteConfigService>(std::move(rc));
  view_.analytics = analytics_.get();
  view_.attribution = attribution_.get();
  view_.remoteConfig = remoteConfig_.get();
  Services::current = &view_;
}

OwnedServices::~OwnedServices() {
  // If another owner has published its own view since, that pointer is left alone.
  if (Services::current == &view_) Services::current = nullptr;
  // The remote configuration first: its answers are the last that may post to the game.
  remoteConfig_.reset();
  attribution_.reset();
  analytics_.reset();
}

std::string ResolveRemoteConfigUrl(const std::string& url, const std::filesystem::path& assetsDir) {
  if (url.size() < 5) return url;
  std::string scheme = url.substr(0, 5);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "file:") return url;
  std::string rest = url.substr(5);
  if (rest.rfind("//", 0) == 0) rest = rest.substr(2);
  if (rest.empty() || rest[0] == '/') return url;
  // "file://localhost/..." names a host, not a relative path.
  if (rest.rfind("localhost/", 0) == 0) return url;
  std::filesystem::path file = (assetsDir / rest).lexically_normal();
  if (file.is_relative()) file = std::filesystem::absolute(file).lexically_normal();
  return "file://" + EncodePath(file.string());
}
