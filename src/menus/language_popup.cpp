/*
 * Runs the two first-run questions, language and age, as countdown pop-ups. OnEnable resets a
 * showing, Update advances the countdown and closes a question left unanswered, and the first
 * choice starts a delayed routine that reveals the done button. The done button records in the
 * player record that the question was answered and saves it, while the countdown path skips that
 * step. Both paths meet in Finish, whose finished_ flag also turns away later choices and taps.
 */
#include "menus/language_popup.h"

#include <cmath>

#include "game/data_manager.h"
#include "game/game_controller.h"
#include "game/utility.h"
#include "menus/ads_bridge.h"
#include "menus/menu_layout.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/i18n/i18n.h"
#include "platform/ui/ui.h"

namespace {

// The target is tested after the wait, not before, because the button may be gone by the time the
// delay ends.
Routine ShowAfter(float seconds, Ref<GameObject> target) {
  co_await WaitForSeconds(seconds);
  if (target) target->SetActive(true);
}

void GoOn() {
  if (GameController::Instance) GameController::Instance->InitGame();
}

// Rounds down, so 14.8 seconds left reads "14" and the last second reads "0".
std::string Seconds(float left) {
  return std::to_string(static_cast<int>(std::floor(left)));
}

}  // namespace

float FirstRunAutoCloseSeconds(const PlayerRef& player) {
  return player ? player->remoteConfig.TimeAutoCloseAge : 15.f;
}

float FirstRunDoneDelaySeconds(const PlayerRef& player) {
  return player ? player->remoteConfig.TimeShowCloseAge : 5.f;
}

// ---- language -----------------------------------------------------------------------------------

void PupSelectLanguage::Awake() {
  PopupBase::Awake();
  // A list set by the builder wins; the catalog is read only when the list is still empty.
  if (language.listLanguage.empty() && DataManager::Instance)
    language = DataManager::Instance->catalog.languages;
  BuildItems();
}

void PupSelectLanguage::BuildItems() {
  // An early return leaves itemsBuilt_ false, so a call made before the container, template or
  // list is set does no harm and the next one tries again. Once the items exist, reopening the
  // pop-up adds no second set.
  if (itemsBuilt_ || !Languages || !LanguageTemplate || language.listLanguage.empty()) return;
  itemsBuilt_ = true;
  for (size_t i = 0; i < language.listLanguage.size(); ++i) {
    const LanguageModel& entry = language.listLanguage[i];
    GameObject* item = engine().Instantiate(LanguageTemplate, Languages.get());
    if (!item) continue;
    if (Image* bg = item->GetComponent<Image>()) menu_layout::ShowMarked(*bg, bgNormal, false);
    if (Transform* flag = item->transform().GetChild(0))
      if (Image* image = flag->gameObject().GetComponent<Image>()) image->sprite = entry.thumb;
    if (Transform* name = item->transform().GetChild(1))
      if (Text* text = name->gameObject().GetComponent<Text>()) text->text = entry.name;
    if (Button* button = item->GetComponent<Button>()) {
      // IDs count from 1, the list and the children from 0: ID 3 gives index 2. OnSelectLanguage
      // compares this index with child positions and OnSaveLanguage uses it on the list, so the
      // IDs must follow the list order.
      int lang = entry.ID - 1;
      button->onClick.Subscribe([this, lang] { OnSelectLanguage(lang); }, this);
    }
  }
  menu_layout::StackChildren(*Languages, itemStep);
}

void PupSelectLanguage::OnEnable() {
  PopupBase::OnEnable();
  BuildItems();  // the catalog may have arrived after creation
  if (adNative) menu_ads::SetNativeOpen(adNative.get());
  currentTime = 0;
  isSelected = false;
  finished_ = false;
  doneRoutine_ = {};
  if (btnDone) btnDone->SetActive(false);
  if (txtAutoClose) txtAutoClose->gameObject().SetActive(true);
}

void PupSelectLanguage::Update() {
  currentTime += time().deltaTime;
  const float autoClose = FirstRunAutoCloseSeconds(_player);
  if (txtAutoClose)
    txtAutoClose->text = TrFormat("language.auto_close", {Seconds(autoClose - currentTime)});
  if (!isSelected && currentTime > autoClose) Finish();
}

