// Devices to the game: mouse as the finger on the UI, keys and pads as the drive input, window
// events as pause, back and quit.

#include <SDL2/SDL.h>

#include "frontend/input.h"
#include "frontend_fixture.h"

namespace {
void Push(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void PushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  Push(e);
}

void PushKey(SDL_Scancode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = key;
  e.key.state = SDL_PRESSED;
  Push(e);
}

void PushWindow(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  Push(e);
}
}  // namespace

TEST(WindowToUi, FlipsYAndScalesToTheDrawable) {
  struct Case {
    Vector2 window;
    int ww, wh, dw, dh;
    Vector2 ui;
  } cases[] = {
      {{0, 0}, 320, 240, 320, 240, {0.5f, 239.5f}},      // top-left pixel
      {{319, 239}, 320, 240, 320, 240, {319.5f, 0.5f}},  // bottom-right pixel
      {{0, 0}, 640, 360, 1280, 720, {1, 719}},           // HiDPI: two pixels a point
      {{320, 180}, 640, 360, 1280, 720, {641, 359}},
  };
  for (const Case& c : cases) {
    Vector2 ui = WindowToUi(c.window, c.ww, c.wh, c.dw, c.dh);
    EXPECT_FLOAT_EQ(ui.x, c.ui.x) << c.window.x << "," << c.window.y;
    EXPECT_FLOAT_EQ(ui.y, c.ui.y) << c.window.x << "," << c.window.y;
  }
}

TEST(CombineDrive, KeysAndPadsMakeOneInput) {
  DriveDevices idle;
  DriveDevices keys;
  keys.up = keys.left = keys.shift = true;
  DriveDevices both = keys;
  both.right = true;  // left and right together cancel
  DriveDevices pad;
  pad.padThrottle = 0.4f;
  pad.padBrake = 1.5f;  // a driver reporting past full travel
  pad.padSteer = 0.3f;
  pad.padHandbrake = true;
  DriveDevices mixed = pad;
  mixed.up = true;     // a key beats a half-pressed trigger
  mixed.right = true;  // and a full key turn beats a small stick turn
  struct Case {
    const char* name;
    DriveDevices in;
    DriveInput out;
  } cases[] = {
      {"idle", idle, {0, 0, 0, false, false}},      {"keys", keys, {1, 0, -1, true, false}},
      {"left+right", both, {1, 0, 0, true, false}}, {"pad", pad, {0.4f, 1, 0.3f, false, true}},
      {"mixed", mixed, {1, 1, 1, false, true}},
  };
  for (const Case& c : cases) {
    DriveInput d = CombineDrive(c.in);
    EXPECT_FLOAT_EQ(d.throttle, c.out.throttle) << c.name;
    EXPECT_FLOAT_EQ(d.brake, c.out.brake) << c.name;
    EXPECT_FLOAT_EQ(d.steer, c.out.steer) << c.name;
    EXPECT_EQ(d.boost, c.out.boost) << c.name;
    EXPECT_EQ(d.handbrake, c.out.handbrake) << c.name;
  }
}

TEST_F(FrontendTest, MouseClicksAButtonWhereItIsDrawn) {
  ASSERT_TRUE(Open());
  GameObject* canvas = MakeCanvas();
  int clicks = 0;
  // High on the screen: a mapping that forgets to flip y lands low and misses.
  GameObject* g = Box(canvas, {20, 150, 80, 60}, "Play");
  g->AddComponent<Image>();
  g->AddComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
  engine.RunFrames(1);
  Vector2 centre = ScreenCenter(UiRect(*g));  // (60, 180) on the canvas
  int wx = static_cast<int>(centre.x), wy = 240 - static_cast<int>(centre.y);

  PushMouse(SDL_MOUSEBUTTONDOWN, wx, wy);
  PushMouse(SDL_MOUSEBUTTONUP, wx, wy);
  engine.RunFrames(1);
  EXPECT_EQ(clicks, 1);

  PushMouse(SDL_MOUSEBUTTONDOWN, wx, 240 - wy);  // the mirror image: empty canvas
  PushMouse(SDL_MOUSEBUTTONUP, wx, 240 - wy);
  engine.RunFrames(1);
  EXPECT_EQ(clicks, 1);

  // Pressed, then dragged off: a drag, not a click.
  PushMouse(SDL_MOUSEBUTTONDOWN, wx, wy);
  PushMouse(SDL_MOUSEMOTION, wx + 150, wy);
  PushMouse(SDL_MOUSEBUTTONUP, wx + 150, wy);
  engine.RunFrames(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(Ui(engine).IsPointerDown(0));
}

TEST_F(FrontendTest, WindowEventsReachTheGame) {
  FrontendOptions o = Defaults();
  o.screenshotDir = dir_;
  ASSERT_TRUE(Open(o));
  std::vector<bool> pauses;
  engine.application().onPause = [&](bool paused) { pauses.push_back(paused); };
  int backs = 0;
  DriveControls(engine).onBack.Subscribe([&] { ++backs; });

  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindow(SDL_WINDOWEVENT_MINIMIZED);  // the same pause: told once
  PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushKey(SDL_SCANCODE_ESCAPE);
  PushKey(SDL_SCANCODE_F3);
  PushKey(SDL_SCANCODE_F12);
  engine.RunFrames(1);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(backs, 1);
  EXPECT_TRUE(frontend->showStats);
  int pngs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    pngs += entry.path().extension() == ".png";
  EXPECT_EQ(pngs, 1) << "F12 saves one picture into the data folder";

  EXPECT_FALSE(engine.application().quitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  engine.RunFrames(1);
  EXPECT_TRUE(engine.application().quitRequested());
}
