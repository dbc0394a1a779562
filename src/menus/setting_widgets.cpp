/*
 * Connects on-screen widgets to the one record in GameController, which is looked up again on each
 * use. The three setting widgets share a pattern: Start takes the starting state from the record
 * and shows it through the same method a tap uses, and that method updates the visuals before
 * WriteSetting puts the value back. The small components at the end stand alone: garage
 * navigation, a delayed intro, a click sound and a canvas fit.
 */
#include "menus/setting_widgets.h"

#include "audio/audio_controller.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "level/level_controller.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/tween/tween.h"
#include "platform/vehicle/vehicle.h"
#include "ui/ui_manager.h"

namespace {

void ClickSound() {
  if (AudioController::Instance) AudioController::Instance->Click();
}

// Null while there is no GameController, so callers test it first. The pointer leads to the
// controller's own record, not to a copy.
PlayerModel* Record() {
  return GameController::Instance ? &GameController::Instance->_player : nullptr;
}

void Save(bool autoSave) {
  if (autoSave && GameController::Instance)
    Utility::SaveGameData(GameController::Instance->_player);
}

}  // namespace

// ---- ToggleSwitch -------------------------------------------------------------------------------

void ToggleSwitch::Start() {
  // With no record, or with another settingType, _isOn keeps the value set on the component.
  if (PlayerModel* p = Record()) {
    if (settingType == SettingType::Shadow) _isOn = p->shadow;
    if (settingType == SettingType::Music) _isOn = p->music;
    if (settingType == SettingType::Sound) _isOn = p->sound;
  }
  // Going through Toggle also raises valueChanged, so a listener subscribed by now hears the
  // starting state.
  Toggle(_isOn);
}

void ToggleSwitch::Toggle(bool value) {
  ClickSound();
  _isOn = value;
  const Color target = value ? onColor : offColor;
  TweenSystem& tweens = Tweens(engine());
  if (Image* bg = backgroundImage.get()) {
    // The tween runs over later frames and the image may be destroyed meanwhile, so the callbacks
    // hold a Ref and test it instead of using the raw pointer.
    Ref<Image> ref(bg);
    tweens
        .To([ref] { return ref ? ref->color : Color{}; },
            [ref](Color c) {
              if (ref) ref->color = c;
            },
            target, tweenTime)
        .SetTarget(bg)
        .SetUpdate(true);
  }
  if (RectTransform* knob = toggleIndicator.get()) {
    Ref<RectTransform> ref(knob);
    if (Image* knobImage = knob->gameObject().GetComponent<Image>()) {
      Ref<Image> img(knobImage);
      tweens
          .To([img] { return img ? img->color : Color{}; },
              [img](Color c) {
                if (img) img->color = c;
              },
              target, tweenTime)
          .SetTarget(knobImage)
          .SetUpdate(true);
    }
    tweens
        .To([ref] { return ref ? ref->anchoredPosition().x : 0.f; },
            [ref](float x) {
              if (ref) ref->SetAnchoredPosition({x, ref->anchoredPosition().y});
            },
            value ? onX : offX, tweenTime)
        .SetTarget(knob)
        .SetUpdate(true);
    // x goes to 1 or -1, so an off knob ends up mirrored; y and z keep their current scale.
    Vector3 scale = knob->transform().localScale();
    scale.x = value ? 1.f : -1.f;
    tweens.ScaleTo(knob->transform(), scale, tweenTime).SetUpdate(true);
  }
  // Listeners run before WriteSetting, so one that reads the record here still finds the previous
  // value.
  valueChanged.Raise(_isOn);
  WriteSetting();
}

void ToggleSwitch::WriteSetting() {
  PlayerModel* p = Record();
  if (!p) return;
  switch (settingType) {
    case SettingType::Shadow:
      p->shadow = _isOn;
      break;
    case SettingType::Music:
      // Without autoSave the flag changes but the volume stays as it is.
      p->music = _isOn;
      if (autoSave && AudioController::Instance)
        AudioController::Instance->setMusicVolume(_isOn ? 1.f : 0.f);
      break;
    case SettingType::Sound:
      // The vehicle audio flag follows at once, with or without autoSave.
      p->sound = _isOn;
      (vehicleSettings ? *vehicleSettings : Vehicles(engine()).settings).audio = _isOn;
      break;
    default:
      break;
  }
  Save(autoSave);
}

