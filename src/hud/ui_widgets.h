#pragma once
// Small builders for the HUD and the level screens: boxes, labels, buttons and panels on a
// 1920 x 1080 canvas. Positions are relative to the parent's centre unless a helper says so.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"

class Button;
class Engine;
class GameObject;
class Image;
class Text;

namespace widgets {

// A text for a widget: a plain string, or a key of the string tables that follows the player's
// language (screens are built before the first-run language question is answered).
struct Txt {
  Txt(const char* plain) : text(plain) {}  // NOLINT: plain strings read naturally at call sites
  Txt(std::string plain) : text(std::move(plain)) {}  // NOLINT
  std::string text;                                   // plain text; empty when keyed
  std::string key;                                    // string-table key; empty for plain text
  std::vector<std::string> args;                      // "{0}", "{1}"... of the keyed text
  std::string Resolve() const;                        // the text in the current language
};
Txt Key(std::string key, std::vector<std::string> args = {});  // a keyed text

struct Style {  // the game's colours
  static Color Panel() { return {0.07f, 0.11f, 0.19f, 0.96f}; }
  static Color Frame() { return {0.02f, 0.19f, 0.35f, 1}; }
  static Color Accent() { return {1.0f, 0.62f, 0.1f, 1}; }   // main action
  static Color Ads() { return {0.18f, 0.68f, 0.25f, 1}; }    // rewarded advertisement
  static Color Plain() { return {0.24f, 0.36f, 0.55f, 1}; }  // secondary action
  static Color TextLight() { return {0.76f, 0.91f, 0.93f, 1}; }
  static Color Gold() { return {1.0f, 0.84f, 0.2f, 1}; }
};

GameObject* FullScreen(Engine& engine, const std::string& name, GameObject* parent);
GameObject* Box(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                Vector2 size);
// A box anchored to a corner or edge of its parent: anchor (0..1, 0..1), pivot the same.
GameObject* Anchored(Engine& engine, const std::string& name, GameObject* parent, Vector2 anchor,
                     Vector2 offset, Vector2 size);
Image* Fill(GameObject* obj, Color color, const std::string& sprite = {});  // an image on obj
Text* Label(GameObject* obj, const Txt& text, int size, Color color = Color::white());
// A labelled button; `onClick` runs on each click. The label is the button's child "Text".
Button* MakeButton(Engine& engine, const std::string& name, GameObject* parent, Vector2 position,
                   Vector2 size, const Txt& label, Color color, std::function<void()> onClick);
Text* ButtonLabel(Button* button);  // the label of a MakeButton button
// A centred panel with a frame and a title; returns the panel (content goes inside).
GameObject* TitledPanel(Engine& engine, GameObject* parent, Vector2 size, const Txt& title);
// A row of `count` star images under `parent` (the row is returned), centred at position.
GameObject* StarRow(Engine& engine, GameObject* parent, Vector2 position, int count, float size);

}  // namespace widgets
