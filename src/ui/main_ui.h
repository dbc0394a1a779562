#pragma once
// The main scene's UI: the canvas with the UI manager on its root, the blur backdrop, the drag
// area and the pop-ups that exist so far. Screens that later work adds stay empty references.

class Engine;
class Scene;

void BuildMainUi(Engine& engine, Scene& scene);  // call while the main scene builds
