/*
 * Carries out the game's screen changes by hiding the screens that are in the way and showing the
 * next one. The pop-ups do the animation themselves and call back into Register, HandleBlur and
 * GetPosBy while they show or hide. PopupList is the shared registry that HidePopup walks to
 * switch everything off. Instance is set in Awake and cleared in Release, so a callback that runs
 * later has to test it again.
 */
#include "ui/ui_manager.h"

#include <execinfo.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "ads/ads_controller.h"
#include "audio/audio_controller.h"
#include "game/game_controller.h"
#include "menus/claim_popup.h"
#include "menus/rate_popup.h"
#include "platform/anim/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace {

// The call stack of the caller, one frame a line, for the error log of GetPosBy.
std::string StackTrace() {
  void* frames[32];
  int n = backtrace(frames, 32);
  std::string out;
  if (char** names = backtrace_symbols(frames, n)) {
    // Frame 0 is this function itself, so the listing starts at 1: five frames give four lines.
    // The names come in one allocated block, which is why a single free is enough. If that
    // allocation fails the result is an empty string.
    for (int i = 1; i < n; ++i) out += std::string("  at ") + names[i] + "\n";
    free(names);
  }
  return out;
}

}  // namespace

// ---- life cycle --------------------------------------------------------------------------------

void UIManager::Awake() {
  // A second copy leaves before it touches the registry or any pop-up, so the first manager's
  // screens stay as they are.
  if (Instance && Instance != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  if (!RootTransform) RootTransform = &gameObject();
  if (!RootRectTransform) RootRectTransform = &UiRect(gameObject());
  for (const Ref<PopupBase>* p :
       {&Language,      &Age,         &Garage, &Claim,      &Pause,
        &Setting,       &Daily,       &Level,  &CheckPoint, &MissionCompleted,
        &MissionFailed, &PerfectLand, &Awow,   &Complete,   &CountDownPlay,
        &Fail,          &Forward,     &Rate,   &ReviveAds,  &TextNotify,
        &TimeUp,        &Loading,     &Gacha})
    if (*p) Register(p->get());
  // Register prunes dead entries too, but it is not called when no screen is set, so the list is
  // cleaned here as well.
  std::erase_if(PopupList, [](const Ref<PopupBase>& p) { return !p; });
  // The objects are switched off directly rather than through Hide, so no hide callback runs
  // during start-up.
  for (const Ref<PopupBase>& p : PopupList)
    if (p) p->gameObject().SetActive(false);
  if (UIDrag) UIDrag->SetActive(true);
  // Loading is in the list that was just switched off, so it has to be turned on after the loop.
  if (Loading) Loading->gameObject().SetActive(true);
}

void UIManager::Start() {
  // The loading cover follows the app-open wait; the handler goes with this manager.
  if (AdsController* ads = AdsController::Instance) {
    Ref<UIManager> self(this);
    ads->OnAppOpenLoad.Subscribe(
        [self](bool active) {
          if (self) self->LoadingAds(active);
        },
        this);
  }
}

void UIManager::OnDestroy() {
  Release();
}

UIManager::~UIManager() {
  Release();
}

void UIManager::Release() {
  // Both OnDestroy and the destructor come here, and a rejected second copy does too. The
  // comparison keeps that copy from clearing the live manager, and makes a repeated call harmless.
  if (Instance == this) Instance = nullptr;
}

// ---- the registry ------------------------------------------------------------------------------

void UIManager::Register(PopupBase* popup) {
  if (!popup) return;
  // Every Show registers its pop-up, so the list is searched before appending and repeated shows
  // leave one entry.
  std::erase_if(PopupList, [](const Ref<PopupBase>& p) { return !p; });
  for (const Ref<PopupBase>& p : PopupList)
    if (p.get() == popup) return;
  PopupList.emplace_back(popup);
}

void UIManager::ShowIfSet(const Ref<PopupBase>& popup, bool animated) {
  if (PopupBase* p = popup.get()) p->Show(animated);
}

void UIManager::HideIfActive(const Ref<PopupBase>& popup) {
  // An inactive pop-up is left alone, because Hide would still switch off the blur and later run
  // hide callbacks for a screen that was not visible.
  if (PopupBase* p = popup.get(); p && p->gameObject().activeInHierarchy()) p->Hide();
}

// ---- first run and loading ---------------------------------------------------------------------

void UIManager::ShowLoading() {
  ShowIfSet(Loading, false);
}

void UIManager::HideLoading() {
  if (Loading) Loading->Hide();
}

void UIManager::LoadingAds(bool active) {
  if (active) {
    // Calling an empty std::function throws, so the hook is tested first.
    Component* panel = FindControlPanel ? FindControlPanel(engine()) : nullptr;
    ingame = panel;
    if (panel && panel->isActiveAndEnabled()) {
      // Set only when the panel was really on, so a panel that was already off is not turned on
      // afterwards. A repeated call with true does not clear the flag.
      ingameActive = true;
      panel->gameObject().SetActive(false);
    }
    ShowIfSet(Loading, true);
    return;
  }
  if (Loading) Loading->Hide();
  if (ingameActive) {
    if (Component* panel = ingame.get()) panel->gameObject().SetActive(true);
    ingameActive = false;
  }
}

void UIManager::ShowLanguage() {
  // Hiding comes first because Hide switches the blur off and the following Show sets it for the
  // new screen. In the other order the new screen would lose its backdrop. The other methods of
  // this shape rely on the same order.
  HideIfActive(Loading);
  ShowIfSet(Language, true);
}

void UIManager::ShowAge() {
  HideIfActive(Loading);
  ShowIfSet(Age, true);
}

void UIManager::ShowDailyReward() {
  HideIfActive(Language);
  HideIfActive(Loading);
  HideIfActive(Garage);
  ShowIfSet(Daily, true);
}

// ---- garage and its sub-screens ----------------------------------------------------------------

void UIManager::OpenGarage() {
  ShowIfSet(Garage, true);
  if (UIDrag) UIDrag->SetActive(true);
}

void UIManager::InitGarage() {
  HidePopup(false);
  OpenGarage();
  if (AudioController::Instance) AudioController::Instance->ScaleMusic(1);
  GameController* controller = GameController::Instance;
  if (controller && controller->carLevel > 0) {
    int car = controller->carLevel;
    controller->carLevel = 0;  // cleared first: the claim must be offered once only
    // HidePopup has already switched off a registered Daily, so this claim gets no callback to
    // open the garage, which is opening anyway.
    ClaimReward(REWARD_TYPE::CAR, car, false);
  }
}

void UIManager::ClaimReward(REWARD_TYPE type, int number, bool ads) {
  bool fromDaily = false;
  if (PopupBase* daily = Daily.get(); daily && daily->isActiveAndEnabled()) {
    daily->Hide();
    fromDaily = true;
  }
  PopupBase* claim = Claim.get();
  if (!claim) return;
  PopupBase::Action onHidden;
  if (fromDaily)
    onHidden = [] {
      // Runs after the claim's animated hide, when this manager may be gone, so it captures
      // nothing and asks Instance.
      if (Instance) Instance->OpenGarage();
    };
  Ref<PopupBase> claimRef = claim;
  // The data is filled in by the start action, when the show tween begins. A Claim screen that is
  // not a pupClaim is still shown, but receives no data.
  claim->Show(
      true,
      [claimRef, type, number, ads] {
        if (auto* screen = dynamic_cast<pupClaim*>(claimRef.get()))
          screen->SetData(type, number, ads);
      },
      nullptr, std::move(onHidden));
}

void UIManager::ShowSetting() {
  HideIfActive(Garage);
  HideIfActive(Level);
  ShowIfSet(Setting, true);
}

void UIManager::CloseSetting() {
  if (!Setting) return;
  // The garage appears only when the animated hide has finished. A HidePopup in between kills the
  // tween, and this callback with it.
  Setting->Hide([] {
    if (Instance) ShowIfSet(Instance->Garage, true);
  });
}

void UIManager::CloseGarage() {
  if (Garage) Garage->Hide();
}

void UIManager::ShowLevel() {
  HideIfActive(Garage);
  ShowIfSet(Level, true);
}

void UIManager::ShowGacha() {
  HideIfActive(Garage);
  ShowIfSet(Gacha, true);
}

void UIManager::ShowRate() {
  ShowIfSet(Rate, true);
}

void UIManager::LoadTextPopup(const std::string& title, const std::string& content,
                              std::function<void()> confirm) {
  if (!TextNotify) return;
  TextNotify->Show(true);
  if (auto* notice = dynamic_cast<pupTextNotify*>(TextNotify.get()))
    notice->SetData(title, content, std::move(confirm));
}

void UIManager::HideTextNotify() {
  if (TextNotify) TextNotify->Hide();
}

// ---- level flow --------------------------------------------------------------------------------

void UIManager::ShowPause() {
  ShowIfSet(Pause, true);
}

void UIManager::HidePause() {
  if (Pause) Pause->Hide();
}

void UIManager::ShowComplete() {
  // This has to precede the show: Show registers its pop-up, so a later HidePopup would switch the
  // new screen off too.
  HidePopup(false);
  ShowIfSet(Complete, true);
}

void UIManager::ShowFail() {
  HidePopup(false);
  ShowIfSet(Fail, true);
}

void UIManager::ShowTimeUp() {
  HidePopup(false);
  ShowIfSet(TimeUp, true);
}

void UIManager::ShowReviveAds() {
  HidePopup(false);
  ShowIfSet(ReviveAds, true);
}

void UIManager::ShowForward() {
  HidePopup(false);
  ShowIfSet(Forward, true);
}

void UIManager::ShowMissionFailed() {
  HidePopup(false);
  ShowIfSet(MissionFailed, true);
  StartAnimation(MissionFailed.get());
}

void UIManager::ShowMissionCompleted() {
  ShowIfSet(MissionCompleted, true);
  StartAnimation(MissionCompleted.get());
}

void UIManager::ShowCheckPoint() {
  ShowIfSet(CheckPoint, true);
  StartAnimation(CheckPoint.get());
}

void UIManager::ShowAwow() {
  ShowIfSet(Awow, true);
  StartAnimation(Awow.get());
}

void UIManager::ShowPerfectLand() {
  ShowIfSet(PerfectLand, false);
  StartAnimation(PerfectLand.get());
}

void UIManager::ShowCountDownPlay() {
  ShowIfSet(CountDownPlay, false);
  StartAnimation(CountDownPlay.get());
}

void UIManager::StartAnimation(PopupBase* popup) {
  // Callers pass the screen's pointer without testing it, so an empty reference ends here.
  if (!popup) return;
  if (auto* armature = popup->GetComponentInChildren<SkeletonAnimation>(true))
    armature->PlayDefault(1);
}

// ---- everything at once ------------------------------------------------------------------------

void UIManager::HidePopup(bool sound) {
  if (sound && AudioController::Instance) AudioController::Instance->PopupClose();
  HandleBlur(false);
  std::erase_if(PopupList, [](const Ref<PopupBase>& p) { return !p; });
  // Registering during the loop would change PopupList and invalidate its iterators. A pop-up
  // added that way is not in the copy and stays on. Entries are tested again because a hook may
  // destroy one.
  std::vector<Ref<PopupBase>> popups = PopupList;  // a hook may register another pop-up
  for (const Ref<PopupBase>& p : popups)
    if (p) p->Hide(nullptr, false);
}

void UIManager::HandleBlur(bool show) {
  // All pop-ups share this one backdrop, so the last call decides, whichever pop-up made it.
  if (BlurUI) BlurUI->SetActive(show);
}

// ---- positions ---------------------------------------------------------------------------------

Vector2 UIManager::GetPosBy(RectTransform* rectTransform, MoveDirection position) {
  try {
    // Rebuilds the frame from the live manager when either root reference is empty or its object
    // has been destroyed.
    if ((!RootTransform || !RootRectTransform) && Instance) {
      RootTransform = &Instance->gameObject();
      RootRectTransform = Instance->GetComponent<RectTransform>();
    }
    if (!rectTransform) throw std::runtime_error("there is no rectangle to place");
    RectTransform* root = RootRectTransform.get();
    if (!root) throw std::runtime_error("the UI root has no rectangle");
    Rect rootRect = root->rect();
    Rect own = rectTransform->rect();
    Vector2 pivot = rectTransform->pivot();
    // Half the root plus the part of the panel before its pivot. A root of 1920 x 1080 and a panel
    // of 1000 x 600 with a centred pivot give w = 960 + 500 = 1460 and h = 540 + 300 = 840.
    // Measured from the root's centre, the panel then just touches the edge from outside.
    float w = rootRect.width / 2 + own.width * pivot.x;
    float h = rootRect.height / 2 + own.height * pivot.y;
    Vector2 start = startAnchoredPosition2D;
    switch (position) {
      case MoveDirection::ParentPosition:
        return root->anchoredPosition();
      case MoveDirection::TopScreenEdge:
        return {start.x, h};
      case MoveDirection::BottomScreenEdge:
        return {start.x, -h};
      case MoveDirection::RightScreenEdge:
        return {w, start.y};
      case MoveDirection::LeftScreenEdge:
        return {-w, start.y};
    }
    // Each named direction returns above, so only a value outside the enum gets here, and it
    // yields the origin.
    spdlog::warn(
        "[UIManager] This should not happen! DoMoveIn in UIAnimator went to the default "
        "setting!");
    return {};
  } catch (const std::exception& e) {
    // A null rectangle is one of the errors thrown above, so the name cannot be read without a
    // test. The caller gets (0, 0) and carries on.
    std::string name = rectTransform ? rectTransform->gameObject().name : std::string("(none)");
    spdlog::error("[UIManager] GetPosition: {} {}\n{}", name, e.what(), StackTrace());
    return {};
  }
}
