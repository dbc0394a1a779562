#pragma once
// The autopilot at the wheel of the level being played: the driving line of the running level's
// track, placed where the level controller built the track. Scenario tests, demos and
// `stuntline drive` use it once the level scene has loaded.

#include <string>

#include "bot/autopilot.h"

class Engine;

// False, with the reason in `why`, when no level is running or its track cannot be read.
bool DriveCurrentLevel(Engine& engine, const AutopilotSettings& settings = {},
                       std::string* why = nullptr);
