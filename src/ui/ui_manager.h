#pragma once
// UIManager: the single owner of every pop-up of the UI canvas. It holds one reference per
// screen and offers one operation per screen transition; each operation decides which pop-ups
// close first. There is no stack of pop-ups and no notion of a current one.
//
// It lives on the root of the main scene's UI canvas, which stays loaded for the whole run, so
// level and garage scenes reach their screens through UIManager::Instance.

#include <functional>
#include <string>
#include <vector>

#include "game/catalog_enums.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "ui/popup_base.h"

class GameObject;
class RectTransform;

class UIManager : public Component {
 public:
  // ---- class-wide state -------------------------------------------------------------------------
  static inline UIManager* Instance = nullptr;          // the registered manager; null when gone
  static inline Ref<GameObject> RootTransform;          // the UI root's object (its transform)
  static inline Ref<RectTransform> RootRectTransform;   // frame for the off-screen positions
  static inline Vector2 startAnchoredPosition2D;        // offset along the edge; always (0, 0)
  static inline std::vector<Ref<PopupBase>> PopupList;  // registration order; a destroyed
                                                        // pop-up drops out
  // How the manager finds the vehicle controller's on-screen control panel; the vehicle module
  // sets it. Empty, or answering null: there is no panel to hide behind the loading cover.
  static inline std::function<Component*(Engine&)> FindControlPanel;

  // ---- scene objects
  // ------------------------------------------------------------------------------
  Ref<GameObject> UIDrag;  // drag area over the garage showroom
  Ref<GameObject> BlurUI;  // blur backdrop behind most pop-ups

  // ---- pop-ups (any may be empty)
  // ----------------------------------------------------------------
  Ref<PopupBase> Language, Age, Garage, Claim, Pause, Setting, Daily, Level, CheckPoint,
      MissionCompleted, MissionFailed, PerfectLand, Awow, Complete, CountDownPlay, Fail, Forward,
      Rate, ReviveAds, TextNotify, TimeUp, Loading, Gacha;

  bool ingameActive = false;  // the control panel was on when the loading cover hid it
  Ref<Component> ingame;      // the control panel, found at run time

  // ---- first run and loading
  // ----------------------------------------------------------------------
  void ShowLoading();            // Loading, no animation
  void HideLoading();            // Loading hidden, animated
  void LoadingAds(bool active);  // loading cover for an app-open ad, hiding the control panel
  void ShowLanguage();           // closes Loading
  void ShowAge();                // closes Loading
  void ShowDailyReward();        // closes Language, Loading, Garage

  // ---- garage and its sub-screens
  // -----------------------------------------------------------------
  void InitGarage();  // closes everything, opens the garage, offers a car the last level gave
  void ClaimReward(REWARD_TYPE type, int number, bool ads);  // from Daily: back to the garage
  void ShowSetting();                                        // replaces Garage or Level
  void CloseSetting();                                       // then the garage again
  void CloseGarage();
  void ShowLevel();  // replaces Garage
  void ShowGacha();  // replaces Garage
  void ShowRate();
  void LoadTextPopup(const std::string& title, const std::string& content,
                     std::function<void()> confirm);
  void HideTextNotify();

  // ---- level flow
  // -----------------------------------------------------------------------------------
  void ShowPause();
  void HidePause();
  void ShowComplete();  // each of these five closes everything first
  void ShowFail();
  void ShowTimeUp();
  void ShowReviveAds();
  void ShowForward();
  void ShowMissionFailed();     // closes everything; plays its animation
  void ShowMissionCompleted();  // the announcements open over whatever shows
  void ShowCheckPoint();
  void ShowAwow();
  void ShowPerfectLand();    // no animation
  void ShowCountDownPlay();  // no animation

  // ---- everything at once
  // ---------------------------------------------------------------------------
  void HidePopup(bool sound);  // every registered pop-up off: no animation, no callbacks
  void HandleBlur(bool show);  // the blur backdrop on or off

  // ---- positions (class-wide)
  // -----------------------------------------------------------------------
  static Vector2 GetPosBy(RectTransform* rectTransform,
                          MoveDirection position);  // just off an edge
  static void StartAnimation(PopupBase* popup);     // its armature's default animation, once

  // ---- hooks
  // ------------------------------------------------------------------------------------------
  void Awake() override;      // registers (or destroys a second copy), resets the pop-ups
  void Start() override;      // listens to the ad controller's app-open loading
  void OnDestroy() override;  // lets go of Instance
  ~UIManager() override;

 private:
  static void Register(PopupBase* popup);  // appended unless already there
  static void ShowIfSet(const Ref<PopupBase>& popup, bool animated);
  static void HideIfActive(const Ref<PopupBase>& popup);  // animated
  void OpenGarage();  // Garage shown, animated, and the drag area on
  void Release();

  friend class PopupBase;
};
