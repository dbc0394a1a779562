/*
 * Builds a row of login days from a reward table and pays the entry whose ID equals the player's
 * dayLogin. Each enabling reruns InitDaily, which reuses the items already in the row, refills
 * them through SetData and leaves only the current day's button usable. A tap passes through
 * OnItemClicked and OnClaim to ClaimDaily, which marks the day, pays, saves and has the UI manager
 * show the reward. The dailyReward flag links these steps: it blocks a second payment and decides
 * whether the current day looks open or claimed.
 */
#include "menus/daily_popup.h"

#include <algorithm>
#include <cctype>

#include "audio/audio_controller.h"
#include "game/data_manager.h"
#include "game/date_time.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "menus/menu_layout.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

namespace {

void CloseToGarage() {
  if (UIManager::Instance) UIManager::Instance->InitGarage();
  if (AudioController::Instance) AudioController::Instance->PopupClose();
}

std::string Upper(std::string s) {
  // The lambda takes unsigned char because std::toupper is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

void Show(const Ref<GameObject>& obj, bool on) {
  if (obj) obj->SetActive(on);
}

}  // namespace

// ---- one day ------------------------------------------------------------------------------------

void UIDailyItem::SetData(const RewardModel& reward) {
  // Stored before the type check, so that OnItemClicked can compare the ID even for an entry that
  // is not drawn.
  currentReward = reward;
  if (reward.Type != REWARD_TYPE::CAR && reward.Type != REWARD_TYPE::GOLD) return;
  if (GameController* controller = GameController::Instance) {
    const PlayerModel& p = controller->_player;
    const int day = p.dayLogin;
    // On day 3, before the claim, days 1 and 2 show as past, 3 is highlighted and 4 onward are
    // locked; after the claim 3 joins the past days. Earlier days count as past whether or not
    // they were claimed.
    const bool past = reward.ID < day || (reward.ID == day && p.dailyReward);
    Show(icLock, reward.ID > day);
    Show(bgSelected, reward.ID == day && !p.dailyReward);
    Show(bgGetted, past);
  }
  if (imgThumb) {
    imgThumb->sprite = reward.Thumb;
    imgThumb->SetNativeSize();
  }
  if (txtDay) txtDay->text = TrFormat("daily.day", {std::to_string(reward.ID)});
  if (reward.Type == REWARD_TYPE::GOLD) {
    if (txtNumber) txtNumber->text = std::to_string(reward.Value);
  } else {
    if (txtNumber) txtNumber->text = Upper(reward.Name);
    if (imgThumb) {
      // Only a car moves and shrinks its picture. Nothing restores the item's own layout, so an
      // item is expected to keep the same kind of reward from one refresh to the next.
      imgThumb->transform().SetLocalPosition({-6, 0, 0});
      imgThumb->transform().SetLocalScale({0.34f, 0.34f, 0.34f});
    }
  }
}

// ---- the row ------------------------------------------------------------------------------------

void UIDaily::Awake() {
  PopupBase::Awake();
  if (dailyData.listItems.empty() && DataManager::Instance)
    dailyData = DataManager::Instance->catalog.dailyRewards;
}

void UIDaily::OnEnable() {
  PopupBase::OnEnable();
  InitDaily();
}

void UIDaily::InitDaily() {
  if (!_player || !DailyContent) return;
  Transform& content = DailyContent->transform();
  for (size_t i = 0; i < dailyData.listItems.size(); ++i) {
    const RewardModel& entry = dailyData.listItems[i];
    GameObject* obj = nullptr;
    // Child i stands for entry i, so a new item is made only where the row is shorter than the
    // table. A foreign object placed under DailyContent would be taken for a day.
    if (Transform* existing = content.GetChild(static_cast<int>(i)))
      obj = &existing->gameObject();
    else if (DailyItem)
      obj = engine().Instantiate(DailyItem, DailyContent.get());
    if (!obj) continue;
    UIDailyItem* item = obj->GetComponent<UIDailyItem>();
    if (!item) continue;
    item->SetData(entry);
    Button* button = obj->GetComponent<Button>();
    if (!button) continue;
    // Bound once per item: the row is refreshed on every showing, and a handler added each time
    // would pay the day once per showing so far.
    if (!item->clickBound_) {
      item->clickBound_ = true;
      Ref<UIDailyItem> ref(item);
      button->onClick.Subscribe(
          [this, ref] {
            if (ref) OnItemClicked(ref.get());
          },
          this);
    }
    // Only the ID is compared, so today's button stays usable after the claim; OnClaim and
    // ClaimDaily turn further taps away by dailyReward.
    button->interactable = entry.ID == _player->dayLogin;
  }
  menu_layout::StackChildren(*DailyContent, itemStep);
}

void UIDaily::OnItemClicked(UIDailyItem* item) {
  if (!_player || item->currentReward.ID != _player->dayLogin) return;
  OnClaim();
}

void UIDaily::OnClaim() {
  if (AudioController::Instance) AudioController::Instance->Click();
  if (_player && !_player->dailyReward) ClaimDaily(1);
}

void UIDaily::ClaimDaily(int multiple) {
  PlayerModel* p = _player.get();
  if (!p || p->dailyReward) return;  // one payment per login day
  // The flags are set before the entry is looked up, so a day without an entry is also saved as
  // claimed, with nothing paid.
  p->dailyReward = true;
  p->dailyRewardShow = true;
  p->lastClaim = DateTime::UtcNow();
  const RewardModel* entry = nullptr;
  for (const RewardModel& e : dailyData.listItems)
    if (e.ID == p->dayLogin) {
      entry = &e;
      break;
    }
  if (!entry) {
    Utility::SaveGameData(*p);
    return;
  }
  if (entry->Type == REWARD_TYPE::CAR) {
    const bool known = !DataManager::Instance || DataManager::Instance->GetCar(entry->Value);
    if (!known) {
      spdlog::error("daily reward of day {}: car {} is not in the catalog", entry->ID,
                    entry->Value);
    } else {
      if (!p->HasCar(entry->Value)) p->listCar.emplace_back(entry->Value);
      p->currentCar = entry->Value;
    }
  } else if (entry->Type == REWARD_TYPE::GOLD) {
    p->currentGold += multiple * entry->Value;
  }
  // Saved before the pop-up opens, so the payment stands even if the game closes while it is
  // showing.
  Utility::SaveGameData(*p);
  if (UIManager::Instance) UIManager::Instance->ClaimReward(entry->Type, entry->Value, false);
}

void UIDaily::OnClose() {
  CloseToGarage();
}

// ---- coin balance -------------------------------------------------------------------------------

void pupDailyReward::OnEnable() {
  PopupBase::OnEnable();
  // The balance is read once per showing and does not follow later changes.
  if (txtCoin && _player) txtCoin->text = std::to_string(_player->currentGold);
}

void pupDailyReward::OnClose() {
  CloseToGarage();
}
