#pragma once
// A panel the game draws a native advertisement into: placed in a screen, or built as the native
// interstitial that stands in for a missing interstitial. Every reference is optional; missing
// parts are skipped. The native interstitial shows a turning loading sign until its
// advertisement arrives and offers its close button 7 s after it appeared, whether or not an
// advertisement came.

#include <functional>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "ui/popup_base.h"

class Button;
class Engine;
class GameObject;
class Image;
class Text;
class Transform;

class AdNativePanel : public PopupBase {
 public:
  // ---- scene references ------------------------------------------------------------------------
  Ref<Image> adIcon, adImage, adChoices;  // icon, main image, choices logo
  float adImageAspect = 1;                // the main image's width / height (its aspect fitter)
  Ref<GameObject> adLabel;                // the "ad" label, registered as the advertiser view
  Ref<Text> adHeadline, adAdvertiser, adBody, adPrice, adStore;
  Ref<GameObject> adCTA;                 // the call-to-action button
  Ref<Text> adCallToAction;              // its caption
  Ref<Image> adRating;                   // star rating as a fill amount
  Ref<Text> adMessage;                   // a status line the controller writes into
  Ref<GameObject> adLoading;             // turns while the advertisement loads
  Ref<Button> btnClose;                  // the native interstitial's close button
  Ref<Text> txtClose;                    // its caption
  bool NativeInter = false;              // this panel is the native interstitial
  bool loadingNativeInter = false;       // waiting for the advertisement
  float rotateSpeed = 100;               // degrees per second of the loading sign
  std::function<void()> OnInterSuccess;  // run after the panel has closed

  // ---- operations ------------------------------------------------------------------------------
  void OnNativeLoaded();  // the controller's native advertisement arrived
  void OnNativeClose();   // the close button: hide, small banner back, OnInterSuccess, destroy

  // ---- hooks -----------------------------------------------------------------------------------
  void Awake() override;  // wires btnClose
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;  // turns the loading sign

 private:
  Routine CloseButtonSequence();
  SubscriptionId nativeLoadedId_ = 0;
  bool closing_ = false;
};

// The native-interstitial panel under `parent` (a full-screen card with every part), inactive
// until the controller fills it.
GameObject* BuildNativeInterPanel(Engine& engine, GameObject* parent);
