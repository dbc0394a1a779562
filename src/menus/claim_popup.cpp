/*
 * Runs two reward panels that use the game controller's adType to remember which advertisement was
 * asked for. The first is filled through SetData, may raise its coins in OnReward, and on closing
 * hands the final number to the coin counter. The second picks its offer in Start from the current
 * level and gives a car only in OnReward. Both subscribe to the same reward event while enabled,
 * so each handler acts only when adType holds its own mark, and then resets it to NONE.
 */
#include "menus/claim_popup.h"

#include "audio/audio_controller.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "hud/score_txt_coin.h"
#include "hud/top_right.h"
#include "menus/ads_bridge.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"

namespace {

void RewardSound() {
  if (AudioController::Instance) AudioController::Instance->Reward();
}

// The catalog's car of that id; null (logged) when the catalog lacks it, and always null without
// a catalog, so that no unknown car is ever given.
const CarModel* CatalogCar(int carId) {
  if (!DataManager::Instance) return nullptr;
  const CarModel* car = DataManager::Instance->GetCar(carId);
  if (!car) spdlog::error("claim: car {} is not in the catalog", carId);
  return car;
}

}  // namespace

// ---- claim --------------------------------------------------------------------------------------

void pupClaim::OnEnable() {
  PopupBase::OnEnable();
  // The id test keeps a repeated enabling from adding a second handler, which would play the
  // reward sound twice for one event.
  if (menu_ads::Present() && rewardSub_ == 0)
    rewardSub_ = menu_ads::SubscribeReward(this, [this](bool isDone) { OnReward(isDone); });
}

void pupClaim::OnDisable() {
  PopupBase::OnDisable();
  if (rewardSub_ != 0) menu_ads::UnsubscribeReward(rewardSub_);
  rewardSub_ = 0;
}

void pupClaim::SetData(REWARD_TYPE _type, int number, bool) {
  numberReward = number;
  type = _type;
  // Each claim starts with the bonus open again, so SetData has to run for every new reward. A
  // type other than coins or a car leaves the title, button text and icon as they were.
  tripled_ = false;
  if (_type == REWARD_TYPE::GOLD) {
    if (txtTitle) txtTitle->text = TrFormat("claim.coins", {std::to_string(number)});
    if (btnText) btnText->text = Tr("common.ok");
    if (imgIcon) {
      imgIcon->sprite = sprGold;
      imgIcon->SetNativeSize();
      // Scale and height are set in both branches because one icon serves both kinds of reward;
      // otherwise a coin claim after a car claim would keep the car's 0.83 scale.
      Transform& t = imgIcon->transform();
      t.SetLocalScale({1, 1, 0});
      t.SetLocalPosition({t.localPosition().x, posY, 0});
    }
  } else if (_type == REWARD_TYPE::CAR) {
    if (txtTitle) txtTitle->text = Tr(getCar);
    if (btnText) btnText->text = Tr("common.play");
    if (imgIcon) {
      if (const CarModel* car = CatalogCar(number)) imgIcon->sprite = car->carThumb;
      imgIcon->SetNativeSize();
      Transform& t = imgIcon->transform();
      t.SetLocalScale({0.83f, 0.83f, 0});
      t.SetLocalPosition({t.localPosition().x, 58, 0});
    }
  }
  if (btnAds) btnAds->gameObject().SetActive(_type == REWARD_TYPE::GOLD && menu_ads::Present());
  RewardSound();
}

void pupClaim::OnClose() {
  if (isHiding()) return;  // a second tap during the hide counts nothing more
  if (type == REWARD_TYPE::GOLD) {
    if (ScoreTxtCoin* text = engine().FindObjectOfType<ScoreTxtCoin>()) text->Duration = 115;
    // After a watched advertisement numberReward already holds the raised sum, so a claim of 100
    // counts up as 300. The balance itself is not touched here.
    if (TopRight* counter = engine().FindObjectOfType<TopRight>()) counter->AddCoin(numberReward);
  }
  if (AudioController::Instance) AudioController::Instance->PopupClose();
  Hide();
}

void pupClaim::OnWatchX3() {
  if (type != REWARD_TYPE::GOLD || tripled_) return;
  // The mark is set before the request because OnReward compares it when the answer arrives.
  if (GameController::Instance) GameController::Instance->adType = ADTYPE::CLAIM_X3;
  menu_ads::ShowReward("Claim_x3");
}

