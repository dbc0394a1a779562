#pragma once
// Widgets that each edit one setting of the save record, for any settings panel: ToggleSwitch
// (sound, music, shadow), HandSwitch (driving-hand side) and btnPreNext (a previous/next chooser,
// for the driving controls). With autoSave a change is stored at once; without it only the
// record in memory changes.

#include "game/enums.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

struct VehicleSettings;

enum class SettingType {
  Sound = 0,
  Music = 1,
  DriveType = 2,
  Graphic = 3,
  Shadow = 4,
  DriverDirect = 5
};

class ToggleSwitch : public Component, public IPointerDownHandler {
 public:
  bool _isOn = false;
  VehicleSettings* vehicleSettings = nullptr;  // whose audio flag follows Sound; engine's if unset
  Ref<RectTransform> toggleIndicator;          // the knob
  Ref<Image> backgroundImage;
  Color onColor{0.25f, 0.7f, 0.3f, 1};
  Color offColor{0.45f, 0.45f, 0.5f, 1};
  float tweenTime = 0.2f;
  float offX = -30;
  float onX = 30;
  Event<bool> valueChanged;  // the new state
  SettingType settingType = SettingType::Sound;
  bool autoSave = false;

  bool isOn() const { return _isOn; }
  void Toggle(bool value);  // shows the state, raises valueChanged, writes the setting

  void Start() override;  // state from the record, then shown
  void OnPointerDown(PointerEventData& e) override;

 private:
  void WriteSetting();
};

class HandSwitch : public Component, public IPointerDownHandler {
 public:
  bool _isOn = false;
  Ref<GameObject> handOn, handOff;  // each: child 0 marked look, child 1 unmarked look
  Event<bool> valueChanged;
  SettingType settingType = SettingType::DriverDirect;
  bool autoSave = false;

  bool isOn() const { return _isOn; }
  void ToggleHand(bool value);

  void Start() override;
  void OnPointerDown(PointerEventData& e) override;

 private:
  void WriteSetting();
};

// Children by position: 0 previous button, 1 next button, 2 the options (one child each).
class btnPreNext : public Component {
 public:
  Color onColor = Color::white();
  Color offColor{1, 1, 1, 0.3f};
  int activeIndex = 0;
  bool autoSave = false;
  bool setLoop = false;  // previous and next wrap instead of stopping at the ends
  SettingType settingType = SettingType::DriveType;

  void SetActive(int step);  // moves by step (0: just shows)

  void Start() override;

 private:
  Button* Arrow(int child) const;
  GameObject* Options() const;
  void SetArrow(Button* button, bool active);
  void WriteSetting();
};

// ---- small components ---------------------------------------------------------------------------

// A bar's garage button: back to the garage scene from a level, else the garage screen.
class Bottom : public Component {
 public:
  void OnGarage();
};

// An intro: objScale grows in and objMove slides to its place after delayTime.
class myTween : public Component {
 public:
  Vector2 initPosition, tagetPosition;
  Ref<GameObject> objScale, objMove;
  float tweenTime = 0.2f;
  float delayTime = 1;
  void Start() override;
};

// The click sound on its button.
class AudioButton : public Component {
 public:
  Ref<Button> mButton;  // taken at creation
  void Awake() override;
};

// Narrower than 16:9: the canvas on this object matches the width.
class CanvasScale : public Component {
 public:
  void Awake() override;
};
