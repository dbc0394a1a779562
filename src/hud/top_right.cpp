/*
 * Shows the coin total and plays the coin sprays. A TopRight spray starts the flight, queues the
 * clean-up and the menu, and then starts the count; Spawn has no count and ends in the garage.
 * Both put their coins under the object tagged "UIanimation" unless a TopRight was given another
 * zone. The follow-up steps are queued even when there is no zone, so the flow goes on without
 * coins.
 */
#include "hud/top_right.h"

#include "game/game_controller.h"
#include "hud/hud_calls.h"
#include "hud/score_txt_coin.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/number_format.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

namespace {

constexpr float kTargetShift = 21;  // the coins land a little left of the target's centre

GameObject* SprayZone(Engine& engine, const Ref<GameObject>& zone) {
  if (zone) return zone.get();
  return engine.FindWithTag("UIanimation");
}

// `amount` coin pictures at random places in the zone, each flying to `target`.
void Spray(Engine& engine, GameObject& zone, const Template& coin, int amount, Vector3 target,
           float seconds, Ease ease) {
  if (!coin) return;
  for (int i = 0; i < amount; ++i) {
    GameObject* obj = engine.Instantiate(coin, &zone);
    if (!obj) continue;
    // Range leaves out its upper bound, so the + 1 lets 449 come up.
    float x = static_cast<float>(engine.random().Range(SprayOffset::kMinX, SprayOffset::kMaxX + 1));
    float y = static_cast<float>(engine.random().Range(SprayOffset::kMinY, SprayOffset::kMaxY + 1));
    obj->transform().SetLocalPosition({x, y, 0});
    Tweens(engine).MoveTo(obj->transform(), target, seconds).SetEase(ease).SetTarget(obj);
  }
}

// Removes everything under the zone, not just one spray's coins, so nothing lasting should be
// parented there.
void ClearChildren(Engine& engine, const Ref<GameObject>& zone) {
  if (!zone) return;
  for (auto& child : zone->children()) engine.Destroy(child.get());
}

}  // namespace

// ---- TopRight ----------------------------------------------------------------------------------

void TopRight::SetCoins(int32_t coins) {
  // Sets `_coin` and the text only. AddCoin counts from `currentCoin`, which OnEnable takes from
  // the record.
  _coin = coins;
  if (yourCoin) yourCoin->text = FormatN0(coins);
}

void TopRight::OnEnable() {
  if (!spawnZone) spawnZone = engine().FindWithTag("UIanimation");
  if (!GameController::Instance) return;
  // Read again on each enable, so coins changed while the counter was hidden show up.
  currentCoin = GameController::Instance->_player.currentGold;
  if (yourCoin) yourCoin->text = FormatN0(currentCoin);
}

void TopRight::AddCoin(int addCoin) {
  if (yourCoin) {
    if (ScoreTxtCoin* counter = yourCoin->GetComponent<ScoreTxtCoin>()) {
      counter->Format = "N0";
      // The start number is shown first, then the target is set; Play is called explicitly because
      // AutoPlay may be off.
      counter->SetShown(static_cast<float>(currentCoin));
      counter->SetValue(static_cast<float>(currentCoin + addCoin));
      counter->Play();
    } else {
      yourCoin->text = FormatN0(currentCoin + addCoin);
    }
  }
  // Moves to the new total at once while the text is still counting. From 500, adding 200 makes it
  // 700, and a further 100 then counts from 700 to 800.
  currentCoin += addCoin;
  if (txtAddCoin) txtAddCoin->text = (addCoin >= 0 ? "+" : "") + FormatN0(addCoin);
}

void TopRight::SpawnObj(int addAmount) {
  Engine& e = engine();
  if (GameObject* zone = SprayZone(e, spawnZone)) {
    spawnZone = zone;
    Vector3 target = targetPosition ? targetPosition->transform().position() : Vector3{};
    target.x -= kTargetShift;
    Spray(e, *zone, spawnObj, amountObj, target, timeMove, Ease::OutElastic);
  }
  Invoke("ClearSpray", timeMove, [this] { ClearChildren(engine(), spawnZone); });
  // With the default times the coins are cleared at 1.5 s and the menu opens at 2.5 s. The manager
  // is looked up when the call fires.
  Invoke("ShowForward", timeLife + timeMove, [] {
    if (UIManager::Instance) UIManager::Instance->ShowForward();
    PlaySound(UiSound::PopupOpen);
  });
  AddCoin(addAmount);
  if (yourCoin) {
    Transform& t = yourCoin->transform();
    // The number restarts at a fifth of its size for each spray and grows back in half a second.
    t.SetLocalScale({0.2f, 0.2f, 0.2f});
    Tweens(e).ScaleTo(t, 1.0f, 0.5f).SetEase(Ease::InElastic).SetTarget(&yourCoin->gameObject());
  }
}

// ---- Spawn -------------------------------------------------------------------------------------

void Spawn::Start() {
  spawnZone = engine().FindWithTag("UIanimation");
}

void Spawn::SpawnObj() {
  Engine& e = engine();
  if (spawnZone) {
    Vector3 target = targetPosition ? targetPosition->transform().position() : Vector3{};
    Spray(e, *spawnZone, spawnObj, amountObj, target, timeMove, Ease::OutQuad);
  }
  // The clean-up waits for `timeLife` here, not `timeMove`. Both are 1 by default; a longer flight
  // needs a longer life, or the coins vanish on the way. The garage follows after 2 s.
  Invoke("ClearSpray", timeLife, [this] { ClearChildren(engine(), spawnZone); });
  // The garage through the game controller, which keeps the main scene and opens the garage
  // screen; loading the garage scene in place of every scene would drop the managers with it.
  Invoke("BackGarage", timeLife + timeMove, [] {
    if (GameController::Instance) GameController::Instance->BackGarage();
  });
}
