/*
 * Draws test ads on one overlay canvas that sits above the game: full-screen cards with a
 * countdown and a close button, and plain banner rectangles. Both kinds first ask for the canvas,
 * which is found again or created on demand. A card drives itself from Update: when its time runs
 * out it runs the countdown callback, then closes if told to, and closing runs the close callback.
 * Each callback is used up by its first run, and callers set them on the returned card before its
 * next Update. Banners have no behaviour of their own; the caller computes a pixel position and
 * places them.
 */
#include "platform/sdk/ad_network_overlay.h"

#include <cmath>

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace {

// Marks the overlay canvas so it is found again without relying on names.
class AdOverlayRoot : public Component {};

constexpr int kOverlaySortingOrder = 32000;  // above every game canvas

// Both anchors are the same point, a fraction of the parent, so the size delta is the real size of
// the text box. The text ignores raycasts; otherwise the "X" caption would cover the close button
// and take its clicks.
Text* AddText(Engine& engine, GameObject* parent, const char* name, const std::string& text,
              int size, Vector2 anchor) {
  GameObject* obj = CreateUiObject(engine, name, parent);
  RectTransform& rt = UiRect(*obj);
  rt.SetAnchors(anchor, anchor);
  rt.SetSizeDelta({900, 80});
  Text* t = obj->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  return t;
}

}  // namespace

// Finds the canvas by its marker component, so repeated calls share one canvas, and switches it on
// before returning it.
GameObject* AdOverlayCanvas(Engine& engine) {
  if (AdOverlayRoot* root = engine.FindObjectOfType<AdOverlayRoot>(true)) {
    root->gameObject().SetActive(true);
    return &root->gameObject();
  }
  GameObject* obj = CreateUiObject(engine, "AdOverlayCanvas", nullptr);
  obj->AddComponent<AdOverlayRoot>();
  Canvas* canvas = obj->AddComponent<Canvas>();
  canvas->sortingOrder = kOverlaySortingOrder;
  obj->AddComponent<CanvasScaler>();  // constant pixel size: canvas units are screen pixels
  // Keeps the canvas across scene loads, along with a card or banner that is up at the time.
  engine.DontDestroyOnLoad(obj);
  return obj;
}

// ---- full-screen card
// ----------------------------------------------------------------------------

AdOverlayCard* CreateAdOverlayCard(Engine& engine, const std::string& network,
                                   const std::string& label, float seconds, bool autoClose) {
  GameObject* canvas = AdOverlayCanvas(engine);
  GameObject* card = CreateUiObject(engine, "AdCard", canvas);
  RectTransform& rt = UiRect(*card);
  // Anchors at opposite corners with a zero size delta stretch the card over the whole canvas.
  rt.SetAnchors({0, 0}, {1, 1});
  rt.SetSizeDelta({0, 0});
  Image* back = card->AddComponent<Image>();  // blocks every touch to the game below
  back->color = Color{0.08f, 0.08f, 0.12f, 0.96f};

  AddText(engine, card, "AdTitle", "test advertisement", 48, {0.5f, 0.62f});
  AddText(engine, card, "AdLabel", network + " - " + label, 28, {0.5f, 0.52f});
  Text* countdown = AddText(engine, card, "AdCountdown", "", 36, {0.5f, 0.4f});

  GameObject* close = CreateUiObject(engine, "AdCloseButton", card);
  RectTransform& crt = UiRect(*close);
  crt.SetAnchors({1, 1}, {1, 1});
  // With the pivot in its own top-right corner, the button's corner lies 24 pixels in from the
  // screen's, so it covers 24 to 120 pixels from the right edge and from the top.
  crt.SetPivot({1, 1});
  crt.SetAnchoredPosition({-24, -24});
  crt.SetSizeDelta({96, 96});
  Image* closeImage = close->AddComponent<Image>();
  closeImage->color = Color{0.85f, 0.85f, 0.85f, 1};
  Button* button = close->AddComponent<Button>();
  AddText(engine, close, "AdCloseCaption", "X", 40, {0.5f, 0.5f})->color = Color::black();

  AdOverlayCard* c = card->AddComponent<AdOverlayCard>();
  c->secondsLeft = seconds;
  c->autoClose = autoClose;
  c->countdown = countdown;
  c->closeButton = button;
  // The handler holds a checked reference, so a click that comes after the card is destroyed does
  // nothing.
  Ref<AdOverlayCard> self(c);
  button->onClick.Subscribe(
      [self] {
        if (self) self->Close();
      },
      c);
  // Shows the number before the first Update, rounded up as there: 4.2 seconds reads "5".
  countdown->text = std::to_string(static_cast<int>(std::ceil(seconds)));
  return c;
}

