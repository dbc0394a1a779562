#pragma once
// The level scene's HUD: its own canvas under the level root with the time, the speed, the coin
// counter, the magnet, nitro, respawn and pause buttons and the on-screen drive controls.
// When the level root carries the LevelController, its `dashboard` and (if empty)
// `controlCanvas` are set to the HUD's.

class Engine;
class GameObject;
class DashboardDisplay;

DashboardDisplay* BuildLevelHud(Engine& engine, GameObject& levelRoot);  // the HUD it made
