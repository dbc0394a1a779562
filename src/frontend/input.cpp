/*
 * Turns SDL events and polled device state into engine input along two paths. Handle takes one
 * event at a time and deals with what happens once: presses, pause, back, quit, pads coming and
 * going. SampleDrive instead reads what is held at the moment of the call and replaces the drive
 * input with it. The two meet in the list of open pads, which Handle maintains and SampleDrive
 * reads. SDL refreshes its key state while events are pumped, so sampling belongs after the
 * frame's events.
 */
#include "frontend/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace {
constexpr int kFinger = 0;               // the UI pointer the mouse plays
constexpr float kStickDeadZone = 0.15f;  // of full travel

float Axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
  // SDL axes run from -32768 to 32767, so full left comes out a hair below -1; DeadZone and
  // CombineDrive both cap it.
  return static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
}

// Past the dead zone the stick uses its whole range again, so small steering stays possible.
float DeadZone(float v) {
  float a = std::fabs(v);
  if (a <= kStickDeadZone) return 0;
  // A reading of -0.575 becomes (0.575 - 0.15) / 0.85 = 0.5, and copysign makes it -0.5 again.
  return std::copysign(std::min(1.0f, (a - kStickDeadZone) / (1 - kStickDeadZone)), v);
}
}  // namespace

Vector2 WindowToUi(Vector2 window, int windowW, int windowH, int drawableW, int drawableH) {
  // A window with no size gets scale 1 instead of a division by zero.
  float sx = windowW > 0 ? static_cast<float>(drawableW) / static_cast<float>(windowW) : 1.0f;
  float sy = windowH > 0 ? static_cast<float>(drawableH) / static_cast<float>(windowH) : 1.0f;
  // With an 800 x 600 window on a 1600 x 1200 drawable, the window's (0, 0) maps to (1, 1199).
  return {(window.x + 0.5f) * sx, static_cast<float>(drawableH) - (window.y + 0.5f) * sy};
}

DriveInput CombineDrive(const DriveDevices& d) {
  DriveInput in;
  in.throttle = std::max(d.up ? 1.0f : 0.0f, std::clamp(d.padThrottle, 0.0f, 1.0f));
  in.brake = std::max(d.down ? 1.0f : 0.0f, std::clamp(d.padBrake, 0.0f, 1.0f));
  // Opposite directions held together cancel to 0, which leaves the steering to the stick.
  float keys = (d.right || d.padRight ? 1.0f : 0.0f) - (d.left || d.padLeft ? 1.0f : 0.0f);
  float stick = std::clamp(d.padSteer, -1.0f, 1.0f);
  // On a tie the keys win: right key against a stick at full left steers right.
  in.steer = std::fabs(keys) >= std::fabs(stick) ? keys : stick;
  in.boost = d.shift || d.padBoost;
  in.handbrake = d.space || d.padHandbrake;
  return in;
}

InputRouter::~InputRouter() {
  for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
}

void InputRouter::SetPaused(Engine& engine, bool paused) {
  // Losing focus and being minimised can both arrive for one departure; only a real change reaches
  // onPause.
  if (paused == paused_) return;
  paused_ = paused;
  Application& app = engine.application();
  if (app.onPause) app.onPause(paused);
}

void InputRouter::ReleasePointer(Engine& engine) {
  if (!pointerDown_) return;
  pointerDown_ = false;
  // Focus events carry no position, so the press ends at the last one recorded.
  if (auto* ui = engine.GetSystem<UiInput>()) ui->PointerUp(pointerAt_, kFinger);
}

