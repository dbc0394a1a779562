#pragma once
// Small builders for the menu screens' widget trees: boxes, labels, panels and buttons in the
// canvas's 1920 x 1080 reference units. Every screen of src/menus is laid out with these.

#include <string>
#include <string_view>

#include "platform/core/math.h"

class Button;
class Engine;
class GameObject;
class Image;
class Text;

namespace menu_layout {

// Colours shared by the menu screens.
inline const Color kPanel{0.13f, 0.15f, 0.2f, 1};
inline const Color kAccent{1.0f, 0.62f, 0.1f, 1};
inline const Color kGreen{0.25f, 0.7f, 0.3f, 1};
inline const Color kBlue{0.2f, 0.45f, 0.85f, 1};
inline const Color kGrey{0.35f, 0.37f, 0.42f, 1};
inline const Color kMarked{1.0f, 0.8f, 0.2f, 1};
inline const Color kUnmarked{0.25f, 0.27f, 0.32f, 1};

GameObject* Full(Engine& engine, const std::string& name, GameObject* parent);  // stretched over it
GameObject* Box(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                Vector2 size);             // fixed size, from the parent's centre
bool LooksLikeKey(std::string_view text);  // "area.name": a texts key, not a literal text
// Centred, no hits. A text that is a texts key shows that key's text and follows the language.
Text* Label(GameObject* obj, const std::string& text, int size);
Text* LabelBox(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
               Vector2 size, const std::string& text, int size_);
Image* Fill(GameObject* obj, Color color, const std::string& sprite = {});  // background image
// A button: own image, child 0 "Label" text.
Button* MakeButton(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                   Vector2 size, const std::string& text, Color color);
// A choice button: own image, child 0 "Mark" image (marked or not), child 1 "Label" text.
Button* MakeChoice(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                   Vector2 size, const std::string& text);
// The marked or unmarked look of a choice: its sprite, and a tint that shows without art.
void ShowMarked(Image& image, const std::string& sprite, bool marked);
// Places the children of parent in a line through its centre, step apart.
void StackChildren(GameObject& parent, Vector2 step);
// A pop-up's centred panel with a title at the top; returns the panel.
GameObject* Window(Engine& engine, GameObject* popupRoot, Vector2 size, const std::string& title);

}  // namespace menu_layout
