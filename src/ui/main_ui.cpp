/*
 * Builds the main scene's UI canvas in code and hands each part to the UIManager on its root.
 * Siblings are created from back to front: drag area, dimming backdrop, garage, level pop-ups,
 * menu pop-ups and finally the loading cover, so a new screen's place in BuildMainUi decides what
 * it covers. The helpers above it create stretched or fixed-size boxes and centred labels, from
 * which BuildLoading assembles the cover.
 */
#include "ui/main_ui.h"

#include <string>

#include "game/local_config.h"
#include "garage/garage_popup.h"
#include "menus/menu_popups.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "scenes/pup_loading.h"
#include "ui/level/level_popups.h"
#include "ui/ui_manager.h"

namespace {

// A child stretched over the whole of its parent.
GameObject* FullScreen(Engine& engine, const char* name, GameObject* parent) {
  return CreateUiStretched(engine, name, parent);
}

// A box of a fixed size placed relative to the parent's centre.
GameObject* Box(Engine& engine, const char* name, GameObject* parent, Vector2 position,
                Vector2 size) {
  return CreateUiBox(engine, name, parent, position, size);
}

// The label ignores raycasts, so a tap on the text reaches whatever lies behind it.
Text* Label(GameObject* obj, std::string text, int size) {
  Text* label = obj->AddComponent<Text>();
  label->text = std::move(text);
  label->fontSize = size;
  label->alignment = TextAnchor::MiddleCenter;
  label->raycastTarget = false;
  return label;
}

// Assembles the loading cover and fills in the references pupLoading works with. The caller stores
// the returned pop-up in the manager.
pupLoading* BuildLoading(Engine& engine, GameObject* canvas) {
  GameObject* root = FullScreen(engine, "Loading", canvas);
  pupLoading* loading = root->AddComponent<pupLoading>();
  // A cover fades: sliding a loading screen would show the scene swap behind it.
  loading->animationIn = PopupAnim::FadeIn;
  loading->animationOut = PopupAnim::FadeOut;
  // Both ends of the animation stay at the parent's position, replacing PopupBase's default of the
  // bottom edge, so the cover fades in place.
  loading->positionStart = MoveDirection::ParentPosition;
  loading->positionOut = MoveDirection::ParentPosition;
  loading->startScene = LocalConfig::sceneName[4];
  loading->lstTip = {
      "Tip: land on all four wheels to keep your speed.",
      "Tip: the magnet pulls in every coin near the road.",
      "Tip: upgrade grip before speed on twisty tracks.",
      "Tip: a checkpoint is where a revive puts you back.",
      "Tip: finish with time to spare to earn three stars.",
  };

  // Created first among the root's children, so the title, icon, bar and texts are drawn over it.
  Image* background = FullScreen(engine, "Background", root)->AddComponent<Image>();
  background->sprite = "loading_background";
  background->color = Color{0.08f, 0.09f, 0.12f, 1};

  Label(Box(engine, "Title", root, {0, 260}, {1200, 160}), "Stuntline", 120);

  GameObject* icon = Box(engine, "Icon", root, {0, 40}, {160, 160});
  Image* iconImage = icon->AddComponent<Image>();
  iconImage->sprite = "loading_wheel";
  iconImage->raycastTarget = false;
  loading->_mainIcon = icon;

  GameObject* bar = Box(engine, "Bar", root, {0, -200}, {1200, 36});
  Image* frame = bar->AddComponent<Image>();
  frame->color = Color{0, 0, 0, 0.6f};
  // A child stretched over the bar, so the frame's dark image remains visible as the empty part of
  // the track.
  GameObject* fillObject = FullScreen(engine, "imgFill", bar);
  Image* fill = fillObject->AddComponent<Image>();
  // A filled image shows only a fraction of its width: an amount of 0.25 covers 300 of the bar's
  // 1200 units. It starts at 0 to agree with the "0%" label below.
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->color = Color{1.0f, 0.62f, 0.1f, 1};
  fill->SetFillAmount(0);
  loading->imgFill = fill;

  GameObject* percent = Box(engine, "Percent", root, {0, -260}, {300, 60});
  loading->precent = percent;
  loading->txtPercent = Label(FullScreen(engine, "txtPercent", percent), "0%", 40);

  // Shows the first tip from the start. lstTip must already be filled here and must not be empty,
  // as front() on an empty list is undefined.
  loading->txtTip =
      Label(Box(engine, "txtTip", root, {0, -380}, {1600, 80}), loading->lstTip.front(), 36);
  return loading;
}

}  // namespace

void BuildMainUi(Engine& engine, Scene&) {
  // Everything is wired before any Awake, so the manager finds its pop-ups in place.
  Engine::ConstructionScope scope(engine);

  GameObject* canvasObject = CreateUiObject(engine, "UICanvas", nullptr);
  canvasObject->AddComponent<Canvas>()->sortingOrder = 10;
  CanvasScaler* scaler = canvasObject->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  // Halfway between matching the width and matching the height, so both count equally when the
  // screen isn't 16:9.
  scaler->matchWidthOrHeight = 0.5f;
  // Added before any pop-up is built, because the builders below take the manager by reference.
  UIManager* manager = canvasObject->AddComponent<UIManager>();

  // Under every pop-up: the drag area first, then the backdrop that dims the scene.
  manager->UIDrag = FullScreen(engine, "UIDrag", canvasObject);
  GameObject* blur = FullScreen(engine, "BlurUI", canvasObject);
  Image* dim = blur->AddComponent<Image>();
  dim->color = Color{0, 0, 0, 0.6f};
  // Built switched off; the manager's HandleBlur turns it on and off.
  blur->SetActive(false);
  manager->BlurUI = blur;

  BuildGaragePopup(engine, *canvasObject, *manager);  // the screen the other pop-ups open over
  BuildLevelPopups(engine, *canvasObject, *manager);  // under the loading cover
  BuildMenuPopups(engine, *canvasObject, *manager);
  // Built last so that it lies over every other screen and hides a scene change completely.
  manager->Loading = BuildLoading(engine, canvasObject);
}
