/*
 * Takes a prize wheel from the tap to the shown prize. Awake builds one sector per table entry;
 * OnSpin spends a free spin or asks for an advertisement, and either way TurnWheel calls
 * StartTurn, which draws the prize and pays coins at once. Update then turns Circle to the chosen
 * angle and, when the time is up, starts GiveAward, which reveals the prize and counts coins up on
 * the counter. The flags _isStarted and revealing_ cover these two stages in turn. Sector angles
 * and table entries share one index, so their order must match.
 */
#include "menus/gacha_popup.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_controller.h"
#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "hud/top_right.h"
#include "menus/ads_bridge.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/render.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

// Rises from 0 to 1 with no slope at either end, so the wheel starts and stops gently. Halfway, t
// = 0.5 gives 0.125 * (0.5 * (3 - 15) + 10) = 0.5. The clamp holds the result within 0 and 1 for a
// t outside that range.
float Smootherstep(float t) {
  float s = t * t * t * (t * (6 * t - 15) + 10);
  return std::clamp(s, 0.f, 1.f);
}

void PupGacha::Awake() {
  PopupBase::Awake();
  if (gachaData.listGacha.empty() && DataManager::Instance)
    gachaData = DataManager::Instance->catalog.spinRewards;
  InitGacha();
}

void PupGacha::InitGacha() {
  // The angles are rebuilt but sectors are only added, so a second call would lay a new set over
  // the first.
  _sectorsAngles.clear();
  const size_t n = gachaData.listGacha.size();
  for (size_t i = 0; i < n; ++i) {
    const RewardModel& entry = gachaData.listGacha[i];
    // Eight entries would stand 45 degrees apart, with entry 3 at 135.
    const float angle = static_cast<float>(i) * 360.f / static_cast<float>(n);
    _sectorsAngles.push_back(angle);
    // The angle is already recorded here, so a wheel without a sector template can still draw a
    // prize.
    if (!GachaItem || !GachaContent) continue;
    GameObject* sector = engine().Instantiate(GachaItem, GachaContent.get());
    if (!sector) continue;
    sector->transform().SetLocalEulerAngles({0, 0, angle});
    // The sector template must have its picture as the first child and its number as the second.
    if (Transform* icon = sector->transform().GetChild(0))
      if (Image* image = icon->gameObject().GetComponent<Image>()) image->sprite = entry.Icon;
    if (Transform* value = sector->transform().GetChild(1))
      if (Text* text = value->gameObject().GetComponent<Text>()) {
        text->text = std::to_string(entry.Value);
        text->color = entry.Color;
      }
  }
}

void PupGacha::OnEnable() {
  PopupBase::OnEnable();
  if (menu_ads::Present() && rewardSub_ == 0)
    rewardSub_ = menu_ads::SubscribeReward(this, [this](bool isDone) { OnReward(isDone); });
  ShowSpinButtons();
  if (RewardPanel) RewardPanel->SetActive(false);
  ResetCard();
  // A close during a turn or a reveal stops its sequence; the prize was stored when chosen.
  _isStarted = false;
  revealing_ = false;
}

void PupGacha::OnDisable() {
  PopupBase::OnDisable();
  if (rewardSub_ != 0) menu_ads::UnsubscribeReward(rewardSub_);
  rewardSub_ = 0;
}

void PupGacha::ShowSpinButtons() {
  if (!_player) return;
  if (btnSpin) btnSpin->gameObject().SetActive(_player->freeSpin > 0);
  if (btnSpinAds) btnSpinAds->gameObject().SetActive(_player->freeSpin <= 0);
}

void PupGacha::ResetCard() {
  if (!Reward) return;
  // This is the pose from which GiveAward grows the card and turns it to face the player.
  Reward->transform().SetLocalScale({0, 0, 0});
  Reward->transform().SetLocalEulerAngles({0, -180, 0});
}

void PupGacha::OnSpin() {
  // A tap while the wheel turns or the prize shows does nothing: it would spend a spin (or an
  // advertisement) on a turn that cannot start.
  if (busy() || !_player) return;
  // Checked before freeSpin is touched, so a table that is too short costs no spin. StartTurn's
  // fixed choice of index 1 also relies on there being two sectors.
  if (_sectorsAngles.size() < 2) {
    spdlog::error("spin wheel: {} sectors, a wheel needs two", _sectorsAngles.size());
    return;
  }
  if (_player->freeSpin <= 0) {
    if (GameController::Instance) GameController::Instance->adType = ADTYPE::AD_SPIN;
    menu_ads::ShowReward("Ad_spin");
    return;
  }
  _player->freeSpin -= 1;
  // Saved before the turn starts, so closing the game midway does not bring the spin back.
  Utility::SaveGameData(*_player);
  StartRoutine(TurnWheel());
}

void PupGacha::OnReward(bool isDone) {
  GameController* controller = GameController::Instance;
  if (!isDone || !controller || controller->adType != ADTYPE::AD_SPIN) return;
  controller->adType = ADTYPE::NONE;
  if (busy() || _sectorsAngles.size() < 2) return;
  StartRoutine(TurnWheel());
}

