#include "hud/dashboard_position.h"

#include <cmath>

#include "game/game_controller.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace {
constexpr float kWideAspect = 1.7f;  // narrower screens get smaller controls
constexpr float kNarrowScale = 0.7f;
}  // namespace

Vector3 DashboardPosition::SideScale(Vector3 scale, PlayerModel::DriveDirect rtl) {
  float x = std::fabs(scale.x);
  return {rtl == PlayerModel::DriveDirect::Right ? -x : x, std::fabs(scale.y), 1};
}

bool DashboardPosition::IsNarrow(float width, float height) {
  return height > 0 && width / height < kWideAspect;
}

void DashboardPosition::Start() {
  if (GameController::Instance) ChangePosition(GameController::Instance->_player.driveDirect);
}

void DashboardPosition::ChangePosition(PlayerModel::DriveDirect rtl) {
  if (!ControlGroup) return;
  Transform& group = ControlGroup->transform();
  group.SetLocalScale(SideScale(group.localScale(), rtl));
  // The group is mirrored as a whole; each control inside is mirrored back so that it reads
  // the right way round.
  for (int i = 0; i < group.childCount(); ++i) {
    Transform* child = group.GetChild(i);
    child->SetLocalScale(SideScale(child->localScale(), rtl));
  }
  const Application& app = engine().application();
  if (!IsNarrow(static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight))) return;
  // Smaller, and still drawn the right way round inside a mirrored group.
  for (int i = 0; i < group.childCount(); ++i)
    group.GetChild(i)->SetLocalScale(SideScale({kNarrowScale, kNarrowScale, 1}, rtl));
}
