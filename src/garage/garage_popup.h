#pragma once
// The garage screen in the main scene's UI canvas: PupGarage with its stat panel, buttons, coin
// counter and the five lists, registered with the UI manager as its Garage pop-up; the drag
// surface over the showroom goes onto the manager's UIDrag object.

class Engine;
class GameObject;
class UIManager;

void BuildGaragePopup(Engine& engine, GameObject& uiRoot, UIManager& manager);
