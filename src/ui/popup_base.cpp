/*
 * Runs a panel's show and hide animations and the callbacks around them. Show and Hide each build
 * one tween, on the alpha when there is a canvas group and otherwise on the anchored position, and
 * keep it in showTween_ or hideTween_. An animated hide ends in FinishHide, which runs the
 * callbacks before it switches the object off. UIManager supplies the registry, the blur backdrop
 * and the edge positions.
 */
#include "ui/popup_base.h"

#include <algorithm>
#include <utility>

#include "game/game_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "ui/ui_manager.h"

// ---- PlayerRef ---------------------------------------------------------------------------------

PlayerRef::PlayerRef(GameController* owner) : owner_(owner) {}

// The pointer leads into the controller itself, so it is good only while the controller lives. Ask
// again for each use rather than keeping it.
PlayerModel* PlayerRef::get() const {
  GameController* c = owner_.get();
  return c ? &c->_player : nullptr;
}

// ---- hooks -------------------------------------------------------------------------------------

void PopupBase::Awake() {
  SetUp();
}

void PopupBase::SetUp() {
  if (setUp_) return;
  setUp_ = true;
  rectTransform = &UiRect(gameObject());
  // One fading direction is enough to get a group, and Show and Hide then both animate alpha,
  // because they test for the group and not for the enum. FadeIn with SlideOut therefore fades
  // both ways.
  if (animationIn == PopupAnim::FadeIn || animationOut == PopupAnim::FadeOut) {
    CanvasGroup* group = GetComponent<CanvasGroup>();
    canvasGroup = group ? group : gameObject().AddComponent<CanvasGroup>();
  }
}

void PopupBase::OnEnable() {
  if (GameController::Instance) _player = PlayerRef(GameController::Instance);
}

void PopupBase::OnDisable() {}

void PopupBase::OnDestroy() {
  std::erase_if(UIManager::PopupList,
                [this](const Ref<PopupBase>& p) { return p.id() == id() || !p; });
}

// ---- showing -----------------------------------------------------------------------------------

bool PopupBase::isShowing() const {
  return showTween_.IsActive();
}
bool PopupBase::isHiding() const {
  return hideTween_.IsActive();
}

void PopupBase::KillRunningHide() {
  // Completing the hide here would run its callbacks and switch off the object this show is
  // about to switch on; the show supersedes the hide, so the hide's callbacks are dropped.
  if (hideTween_.IsActive()) hideTween_.Kill(false);
  hideTween_ = {};
}

void PopupBase::Show(bool isAnimation, Action actionOnShowStart, Action actionOnShowCompleted,
                     Action actionOnHideCompleted_) {
  SetUp();
  KillRunningHide();
  // FinishHide compares this count before and after its callbacks. If it goes from 3 to 4 there, a
  // callback has shown the pop-up again and the object stays on.
  ++showCount_;
  UIManager::Register(this);
  if (CanvasGroup* group = canvasGroup.get()) group->alpha = 0;
  if (UIManager* manager = UIManager::Instance) {
    bool noBlur =
        std::find(popNoBlurs.begin(), popNoBlurs.end(), gameObject().name) != popNoBlurs.end();
    manager->HandleBlur(!noBlur);
  }
  gameObject().SetActive(true);

  TweenSystem& tweens = Tweens(engine());
  RectTransform* rect = rectTransform.get();
  if (rect) {
    // Completing an earlier tween can move the rectangle to that tween's end, so the start
    // position is written after it.
    tweens.KillTarget(rect, true);
    rect->SetAnchoredPosition(UIManager::GetPosBy(rect, positionStart));
  }

  // No tween will carry the panel in from its start edge, so scale and position are set directly.
  // The three actions are dropped on this path and no show event is raised.
  if (!isAnimation) {
    // A fading pop-up shown at once must be seen: the alpha set to 0 above is not coming back
    // through a tween.
    if (CanvasGroup* group = canvasGroup.get()) group->alpha = 1;
    transform().SetLocalScale(Vector3::one());
    transform().SetLocalPosition(Vector3::zero());
    return;
  }

  // The tween's callbacks hold weak handles and test them on each call, because the pop-up or its
  // parts may be destroyed while the tween runs.
  Ref<PopupBase> self(this);
  Tween tween;
  if (CanvasGroup* group = canvasGroup.get()) {
    tweens.KillTarget(group, true);
    Ref<CanvasGroup> g(group);
    tween = tweens.To([g] { return g ? g->alpha : 1.0f; },
                      [g](float v) {
                        if (g) g->alpha = v;
                      },
                      1.0f, timeAnimationIn);
    tween.SetTarget(group);
  } else if (rect) {
    Ref<RectTransform> r(rect);
    tween = tweens.To([r] { return r ? r->anchoredPosition() : Vector2{}; },
                      [r](Vector2 v) {
                        if (r) r->SetAnchoredPosition(v);
                      },
                      Vector2{}, timeAnimationIn);
    tween.SetTarget(rect);
  }
  tween.SetDelay(timeDelayIn)
      .SetEase(easeIn)
      .SetUpdate(true)
      .OnStart([self, start = std::move(actionOnShowStart)] {
        // The caller's action may destroy the pop-up, so self is tested after it and not before.
        if (start) start();
        if (self) self->onShowStart.Raise();
      })
      .OnComplete([self, done = std::move(actionOnShowCompleted)] {
        if (done) done();
        if (self) self->onShowCompleted.Raise();
      });
  showTween_ = tween;
  // This replaces what an earlier animated show recorded, even when the new action is empty.
  actionOnHideCompleted = std::move(actionOnHideCompleted_);
}

