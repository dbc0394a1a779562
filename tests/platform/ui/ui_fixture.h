#pragma once
// A headless engine with one 800 x 600 canvas at scale 1, and small builders for widgets.

#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "platform/core/core.h"
#include "platform/ui/ui.h"

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.application().SetScreenSize(800, 600);
    canvasObj = CreateUiObject(engine, "Canvas", nullptr);
    canvas = canvasObj->AddComponent<Canvas>();
  }

  // A rect placed by its lower-left corner in the parent (anchors and pivot at the lower left).
  GameObject* Box(const char* name, GameObject* parent, Rect r) {
    GameObject* g = CreateUiObject(engine, name, parent ? parent : canvasObj);
    RectTransform& rt = UiRect(*g);
    rt.SetAnchors({0, 0}, {0, 0});
    rt.SetPivot({0, 0});
    rt.SetAnchoredPosition({r.x, r.y});
    rt.SetSizeDelta({r.width, r.height});
    return g;
  }

  Image* Panel(const char* name, GameObject* parent, Rect r) {
    return Box(name, parent, r)->AddComponent<Image>();
  }

  // A button with an image and a click counter.
  Button* MakeButton(const char* name, GameObject* parent, Rect r, int* clicks) {
    GameObject* g = Box(name, parent, r);
    g->AddComponent<Image>();
    Button* b = g->AddComponent<Button>();
    if (clicks) b->onClick.Subscribe([clicks] { ++*clicks; });
    return b;
  }

  UiInput& ui() { return Ui(engine); }

  Engine engine;
  GameObject* canvasObj = nullptr;
  Canvas* canvas = nullptr;
};

inline void ExpectRect(Rect actual, Rect expected, float eps = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.width, expected.width, eps);
  EXPECT_NEAR(actual.height, expected.height, eps);
}
