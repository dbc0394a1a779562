/*
 * Moves the shown number toward the target by a share of the remaining gap each frame, fast at
 * first and slower near the end. To start from a given number, call SetShown, then SetValue, then
 * Play.
 */
#include "hud/score_txt_coin.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/game_object.h"
#include "platform/core/number_format.h"
#include "platform/ui/ui.h"

namespace {
constexpr float kSettle = 0.01f;  // closer than this to the target is the target
}

void ScoreTxtCoin::Awake() {
  _text = GetComponent<Text>();
  _audioSource = GetComponent<AudioSource>();
}

void ScoreTxtCoin::Start() {
  started_ = true;
  // A count asked for before the first frame keeps its own format.
  if (_animating) return;
  Format = "0";
  AutoPlay = false;
  Duration = duration;
}

void ScoreTxtCoin::SetValue(float target) {
  _targetValue = target;
  if (AutoPlay) Play();
}

void ScoreTxtCoin::SetShown(float value) {
  _value = value;
  Display();
}

void ScoreTxtCoin::Play() {
  _animating = std::fabs(_value - _targetValue) > kSettle;
}

std::string ScoreTxtCoin::FormatValue(float value) const {
  if (Format == "N0") return FormatN0(static_cast<double>(value));
  return Format0(value);
}

void ScoreTxtCoin::Update() {
  if (!_animating) return;
  // With Duration 10 and a frame of 0.02 s the step is 0.2, so 0 to 100 runs 20, 36, 48.8. The
  // clamp stops a long frame from overshooting.
  float step = std::clamp(Duration * time().deltaTime, 0.0f, 1.0f);
  _value += (_targetValue - _value) * step;
  if (std::fabs(_value - _targetValue) < kSettle) {
    // The approach alone would leave a remainder, so the last bit is snapped.
    _animating = false;
    _value = _targetValue;
  }
  Display();
}

void ScoreTxtCoin::Display() {
  std::string shown = FormatValue(_value);
  const std::string& displayed = _text ? _text->text : _tempText;
  // Frames that format to the same text stay silent.
  if (shown == displayed) return;
  _tempText = shown;
  if (_text) _text->text = shown;
  // A tick for every visible change of the number.
  if (_audioSource && _audioSource->clip()) _audioSource->PlayOneShot(_audioSource->clip());
}
