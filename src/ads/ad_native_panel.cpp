/*
 * Runs the life of a native advertisement panel and builds the full-screen interstitial form of
 * it. Enabling an interstitial subscribes to the controller's loaded event and starts the
 * close-button countdown; the two run independently, so the player can leave even if nothing
 * loads. Loading stops the turning sign and hides the small banner, and closing brings the banner
 * back, destroys the panel and then runs the completion callback. With NativeInter false, the
 * load, close and rotation steps do nothing.
 */
#include "ads/ad_native_panel.h"

#include "ads/ads_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

void AdNativePanel::Awake() {
  PopupBase::Awake();
  if (btnClose) {
    // The handler holds a Ref and tests it, so a click that arrives after the panel is gone does
    // nothing.
    Ref<AdNativePanel> self(this);
    btnClose->onClick.Subscribe(
        [self] {
          if (self) self->OnNativeClose();
        },
        this);
  }
}

void AdNativePanel::OnEnable() {
  PopupBase::OnEnable();
  if (!NativeInter) return;
  loadingNativeInter = true;
  if (AdsController* ads = AdsController::Instance) {
    Ref<AdNativePanel> self(this);
    // The id is kept because OnDisable needs it to unsubscribe; each enabling makes a new
    // subscription.
    nativeLoadedId_ = ads->OnNativeLoaded.Subscribe(
        [self] {
          if (self) self->OnNativeLoaded();
        },
        this);
  }
  if (adLoading) adLoading->SetActive(true);
  StartRoutine(CloseButtonSequence());
}

void AdNativePanel::OnDisable() {
  // Instance is tested again because the controller may have gone since OnEnable. An id of 0 means
  // no subscription, so a second call has nothing to remove.
  if (NativeInter && nativeLoadedId_ && AdsController::Instance)
    AdsController::Instance->OnNativeLoaded.Unsubscribe(nativeLoadedId_);
  nativeLoadedId_ = 0;
  PopupBase::OnDisable();
}

// The button is hidden for 2 s, then visible but not clickable while the caption counts 5, 4, 3,
// 2, 1 at one second each, which makes 7 s before the X works.
Routine AdNativePanel::CloseButtonSequence() {
  if (btnClose) btnClose->gameObject().SetActive(false);
  co_await WaitForSecondsRealtime(2);
  if (btnClose) {
    btnClose->gameObject().SetActive(true);
    btnClose->interactable = false;
  }
  for (int n = 5; n >= 1; --n) {
    if (txtClose) txtClose->text = std::to_string(n);
    co_await WaitForSecondsRealtime(1);
  }
  if (txtClose) txtClose->text = "X";
  if (btnClose) btnClose->interactable = true;
}

void AdNativePanel::Update() {
  // Scaling by the frame time keeps the speed independent of the frame rate: at 100 degrees per
  // second, a 0.02 s frame turns the sign by 2 degrees.
  if (NativeInter && loadingNativeInter && adLoading)
    adLoading->transform().Rotate({0, 0, rotateSpeed * time().deltaTime});
}

void AdNativePanel::OnNativeLoaded() {
  if (!NativeInter) return;
  loadingNativeInter = false;
  if (adLoading) adLoading->SetActive(false);
  if (AdsController::Instance) AdsController::Instance->HideSmallBanner();
}

void AdNativePanel::OnNativeClose() {
  if (!NativeInter || closing_) return;
  // Set before Hide, so further clicks while the panel is closing cannot run the callback or
  // destroy the panel twice.
  closing_ = true;
  Ref<AdNativePanel> self(this);
  Hide([self] {
    if (!self) return;
    if (AdsController::Instance) AdsController::Instance->ShowSmallBanner();
    // The callback is moved into a local because it is a member of the panel being destroyed. It
    // runs last, from that local, and so no longer depends on the panel.
    std::function<void()> done = std::move(self->OnInterSuccess);
    self->OnInterSuccess = nullptr;
    self->engine().Destroy(&self->gameObject());
    if (done) done();
  });
}

// ---- the native interstitial's panel
// -------------------------------------------------------------

