#pragma once
// Small lookups the garage components share: the live save record, the catalog, the record of
// one owned car, and the show/hide of optional widgets. Every answer may be null.

#include <cstdint>
#include <string>

#include "platform/core/object.h"

class Button;
class DataManager;
class GameObject;
class PlayerModel;
struct CarModel;
struct CustomModel;
struct PlayerCar;

PlayerModel* GaragePlayer();  // the game controller's record; null without a controller
DataManager* GarageData();    // the catalog holder; null when there is none
PlayerCar* CarRecord(PlayerModel& player, int32_t carId);  // first entry of that car, or null
const PlayerCar* CarRecord(const PlayerModel& player, int32_t carId);
bool SaveRecord(const PlayerModel& player);  // Utility::SaveGameData

std::string ToUpper(std::string s);                     // ASCII upper case; other bytes untouched
std::string PlainNumber(float v);                       // "12", "12.5": no trailing zeros
void SetShown(const Ref<GameObject>& obj, bool on);     // skipped when missing
void SetShown(const Ref<Button>& button, bool on);      // the button's object
void SetClickable(const Ref<Button>& button, bool on);  // interactable; skipped when missing
