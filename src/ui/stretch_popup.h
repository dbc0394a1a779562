#pragma once
// A full-screen panel that sizes itself to the screen when it starts and closes to the garage.
// Its buttons are bound by whoever builds it: OnClose, OnPrivacy, OnMoreGame.

#include "platform/core/component.h"
#include "platform/core/object.h"

class GameObject;

class StretchPopup : public Component {
 public:
  Ref<GameObject> mainContent;  // the panel's content, shrunk on narrow screens

  // ---- buttons ----------------------------------------------------------------------------------
  void OnClose();     // back to the garage
  void OnPrivacy();   // a click sound only
  void OnMoreGame();  // the maker's store page in the browser

  void Start() override;  // the layout
};