namespace {

template <class T>
T* Part(Engine& engine, GameObject* parent, const char* name, Vector2 anchor, Vector2 size) {
  GameObject* obj = CreateUiObject(engine, name, parent);
  RectTransform& rt = UiRect(*obj);
  // Both anchors are the same point, a fraction of the parent's rectangle, so the size delta is
  // the part's actual size. In a 1000 by 1000 parent, {0.2, 0.8} is the point (200, 800).
  rt.SetAnchors(anchor, anchor);
  rt.SetSizeDelta(size);
  return obj->AddComponent<T>();
}

Text* TextPart(Engine& engine, GameObject* parent, const char* name, Vector2 anchor, int size) {
  Text* t = Part<Text>(engine, parent, name, anchor, {900, 60});
  t->fontSize = size;
  t->alignment = TextAnchor::MiddleCenter;
  // Text takes no pointer hits, so a caption lying over a button does not get in the way of its
  // clicks.
  t->raycastTarget = false;
  return t;
}

}  // namespace

GameObject* BuildNativeInterPanel(Engine& engine, GameObject* parent) {
  // Awake reads btnClose and OnEnable reads NativeInter, yet both are assigned after AddComponent.
  // The scope therefore spans the whole build, and those hooks must not run before the fields are
  // set.
  Engine::ConstructionScope scope(engine);
  GameObject* root = CreateUiObject(engine, "NativeInter", parent);
  RectTransform& rt = UiRect(*root);
  // Anchors at opposite corners with a zero size delta make the root fill its parent.
  rt.SetAnchors({0, 0}, {1, 1});
  rt.SetSizeDelta({0, 0});
  if (!parent) {  // no game canvas given: a canvas of its own, above the game's pop-ups
    root->AddComponent<Canvas>()->sortingOrder = 30000;
    root->AddComponent<CanvasScaler>();
  }
  Image* back = root->AddComponent<Image>();
  back->color = Color{0.1f, 0.1f, 0.14f, 0.97f};

  AdNativePanel* panel = root->AddComponent<AdNativePanel>();
  panel->NativeInter = true;
  panel->animationIn = PopupAnim::None;
  panel->animationOut = PopupAnim::None;
  panel->adIcon = Part<Image>(engine, root, "adIcon", {0.2f, 0.8f}, {128, 128});
  panel->adImage = Part<Image>(engine, root, "adImage", {0.5f, 0.5f}, {600, 314});
  panel->adChoices = Part<Image>(engine, root, "adChoices", {0.95f, 0.95f}, {40, 40});
  panel->adHeadline = TextPart(engine, root, "adHeadline", {0.5f, 0.85f}, 36);
  panel->adAdvertiser = TextPart(engine, root, "adAdvertiser", {0.5f, 0.78f}, 22);
  panel->adBody = TextPart(engine, root, "adBody", {0.5f, 0.25f}, 22);
  panel->adPrice = TextPart(engine, root, "adPrice", {0.3f, 0.15f}, 20);
  panel->adStore = TextPart(engine, root, "adStore", {0.7f, 0.15f}, 20);
  panel->adMessage = TextPart(engine, root, "adMessage", {0.5f, 0.04f}, 16);
  Text* label = TextPart(engine, root, "adLabel", {0.05f, 0.95f}, 18);
  label->text = "Ad";
  panel->adLabel = &label->gameObject();
  panel->adRating = Part<Image>(engine, root, "adRating", {0.5f, 0.72f}, {200, 30});
  panel->adRating->type = ImageType::Filled;
  panel->adRating->fillMethod = FillMethod::Horizontal;
  Image* cta = Part<Image>(engine, root, "adCTA", {0.5f, 0.08f}, {300, 70});
  cta->color = Color{0.2f, 0.6f, 0.3f, 1};
  panel->adCTA = &cta->gameObject();
  panel->adCallToAction = TextPart(engine, &cta->gameObject(), "adCallToAction", {0.5f, 0.5f}, 24);
  Image* loading = Part<Image>(engine, root, "adLoading", {0.5f, 0.5f}, {80, 80});
  panel->adLoading = &loading->gameObject();
  Image* close = Part<Image>(engine, root, "btnClose", {0.93f, 0.9f}, {90, 90});
  close->color = Color{0.85f, 0.85f, 0.85f, 1};
  panel->btnClose = close->gameObject().AddComponent<Button>();
  // Parented to the button, so its centre anchor refers to the button's rectangle and the caption
  // is hidden and shown with it.
  panel->txtClose = TextPart(engine, &close->gameObject(), "txtClose", {0.5f, 0.5f}, 32);
  panel->txtClose->color = Color::black();
  return root;
}
