/*
 * Lookups, text formatting and widget switches that cope with missing objects, for the garage
 * components. The lookups return pointers into live data, not copies: a change made through
 * CarRecord edits the player's own list, and SaveRecord is the separate step that stores it.
 */
#include "garage/garage_util.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/player_model.h"
#include "game/utility.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

PlayerModel* GaragePlayer() {
  return GameController::Instance ? &GameController::Instance->_player : nullptr;
}

DataManager* GarageData() {
  return DataManager::Instance;
}

PlayerCar* CarRecord(PlayerModel& player, int32_t carId) {
  for (PlayerCar& car : player.listCar)
    if (car.carId == carId) return &car;
  return nullptr;
}

const PlayerCar* CarRecord(const PlayerModel& player, int32_t carId) {
  for (const PlayerCar& car : player.listCar)
    if (car.carId == carId) return &car;
  return nullptr;
}

bool SaveRecord(const PlayerModel& player) {
  return Utility::SaveGameData(player);
}

// Bytes of a multi-byte UTF-8 character are all 0x80 or above, so skipping them keeps such
// characters whole.
std::string ToUpper(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::toupper(c));
  return s;
}

// Prints three decimals and trims: 12.5 gives "12.500", then "12.5"; 100 gives "100.000", then
// "100.", then "100". The point stops the trimming before it reaches the whole number's zeros.
std::string PlainNumber(float v) {
  if (!std::isfinite(v)) return "0";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0001 prints as "-0.000" and is trimmed to "-0".
  if (s == "-0") s = "0";
  return s;
}

void SetShown(const Ref<GameObject>& obj, bool on) {
  if (obj) obj->SetActive(on);
}

void SetShown(const Ref<Button>& button, bool on) {
  if (button) button->gameObject().SetActive(on);
}

void SetClickable(const Ref<Button>& button, bool on) {
  if (button) button->interactable = on;
}
