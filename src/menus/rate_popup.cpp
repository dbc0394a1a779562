#include "menus/rate_popup.h"

#include <memory>

#include <spdlog/spdlog.h>

#include "audio/audio_controller.h"
#include "game/game_controller.h"
#include "game/local_config.h"
#include "game/utility.h"
#include "level/level_controller.h"
#include "menus/ads_bridge.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/sdk/review_service.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

// ---- rating -------------------------------------------------------------------------------------

void pupRate::OnEnable() {
  PopupBase::OnEnable();
  if (LevelController::Instance && menu_ads::Present()) menu_ads::HideMrecDefault();
}

void pupRate::OnDisable() {
  PopupBase::OnDisable();
  if (LevelController::Instance && menu_ads::Present()) menu_ads::ShowMrecDefault();
}

void pupRate::OnClickRate() {
  // The bonus is paid once: a second tap during the hide, or a later showing after the bonus,
  // pays nothing more.
  GameController* controller = GameController::Instance;
  if (controller && controller->_player.showRate) {
    Hide();
    return;
  }
  // The review outlives this pop-up's hide (a routine stops with its object), so it runs on the
  // UI manager, which stays for the whole run, and keeps only what it needs.
  Application* app = &engine().application();
  std::function<void(bool)> onDone = [app, url = StorePageUrl()](bool success) {
    if (!success) OpenStorePage(*app, url);
  };
  Component* runner = UIManager::Instance ? static_cast<Component*>(UIManager::Instance) : this;
  runner->StartRoutine(RequestReview(std::move(onDone)));
  menu_ads::SetHideApp(true);
  if (controller) {
    if (AudioController::Instance) AudioController::Instance->Reward();
    controller->_player.currentGold += LocalConfig::bonusRate;
    controller->_player.showRate = true;
    Utility::SaveGameData(controller->_player);
  }
  Hide();
}

void pupRate::OnClickIgnore() {
  if (AudioController::Instance) AudioController::Instance->Click();
  Hide();
}

Routine pupRate::RequestReview(std::function<void(bool)> onDone) {
  // The service may answer later, after this routine was stopped: the answers live in shared
  // state, never on the routine's frame.
  struct Answer {
    bool answered = false, ok = false, success = false, done = false;
    std::string error;
  };
  auto request = std::make_shared<Answer>();
  ReviewService& service = ReviewService::Get();
  service.RequestReviewFlow([request](bool ok, const std::string& error) {
    request->answered = true;
    request->ok = ok;
    request->error = error;
  });
  while (!request->answered) co_await NextFrame{};
  if (!request->ok) {
    spdlog::error("Handle error when loading review prompt");
    if (onDone) onDone(false);
    co_return;
  }
  auto flow = std::make_shared<Answer>();
  service.LaunchReviewFlow([flow](bool success, bool done, const std::string& error) {
    flow->answered = true;
    flow->success = success;
    flow->done = done;
    flow->error = error;
  });
  while (!flow->answered) co_await NextFrame{};
  if (onDone) onDone(flow->success);
  spdlog::info("LaunchReviewFlow: {}, done: {}, error: {}", flow->success, flow->done, flow->error);
}

std::string pupRate::StorePageUrl() const {
  if (!storeUrl.empty()) return storeUrl;
  return "https://play.google.com/store/apps/details?id=" + bundle_android;
}

// ---- text notice --------------------------------------------------------------------------------

void pupTextNotify::SetData(const std::string& title, const std::string& content,
                            std::function<void()> confirm) {
  if (txtTitle) txtTitle->text = title;
  if (txtContent) txtContent->text = content;
  confirmAction = std::move(confirm);
}

void pupTextNotify::OnClose() {
  if (AudioController::Instance) AudioController::Instance->PopupClose();
  Hide();
}

void pupTextNotify::OnConfirm() {
  // Taken out before it runs: a double tap (or the action itself reopening this pop-up with a
  // new action) must never run a purchase twice.
  std::function<void()> action = std::move(confirmAction);
  confirmAction = nullptr;
  if (action) {
    action();
    confirmed.Raise();
  }
  UIManager* ui = UIManager::Instance;
  if (ui && ui->Garage && ui->Garage->isActiveAndEnabled()) ui->HideTextNotify();
}

void pupComing::OnClose() {
  if (AudioController::Instance) AudioController::Instance->PopupClose();
}
