#pragma once
// Runs the game: builds the engine, registers the scenes, loads the first one and drives frames
// (headless on the simulated clock; windowed through the frontend).

#include <iosfwd>

#include "app/cli.h"

class Engine;

// Registers every scene of the game with the engine's scene manager.
void RegisterGameScenes(Engine& engine);

// Plays until the timed run ends or the game quits. Returns the exit code.
int RunGame(const GlobalOptions& options, std::ostream& out, std::ostream& err);
