#pragma once
// The menu and reward screens of the main scene's UI: settings, the first-run language and age
// questions, the rating offer, the text notice, the coming-soon panel, the daily reward, the
// spin wheel, the claim pop-up and the car offer. Built under the UI root (inactive) and handed
// to the UI manager.

class Engine;
class GameObject;
class UIManager;
class pupClaimCar;

// Call while the main UI builds (inside its construction scope).
void BuildMenuPopups(Engine& engine, GameObject& uiRoot, UIManager& manager);

// The car offer after a level ("ClaimCar" under the UI root); shows it. Null when not built.
pupClaimCar* ShowClaimCar(Engine& engine);
