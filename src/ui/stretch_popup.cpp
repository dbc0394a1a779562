#include "ui/stretch_popup.h"

#include "audio/audio_controller.h"
#include "game/local_config.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

void StretchPopup::Start() {
  const Application& app = engine().application();
  // Without a screen (headless, or a window minimised to nothing) there is nothing to fit: the
  // panel keeps the size it was built with rather than dividing by zero.
  if (app.screenHeight <= 0 || app.screenWidth < 0) return;
  long long width = static_cast<long long>(app.screenWidth) * 1080 / app.screenHeight + 10;
  UiRect(gameObject()).SetSizeDelta({static_cast<float>(width), 1090});
  double aspect = static_cast<double>(app.screenWidth) / app.screenHeight;
  if (aspect < 1.7000000476837158 && mainContent)
    mainContent->transform().SetLocalScale({0.7f, 0.7f, 0});
}

void StretchPopup::OnClose() {
  if (AudioController::Instance) AudioController::Instance->PopupClose();
  if (UIManager::Instance) UIManager::Instance->InitGarage();
}

void StretchPopup::OnPrivacy() {
  // The privacy button only clicks.
  if (AudioController::Instance) AudioController::Instance->Click();
}

void StretchPopup::OnMoreGame() {
  if (AudioController::Instance) AudioController::Instance->Click();
  engine().application().OpenURL(LocalConfig::STORE_URL_ANDROID);
}
