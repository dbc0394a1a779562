#pragma once
// The level screens of the UI canvas: the countdown and the announcements, the revive offer,
// the result screens (complete, fail, time up), the after-level menu with the trial car, the
// level select and the pause screen. Each is built as a real panel and assigned to its
// UIManager field.

class Engine;
class GameObject;
class UIManager;

void BuildLevelPopups(Engine& engine, GameObject& uiRoot, UIManager& manager);
