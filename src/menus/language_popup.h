#pragma once
// The first-run questions: PupSelectLanguage (first start) and PupAge (second start). Each
// counts down to an automatic close that leaves its question unanswered, so it comes back on the
// next start; its done button answers it. Either way the game goes on (GameController::InitGame)
// exactly once per showing.

#include <string>

#include "game/catalog_records.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/template.h"
#include "ui/popup_base.h"

class Button;
class GameObject;
class Text;
class Transform;

// The two countdowns, from the record's remote configuration, else the fixed fallbacks.
float FirstRunAutoCloseSeconds(const PlayerRef& player);  // TimeAutoCloseAge, else 15
float FirstRunDoneDelaySeconds(const PlayerRef& player);  // TimeShowCloseAge, else 5

class PupSelectLanguage : public PopupBase {
 public:
  // ---- scene fields ---------------------------------------------------------------------------
  Ref<GameObject> Languages;  // parent of the language items
  Template LanguageTemplate;  // one item: own image, child 0 flag image, child 1 name text
  std::string bgNormal = "ui/btn_choice_off";
  std::string bgSelect = "ui/btn_choice_on";
  LanguageData language;  // the choices (catalog); ids count from 1 in list order
  Ref<GameObject> btnDone;
  Ref<Text> txtAutoClose;
  std::string tickOn, tickOff;  // read by no operation
  int currentLanguage = 0;      // index of the marked item
  float currentTime = 0;        // seconds since the pop-up opened
  bool isSelected = false;
  Ref<GameObject> adNative;   // native advertisement panel
  Vector2 itemStep{0, -130};  // from one language item to the next

  // ---- buttons --------------------------------------------------------------------------------
  void OnSelectLanguage(int _lang);  // marks an item
  void OnSaveLanguage();             // the done button

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;     // base, then one item per language
  void OnEnable() override;  // countdown restarts, done button hidden
  void Update() override;    // countdown and auto-close

 private:
  void BuildItems();
  void Finish();  // hide and InitGame, once per showing
  bool itemsBuilt_ = false;
  bool finished_ = false;
  RoutineHandle doneRoutine_;
};

class PupAge : public PopupBase {
 public:
  // ---- scene fields ---------------------------------------------------------------------------
  Ref<Text> txtAge, txtAutoClose;
  Ref<GameObject> btnDone;
  Ref<Button> btnNext, btnPre;
  Ref<GameObject> nativeAds;    // native advertisement panel
  bool ForceAutoClose = false;  // a choice restarts the countdown instead of stopping it
  int defaultAge = 18;
  int currentAge = 0;
  int minAge = 13;
  int maxAge = 35;
  bool isSelected = false;
  float currentTime = 0;

  // ---- buttons --------------------------------------------------------------------------------
  void SetAge(int offset);  // previous (-1) and next (+1)
  void OnChooseAge();       // the done button

  // ---- hooks ----------------------------------------------------------------------------------
  void Awake() override;      // currentAge = defaultAge
  void OnEnable() override;   // countdown restarts, done button hidden
  void OnDisable() override;  // timed sequences stopped
  void Update() override;     // countdown and auto-close

 private:
  void ShowAge();
  void Finish();  // hide and InitGame, once per showing
  bool finished_ = false;
  RoutineHandle doneRoutine_;
};
