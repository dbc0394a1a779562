// Timed windowed runs and their screenshots, through the frontend and through the game binary.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <SDL2/SDL.h>

#include "frontend_fixture.h"

namespace {
// Drives windowed runs two ways: in process, where a fixture test opens the frontend, builds a
// small scene and lets RunWindowed or RunFrames draw it, and out of process, where the game binary
// runs under a shell and is judged by its exit code, its output and the files it leaves. The
// helpers read those files back, check a PNG header and turn a shell status into an exit code. The
// in-process tests share the fixture's engine and frontend, and they open the frontend before any
// frame is drawn or read.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, which the size check in ExpectPng then reports.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Signature, then the IHDR chunk's big-endian width and height.
void ExpectPng(const std::vector<uint8_t>& png, int width, int height) {
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 33 bytes are the 8-byte signature plus the whole IHDR chunk: 4 of length, 4 of type, 13 of
  // data and 4 of CRC. Stopping here keeps the reads below inside the buffer.
  ASSERT_GT(png.size(), 33u);
  EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
  // Width sits at 16, after the signature and the chunk's length and type. For 320 the bytes are
  // 00 00 01 40, so 1 << 8 | 0x40 gives 256 + 64.
  auto be32 = [&](size_t at) {
    return static_cast<int>(png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
  };
  EXPECT_EQ(be32(16), width);
  EXPECT_EQ(be32(20), height);
}

// std::system returns a wait status, not an exit code, so it has to be unpacked. A shell that did
// not exit normally gives -1, which matches none of the codes the tests expect.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST_F(FrontendTest, TimedRunEndsWithAPngOfItsLastFrame) {
  ASSERT_TRUE(Open());
  MakeCamera({0, 2, -6}, {0, 0.5f, 0});
  MakeSun({50, 30, 0});
  MakeShape(PrimitiveType::Box, {0, 0.5f, 0}, Vector3::one(), {0.9f, 0.1f, 0.1f, 1});
  std::filesystem::path shot = dir_ / "shot.png";
  std::ostringstream err;
  WindowedRun run;
  run.seconds = 0.25;
  run.screenshot = shot;
  EXPECT_EQ(RunWindowed(engine, *frontend, run, err), 0) << err.str();
  EXPECT_GE(engine.time().unscaledTime, 0.25f) << "real seconds of play";
  EXPECT_GT(engine.time().frameCount, 1);

  std::vector<uint8_t> png = ReadBytes(shot);
  ExpectPng(png, 320, 240);
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever channels the file stores, so the decoded bytes line up with
  // PixelImage::rgba.
  stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr) << "does not decode";
  PixelImage frame = frontend->ReadFrame();
  EXPECT_TRUE(std::equal(frame.rgba.begin(), frame.rgba.end(), pixels)) << "not the last frame";
  stbi_image_free(pixels);
}

// A frame drawn straight into the window is gone from it once shown; kept, it can be read after.
TEST_F(FrontendTest, AShownFrameIsReadOnlyWhenItWasKept) {
  ASSERT_TRUE(Open());
  MakeCamera({0, 2, -6}, {0, 0.5f, 0});
  MakeShape(PrimitiveType::Box, {0, 0.5f, 0}, Vector3::one(), {0.9f, 0.1f, 0.1f, 1});
  engine.RunFrames(1);
  PixelImage drawn = frontend->ReadFrame();
  ASSERT_EQ(drawn.width, 320);
  // Must come after the frame is drawn and before Present, or there is nothing left to compare
  // with.
  frontend->KeepFrame();
  frontend->Present();
  PixelImage kept = frontend->ReadFrame();
  EXPECT_EQ(kept.rgba, drawn.rgba) << "not the frame that was kept";

  // The scene has not changed, so this second frame should look like the first. Without KeepFrame,
  // reading nothing is as acceptable as reading that same picture.
  engine.RunFrames(1);
  frontend->Present();
  PixelImage shown = frontend->ReadFrame();
  EXPECT_TRUE(shown.rgba.empty() || shown.rgba == drawn.rgba) << "a stale or foreign picture";
}

