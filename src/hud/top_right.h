#pragma once
// TopRight: the coin counter in the screen's top-right corner (garage and level). It shows the
// player's coins with German grouping, animates additions through its ScoreTxtCoin, and can
// spray coin pictures across the screen into itself before the after-level menu opens.
// The counter only shows: whoever changes the record's coins also saves it.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/template.h"

class GameObject;
class Text;

class TopRight : public Component {
 public:
  // ---- set by the builder ----------------------------------------------------------------------
  Ref<Text> yourCoin;              // the number; carries a ScoreTxtCoin
  Template spawnObj;               // one flying coin picture
  int32_t amountObj = 100;         // coins in a spray
  Ref<GameObject> spawnZone;       // receives the flying coins; the "UIanimation" object if empty
  float timeLife = 1;              // seconds the menu waits after the flight
  float timeMove = 1.5f;           // seconds of the flight
  Ref<GameObject> targetPosition;  // where the coins fly to
  Ref<Text> txtAddCoin;            // optional "+N" beside the counter
  int32_t currentCoin = 0;         // the coins shown

  // ---- the counter -----------------------------------------------------------------------------
  int32_t Coins() const { return _coin; }
  void SetCoins(int32_t coins);  // also written into yourCoin ("N0")
  void AddCoin(int addCoin);     // counts from currentCoin to currentCoin + addCoin
  void SpawnObj(int addAmount);  // coin spray, count, then the after-level menu

  // ---- hooks -----------------------------------------------------------------------------------
  void OnEnable() override;  // spawn zone, and the record's coins shown

 private:
  int32_t _coin = 0;
};

// The same spray without a counter, ending in the garage (bound to a button).
class Spawn : public Component {
 public:
  Ref<Text> yourCoin;
  Template spawnObj;
  int32_t amountObj = 20;
  Ref<GameObject> spawnZone;  // the "UIanimation" object, taken at start
  float timeLife = 1;         // seconds until the coins are cleared
  float timeMove = 1;         // seconds of the flight
  Ref<GameObject> targetPosition;

  void SpawnObj();  // the spray, then the garage (through the game controller)
  void Start() override;
};

// Random local offsets of a spray's coins, whole numbers: x in [-450, 449], y in [-260, 259].
struct SprayOffset {
  static constexpr int kMinX = -450, kMaxX = 449, kMinY = -260, kMaxY = 259;
};
