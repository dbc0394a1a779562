/*
 * Builds a toast from code as a canvas root with a text child, and lets the AdsToast component on
 * the root count down and destroy it.
 */
#include "ads/ads_toast.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

AdsToast* CurrentToast(Engine& engine) {
  return engine.FindObjectOfType<AdsToast>();
}

AdsToast* ShowToast(Engine& engine, const std::string& message, float seconds) {
  // One at a time: a new message replaces the one on screen.
  if (AdsToast* old = CurrentToast(engine)) engine.Destroy(&old->gameObject());
  GameObject* root = CreateUiObject(engine, "Toast", nullptr);
  Canvas* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = 31000;
  root->AddComponent<CanvasScaler>();
  // Keeps the toast, label included, through a scene change until its time runs out.
  engine.DontDestroyOnLoad(root);
  GameObject* label = CreateUiObject(engine, "ToastText", root);
  RectTransform& rt = UiRect(*label);
  rt.SetAnchors({0.5f, 1}, {0.5f, 1});
  rt.SetPivot({0.5f, 1});
  // With anchor and pivot at the top centre, the 60-unit-high box spans 40 to 100 units below the
  // top edge.
  rt.SetAnchoredPosition({0, -40});
  rt.SetSizeDelta({600, 60});
  Text* text = label->AddComponent<Text>();
  text->text = message;
  text->fontSize = 28;
  text->alignment = TextAnchor::MiddleCenter;
  // Lets clicks through to what lies beneath.
  text->raycastTarget = false;
  AdsToast* toast = root->AddComponent<AdsToast>();
  toast->secondsLeft = seconds;
  toast->text = text;
  return toast;
}

void AdsToast::Update() {
  secondsLeft -= time().unscaledDeltaTime;
  if (secondsLeft <= 0) engine().Destroy(&gameObject());
}
