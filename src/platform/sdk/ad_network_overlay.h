#pragma once
// How the stand-in networks put advertisements on screen: one persistent UI canvas above every
// other, holding the full-screen "test advertisement" cards and the banner rectangles. Main
// thread only.

#include <functional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/sdk/ad_network.h"

class Button;
class Engine;
class GameObject;
class Text;

// The canvas, created on first use and kept across scene loads.
GameObject* AdOverlayCanvas(Engine& engine);

// A full-screen card: a title, a countdown on unscaled time and a close button that a person
// can press at any moment. When the countdown ends the caption says so and onCountdownDone runs
// (a rewarded ad grants then); with autoClose the card closes itself at that moment.
class AdOverlayCard : public Component {
 public:
  float secondsLeft = 5;
  bool autoClose = false;
  std::function<void()> onCountdownDone;  // once
  std::function<void()> onClose;          // once, when pressed (or auto-closed); then destroyed
  Text* countdown = nullptr;
  Button* closeButton = nullptr;

  bool countdownDone() const { return done_; }
  void Close();  // as if the close button were pressed
  void Update() override;

 private:
  bool done_ = false;
  bool closed_ = false;
};

// Builds a card for `label` ("Rewarded", "Interstitial", "App open") under the overlay canvas.
AdOverlayCard* CreateAdOverlayCard(Engine& engine, const std::string& network,
                                   const std::string& label, float seconds, bool autoClose);

// A banner or medium rectangle: a coloured rectangle with its caption, placed in pixels from the
// top-left corner of the screen.
GameObject* CreateAdBannerRect(Engine& engine, const std::string& caption, Vector2 sizePixels);
void PlaceAdBannerRect(GameObject& rect, Vector2 topLeftPixels);
// Top-left corner in pixels of a banner of this size at a fixed place on the current screen.
Vector2 AdFixedPositionPixels(Engine& engine, AdScreenPosition position, Vector2 sizePixels);
