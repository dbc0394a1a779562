#pragma once
// A headless UI root for the pop-up tests: a 1920 x 1080 rectangle with the UI manager on it,
// the blur backdrop, the drag area and whichever pop-ups a test asks for, all wired before any
// Awake as the main scene's builder does it.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "ui/popup_base.h"
#include "ui/ui_manager.h"

struct PopupSpec {
  Ref<PopupBase> UIManager::*field;  // where the manager keeps it (null: not a manager field)
  std::string name;                  // the object's name
  bool fade = false;                 // a fading pop-up
};

class UiRoot {
 public:
  // Builds the root; `extra` may add objects inside the same construction.
  explicit UiRoot(Engine& engine, const std::vector<PopupSpec>& popups = {},
                  const std::function<void(GameObject& root)>& extra = {})
      : engine_(engine) {
    Engine::ConstructionScope scope(engine);
    root = CreateUiObject(engine, "UIRoot", nullptr);
    UiRect(*root).SetSizeDelta({1920, 1080});
    manager = root->AddComponent<UIManager>();
    drag = CreateUiObject(engine, "UIDrag", root.get());
    blur = CreateUiObject(engine, "BlurUI", root.get());
    blur->SetActive(false);
    manager->UIDrag = drag.get();
    manager->BlurUI = blur.get();
    for (const PopupSpec& spec : popups) {
      PopupBase* p = MakePopup(spec.name, spec.fade);
      if (spec.field) manager.get()->*spec.field = p;
    }
    if (extra) extra(*root);
  }

  // A plain 600 x 400 pop-up under the root (before or after the manager woke).
  PopupBase* MakePopup(const std::string& name, bool fade = false) {
    Engine::ConstructionScope scope(engine_);  // settings in place before its Awake
    GameObject* obj = CreateUiObject(engine_, name, root.get());
    UiRect(*obj).SetSizeDelta({600, 400});
    PopupBase* p = obj->AddComponent<PopupBase>();
    if (fade) {
      p->animationIn = PopupAnim::FadeIn;
      p->animationOut = PopupAnim::FadeOut;
    }
    return p;
  }

  bool Active(const Ref<PopupBase>& p) const { return p && p->gameObject().activeSelf(); }
  bool BlurOn() const { return blur && blur->activeSelf(); }

  Ref<GameObject> root, drag, blur;
  Ref<UIManager> manager;

 private:
  Engine& engine_;
};
