#pragma once
// Lifts a UI element while the small banner is up, so the banner never covers it.

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class AdsController;
class RectTransform;

class AdsBannerResizeListener : public Component {
 public:
  float addValue = 0;                      // extra lift while the small banner is up
  Vector2 originPosion{0, 0};              // the element's resting position
  Ref<RectTransform> m_transform;          // the element's rectangle
  AdsController* adsController = nullptr;  // the controller it follows; none: Instance

  void UpdatePosition();  // resting position, lifted by the banner's height while it is wanted

  void Awake() override;      // takes the rectangle and its resting position
  void OnEnable() override;   // follows the controller's banner changes, places itself
  void OnDisable() override;  // stops following

 private:
  SubscriptionId subscription_ = 0;
};
