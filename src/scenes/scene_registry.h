#pragma once
// The game's scenes, registered as builders with the engine's scene manager:
//   "0_SplashScene"  the bar and the load of the main scene
//   "1_MainScene"    the managers (game controller with the catalog, scene loader, UI camera and
//                    the UI with its pop-ups); stays loaded for the whole run
//   "2_GarageScene"  the showroom's content scene
//   "3_RaceScene"    the level's content scene

#include <memory>

#include "game/catalog.h"
#include "game/catalog_loader.h"

class Engine;

// ---- the catalog
// ---------------------------------------------------------------------------------
// assets/catalog.json, read and checked once per process; the first call reads it.
const CatalogLoad& GameCatalog();

// ---- scenes
// --------------------------------------------------------------------------------------
void RegisterStuntlineScenes(Engine& engine);  // the main scene's catalog is GameCatalog()
// The same with a given catalog (tests, tools). Null behaves as a catalog that failed to load.
void RegisterStuntlineScenes(Engine& engine, std::shared_ptr<const Catalog> catalog);