void PupGacha::StartTurn() {
  currentSector = 0;
  _currentLerpRotationTime = 0;
  const int n = static_cast<int>(_sectorsAngles.size());
  const int index = randomReward ? engine().random().Range(0, n) : 1;
  gachaAward = index;
  // The full circles are part of the target: with an offset of 0, a sector at 90 and 5 circles it
  // is -(90 + 1800) = -1890. The minus sign turns the wheel the opposite way to the sector layout,
  // which brings the chosen sector to the zero position.
  _finalAngle = -(angleOffset + _sectorsAngles[index] + static_cast<float>(fullCircles) * 360.f);
  _isStarted = true;
  // The prize belongs to the player from here: a close during the turn or the reveal must not
  // lose it.
  const RewardModel& prize = gachaData.listGacha[index];
  if (prize.Type == REWARD_TYPE::GOLD && _player) {
    _player->currentGold += prize.Value;
    Utility::SaveGameData(*_player);
  }
}

Routine PupGacha::TurnWheel() {
  StartTurn();
  // The wheel is already turning during this wait, because StartTurn has set _isStarted; only the
  // sound is delayed.
  co_await WaitForSeconds(0.25f);
  if (AudioController::Instance) AudioController::Instance->Spinner();
}

void PupGacha::Update() {
  if (TurnButton) TurnButton->interactable = !_isStarted;
  if (!_isStarted || !Circle) return;
  _currentLerpRotationTime += time().deltaTime;
  if (_currentLerpRotationTime > maxLerpRotationTime ||
      Circle->transform().eulerAngles().z == _finalAngle) {
    // Pinning the time makes the ratio below exactly 1, so the last step lands on _finalAngle
    // however long the frame was.
    _currentLerpRotationTime = maxLerpRotationTime;
    _isStarted = false;
    // Drops the full circles for the next turn: -1890 becomes -90, the same position on screen.
    // This does not disturb the step below, where _startAngle cancels out at s = 1.
    _startAngle = std::fmod(_finalAngle, 360.f);
    revealing_ = true;
    StartRoutine(GiveAward());
  }
  const float s = Smootherstep(_currentLerpRotationTime / maxLerpRotationTime);
  Circle->transform().SetLocalEulerAngles({0, 0, _startAngle + (_finalAngle - _startAngle) * s});
}

Routine PupGacha::GiveAward() {
  const int index = gachaAward;
  if (index < 0 || index >= static_cast<int>(gachaData.listGacha.size())) {
    revealing_ = false;
    co_return;
  }
  // Copied, since a reference into the table could dangle if the table changed during one of the
  // waits.
  const RewardModel prize = gachaData.listGacha[index];
  if (AudioController::Instance) AudioController::Instance->StopSound();
  ShowSpinButtons();
  co_await WaitForSeconds(0.25f);

  if (imgThumb) {
    imgThumb->sprite = prize.Thumb;
    imgThumb->SetNativeSize();
  }
  if (imgIcon) {
    imgIcon->sprite = prize.Icon;
    imgIcon->SetNativeSize();
  }
  if (txtValue) txtValue->text = std::to_string(prize.Value);
  if (RewardPanel) RewardPanel->SetActive(true);
  TweenSystem& tweens = Tweens(engine());
  if (Reward) {
    // Growing takes 0.8 seconds, while the flip starts at 0.25 and ends at 0.5, so the effect and
    // sound come while the card is still growing.
    tweens.ScaleTo(Reward->transform(), 1.f, 0.8f).SetEase(Ease::OutBack);
    Ref<ParticleSystem> effect = animReward;
    tweens.LocalEulerTo(Reward->transform(), {0, 0, 0}, 0.25f).SetDelay(0.25f).OnComplete([effect] {
      if (effect) effect->Play();
      if (AudioController::Instance) AudioController::Instance->CarUnlock();
    });
  }
  co_await WaitForSeconds(2.5f);

  if (_player) Utility::SaveGameData(*_player);
  Ref<PupGacha> self(this);
  // StartTurn has already paid the coins; value only feeds the counter and is 0 for other prizes.
  // The Ref is tested because the closing tween may finish after the pop-up is gone.
  auto finish = [self, value = prize.Type == REWARD_TYPE::GOLD ? prize.Value : 0] {
    if (!self) return;
    if (self->RewardPanel) self->RewardPanel->SetActive(false);
    self->ResetCard();
    self->revealing_ = false;
    if (value > 0)
      if (TopRight* counter = self->engine().FindObjectOfType<TopRight>()) counter->AddCoin(value);
  };
  if (Reward)
    tweens.ScaleTo(Reward->transform(), 0.f, 0.25f).OnComplete(finish);
  else
    finish();
}

void PupGacha::OnClose() {
  if (UIManager::Instance) UIManager::Instance->InitGarage();
  if (AudioController::Instance) AudioController::Instance->PopupClose();
}

void PupGacha::RotateArrow() {
  if (!Arrow) return;
  Ref<GameObject> arrow = Arrow;
  // Tips the arrow by 30 degrees and drops it back five times as fast. The second tween takes its
  // engine from the arrow, so it does not depend on the pop-up still existing.
  Tweens(engine()).LocalEulerTo(Arrow->transform(), {0, 0, 30}, 0.25f).OnComplete([arrow] {
    if (arrow) Tweens(arrow->engine()).LocalEulerTo(arrow->transform(), {0, 0, 0}, 0.05f);
  });
}