void ToggleSwitch::OnPointerDown(PointerEventData&) {
  ClickSound();
  Toggle(!_isOn);
}

// ---- HandSwitch ---------------------------------------------------------------------------------

void HandSwitch::Start() {
  if (PlayerModel* p = Record()) {
    // Left counts as on. A value that is neither side leaves _isOn as the component has it.
    if (settingType == SettingType::DriverDirect &&
        (p->driveDirect == PlayerModel::DriveDirect::Left ||
         p->driveDirect == PlayerModel::DriveDirect::Right))
      _isOn = p->driveDirect == PlayerModel::DriveDirect::Left;
    Utility::SaveGameData(*p);
  }
  if (handOn && handOff) ToggleHand(_isOn);
}

void HandSwitch::ToggleHand(bool value) {
  ClickSound();
  _isOn = value;
  auto show = [](const Ref<GameObject>& hand, int child, bool on) {
    if (!hand) return;
    if (Transform* c = hand->transform().GetChild(child)) c->gameObject().SetActive(on);
  };
  // Both hands shrink first so that the chosen one has room to grow: it goes from 0.1 to 1 over
  // one second, while the other is put back to full size at once below.
  for (const Ref<GameObject>* hand : {&handOn, &handOff})
    if (*hand) (*hand)->transform().SetLocalScale({0.1f, 0.1f, 0.1f});
  // Each hand shows one of its two looks. With value true, handOn shows child 0 and handOff child
  // 1; with false they swap.
  show(handOn, 0, value);
  show(handOn, 1, !value);
  show(handOff, 0, !value);
  show(handOff, 1, value);
  const Ref<GameObject>& chosen = value ? handOn : handOff;
  const Ref<GameObject>& other = value ? handOff : handOn;
  if (chosen) Tweens(engine()).ScaleTo(chosen->transform(), 1.f, 1.f).SetUpdate(true);
  if (other) other->transform().SetLocalScale({1, 1, 1});
  valueChanged.Raise(_isOn);
  // Without autoSave the record keeps its old side even in memory; listeners of valueChanged still
  // get the new one.
  if (autoSave) WriteSetting();
}

void HandSwitch::WriteSetting() {
  PlayerModel* p = Record();
  if (!p) return;
  if (settingType == SettingType::DriverDirect)
    p->driveDirect = _isOn ? PlayerModel::DriveDirect::Left : PlayerModel::DriveDirect::Right;
  Utility::SaveGameData(*p);
}

void HandSwitch::OnPointerDown(PointerEventData&) {
  ClickSound();
  if (handOn) ToggleHand(!_isOn);
  if (autoSave) WriteSetting();
}

// ---- btnPreNext ---------------------------------------------------------------------------------

Button* btnPreNext::Arrow(int child) const {
  Transform* t = transform().GetChild(child);
  return t ? t->gameObject().GetComponent<Button>() : nullptr;
}

GameObject* btnPreNext::Options() const {
  Transform* t = transform().GetChild(2);
  return t ? &t->gameObject() : nullptr;
}

void btnPreNext::Start() {
  // activeIndex doubles as the stored choice, 0 for the steering wheel and 1 for touch buttons, so
  // the options must stand in that order in the scene.
  if (PlayerModel* p = Record(); p && settingType == SettingType::DriveType) {
    if (p->driveType == VehicleControlKind::TouchButtons) activeIndex = 1;
    if (p->driveType == VehicleControlKind::SteeringWheel) activeIndex = 0;
  }
  // Step 0 shows the starting option without a click and without writing the record.
  SetActive(0);
  GameObject* options = Options();
  const int count = options ? options->transform().childCount() : 0;
  Button* pre = Arrow(0);
  Button* next = Arrow(1);
  if (count > 1) {
    if (pre) pre->onClick.Subscribe([this] { SetActive(-1); }, this);
    if (next) next->onClick.Subscribe([this] { SetActive(+1); }, this);
  } else {
    SetArrow(pre, false);
    SetArrow(next, false);
  }
}

