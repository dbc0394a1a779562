#pragma once
// A short message at the top centre of the screen for a number of (unscaled) seconds, above the
// game's pop-ups.

#include <string>

#include "platform/core/component.h"

class Engine;
class Text;

class AdsToast : public Component {
 public:
  float secondsLeft = 2;
  Text* text = nullptr;
  void Update() override;  // counts down on unscaled time, then removes the toast
};

AdsToast* ShowToast(Engine& engine, const std::string& message, float seconds);
AdsToast* CurrentToast(Engine& engine);  // the toast on screen, if any
