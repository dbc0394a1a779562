/*
 * Places a UI element from its stored resting position each time the small banner changes. Awake
 * records that position, OnEnable subscribes and posts a first placement, and OnDisable
 * unsubscribes.
 */
#include "ads/ads_banner_resize_listener.h"

#include "ads/ads_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

void AdsBannerResizeListener::Awake() {
  m_transform = &UiRect(gameObject());
  originPosion = m_transform->anchoredPosition();
}

void AdsBannerResizeListener::OnEnable() {
  if (!adsController) adsController = AdsController::Instance;
  if (adsController) {
    Ref<AdsBannerResizeListener> self(this);
    subscription_ = adsController->_onShowSmallBanner.Subscribe(
        [self] {
          if (self) self->UpdatePosition();
        },
        this);
  }
  if (!m_transform) {
    m_transform = &UiRect(gameObject());
    originPosion = m_transform->anchoredPosition();
  }
  // Placed on the next frame, once the controller and the layout have settled.
  Ref<AdsBannerResizeListener> self(this);
  engine().mainThread().Post([self] {
    if (self) self->UpdatePosition();
  });
}

void AdsBannerResizeListener::OnDisable() {
  // The raw pointer is used only while it still equals Instance, since the controller may have
  // been replaced or gone.
  if (subscription_ && adsController && AdsController::Instance == adsController)
    adsController->_onShowSmallBanner.Unsubscribe(subscription_);
  subscription_ = 0;
}

void AdsBannerResizeListener::UpdatePosition() {
  if (!adsController || AdsController::Instance != adsController || !m_transform) return;
  Vector2 position = originPosion;
  // Starting from the resting position keeps repeated calls from adding up: resting y 20, banner
  // height 100 and addValue 5 give 125 every time.
  if (adsController->showSmallBanner) position.y += adsController->GetBannerHeight() + addValue;
  m_transform->SetAnchoredPosition(position);
}
