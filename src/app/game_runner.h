#pragma once
// Runs the game: builds the engine, registers the scenes, loads the first one and drives frames
// (headless on the simulated clock; windowed through the frontend).

#include <functional>
#include <iosfwd>

#include "app/cli.h"

class Engine;
class PreferenceStore;

// Registers every scene of the game with the engine's scene manager.
void RegisterGameScenes(Engine& engine);

// Plays until the timed run ends or the game quits. Returns the exit code. `onStart` runs once
// the scenes are registered, with the record's store (the autoplay adds its player there).
int RunGame(const GlobalOptions& options, std::ostream& out, std::ostream& err,
            const std::function<void(Engine&, PreferenceStore&)>& onStart = {});
