#pragma once
// The level scene "3_RaceScene": the level controller's object (LevelController, CarController),
// the sun, the ground, the level cameras and the HUD. The level itself is built by the level
// controller when the scene starts.

class Engine;
class Scene;

void BuildRaceScene(Engine& engine, Scene& scene);