TEST_F(FrontendTest, ScreenshotThatCannotBeWrittenFailsTheRun) {
  ASSERT_TRUE(Open());
  // The folder is never created, so the run itself can play its two frames and only the writing
  // fails.
  std::filesystem::path shot = dir_ / "missing-folder" / "shot.png";
  std::ostringstream err;
  WindowedRun run;
  run.frames = 2;
  run.screenshot = shot;
  EXPECT_EQ(RunWindowed(engine, *frontend, run, err), 1);
  EXPECT_NE(err.str().find("screenshot not written"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(shot));
  // A failed write must not leave a file with .part appended to the name either.
  EXPECT_FALSE(std::filesystem::exists(shot.string() + ".part"));
}

TEST_F(FrontendTest, GameBinaryPlaysInAWindowAndFallsBackWithoutOne) {
  // A sanitizer build's leak check cannot name what the display libraries leave behind once SDL
  // unloads them at exit; the game's own leaks are checked by the headless runs.
  std::string bin = std::string("ASAN_OPTIONS=detect_leaks=0 ") + STUNTLINE_BINARY;
  std::string data = (dir_ / "data").string();
  std::filesystem::path shot = dir_ / "game.png";
  std::string out = (dir_ / "out.txt").string();
  EXPECT_EQ(Shell(bin + " --seconds 0.5 --window 320x240 --screenshot " + shot.string() +
                  " --data-dir " + data + " >" + out + " 2>&1"),
            0)
      << ReadText(out);
  ExpectPng(ReadBytes(shot), 320, 240);

  // No display: one line saying so, the same exit code for a timed run, and no picture.
  std::string noDisplay =
      "env -u DISPLAY -u WAYLAND_DISPLAY " + bin + " --seconds 0.2 --data-dir " + data;
  // Only stdout is captured here, so the notice has to be printed there and not on stderr.
  EXPECT_EQ(Shell(noDisplay + " >" + out + " 2>/dev/null"), 0);
  std::string said = ReadText(out);
  EXPECT_NE(said.find("running headless"), std::string::npos) << said;
  // Playing on without a display is fine for a timed run, but a picture that was asked for cannot
  // be made, so the code becomes 1.
  EXPECT_EQ(Shell(noDisplay + " --screenshot " + (dir_ / "none.png").string() + " >/dev/null 2>&1"),
            1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.png"));
  // Bad options give 2, which tells them apart from a run that started and failed with 1.
  EXPECT_EQ(Shell(bin + " --headless --screenshot x.png >/dev/null 2>&1"), 2) << "contradictory";
  EXPECT_EQ(Shell(bin + " --window 10x10 --headless >/dev/null 2>&1"), 2) << "too small";
}

TEST_F(FrontendTest, ScreenSizeFollowsTheWindow) {
  ASSERT_TRUE(Open());
  GameObject* canvas = MakeCanvas();
  engine.RunFrames(1);
  SDL_SetWindowSize(frontend->window().handle(), 400, 300);
  // The new size may reach the engine some frames after the request, so this waits up to 30 rounds
  // of 10 ms, with a frame in each, and stops as soon as the width arrives.
  for (int i = 0; i < 30 && engine.application().screenWidth != 400; ++i) {
    SDL_Delay(10);
    engine.RunFrames(1);
  }
  EXPECT_EQ(engine.application().screenWidth, 400);
  EXPECT_EQ(engine.application().screenHeight, 300);
  Rect safe = engine.application().safeArea;
  EXPECT_EQ(safe.width, 400);
  PixelImage img = frontend->ReadFrame();
  EXPECT_EQ(img.width, 400);
  EXPECT_EQ(img.height, 300);
  EXPECT_EQ(UiRect(*canvas).size().x, 400) << "the canvas is sized to the new screen";
}