void btnPreNext::SetActive(int step) {
  if (step != 0) ClickSound();
  activeIndex += step;
  GameObject* options = Options();
  const int count = options ? options->transform().childCount() : 0;
  if (count > 1) {
    // Without setLoop an arrow is disabled at its end. With 2 options, a step from 0 to 1 enables
    // previous and disables next, as 1 is count - 1.
    SetArrow(Arrow(0), setLoop || activeIndex > 0);
    SetArrow(Arrow(1), setLoop || activeIndex < count - 1);
  } else {
    SetArrow(Arrow(0), false);
    SetArrow(Arrow(1), false);
  }
  // Wraps the index: with 3 options, next from 2 gives 3 and becomes 0, and previous from 0 gives
  // -1 and becomes 2. With no options it settles at 0.
  if (activeIndex >= count) activeIndex = 0;
  if (activeIndex < 0) activeIndex = count > 0 ? count - 1 : 0;
  for (int i = 0; i < count; ++i)
    options->transform().GetChild(i)->gameObject().SetActive(i == activeIndex);
  // No option to choose: nothing is written (index 0 would pass for the steering wheel).
  if (step != 0 && count > 0) WriteSetting();
}

void btnPreNext::SetArrow(Button* button, bool active) {
  if (!button) return;
  button->interactable = active;
  if (Transform* second = button->transform().GetChild(1))
    if (Image* image = second->gameObject().GetComponent<Image>())
      image->color = active ? onColor : offColor;
}

void btnPreNext::WriteSetting() {
  PlayerModel* p = Record();
  if (!p || settingType != SettingType::DriveType) return;
  // An index other than 0 or 1 returns before anything is written, so an extra option cannot store
  // an unknown kind.
  VehicleControlKind kind;
  if (activeIndex == 1)
    kind = VehicleControlKind::TouchButtons;
  else if (activeIndex == 0)
    kind = VehicleControlKind::SteeringWheel;
  else
    return;
  p->driveType = kind;
  // The vehicles get the new kind at once; autoSave decides only whether the record is stored too.
  Vehicles(engine()).SetControlKind(static_cast<int32_t>(kind));
  Save(autoSave);
}

// ---- small components ---------------------------------------------------------------------------

void Bottom::OnGarage() {
  ClickSound();
  if (LevelController::Instance) {
    if (GameController::Instance) GameController::Instance->BackGarage();
  } else if (UIManager::Instance) {
    UIManager::Instance->InitGarage();
  }
}

void myTween::Start() {
  // The starting look is applied before the delay, so during the wait objScale is hidden and
  // objMove rests at initPosition.
  if (objScale) {
    objScale->SetActive(false);
    objScale->transform().SetLocalScale({0.1f, 0.1f, 0});
  }
  if (objMove) UiRect(*objMove).SetAnchoredPosition(initPosition);
  // Copies are taken now, so later changes to these fields do not alter the pending intro. The
  // Refs are tested again after the delay, since either object may be gone by then.
  Ref<GameObject> scale = objScale, move = objMove;
  Vector2 target = tagetPosition;
  float duration = tweenTime;
  Invoke("myTween", delayTime, [this, scale, move, target, duration] {
    TweenSystem& tweens = Tweens(engine());
    if (scale) {
      scale->SetActive(true);
      tweens.ScaleTo(scale->transform(), 1.f, duration);
    }
    if (move) tweens.LocalMoveTo(move->transform(), {target.x, target.y, 0}, duration);
  });
}

void AudioButton::Awake() {
  mButton = GetComponent<Button>();
  if (mButton) mButton->onClick.Subscribe([] { ClickSound(); }, this);
}

void CanvasScale::Awake() {
  const Application& app = engine().application();
  // Without a height there is no ratio to compute, and the scaler is left alone.
  if (app.screenHeight <= 0) return;
  const float aspect = static_cast<float>(app.screenWidth) / static_cast<float>(app.screenHeight);
  // The limit is 16:9. A 1024x768 screen gives 1.33 and is switched to width matching; 2400x1080
  // gives 2.22 and keeps the scaler's own setting.
  if (aspect < 1.7777778f)
    if (CanvasScaler* scaler = GetComponent<CanvasScaler>()) scaler->matchWidthOrHeight = 0;
}
