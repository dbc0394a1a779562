#pragma once
// ScoreTxtCoin: a text that counts smoothly toward a target number, with a tick of its audio
// source for every visible change. TopRight uses it to animate coin additions; the time-up
// pop-up slows it down for its coin flight.

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

class AudioSource;
class Text;

class ScoreTxtCoin : public Component {
 public:
  // ---- settings --------------------------------------------------------------------------------
  float Duration = 10;       // approach rate per second
  bool AutoPlay = false;     // setting Value starts counting
  std::string Format = "0";  // "N0": German grouping ("12.345"); "0": plain whole number
  float duration = 10;       // what Duration starts as

  // ---- the number ------------------------------------------------------------------------------
  float Value() const { return _targetValue; }
  void SetValue(float target);  // new target; counts at once when AutoPlay is on
  void SetShown(float value);   // the number shown now (no counting)
  float Shown() const { return _value; }
  void Play();  // counts toward the target while they differ by more than 0.01
  bool animating() const { return _animating; }
  std::string FormatValue(float value) const;  // as Format writes it

  // ---- hooks -----------------------------------------------------------------------------------
  void Awake() override;   // takes the text and audio source of its object
  void Start() override;   // Format "0", AutoPlay off, Duration = duration
  void Update() override;  // one step of the count

 private:
  void Display();  // writes the shown value; a tick when the text changes

  Ref<Text> _text;
  Ref<AudioSource> _audioSource;
  float _value = 0;
  float _targetValue = 0;
  bool _animating = false;
  std::string _tempText;  // what was last displayed
  bool started_ = false;
};
