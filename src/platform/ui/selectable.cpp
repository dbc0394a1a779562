/*
 * Keeps the pressed, enabled and on/off state of clickable widgets and turns it into tints and
 * events. Pointer handlers feed the state, and permission is looked up at the time of each
 * question from the widget's flag and the canvas groups above, so it is not cached. Clicks need an
 * active, enabled component as well as that permission.
 */
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

// ---- Selectable --------------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
  return interactable && GroupsAllowInteraction(gameObject());
}

SelectionState Selectable::currentSelectionState() const {
  // Tested before the press, so a held widget that loses permission shows as disabled, and as
  // pressed again if permission returns during the hold.
  if (!IsInteractable()) return SelectionState::Disabled;
  return pointerDown_ ? SelectionState::Pressed : SelectionState::Normal;
}

Color Selectable::currentTint() const {
  if (transition == Transition::None) return Color::white();
  Color c = colors.normalColor;
  switch (currentSelectionState()) {
    case SelectionState::Pressed:
      c = colors.pressedColor;
      break;
    case SelectionState::Disabled:
      c = colors.disabledColor;
      break;
    case SelectionState::Normal:
      break;
  }
  return c * colors.colorMultiplier;
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
  pointerDown_ = false;
}

void Selectable::OnPointerDown(PointerEventData&) {
  // An assignment rather than a plain true: a press on a refused widget leaves no pressed state to
  // surface later.
  pointerDown_ = IsInteractable();
}

void Selectable::OnPointerUp(PointerEventData&) {
  pointerDown_ = false;
}

// ---- Button ------------------------------------------------------------------------------------

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Raise();
}

void Button::OnPointerClick(PointerEventData&) {
  Press();
}

// ---- Toggle ------------------------------------------------------------------------------------

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  if (Graphic* g = graphic.get()) g->SetEnabled(on);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  // The flag and the check mark are updated before the event, so a handler that reads isOn() sees
  // the new value.
  SetIsOnWithoutNotify(on);
  onValueChanged.Raise(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
  // Brings the check mark in line with the stored flag, without an event, since the graphic may
  // have been assigned after the flag was set.
  SetIsOnWithoutNotify(isOn_);
}