void PupSelectLanguage::OnSelectLanguage(int _lang) {
  if (finished_) return;
  // Only the first choice starts the delay; changing the choice afterwards does not push the done
  // button back.
  if (!isSelected)
    doneRoutine_ = StartRoutine(ShowAfter(FirstRunDoneDelaySeconds(_player), btnDone));
  isSelected = true;
  if (txtAutoClose) txtAutoClose->gameObject().SetActive(false);
  currentLanguage = _lang;
  if (!Languages) return;
  Transform& parent = Languages->transform();
  for (int i = 0; i < parent.childCount(); ++i)
    if (Image* bg = parent.GetChild(i)->gameObject().GetComponent<Image>())
      menu_layout::ShowMarked(*bg, i == _lang ? bgSelect : bgNormal, i == _lang);
}

void PupSelectLanguage::OnSaveLanguage() {
  if (finished_) return;
  if (PlayerModel* p = _player.get()) {
    p->chooseLang = true;
    Utility::SaveGameData(*p);
  }
  // With an empty list or an index outside it the language stays as it is, yet the pop-up still
  // finishes and the game goes on.
  if (currentLanguage >= 0 && currentLanguage < static_cast<int>(language.listLanguage.size())) {
    const std::string& name = language.listLanguage[currentLanguage].name;
    if (!Localization::Instance().SetLanguage(name))
      spdlog::warn("language \"{}\" has no texts; the current language stays", name);
  }
  Finish();
}

void PupSelectLanguage::Finish() {
  // The countdown keeps running through the hide animation, and a second tap on done can land
  // in it too: the game must go on only once.
  if (finished_) return;
  // Set before Hide and InitGame, so a call that comes back here from either of them stops at the
  // check above.
  finished_ = true;
  Hide();
  GoOn();
}

// ---- age ----------------------------------------------------------------------------------------

void PupAge::Awake() {
  PopupBase::Awake();
  // Set here and not in OnEnable, so an age already picked survives a reopening.
  currentAge = defaultAge;
}

void PupAge::OnEnable() {
  PopupBase::OnEnable();
  currentTime = 0;
  isSelected = false;
  finished_ = false;
  doneRoutine_ = {};
  if (btnDone) btnDone->SetActive(false);
  if (txtAutoClose) {
    // SetAge hides the text together with its parent box, so the same box has to come back here; a
    // text without a parent is switched by itself.
    GameObject* box = txtAutoClose->gameObject().parent();
    (box ? box : &txtAutoClose->gameObject())->SetActive(true);
  }
  if (nativeAds) menu_ads::SetNativeOpen(nativeAds.get());
  ShowAge();
}

void PupAge::OnDisable() {
  PopupBase::OnDisable();
  // Stops a pending ShowAfter, which could otherwise reveal the done button early in the next
  // showing.
  StopAllRoutines();
}

void PupAge::Update() {
  const float autoClose = FirstRunAutoCloseSeconds(_player);
  if (currentTime > autoClose) {
    Finish();
    return;
  }
  if (txtAutoClose)
    txtAutoClose->text = TrFormat(
        "age.auto_close", {std::to_string(static_cast<int>(std::floor(autoClose - currentTime)))});
  // A choice freezes the countdown unless ForceAutoClose is set; then SetAge puts it back to 0 and
  // it runs on from there.
  if (!isSelected || ForceAutoClose) currentTime += time().deltaTime;
}

void PupAge::SetAge(int offset) {
  if (finished_) return;
  if (!isSelected)
    doneRoutine_ = StartRoutine(ShowAfter(FirstRunDoneDelaySeconds(_player), btnDone));
  isSelected = true;
  if (ForceAutoClose) {
    currentTime = 0;
  } else if (txtAutoClose) {
    GameObject* box = txtAutoClose->gameObject().parent();
    (box ? box : &txtAutoClose->gameObject())->SetActive(false);
  }
  currentAge += offset;
  ShowAge();
}

void PupAge::ShowAge() {
  // The age may go one step past each bound: with the defaults, 13 still allows a step to 12,
  // shown as "<13", where the previous button turns off. Upwards, 36 shows ">35" and turns the
  // next button off.
  if (btnPre) btnPre->interactable = currentAge >= minAge;
  if (btnNext) btnNext->interactable = currentAge <= maxAge;
  if (!txtAge) return;
  if (currentAge < minAge)
    txtAge->text = "<" + std::to_string(minAge);
  else if (currentAge > maxAge)
    txtAge->text = ">" + std::to_string(maxAge);
  else
    txtAge->text = std::to_string(currentAge);
}

void PupAge::OnChooseAge() {
  if (finished_) return;
  if (PlayerModel* p = _player.get()) {
    p->chooseAge = true;
    Utility::SaveGameData(*p);
  }
  Finish();
}

void PupAge::Finish() {
  if (finished_) return;
  finished_ = true;
  Hide();
  GoOn();
}