// Works once; later calls return at the flag. The callback is moved into a local first, so it no
// longer depends on the card when it runs. Closing before the countdown ends also stops Update, so
// `onCountdownDone` is then never called.
void AdOverlayCard::Close() {
  if (closed_) return;
  closed_ = true;
  std::function<void()> fn = std::move(onClose);
  onClose = nullptr;
  engine().Destroy(&gameObject());
  if (fn) fn();
}

void AdOverlayCard::Update() {
  if (done_ || closed_) return;
  // Unscaled time keeps the countdown running while the game has its time scale at zero.
  secondsLeft -= time().unscaledDeltaTime;
  if (secondsLeft > 0) {
    if (countdown) countdown->text = std::to_string(static_cast<int>(std::ceil(secondsLeft)));
    return;
  }
  // Set before the callback, so the end of the countdown is handled once. The callback runs before
  // the automatic close, which puts a reward ahead of the close event. Without `autoClose` the
  // card stays until its button is pressed.
  done_ = true;
  if (countdown) countdown->text = "you may close the advertisement";
  std::function<void()> fn = std::move(onCountdownDone);
  onCountdownDone = nullptr;
  if (fn) fn();
  if (autoClose) Close();
}

// ---- banners
// -------------------------------------------------------------------------------------

GameObject* CreateAdBannerRect(Engine& engine, const std::string& caption, Vector2 sizePixels) {
  GameObject* canvas = AdOverlayCanvas(engine);
  GameObject* obj = CreateUiObject(engine, "AdBanner", canvas);
  RectTransform& rt = UiRect(*obj);
  // Anchor and pivot are both top-left, which lets PlaceAdBannerRect use offsets from that corner
  // of the screen.
  rt.SetAnchors({0, 1}, {0, 1});
  rt.SetPivot({0, 1});
  rt.SetSizeDelta(sizePixels);
  Image* image = obj->AddComponent<Image>();
  image->color = Color{0.95f, 0.8f, 0.2f, 1};
  Text* t = AddText(engine, obj, "AdBannerCaption", caption, 20, {0.5f, 0.5f});
  // Replaces AddText's default box of 900 by 80 with the banner's own size.
  UiRect(t->gameObject()).SetSizeDelta(sizePixels);
  t->color = Color::black();
  return obj;
}

void PlaceAdBannerRect(GameObject& rect, Vector2 topLeftPixels) {
  // Callers measure y downwards from the top, while the canvas counts it upwards, hence the sign
  // change: (480, 930) becomes (480, -930).
  UiRect(rect).SetAnchoredPosition({topLeftPixels.x, -topLeftPixels.y});
}

// Returns the banner's top-left corner in pixels, with y growing downwards. On a 1920 by 1080
// screen, a 960 by 150 banner at Bottom gets x = (1920 - 960) / 2 = 480 and y = 1080 - 150 = 930.
Vector2 AdFixedPositionPixels(Engine& engine, AdScreenPosition position, Vector2 size) {
  float w = static_cast<float>(engine.application().screenWidth);
  float h = static_cast<float>(engine.application().screenHeight);
  float cx = (w - size.x) * 0.5f, right = w - size.x, bottom = h - size.y;
  switch (position) {
    case AdScreenPosition::Top:
      return {cx, 0};
    case AdScreenPosition::Bottom:
      return {cx, bottom};
    case AdScreenPosition::TopLeft:
      return {0, 0};
    case AdScreenPosition::TopRight:
      return {right, 0};
    case AdScreenPosition::BottomLeft:
      return {0, bottom};
    case AdScreenPosition::BottomRight:
      return {right, bottom};
    case AdScreenPosition::Center:
      return {cx, (h - size.y) * 0.5f};
  }
  // A value outside the enum falls back to bottom centre.
  return {cx, bottom};
}
