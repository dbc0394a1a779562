#pragma once
// PopupBase: a panel of the UI canvas that slides in from a screen edge or fades in, and slides
// or fades out again. Every screen of the game derives from it. Pop-up animations run on
// unscaled time, so they play while the game is paused (time scale 0).
//
// Life cycle: Awake takes the panel's rectangle and (for fading pop-ups) its canvas group; each
// enable refreshes `_player`. Show and Hide are the only way screens come and go.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/tween/tween.h"

class CanvasGroup;
class GameController;
class RectTransform;
struct PlayerModel;

enum class PopupAnim { None = 0, SlideIn = 1, SlideOut = 2, FadeIn = 3, FadeOut = 4 };

enum class MoveDirection {
  ParentPosition = 0,
  TopScreenEdge = 1,
  RightScreenEdge = 2,
  BottomScreenEdge = 3,
  LeftScreenEdge = 4,
};

// The game controller's live save record, reached through a weak handle so that a pop-up never
// holds a record that has gone away with its controller.
class PlayerRef {
 public:
  PlayerRef() = default;
  explicit PlayerRef(GameController* owner);
  PlayerModel* get() const;  // null when there is no controller
  PlayerModel* operator->() const { return get(); }
  PlayerModel& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  Ref<GameController> owner_;
};

class PopupBase : public Component {
 public:
  using Action = std::function<void()>;  // empty: none

  // ---- fields, in the order a scene sets them ---------------------------------------------------
  Event<> onHideCompleted;           // after an animated hide
  Ref<RectTransform> rectTransform;  // own rectangle, taken at creation
  Ref<CanvasGroup> canvasGroup;      // fading pop-ups only; its alpha is animated
  Action actionOnHideCompleted;      // recorded by an animated show, run once by the next hide
  PopupAnim animationIn = PopupAnim::SlideIn;  // FadeIn gives the pop-up a canvas group
  Ease easeIn = Ease::OutCubic;
  MoveDirection positionStart = MoveDirection::BottomScreenEdge;
  // Object names of the pop-ups shown without the blur backdrop.
  std::vector<std::string> popNoBlurs = {"Garage_New",     "ACheckPoint",  "AMissionCompleted",
                                         "AMissionFailed", "APerfectLand", "AWOW",
                                         "CountDownPlay"};
  float timeAnimationIn = 0.25f;                 // seconds
  float timeDelayIn = 0;                         // seconds
  Event<> onShowStart;                           // when the show animation starts
  Event<> onShowCompleted;                       // when the show animation ends
  PopupAnim animationOut = PopupAnim::SlideOut;  // FadeOut gives the pop-up a canvas group
  Ease easeOut = Ease::InCubic;
  MoveDirection positionOut = MoveDirection::BottomScreenEdge;
  float timeAnimationOut = 0.175f;  // seconds
  float timeDelayOut = 0;           // seconds
  PlayerRef _player;                // the save record, refreshed on every enable

  // ---- showing and hiding -----------------------------------------------------------------------
  void Show(bool isAnimation, Action actionOnShowStart = {}, Action actionOnShowCompleted = {},
            Action actionOnHideCompleted = {});               // registers, positions, shows
  void Hide(Action onCompleted = {}, bool animation = true);  // slides or fades out, then off
  bool isShowing() const;                                     // a show animation is running
  bool isHiding() const;                                      // a hide animation is running

  // ---- hooks (subclasses that override them call the base first) --------------------------------
  void Awake() override;      // takes the rectangle and the canvas group
  void OnEnable() override;   // refreshes _player
  void OnDisable() override;  // nothing
  void OnDestroy() override;  // leaves the registry

 private:
  void SetUp();            // Awake's work; also before a first show of a never-woken panel
  void KillRunningHide();  // a show wins over a hide still running: no hide callbacks
  void FinishHide(Action onCompleted);

  bool setUp_ = false;
  int showCount_ = 0;  // shows so far; a hide's callbacks that show again keep the pop-up on
  Tween showTween_;    // the running show animation, if any
  Tween hideTween_;    // the running hide animation, if any
};
