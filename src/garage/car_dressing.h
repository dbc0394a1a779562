#pragma once
// The three components every car model carries to dress itself: the body paint (CarColor), the
// body decal (CarDecal) and the wheel set (CarWheel). In the garage they follow the showroom's
// events; in a level they answer the level controller's car-loaded event with the stored choice.
// Each subscribes when enabled and removes exactly what it added when disabled.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

class GameObject;
class Material;
class MeshRenderer;
class Transform;
struct CustomModel;

// The render material a paint or a decal entry puts on a car body. A decal is a pattern drawn
// over the body colour: Material::texture holds the pattern name ("stripes", "flames",
// "number", ...) and the named colour "_PatternColor" its ink; "_Metallic" the sheen.
std::shared_ptr<Material> MakeBodyMaterial(const CustomModel& item);

class CarColor : public Component {
 public:
  Ref<MeshRenderer> colorMesh;   // the body renderer whose material is the paint
  bool AlwayLoadCurrent = true;  // dress the model from the save record when a car is loaded

  void OnCarLoaded(int32_t carId);      // stored paint, or the base paint; nothing under a decal
  void OnColorSelect(int32_t colorId);  // show that paint
  void OnEnable() override;             // subscribes
  void OnDisable() override;            // unsubscribes

 private:
  std::vector<std::pair<Event<int32_t>*, SubscriptionId>> subs_;
};

class CarDecal : public Component {
 public:
  Ref<MeshRenderer> decalMesh;   // the renderer whose material is the decal
  bool AlwayLoadCurrent = true;  // dress the model from the save record when a car is loaded

  void OnCarLoaded(int32_t carId);      // the stored decal when the car shows one
  void OnDecalSelect(int32_t decalId);  // show that decal
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::pair<Event<int32_t>*, SubscriptionId>> subs_;
};

class CarWheel : public Component {
 public:
  std::vector<Ref<GameObject>> listWheels;  // wheel anchors; each holds one wheel model child

  void OnCarLoaded(int32_t carId);             // the current wheel set
  void OnWheelSelect(int32_t wheelId);         // show that wheel set
  void ChangeWheel(const CustomModel& wheel);  // every anchor: old model out, new model in
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<std::pair<Event<int32_t>*, SubscriptionId>> subs_;
  float tyreDiameter_ = 0;  // of the template's own tyre, taken before the first change
  float tyreWidth_ = 0;
  float bodyHalfWidth_ = 0;  // of the car's body box; 0 when it has none
};

void AttachCarDressing(GameObject& carRoot);  // the three components, wired to the car's parts
