#pragma once
// Input devices to the game: the left mouse button as UI pointer 0 (the player's finger), the
// keyboard and gamepads into the drive input, Esc / B / Start as the back button, window focus
// as pause, the close button as quit.
//
// Keys: arrows or W A S D (by position, so other layouts work) drive, Shift boosts, Space is
// the handbrake, Esc is back. Gamepads: right / left trigger throttle / brake, left stick or
// d-pad steer, A boost, X handbrake, B or Start back.

#include <vector>

#include "platform/app/drive_input.h"
#include "platform/core/math.h"

union SDL_Event;
struct _SDL_GameController;
class Engine;

// A point in window coordinates (screen points, origin top-left, y down) as a UI screen
// position (frame-buffer pixels, origin bottom-left, y up), at the centre of the pixel.
Vector2 WindowToUi(Vector2 window, int windowW, int windowH, int drawableW, int drawableH);

// What the driving devices hold right now, before they become one DriveInput.
struct DriveDevices {
  bool up = false, down = false, left = false, right = false;  // arrows or W S A D
  bool shift = false, space = false;
  float padThrottle = 0, padBrake = 0;  // triggers, [0, 1]
  float padSteer = 0;                   // left stick x, [-1, 1]
  bool padLeft = false, padRight = false, padBoost = false, padHandbrake = false;
};
DriveInput CombineDrive(const DriveDevices& d);  // keys and pads together; the stronger wins

// What the frontend itself is asked to do.
struct FrontendRequests {
  bool screenshot = false;   // F12
  bool toggleStats = false;  // F3
};

class InputRouter {
 public:
  ~InputRouter();

  // One event; sizes map mouse positions to the UI.
  void Handle(const SDL_Event& e, Engine& engine, int windowW, int windowH, int drawableW,
              int drawableH, FrontendRequests& requests);
  void SampleDrive(Engine& engine);  // devices now -> DriveControls(engine).input

 private:
  void SetPaused(Engine& engine, bool paused);
  void ReleasePointer(Engine& engine);

  std::vector<_SDL_GameController*> pads_;
  bool pointerDown_ = false;
  Vector2 pointerAt_;
  bool paused_ = false;
};
