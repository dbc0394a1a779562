#include "garage/car_dressing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/catalog_records.h"
#include "game/data_manager.h"
#include "game/player_model.h"
#include "garage/garage_controller.h"
#include "garage/garage_util.h"
#include "level/level_controller.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"

namespace {

constexpr const char* kWheelAnchors[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
constexpr float kPi = 3.14159265f;

using Subs = std::vector<std::pair<Event<int32_t>*, SubscriptionId>>;

void Unsubscribe(Subs& subs) {
  for (auto& [event, id] : subs) event->Unsubscribe(id);
  subs.clear();
}

// Subscribes `handler` to `event` for as long as `owner` lives, kept in `subs` for OnDisable.
template <class Owner, class Handler>
void Listen(Subs& subs, Event<int32_t>& event, Owner* owner, Handler handler) {
  subs.push_back(
      {&event, event.Subscribe([owner, handler](int32_t id) { (owner->*handler)(id); }, owner)});
}

// The player's choices for a car, from whichever controller loads it (garage or level).
template <class Owner>
void ListenForCarLoads(Subs& subs, Owner* owner) {
  if (GarageController::Instance)
    Listen(subs, GarageController::OnCarLoaded, owner, &Owner::OnCarLoaded);
  if (LevelController::Instance)
    Listen(subs, LevelController::OnCarLoaded, owner, &Owner::OnCarLoaded);
}

void Paint(const Ref<MeshRenderer>& mesh, const CustomModel* item) {
  if (mesh && item) mesh->SetSharedMaterial(MakeBodyMaterial(*item), 0);
}

GameObject* Piece(GameObject& parent, const char* name, PrimitiveType shape, Vector3 size,
                  Vector3 position, Quaternion rotation, const MaterialPtr& material) {
  GameObject* g = parent.engine().CreateObject(name, &parent);
  g->transform().SetLocalPosition(position);
  g->transform().SetLocalRotation(rotation);
  auto* mesh = g->AddComponent<MeshRenderer>();
  mesh->primitive = shape;
  mesh->size = size;
  mesh->SetSharedMaterial(material);
  return g;
}

// Spokes in the wheel's face (the y-z plane), on both sides so the car needs no handedness.
void Spokes(GameObject& wheel, int count, float length, float thickness, float side, float twist,
            const MaterialPtr& metal) {
  for (int face = -1; face <= 1; face += 2)
    for (int i = 0; i < count; ++i) {
      const float angle = 360.0f * static_cast<float>(i) / static_cast<float>(count);
      const float a = angle * kPi / 180;
      const Vector3 centre{face * side, 0.5f * length * std::sin(a), 0.5f * length * std::cos(a)};
      const Quaternion turn = Quaternion::AngleAxis(-angle, Vector3::right()) *
                              Quaternion::AngleAxis(twist, Vector3::up());
      Piece(wheel, "Spoke", PrimitiveType::Box, {thickness, thickness, length}, centre, turn,
            metal);
    }
}

// A wheel set's model, built to the car's own tyre size: a tyre and a rim whose shape names the
// set, so sets differ at a glance.
void BuildWheelModel(GameObject& anchor, const CustomModel& item, float diameter, float width) {
  const WheelStyle& style = item.wheel;
  const float d =
      diameter *
      (std::isfinite(style.radiusFactor) && style.radiusFactor > 0 ? style.radiusFactor : 1);
  const float w =
      width * (std::isfinite(style.widthFactor) && style.widthFactor > 0 ? style.widthFactor : 1);
  GameObject* wheel = anchor.engine().CreateObject("Wheel", &anchor);
  const MaterialPtr rubber = MakeMaterial("WheelTyre", Color{0.1f, 0.1f, 0.1f, 1});
  const bool offroad = style.shape == "offroad";
  const MaterialPtr metal =
      MakeMaterial("WheelRim_" + style.shape,
                   offroad ? Color{0.25f, 0.25f, 0.27f, 1} : Color{0.78f, 0.8f, 0.83f, 1});
  metal->SetFloat("_Metallic", 0.8f);
  const Quaternion axle = Quaternion::AngleAxis(90, Vector3::forward());
  Piece(*wheel, "Tyre", PrimitiveType::Cylinder, {d, w, d}, {}, axle, rubber);
  const float rim = 0.68f * d;  // rim diameter inside the tyre wall
  const float face = 0.5f * w;  // where the rim face sits, each side
  const float bar = 0.07f * d;  // spoke thickness
  Piece(*wheel, "Hub", PrimitiveType::Cylinder, {0.22f * d, w * 1.02f, 0.22f * d}, {}, axle, metal);
  if (style.shape == "dish") {
    Piece(*wheel, "Dish", PrimitiveType::Cylinder, {rim, w * 1.01f, rim}, {}, axle, metal);
  } else if (style.shape == "mesh") {
    Spokes(*wheel, 10, rim, 0.5f * bar, face, 0, metal);
  } else if (style.shape == "split6") {
    Spokes(*wheel, 12, rim, 0.6f * bar, face, 0, metal);
  } else if (style.shape == "turbine") {
    Spokes(*wheel, 8, rim, bar, face, 35, metal);
  } else if (offroad) {
    Spokes(*wheel, 6, rim, 1.2f * bar, face, 0, metal);
    for (int i = 0; i < 10; ++i) {  // tread blocks around the tyre
      const float a = 2 * kPi * static_cast<float>(i) / 10;
      Piece(*wheel, "Lug", PrimitiveType::Box, {w * 1.05f, 0.08f * d, 0.12f * d},
            {0, 0.5f * d * std::sin(a), 0.5f * d * std::cos(a)},
            Quaternion::AngleAxis(-a * 180 / kPi, Vector3::right()), rubber);
    }
  } else {  // "spoke5" and any shape this build does not know
    Spokes(*wheel, 5, rim, bar, face, 0, metal);
  }
}

}  // namespace

std::shared_ptr<Material> MakeBodyMaterial(const CustomModel& item) {
  MaterialPtr m = MakeMaterial(item.Name.empty() ? "Body" : item.Name, item.Mat.color);
  m->texture = item.Mat.pattern;
  if (!item.Mat.pattern.empty()) m->SetColor("_PatternColor", item.Mat.patternColor);
  m->SetFloat("_Metallic", item.Mat.metallic);
  return m;
}

// ---- CarColor ----------------------------------------------------------------------------------

void CarColor::OnEnable() {
  if (AlwayLoadCurrent) ListenForCarLoads(subs_, this);
  Listen(subs_, GarageController::OnColorSelect, this, &CarColor::OnColorSelect);
}

void CarColor::OnDisable() {
  Unsubscribe(subs_);
}

void CarColor::OnCarLoaded(int32_t carId) {
  DataManager* data = GarageData();
  if (!data) return;
  const PlayerModel* player = GaragePlayer();
  const PlayerCar* record = player ? CarRecord(*player, carId) : nullptr;
  if (record && record->carCusom == CAR_CUSTOM::DECAL) return;  // the decal dresses the body
  if (record && record->color > 0) {
    if (const CustomModel* paint = data->GetColor(record->color)) {
      Paint(colorMesh, paint);
      return;
    }
  }
  Paint(colorMesh, data->BaseColor(carId));  // none: the template's own colour stays
}

void CarColor::OnColorSelect(int32_t colorId) {
  if (DataManager* data = GarageData()) Paint(colorMesh, data->GetColor(colorId));
}

// ---- CarDecal ----------------------------------------------------------------------------------

void CarDecal::OnEnable() {
  if (AlwayLoadCurrent) ListenForCarLoads(subs_, this);
  Listen(subs_, GarageController::OnDecalSelect, this, &CarDecal::OnDecalSelect);
}

void CarDecal::OnDisable() {
  Unsubscribe(subs_);
}

void CarDecal::OnCarLoaded(int32_t carId) {
  DataManager* data = GarageData();
  const PlayerModel* player = GaragePlayer();
  if (!data || !player) return;
  const PlayerCar* record = CarRecord(*player, carId);
  if (record && record->carCusom == CAR_CUSTOM::DECAL && record->decal > 0)
    Paint(decalMesh, data->GetDecal(record->decal));
}

void CarDecal::OnDecalSelect(int32_t decalId) {
  if (DataManager* data = GarageData()) Paint(decalMesh, data->GetDecal(decalId));
}

// ---- CarWheel ----------------------------------------------------------------------------------

void CarWheel::OnEnable() {
  // The wheel's order of subscription is kept: the garage's car load, its wheel choice, the level.
  if (GarageController::Instance) {
    Listen(subs_, GarageController::OnCarLoaded, this, &CarWheel::OnCarLoaded);
    Listen(subs_, GarageController::OnWheelSelect, this, &CarWheel::OnWheelSelect);
  }
  if (LevelController::Instance)
    Listen(subs_, LevelController::OnCarLoaded, this, &CarWheel::OnCarLoaded);
}

void CarWheel::OnDisable() {
  Unsubscribe(subs_);
}

void CarWheel::OnCarLoaded(int32_t) {
  DataManager* data = GarageData();
  if (!data) return;
  if (const CustomModel* wheel = data->CurrentWheel()) ChangeWheel(*wheel);
}

void CarWheel::OnWheelSelect(int32_t wheelId) {
  DataManager* data = GarageData();
  if (!data) return;
  if (const CustomModel* wheel = data->GetWheel(wheelId)) ChangeWheel(*wheel);
}

void CarWheel::ChangeWheel(const CustomModel& wheel) {
  for (const Ref<GameObject>& anchorRef : listWheels) {
    if (!anchorRef) continue;
    Transform* anchor = &anchorRef->transform();
    if (tyreDiameter_ <= 0) {  // the template's tyre sets the size every set scales from
      tyreDiameter_ = 0.66f, tyreWidth_ = 0.25f;
      if (Transform* tyre = anchor->Find("Tyre"))
        if (auto* mesh = tyre->gameObject().GetComponent<MeshRenderer>())
          tyreDiameter_ = mesh->size.x, tyreWidth_ = mesh->size.y;
      if (Transform* body = transform().Find("Body"))
        if (auto* mesh = body->gameObject().GetComponent<MeshRenderer>())
          bodyHalfWidth_ = 0.5f * mesh->size.x;
    }
    // Off at once so this frame already shows one wheel; freed at the end of the frame.
    for (int i = anchor->childCount() - 1; i >= 0; --i) {
      GameObject& old = anchor->GetChild(i)->gameObject();
      old.SetActive(false);
      engine().Destroy(&old);
    }
    GameObject& anchorObject = anchor->gameObject();
    GameObject* model = wheel.Source ? engine().Instantiate(wheel.Source, &anchorObject) : nullptr;
    if (model) {
      model->transform().SetLocalPosition({});
      model->transform().SetLocalRotation(Quaternion::identity());
    } else {
      BuildWheelModel(anchorObject, wheel, tyreDiameter_, tyreWidth_);
      // The car's box body covers its wheel centres: the model moves out along its axle until
      // the tyre's middle meets the body side, so the rim shows.
      const float x = anchor->localPosition().x;
      const float out = std::max(0.0f, bodyHalfWidth_ - std::fabs(x));
      if (Transform* model = anchor->Find("Wheel"))
        model->SetLocalPosition({x >= 0 ? out : -out, 0, 0});
    }
  }
}

void AttachCarDressing(GameObject& carRoot) {
  MeshRenderer* body = nullptr;
  if (Transform* t = carRoot.transform().Find("Body"))
    body = t->gameObject().GetComponent<MeshRenderer>();
  carRoot.AddComponent<CarColor>()->colorMesh = body;
  carRoot.AddComponent<CarDecal>()->decalMesh = body;  // a decal is a patterned finish of the body
  CarWheel* wheels = carRoot.AddComponent<CarWheel>();
  for (const char* name : kWheelAnchors)
    if (Transform* anchor = carRoot.transform().Find(name))
      wheels->listWheels.push_back(&anchor->gameObject());
}
