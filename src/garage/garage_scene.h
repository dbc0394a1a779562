#pragma once
// The garage scene "2_GarageScene": a lit stage with a turntable, the showroom controller that
// puts the chosen car on it, and the orbit camera the garage screen's drags turn.

class Engine;
class Scene;

void BuildGarageScene(Engine& engine, Scene& scene);
