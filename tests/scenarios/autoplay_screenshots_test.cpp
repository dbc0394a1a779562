// The real game in a window under Xvfb, played by the player bot, photographed at three moments:
// the garage, a level in the middle of the drive, the completion screen. Each picture must be
// drawn: many colours, the (red) car's paint near the middle (garage and level), and text pixels
// where the screen's biggest text is. With STUNTLINE_DOCS_SHOTS=<folder> the pictures are taken at
// 1280 x 720 and written there as garage.png, level.png and complete.png (the README's).

#include <algorithm>
#include <cstdlib>
#include <set>

#include "bot/player_bot.h"
#include "frontend/frontend_fixture.h"
#include "game/date_time.h"
#include "game/local_config.h"
#include "game/utility.h"
#include "garage/garage_controller.h"
#include "hud/dashboard_display.h"
#include "level/level_controller.h"
#include "platform/i18n/i18n.h"
#include "platform/prefs/sqlite_preference_store.h"
#include "platform/vehicle/vehicle.h"
#include "scenes/scene_registry.h"
#include "support/scratch_files.h"
#include "ui/ui_manager.h"

namespace {

constexpr const char* kAppId = "com.stuntline.autoplayshots";

bool Shown(const Ref<PopupBase>& popup) {
  PopupBase* p = popup.get();
  return p && p->isActiveAndEnabled() && !p->isShowing() && !p->isHiding();
}

Color PaintOf(GameObject* car) {
  Transform* body = car ? car->transform().Find("Body") : nullptr;
  MeshRenderer* r = body ? body->gameObject().GetComponent<MeshRenderer>() : nullptr;
  return r && r->sharedMaterial() ? r->sharedMaterial()->color : Color{0, 0, 0, 0};
}

class AutoplayScreenshots : public FrontendTest {
 protected:
  bool RunUntil(const std::function<bool()>& pred, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (pred()) return true;
      engine.RunFrames(1);
    }
    return pred();
  }

  // Pixels in the middle half of the picture that are the paint under some light: a multiple of
  // its colour, not too dark.
  static int PaintPixels(const PixelImage& img, Color paint) {
    const float c[3] = {paint.r * 255, paint.g * 255, paint.b * 255};
    const float cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    if (cc < 1) return 0;
    Rect middle{img.width * 0.25f, img.height * 0.2f, img.width * 0.5f, img.height * 0.6f};
    return Count(img, middle, [&](Rgb p) {
      const float k = (p.r * c[0] + p.g * c[1] + p.b * c[2]) / cc;
      if (k < 0.35f || k > 1.5f) return false;
      return std::abs(p.r - k * c[0]) < 24 && std::abs(p.g - k * c[1]) < 24 &&
             std::abs(p.b - k * c[2]) < 24;
    });
  }

  // The biggest text with something written under `root`, and how many of the pixels in its box
  // are its colour and how many are not (text is both, a filled box only one).
  static void TextPixels(const PixelImage& img, GameObject& root, int& inked, int& blank,
                         std::string& which) {
    Text* best = nullptr;
    for (Text* t : root.GetComponentsInChildren<Text>())
      if (!t->text.empty() && t->isActiveAndEnabled() &&
          (!best || t->EffectiveFontSize() > best->EffectiveFontSize()))
        best = t;
    inked = blank = 0;
    if (!best) return;
    which = best->text;
    Rect box = UiRect(best->gameObject()).worldRect();
    const Rgb ink{static_cast<int>(best->color.r * 255), static_cast<int>(best->color.g * 255),
                  static_cast<int>(best->color.b * 255)};
    inked = Count(img, box, [&](Rgb p) { return Near(p, ink, 60); });
    blank = Count(img, box, [&](Rgb p) { return !Near(p, ink, 60); });
  }

  static int Colours(const PixelImage& img) {
    std::set<uint32_t> seen;
    for (int y = 0; y < img.height; y += 2)
      for (int x = 0; x < img.width; x += 2) {
        const uint8_t* p = img.At(x, y);
        seen.insert(static_cast<uint32_t>(p[0] >> 3) << 10 | static_cast<uint32_t>(p[1] >> 3) << 5 |
                    static_cast<uint32_t>(p[2] >> 3));
      }
    return static_cast<int>(seen.size());
  }