void pupClaim::OnReward(bool isDone) {
  RewardSound();
  GameController* controller = GameController::Instance;
  if (!isDone || !controller || controller->adType != ADTYPE::CLAIM_X3) return;
  controller->adType = ADTYPE::NONE;
  if (tripled_) return;
  tripled_ = true;
  if (type == REWARD_TYPE::GOLD) {
    // The base sum was paid before this panel opened, so only the difference is added: with 100
    // coins and a multiplier of 3 the balance gains 200, then numberReward becomes 300. Swapping
    // the two lines would pay 600, as the first uses the value that the second changes.
    controller->_player.currentGold += numberReward * (multiplyAds - 1);
    numberReward *= multiplyAds;
  }
  if (btnAds) btnAds->gameObject().SetActive(false);
  Utility::SaveGameData(controller->_player);
}

// ---- car offer ----------------------------------------------------------------------------------

void pupClaimCar::Start() {
  if (btnNext) btnNext->gameObject().SetActive(false);
  if (btnAds) btnAds->gameObject().SetActive(true);
  if (btnAds) btnAds->onClick.Subscribe([this] { OnWatch(); }, this);
  if (btnNext) btnNext->onClick.Subscribe([this] { OnNext(); }, this);
  offersCar = false;
  if (GameController* controller = GameController::Instance) {
    PlayerModel& p = controller->_player;
    std::string sprite;
    // Level 3 grants the nitro at once and sets no sprite, so it ends in the branch without an
    // offer. The car levels set both the picture and the id that OnReward looks up: at level 8
    // these are car7 and 7.
    switch (p.currentLevel) {
      case 3:
        p.hasNitro = true;
        Utility::SaveGameData(p);
        if (txtGetCar) txtGetCar->text = Tr("claimcar.nitro");
        break;
      case 5:
        sprite = car2, numberReward = 2;
        break;
      case 8:
        sprite = car7, numberReward = 7;
        break;
      case 10:
        sprite = car6, numberReward = 6;
        break;
      default:
        break;
    }
    if (!sprite.empty()) {
      offersCar = true;
      if (imgCar) imgCar->sprite = sprite;
      if (txtGetCar) txtGetCar->text = Tr(strGetCar);
    }
  }
  // Only a level with a car offers the advertisement; elsewhere the player just goes on.
  if (!offersCar) {
    if (btnAds) btnAds->gameObject().SetActive(false);
    if (btnNext) btnNext->gameObject().SetActive(true);
  }
  // Comes after the sprite is chosen, so that the size follows the new picture.
  if (imgCar) imgCar->SetNativeSize();
}

void pupClaimCar::OnEnable() {
  if (menu_ads::Present() && rewardSub_ == 0)
    rewardSub_ = menu_ads::SubscribeReward(this, [this](bool isDone) { OnReward(isDone); });
}

void pupClaimCar::OnDisable() {
  if (rewardSub_ != 0) menu_ads::UnsubscribeReward(rewardSub_);
  rewardSub_ = 0;
}

void pupClaimCar::OnWatch() {
  if (!offersCar) return;
  if (GameController::Instance) GameController::Instance->adType = ADTYPE::CLAIM_CAR;
  if (menu_ads::Present() && menu_ads::RewardReady()) menu_ads::ShowReward("Claim_car");
}

void pupClaimCar::OnReward(bool isDone) {
  GameController* controller = GameController::Instance;
  if (!isDone || !controller || controller->adType != ADTYPE::CLAIM_CAR) return;
  controller->adType = ADTYPE::NONE;
  const CarModel* car = CatalogCar(numberReward);
  if (!car) return;
  PlayerModel& p = controller->_player;
  // An owned car is not listed twice, but it becomes the current car either way.
  if (!p.HasCar(car->carId)) p.listCar.emplace_back(car->carId);
  p.currentCar = car->carId;
  // Stored at once: a car watched for must survive the game closing before the next save.
  Utility::SaveGameData(p);
  // On a level with a car this is where the button for going on first appears, since Start hid it.
  if (btnNext) btnNext->gameObject().SetActive(true);
  if (btnAds) btnAds->gameObject().SetActive(false);
}

void pupClaimCar::OnNext() {
  if (GameController::Instance) GameController::Instance->Restart();
}

void pupClaimCar::OnClose() {
  if (GameController::Instance) GameController::Instance->BackGarage();
}
