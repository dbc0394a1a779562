/*
 * Builds the widgets that the menu screens are made of, each as a UI object with its components
 * added in a fixed child order. The larger builders are put together from the smaller ones: Box or
 * Full makes the object, Fill gives it an image and Label its text. Label also decides whether a
 * string is a texts key, so callers pass keys and literal texts through the same parameter.
 * Callers look children up by index, which makes the order of creation part of the contract.
 */
#include "menus/menu_layout.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/i18n/i18n.h"
#include "platform/i18n/localized_text.h"
#include "platform/ui/ui.h"

namespace menu_layout {

bool LooksLikeKey(std::string_view text) {
  // "area.name": lower case, digits and '_', one dot at least, no spaces. A key missing from the
  // tables then shows as itself and is logged, instead of passing silently for a literal text.
  if (text.empty() || text.find('.') == std::string_view::npos) return false;
  // Rejects a sentence such as "Done." whose only dot is at the end.
  if (text.front() == '.' || text.back() == '.') return false;
  // The test looks at characters only, so "settings.title" passes and "X" does not, but a literal
  // such as "1.5" would count as a key too.
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) return false;
  return true;
}

GameObject* Full(Engine& engine, const std::string& name, GameObject* parent) {
  return CreateUiStretched(engine, name, parent);
}

GameObject* Box(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                Vector2 size) {
  return CreateUiBox(engine, name, parent, position, size);
}

Text* Label(GameObject* obj, const std::string& text, int size) {
  Text* label = obj->AddComponent<Text>();
  label->text = text;
  // A literal or empty text gets no LocalizedText, which leaves the label free for code to write
  // to.
  if (LooksLikeKey(text)) {
    label->text = Tr(text);
    obj->AddComponent<LocalizedText>()->key = text;
  }
  label->fontSize = size;
  label->alignment = TextAnchor::MiddleCenter;
  label->raycastTarget = false;
  // The text shrinks to fit its box, from the given size down to 14, so longer translations still
  // fit.
  label->resizeTextForBestFit = true;
  label->resizeTextMinSize = 14;
  label->resizeTextMaxSize = size;
  return label;
}

Text* LabelBox(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
               Vector2 size, const std::string& text, int size_) {
  return Label(Box(engine, name, parent, position, size), text, size_);
}

Image* Fill(GameObject* obj, Color color, const std::string& sprite) {
  Image* image = obj->AddComponent<Image>();
  image->color = color;
  image->sprite = sprite;
  return image;
}

Button* MakeButton(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                   Vector2 size, const std::string& text, Color color) {
  GameObject* obj = Box(engine, name, parent, position, size);
  Fill(obj, color);
  Button* button = obj->AddComponent<Button>();
  // The label size follows the button's height, cut to a whole number: a height of 90 gives 40.
  Label(Full(engine, "Label", obj), text, static_cast<int>(size.y * 0.45f));
  return button;
}

Button* MakeChoice(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                   Vector2 size, const std::string& text) {
  GameObject* obj = Box(engine, name, parent, position, size);
  Fill(obj, kGrey);
  Button* button = obj->AddComponent<Button>();
  GameObject* mark = Full(engine, "Mark", obj);
  Image* markImage = Fill(mark, kUnmarked, "ui/btn_choice_off");
  markImage->raycastTarget = false;
  Label(Full(engine, "Label", obj), text, static_cast<int>(size.y * 0.4f));
  return button;
}

void ShowMarked(Image& image, const std::string& sprite, bool marked) {
  image.sprite = sprite;
  image.color = marked ? kMarked : kUnmarked;
}

void StackChildren(GameObject& parent, Vector2 step) {
  Transform& t = parent.transform();
  const int n = t.childCount();
  for (int i = 0; i < n; ++i) {
    // Counts from the middle: three children get k = -1, 0 and 1, so a step of -130 puts them at y
    // = 130, 0 and -130. With an even count the centre falls between two children.
    const float k = static_cast<float>(i) - static_cast<float>(n - 1) / 2.f;
    UiRect(t.GetChild(i)->gameObject()).SetAnchoredPosition({step.x * k, step.y * k});
  }
}

GameObject* Window(Engine& engine, GameObject* popupRoot, Vector2 size, const std::string& title) {
  GameObject* panel = Box(engine, "Panel", popupRoot, {0, 0}, size);
  Fill(panel, kPanel, "ui/panel");
  // The title must stay the panel's first child, as callers fetch it with GetChild(0).
  LabelBox(engine, "txtTitle", panel, {0, size.y / 2 - 60}, {size.x - 80, 90}, title, 64);
  return panel;
}

}  // namespace menu_layout
