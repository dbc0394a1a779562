/*
 * Looks up a material's named colours and floats by scanning lists of name and value pairs.
 * Setting a known name overwrites it in place and an unknown one is appended, so each name is held
 * once. The main colour's name is routed to the public color field in all three colour methods,
 * which keeps a second copy out of the list.
 */
#include "platform/render/render.h"

namespace {
constexpr std::string_view kMainColor = "_Color";
}

bool Material::HasColor(std::string_view property) const {
  if (property == kMainColor) return true;
  for (auto& [name, c] : colors_)
    if (name == property) return true;
  return false;
}

Color Material::GetColor(std::string_view property) const {
  if (property == kMainColor) return color;
  for (auto& [name, c] : colors_)
    if (name == property) return c;
  return Color::clear();
}

void Material::SetColor(std::string_view property, Color c) {
  if (property == kMainColor) {
    color = c;
    return;
  }
  for (auto& [name, value] : colors_)
    if (name == property) {
      value = c;
      return;
    }
  colors_.emplace_back(std::string(property), c);
}

float Material::GetFloat(std::string_view property) const {
  for (auto& [name, v] : floats_)
    if (name == property) return v;
  // A stored 0 and a name never set read the same.
  return 0;
}

void Material::SetFloat(std::string_view property, float v) {
  for (auto& [name, value] : floats_)
    if (name == property) {
      value = v;
      return;
    }
  floats_.emplace_back(std::string(property), v);
}

MaterialPtr MakeMaterial(std::string name, Color color) {
  return std::make_shared<Material>(std::move(name), color);
}