// ---- hiding ------------------------------------------------------------------------------------

void PopupBase::Hide(Action onCompleted, bool animation) {
  SetUp();
  if (UIManager::Instance) UIManager::Instance->HandleBlur(false);

  if (!animation) {
    // Off at once means no callbacks at all, also none from an animation still running.
    if (showTween_.IsActive()) showTween_.Kill(false);
    if (hideTween_.IsActive()) hideTween_.Kill(false);
    showTween_ = hideTween_ = {};
    gameObject().SetActive(false);
    return;
  }

  TweenSystem& tweens = Tweens(engine());
  Ref<PopupBase> self(this);
  Tween tween;
  if (CanvasGroup* group = canvasGroup.get()) {
    // Completing a show that still runs on this target lets its completion callback run before the
    // hide starts.
    tweens.KillTarget(group, true);
    Ref<CanvasGroup> g(group);
    tween = tweens.To([g] { return g ? g->alpha : 0.0f; },
                      [g](float v) {
                        if (g) g->alpha = v;
                      },
                      0.0f, timeAnimationOut);
    tween.SetTarget(group);
  } else if (RectTransform* rect = rectTransform.get()) {
    Vector2 target = UIManager::GetPosBy(rect, positionOut);
    tweens.KillTarget(rect, true);
    Ref<RectTransform> r(rect);
    tween = tweens.To([r] { return r ? r->anchoredPosition() : Vector2{}; },
                      [r](Vector2 v) {
                        if (r) r->SetAnchoredPosition(v);
                      },
                      target, timeAnimationOut);
    tween.SetTarget(rect);
  }
  tween.SetDelay(timeDelayOut)
      .SetEase(easeOut)
      .SetUpdate(true)
      .OnComplete([self, done = std::move(onCompleted)]() mutable {
        if (self) self->FinishHide(std::move(done));
      });
  hideTween_ = tween;
}

void PopupBase::FinishHide(Action onCompleted) {
  // Cleared before the callbacks, so that one which calls Show finds no running hide to kill.
  hideTween_ = {};
  int showsBefore = showCount_;
  // The action is moved out and the field emptied before the call. A callback that shows the
  // pop-up again can then record a new action without losing it here.
  Action recorded = std::move(actionOnHideCompleted);
  actionOnHideCompleted = nullptr;
  Ref<PopupBase> self(this);
  if (recorded) recorded();
  if (!self) return;
  onHideCompleted.Raise();
  if (onCompleted) onCompleted();
  // A callback that showed this pop-up again wants it on.
  if (self && showCount_ == showsBefore) gameObject().SetActive(false);
}
