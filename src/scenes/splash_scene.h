#pragma once
// The first scene of the build: a bar that fills on its own while the main scene loads behind
// it with activation held, then the main scene replaces this one.

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/tween/tween.h"

class Image;

class SplashScene : public Component {
 public:
  Ref<Image> imgFill;  // the progress bar; may be unset
  std::string startScene = "1_MainScene";

  void Start() override;      // fill tween and the load sequence
  void OnDestroy() override;  // the fill tween goes with the splash

 private:
  Routine LoadStartScene();

  Tween fill_;  // the 0 -> 0.9 fill, not tied to the load progress
};
