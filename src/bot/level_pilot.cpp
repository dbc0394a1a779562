/*
 * Reads the running level's track file again and hands its driving line, with the transform it is
 * relative to, to the engine's autopilot; each early exit goes through fail.
 */
#include "bot/level_pilot.h"

#include "game/catalog_records.h"
#include "level/level_controller.h"
#include "level/track_format.h"
#include "platform/app/settings.h"
#include "platform/core/game_object.h"

bool DriveCurrentLevel(Engine& engine, const AutopilotSettings& settings, std::string* why) {
  auto fail = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  LevelController* level = LevelController::Instance;
  if (!level || !level->levelModel) return fail("no level is being played");
  const std::string& file = level->levelModel->trackFile;
  TrackLoad load = LoadTrack(FindAssetsDir() / file, file);
  if (!load.track)
    return fail("the track " + file + " cannot be read" +
                (load.problems.empty() ? std::string() : ": " + load.problems.front()));
  // The level controller builds the track under its object; its line is in the track's space.
  const Transform* root = level->transform().Find("Level/Track");
  // Without that child, the controller's own transform places the line.
  if (!root) root = &level->transform();
  Autopilot& pilot = Autopilots(engine);
  // Set before Drive, so the run starts with these settings in place.
  pilot.settings = settings;
  pilot.Drive(load.track->drivingLine, root);
  return true;
}
