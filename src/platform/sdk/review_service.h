#pragma once
// The in-app review service. Phones show the store's own review sheet in the game; the desktop
// build has none, so its stand-in answers every request with an error and the rating prompt
// falls back to the game's store page in the browser.

#include <functional>
#include <string>

class Application;

class ReviewService {
 public:
  // ok false: no review flow can be shown (error says why).
  using RequestDone = std::function<void(bool ok, const std::string& error)>;
  // success: the flow ran; done: the player finished it; error: the failure's name or "None".
  using FlowDone = std::function<void(bool success, bool done, const std::string& error)>;

  static inline ReviewService* current = nullptr;  // the platform's service; null: the stand-in
  static ReviewService& Get();                     // current, else the desktop stand-in

  virtual ~ReviewService() = default;
  virtual void RequestReviewFlow(RequestDone onDone);  // stand-in: fails with "NotSupported"
  virtual void LaunchReviewFlow(FlowDone onDone);      // stand-in: (false, false, "NotSupported")
};

// Opens the game's page in the platform's store; only an https: address is opened (false and
// logged otherwise).
bool OpenStorePage(Application& app, const std::string& url);
