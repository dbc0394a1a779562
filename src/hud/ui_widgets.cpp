/*
 * Builds widgets in layers: Box, Anchored and FullScreen create a bare object, Fill and Label add
 * a picture or text to one, and the button, panel and star helpers combine these. Text passes
 * through Txt, which decides whether a label is fixed or follows the language.
 */
#include "hud/ui_widgets.h"

#include <utility>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/i18n/i18n.h"
#include "platform/i18n/localized_text.h"
#include "platform/ui/ui.h"

namespace widgets {

std::string Txt::Resolve() const {
  // A key wins over plain text when both are set.
  if (key.empty()) return text;
  return args.empty() ? Tr(key) : TrFormat(key, args);
}

Txt Key(std::string key, std::vector<std::string> args) {
  Txt t("");
  t.key = std::move(key);
  t.args = std::move(args);
  return t;
}

GameObject* FullScreen(Engine& engine, const std::string& name, GameObject* parent) {
  return CreateUiStretched(engine, name, parent);
}

GameObject* Box(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                Vector2 size) {
  return CreateUiBox(engine, name, parent, position, size);
}

GameObject* Anchored(Engine& engine, const std::string& name, GameObject* parent, Vector2 anchor,
                     Vector2 offset, Vector2 size) {
  GameObject* obj = CreateUiBox(engine, name, parent, offset, size, anchor);
  // With the pivot at the anchor, the offset measures from edge to edge: anchor {1, 1} and offset
  // {-30, -30} put the box's top-right corner 30 units inside the parent's.
  UiRect(*obj).SetPivot(anchor);
  return obj;
}

Image* Fill(GameObject* obj, Color color, const std::string& sprite) {
  Image* image = obj->AddComponent<Image>();
  image->color = color;
  image->sprite = sprite;
  return image;
}

Text* Label(GameObject* obj, const Txt& text, int size, Color color) {
  Text* label = obj->AddComponent<Text>();
  label->text = text.Resolve();
  // The text is resolved once above; LocalizedText keeps the key and arguments so that a later
  // language change can be followed. Plain text gets none.
  if (!text.key.empty()) {
    LocalizedText* localized = obj->AddComponent<LocalizedText>();
    localized->key = text.key;
    localized->args = text.args;
  }
  label->fontSize = size;
  label->color = color;
  label->alignment = TextAnchor::MiddleCenter;
  // Presses go through to the image behind, which matters for buttons and drive controls.
  label->raycastTarget = false;
  return label;
}

Button* MakeButton(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                   Vector2 size, const Txt& label, Color color, std::function<void()> onClick) {
  GameObject* obj = Box(engine, name, parent, position, size);
  Image* image = Fill(obj, color, "button");
  Button* button = obj->AddComponent<Button>();
  button->targetGraphic = image;
  // The handler is optional: HudButton passes none and its callers subscribe later.
  if (onClick) button->onClick.Subscribe(std::move(onClick), button);
  // The label is 0.42 of the height, cut to a whole number: 100 units give 42.
  Label(FullScreen(engine, "Text", obj), label, static_cast<int>(size.y * 0.42f));
  return button;
}

// Relies on the child name "Text" given in MakeButton. Null for a null button or when no such
// child exists.
Text* ButtonLabel(Button* button) {
  if (!button) return nullptr;
  Transform* t = button->transform().Find("Text");
  return t ? t->gameObject().GetComponent<Text>() : nullptr;
}

GameObject* TitledPanel(Engine& engine, GameObject* parent, Vector2 size, const Txt& title) {
  // 16 units larger in both directions, which leaves a border of 8 on each side.
  GameObject* frame = Box(engine, "Frame", parent, {0, 0}, {size.x + 16, size.y + 16});
  Fill(frame, Style::Frame(), "panel_frame");
  GameObject* panel = Box(engine, "Panel", frame, {0, 0}, size);
  Fill(panel, Style::Panel(), "panel");
  // The title's centre is 60 below the panel's top edge and its box is 100 high, so it takes the
  // space from 10 to 110; content belongs below that.
  GameObject* head = Box(engine, "Title", panel, {0, size.y / 2 - 60}, {size.x - 40, 100});
  Label(head, title, 64, Style::Gold());
  return panel;
}

GameObject* StarRow(Engine& engine, GameObject* parent, Vector2 position, int count, float size) {
  GameObject* row = Box(engine, "Stars", parent, position, {size * count * 1.2f, size});
  for (int i = 0; i < count; ++i) {
    // Centres the stars on the row at steps of 1.2 sizes: three of size 100 stand at -120, 0 and
    // 120, two at -60 and 60. Dividing by 2.0f keeps the half step for even counts.
    float x = (i - (count - 1) / 2.0f) * size * 1.2f;
    GameObject* star = Box(engine, "Star" + std::to_string(i + 1), row, {x, 0}, {size, size});
    Fill(star, Color::white(), "star_dark")->raycastTarget = false;
  }
  return row;
}

}  // namespace widgets
