#pragma once
// LocalizedText: keeps the Text on its object in the current language. The text is the key's
// text (with "{0}", "{1}"... filled from args), written when enabled and again whenever the
// language changes while it shows, so screens built before the player chose a language follow
// the choice.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"

class LocalizedText : public Component {
 public:
  std::string key;                // texts key
  std::vector<std::string> args;  // placeholder values, in order

  void Refresh();  // writes the text now

  void OnEnable() override;
  void LateUpdate() override;  // follows a language change

 private:
  uint64_t shownVersion_ = 0;
};