void InputRouter::Handle(const SDL_Event& e, Engine& engine, int windowW, int windowH,
                         int drawableW, int drawableH, FrontendRequests& requests) {
  auto toUi = [&](int x, int y) {
    return WindowToUi({static_cast<float>(x), static_cast<float>(y)}, windowW, windowH, drawableW,
                      drawableH);
  };
  switch (e.type) {
    case SDL_QUIT:
      engine.application().Quit();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        ReleasePointer(engine);  // a press must not stay held while the player is away
        SetPaused(engine, true);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED) {
        SetPaused(engine, false);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      pointerAt_ = toUi(e.button.x, e.button.y);
      pointerDown_ = true;
      if (auto* ui = engine.GetSystem<UiInput>()) ui->PointerDown(pointerAt_, kFinger);
      break;
    case SDL_MOUSEMOTION:
      // Motion counts only during a press, as a finger does; hovering is not reported.
      if (!pointerDown_) break;
      pointerAt_ = toUi(e.motion.x, e.motion.y);
      if (auto* ui = engine.GetSystem<UiInput>()) ui->PointerMove(pointerAt_, kFinger);
      break;
    case SDL_MOUSEBUTTONUP:
      // After ReleasePointer has ended a press, the late button-up is dropped here, so the UI sees
      // no second PointerUp.
      if (e.button.button != SDL_BUTTON_LEFT || !pointerDown_) break;
      pointerAt_ = toUi(e.button.x, e.button.y);
      pointerDown_ = false;
      if (auto* ui = engine.GetSystem<UiInput>()) ui->PointerUp(pointerAt_, kFinger);
      break;
    case SDL_KEYDOWN:
      // Holding Esc raises onBack once, not at the key repeat rate.
      if (e.key.repeat) break;
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
          e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
        DriveControls(engine).onBack.Raise();
      if (e.key.keysym.scancode == SDL_SCANCODE_F3) requests.toggleStats = true;
      if (e.key.keysym.scancode == SDL_SCANCODE_F12) requests.screenshot = true;
      break;
    case SDL_CONTROLLERDEVICEADDED:  // also sent at start for pads already plugged in
      // Here `which` is a device index; in the removal event it is an instance id, hence the
      // different lookup there.
      if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) {
        // Opening a pad that is already open returns the same pointer with its reference count
        // raised.
        if (std::find(pads_.begin(), pads_.end(), p) == pads_.end()) {
          pads_.push_back(p);
          spdlog::info("frontend: gamepad connected: {}",
                       SDL_GameControllerName(p) ? SDL_GameControllerName(p) : "?");
        } else {
          SDL_GameControllerClose(p);  // opened twice: keep one reference
        }
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto it = pads_.begin(); it != pads_.end(); ++it)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
          SDL_GameControllerClose(*it);
          // Erasing invalidates the iterator, so the loop must end right after it.
          pads_.erase(it);
          break;
        }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B ||
          e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
        DriveControls(engine).onBack.Raise();
      break;
    default:
      break;
  }
}

void InputRouter::SampleDrive(Engine& engine) {
  DriveDevices d;
  const Uint8* k = SDL_GetKeyboardState(nullptr);
  d.up = k[SDL_SCANCODE_UP] || k[SDL_SCANCODE_W];
  d.down = k[SDL_SCANCODE_DOWN] || k[SDL_SCANCODE_S];
  d.left = k[SDL_SCANCODE_LEFT] || k[SDL_SCANCODE_A];
  d.right = k[SDL_SCANCODE_RIGHT] || k[SDL_SCANCODE_D];
  d.shift = k[SDL_SCANCODE_LSHIFT] || k[SDL_SCANCODE_RSHIFT];
  d.space = k[SDL_SCANCODE_SPACE];
  for (SDL_GameController* p : pads_) {
    d.padThrottle = std::max(d.padThrottle, Axis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    d.padBrake = std::max(d.padBrake, Axis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    float steer = DeadZone(Axis(p, SDL_CONTROLLER_AXIS_LEFTX));
    // Among several pads the stick pushed furthest steers; on a tie the earlier pad in the list
    // keeps it.
    if (std::fabs(steer) > std::fabs(d.padSteer)) d.padSteer = steer;
    d.padLeft = d.padLeft || SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    d.padRight = d.padRight || SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    d.padBoost = d.padBoost || SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_A);
    d.padHandbrake = d.padHandbrake || SDL_GameControllerGetButton(p, SDL_CONTROLLER_BUTTON_X);
  }
  // The whole input is overwritten, so letting go of everything brings it back to zero.
  DriveControls(engine).input = CombineDrive(d);
}
