/*
 * Fills a car's stat panel from its base values and the player's upgrade levels. SetCarInfo runs
 * Start first, then takes each stat from CarStat and gives it to a bar tween and a number text.
 * The name, upgrade button and stars are set directly after that.
 */
#include "garage/car_info.h"

#include "game/catalog_records.h"
#include "game/player_model.h"
#include "garage/garage_util.h"
#include "platform/core/game_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

// With a base of 100, level 3 and a gain of 5 the result is 115. Without a player the level is 0,
// so the base stands alone.
float CarStat(const CarModel& car, int upgradeType) {
  const PlayerModel* player = GaragePlayer();
  float base = 0;
  int level = 0;
  switch (static_cast<UPGRADE_TYPE>(upgradeType)) {
    case UPGRADE_TYPE::ACCEL:
      base = car.accel, level = player ? player->GetLevelAccel(car.carId) : 0;
      break;
    case UPGRADE_TYPE::SPEED:
      base = car.speed, level = player ? player->GetLevelSpeed(car.carId) : 0;
      break;
    case UPGRADE_TYPE::GRIP:
      base = car.grid, level = player ? player->GetLevelGrip(car.carId) : 0;
      break;
    case UPGRADE_TYPE::BRAKE:
      base = car.brake, level = player ? player->GetLevelBrake(car.carId) : 0;
      break;
  }
  // The upgrade type is also the index into car.upgrades, so that list must follow the enum's
  // values. A type beyond its end, or a negative one turned into a huge size_t, gets a gain of 0.
  const size_t i = static_cast<size_t>(upgradeType);
  const float gain = i < car.upgrades.size() ? car.upgrades[i].baseValue : 0;
  return base + static_cast<float>(level) * gain;
}

void CarInfo::Start() {
  // Runs once, so a Start that comes after SetCarInfo does not empty bars already filling.
  if (started_) return;
  started_ = true;
  for (const Ref<Slider>& s : {speedSlider, accelSlider, brakeSlider, gripSlider})
    if (s) s->SetValue(0);
}

void CarInfo::SetCarInfo(const CarModel& car) {
  Start();  // the first fill always rises from empty, even when it comes before Start
  const struct {
    UPGRADE_TYPE type;
    Ref<Slider> slider;
    Ref<Text> text;
  } rows[] = {{UPGRADE_TYPE::ACCEL, accelSlider, accelTxt},
              {UPGRADE_TYPE::SPEED, speedSlider, speedTxt},
              {UPGRADE_TYPE::GRIP, gripSlider, gripTxt},
              {UPGRADE_TYPE::BRAKE, brakeSlider, brakeTxt}};
  for (const auto& row : rows) {
    const float value = CarStat(car, static_cast<int>(row.type));
    if (Slider* s = row.slider.get()) {
      Tweens(engine()).KillTarget(s);  // a refill starts from where the bar is now
      // The slider is the tween's target, which lets the KillTarget above find it on the next
      // refill. A stat of 120 fills half the bar.
      Tweens(engine())
          .To([s] { return s->value(); }, [s](float v) { s->SetValue(v); }, value / kStatScale,
              0.8f)
          .SetTarget(s)
          .SetUpdate(true);
    }
    if (row.text) row.text->text = PlainNumber(value);
  }
  if (carName) carName->text = ToUpper(car.carName);
  const PlayerModel* player = GaragePlayer();
  SetShown(btnUpgrade, player && player->HasCar(car.carId));
  // Child order decides the fill: with car.star at 3, children 0 to 2 are gold and the rest white.
  if (Transform* stars = star ? &star->transform() : nullptr)
    for (int i = 0; i < stars->childCount(); ++i)
      if (auto* img = stars->GetChild(i)->gameObject().GetComponent<Image>())
        img->sprite = i < car.star ? starGold : starWhite,
        img->color = i < car.star ? starGoldColor : starWhiteColor;
}
