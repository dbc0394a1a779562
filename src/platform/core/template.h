#pragma once
// A template is a value that builds an object tree: what a car's source, a level's track or a
// flying coin picture is. Engine::Instantiate makes one; Awake runs after the whole build.

#include <functional>
#include <string>

class GameObject;

struct Template {
  std::string name;                        // name of the root object it builds
  std::function<void(GameObject&)> build;  // adds components and children to the root
  explicit operator bool() const { return static_cast<bool>(build); }
};