  void CheckDrawn(const char* name, Color paint, GameObject* titled) {
    PixelImage img = frontend->ReadFrame();
    ASSERT_GT(img.width, 0) << name;
    EXPECT_GT(Colours(img), 40) << name << ": nearly one colour";
    if (paint.a > 0) {
      // A grey paint would match any grey road or wall.
      ASSERT_GT(std::max({paint.r, paint.g, paint.b}) - std::min({paint.r, paint.g, paint.b}), 0.3f)
          << name << ": the paint is no colour to look for";
      const int painted = PaintPixels(img, paint);
      EXPECT_GT(painted, img.width * img.height / 400) << name << ": the car's paint is not there";
    }
    if (titled) {
      int inked = 0, blank = 0;
      std::string which;
      TextPixels(img, *titled, inked, blank, which);
      EXPECT_GT(inked, 6) << name << ": no text pixels in \"" << which << "\"";
      EXPECT_GT(blank, 6) << name << ": \"" << which << "\" is a filled box";
    }
    if (const char* docs = std::getenv("STUNTLINE_DOCS_SHOTS")) {
      std::string error;
      EXPECT_TRUE(frontend->SaveScreenshot(
          std::filesystem::path(docs) / (std::string(name) + ".png"), error))
          << error;
    }
  }
};

TEST_F(AutoplayScreenshots, TheGarageALevelMidDriveAndTheCompletionScreenAreDrawn) {
  const bool docs = std::getenv("STUNTLINE_DOCS_SHOTS") != nullptr;
  testfiles::ScratchDir dir;
  SqlitePreferenceStore store(dir.path() / SqlitePreferenceStore::kFileName);
  engine.application().identifier = kAppId;
  Utility::Bind(&store, kAppId, dir.path());
  DateTime::SetClock([this] { return DateTime::FromSystemClock(engine.UtcNow()); });
  {  // a new player who owns the red car, so there is a paint to find in the pictures
    PlayerModel seed;
    seed.listCar.push_back(PlayerCar(2));
    seed.currentCar = 2;
    ASSERT_TRUE(Utility::SaveGameData(seed));
  }
  struct Unbind {
    ~Unbind() {
      DateTime::SetClock({});
      Utility::Unbind();
      Localization::Instance().SetLanguage(Localization::kEnglish);
    }
  } unbind;
  ASSERT_TRUE(Open(Defaults(), docs ? 1280 : 480, docs ? 720 : 270));
  RegisterStuntlineScenes(engine);
  engine.scenes().LoadSceneAsync(LocalConfig::sceneName[0], LoadSceneMode::Single);
  PlayerBotSettings settings;
  settings.levels = 1;  // it stops at the completion screen
  settings.adEvery = 0;
  settings.spendEvery = 0;
  settings.store = &store;
  settings.recordKey = kAppId;
  PlayerBot& bot = engine.AddSystem<PlayerBot>(engine, settings);

  // The garage, its stage car in place.
  ASSERT_TRUE(RunUntil(
      [] {
        return UIManager::Instance && Shown(UIManager::Instance->Garage) &&
               GarageController::Instance && GarageController::Instance->carInstance;
      },
      120));
  engine.RunFrames(3);
  CheckDrawn("garage", PaintOf(GarageController::Instance->carInstance.get()),
             &UIManager::Instance->Garage->gameObject());

  // Level 1, some seconds into the drive.
  ASSERT_TRUE(RunUntil(
      [] {
        LevelController* l = LevelController::Instance;
        return l && l->countTime && l->timeLevel > 4;
      },
      120));
  LevelController* level = LevelController::Instance;
  VehicleController* car = Vehicles(engine).playerVehicle();
  ASSERT_NE(car, nullptr);
  CheckDrawn("level", PaintOf(&car->gameObject()),
             level->dashboard ? &level->dashboard->gameObject() : nullptr);

  // The completion screen, its coins counted up.
  ASSERT_TRUE(RunUntil([] { return UIManager::Instance && Shown(UIManager::Instance->Complete); },
                       level->levelModel->levelTime + 30));
  engine.RunSeconds(2);
  ASSERT_TRUE(bot.done());
  ASSERT_EQ(bot.levels().size(), 1u);
  EXPECT_EQ(bot.levels()[0].result, "complete");
  CheckDrawn("complete", Color{0, 0, 0, 0}, &UIManager::Instance->Complete->gameObject());
}

}  // namespace
