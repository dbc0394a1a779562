#pragma once
// CarInfo: the stat panel of the garage screen. Four bars and numbers (acceleration, top speed,
// grip, brakes: base stat plus the player's upgrades on that car), the name, the stars and the
// button that opens the upgrade state (only for an owned car).

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Button;
class Slider;
class Text;
class GameObject;
struct CarModel;

class CarInfo : public Component {
 public:
  static constexpr float kStatScale = 240;  // a stat of this value fills its bar

  Ref<Text> carName;
  Ref<GameObject> star;                       // its children are the star icons (Images)
  std::string starGold = "star_gold";         // sprite of a filled star
  std::string starWhite = "star_white";       // sprite of an empty star
  Color starGoldColor{1.0f, 0.75f, 0.1f, 1};  // the stars' tints (the sprites may be missing)
  Color starWhiteColor{0.35f, 0.36f, 0.4f, 1};
  Ref<Slider> speedSlider, accelSlider, brakeSlider, gripSlider;  // 0..1
  Ref<Text> speedTxt, accelTxt, brakeTxt, gripTxt;
  Ref<Button> btnUpgrade;  // opens the upgrade state

  void SetCarInfo(const CarModel& car);  // fill the panel; the bars tween over 0.8 s
  void Start() override;                 // bars start empty

 private:
  bool started_ = false;
};

float CarStat(const CarModel& car, int upgradeType);  // base + player's levels x gain
