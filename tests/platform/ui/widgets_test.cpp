#include <cmath>
#include <limits>
#include <vector>

#include "ui_fixture.h"

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

using UiWidgetsTest = UiFixture;

TEST_F(UiWidgetsTest, SliderClampsAndRounds) {
  auto* slider = Box("Volume", nullptr, {0, 0, 100, 20})->AddComponent<Slider>();
  slider->SetMaxValue(10);
  struct Case {
    bool whole;
    float in, out;
  } cases[] = {{false, 15, 10}, {false, -3, 0},  {false, 4.25f, 4.25f}, {false, kNaN, 0},
               {true, 3.6f, 4}, {true, 3.4f, 3}, {true, 9.7f, 10},      {true, 12, 10}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << (c.whole ? " whole" : ""));
    slider->SetWholeNumbers(c.whole);
    slider->SetValue(c.in);
    EXPECT_EQ(slider->value(), c.out);
  }

  int notified = 0;
  float last = -1;
  slider->onValueChanged.Subscribe([&](float v) {
    ++notified;
    last = v;
  });
  slider->SetWholeNumbers(false);
  slider->SetValue(5);
  slider->SetValue(5);  // no change, no notice
  slider->SetValueWithoutNotify(6);
  EXPECT_EQ(notified, 1);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.6f);
  slider->SetMaxValue(4);  // a shrinking range pulls the value in and says so
  EXPECT_EQ(slider->value(), 4);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(last, 4);
  slider->SetMinValue(4);  // empty range: normalized is 0, never NaN
  EXPECT_EQ(slider->normalizedValue(), 0);
}

TEST_F(UiWidgetsTest, SliderFollowsThePointer) {
  GameObject* root = Box("Slider", nullptr, {100, 100, 400, 20});
  root->AddComponent<Image>();
  auto* slider = root->AddComponent<Slider>();
  GameObject* fillArea = CreateUiObject(engine, "Fill Area", root);
  UiRect(*fillArea).SetAnchors({0, 0}, {1, 1});
  UiRect(*fillArea).SetSizeDelta({0, 0});
  GameObject* fill = CreateUiObject(engine, "Fill", fillArea);
  UiRect(*fill).SetAnchors({0, 0}, {1, 1});
  UiRect(*fill).SetSizeDelta({0, 0});
  slider->fillRect = &UiRect(*fill);
  slider->SetMaxValue(10);

  ui().PointerDown({400, 110});  // three quarters along
  EXPECT_FLOAT_EQ(slider->value(), 7.5f);
  EXPECT_FLOAT_EQ(UiRect(*fill).anchorMax().x, 0.75f);
  ExpectRect(UiRect(*fill).worldRect(), {100, 100, 300, 20});
  ui().PointerMove({203, 110});  // the slider drags from the first pixel
  EXPECT_NEAR(slider->value(), 2.575f, 1e-4f);
  ui().PointerMove({0, 110});  // beyond the end: clamped
  EXPECT_EQ(slider->value(), 0);
  ui().PointerUp({0, 110});

  slider->direction = SliderDirection::RightToLeft;
  slider->SetWholeNumbers(true);
  ui().ClickAt({400, 110});
  EXPECT_EQ(slider->value(), 2);  // 2.5 measured from the right, rounded half to even
  EXPECT_FLOAT_EQ(UiRect(*fill).anchorMin().x, 0.8f);

  slider->interactable = false;
  ui().ClickAt({150, 110});
  EXPECT_EQ(slider->value(), 2);
}

TEST_F(UiWidgetsTest, ImageFillAmountIsClamped) {
  auto* bar = Panel("Bar", nullptr, {0, 0, 300, 20});
  bar->type = ImageType::Filled;
  bar->fillMethod = FillMethod::Horizontal;
  struct Case {
    float in, out;
  } cases[] = {{0.3f, 0.3f}, {1.5f, 1}, {-0.2f, 0}, {kNaN, 0}, {INFINITY, 1}, {1, 1}};
  for (auto& c : cases) {
    bar->SetFillAmount(c.in);
    EXPECT_EQ(bar->fillAmount(), c.out) << c.in;
  }

  ui().SetSpriteSize("car_thumb", {256, 128});
  bar->sprite = "car_thumb";
  bar->SetNativeSize();
  EXPECT_EQ(UiRect(bar->gameObject()).size(), (Vector2{256, 128}));
  bar->sprite = "unknown";
  bar->SetNativeSize();  // nothing known: the size stays
  EXPECT_EQ(UiRect(bar->gameObject()).size(), (Vector2{256, 128}));
}

TEST_F(UiWidgetsTest, TextEstimatesAndBestFit) {
  auto* label = Box("Label", nullptr, {0, 0, 100, 40})->AddComponent<Text>();
  label->text = "HELLO WORLD";
  label->fontSize = 20;
  EXPECT_EQ(label->EffectiveFontSize(), 20);
  label->resizeTextForBestFit = true;
  EXPECT_EQ(label->EffectiveFontSize(), 16);  // 11 glyphs of 0.55 em fit 100 units up to 16
  label->text = "\xC3\x84\xC3\x96\xC3\x9C";   // three code points, six bytes
  label->resizeTextForBestFit = false;
  EXPECT_FLOAT_EQ(label->preferredWidth(), 3 * 20 * 0.55f);
  label->text = "a\nbb";
  EXPECT_FLOAT_EQ(label->preferredHeight(), 2 * 20 * 1.15f);
}

// A horizontal list: a 400 x 100 viewport at (200, 250) over 1200 units of content.
class UiScrollTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    GameObject* view = Box("Viewport", nullptr, {200, 250, 400, 100});
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    scroll = view->AddComponent<ScrollRect>();
    scroll->vertical = false;
    GameObject* c = CreateUiObject(engine, "Content", view);
    content = &UiRect(*c);
    content->SetAnchors({0, 0}, {0, 1});
    content->SetPivot({0, 0.5f});
    content->SetSizeDelta({1200, 0});
    scroll->content = content;
    for (int i = 0; i < 6; ++i) MakeButton("Item", c, {i * 200.0f, 0, 180, 100}, &clicks);
    scroll->onValueChanged.Subscribe([this](Vector2 v) { changes.push_back(v.x); });
    engine.RunFrames(1);
  }

  // Drags by `dx` in 20-unit steps, one frame per step, as a finger does.
  void DragFrames(Vector2 from, float dx) {
    ui().PointerDown(from);
    engine.RunFrames(1);
    int steps = static_cast<int>(std::fabs(dx) / 20);
    for (int i = 1; i <= steps; ++i) {
      ui().PointerMove({from.x + dx * static_cast<float>(i) / static_cast<float>(steps), from.y});
      engine.RunFrames(1);
    }
    ui().PointerUp({from.x + dx, from.y});
  }

  float x() const { return content->anchoredPosition().x; }

  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  int clicks = 0;
  std::vector<float> changes;
};

TEST_F(UiScrollTest, NormalizedPositionMapsTheHiddenLength) {
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);
  scroll->SetHorizontalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(x(), -800);
  scroll->SetNormalizedPosition({0.25f, 0.5f});  // vertical has nothing hidden: unchanged
  EXPECT_FLOAT_EQ(x(), -200);
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
  EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.25f);
  engine.RunFrames(1);
  ASSERT_FALSE(changes.empty());
  EXPECT_FLOAT_EQ(changes.back(), 0.25f);
  EXPECT_EQ(scroll->velocity, Vector2{});

  // Content no wider than the view keeps its place whatever is asked.
  content->SetSizeDelta({300, 0});
  scroll->SetHorizontalNormalizedPosition(0);
  float before = x();
  scroll->SetHorizontalNormalizedPosition(0.7f);
  EXPECT_FLOAT_EQ(x(), before);
}

TEST_F(UiScrollTest, DragMovesContentThenInertiaStops) {
  DragFrames({500, 300}, -200);  // starts on an item button
  EXPECT_EQ(clicks, 0);          // the drag took the press away from it
  float released = x();
  EXPECT_NEAR(released, -200, 1e-3f);
  EXPECT_LT(scroll->velocity.x, -500);

  engine.RunFrames(1);
  EXPECT_LT(x(), released);  // coasting on
  engine.RunSeconds(6);
  EXPECT_EQ(scroll->velocity.x, 0);
  float rest = x();
  engine.RunSeconds(1);
  EXPECT_EQ(x(), rest);
  EXPECT_GE(rest, -800 - 1e-3f);
  EXPECT_LT(rest, -300);
  ASSERT_FALSE(changes.empty());
  EXPECT_GT(changes.back(), 0);
  EXPECT_LE(changes.back(), 1);

  // Inertia also runs while the game is paused.
  engine.time().timeScale = 0;
  DragFrames({500, 300}, 100);
  float pausedRelease = x();
  engine.RunFrames(10);
  EXPECT_GT(x(), pausedRelease);
}

TEST_F(UiScrollTest, EdgesAreElasticOrHard) {
  DragFrames({300, 300}, 200);  // pull the first item away from the left edge
  float stretched = x();
  EXPECT_GT(stretched, 0);
  EXPECT_LT(stretched, 200);  // rubber band: less than the finger moved
  engine.RunSeconds(2);
  EXPECT_NEAR(x(), 0, 1);
  EXPECT_EQ(scroll->velocity.x, 0);

  scroll->movementType = MovementType::Clamped;
  DragFrames({300, 300}, 200);
  EXPECT_NEAR(x(), 0, 1e-3f);
  scroll->SetHorizontalNormalizedPosition(1);
  DragFrames({300, 300}, -200);
  engine.RunSeconds(2);
  EXPECT_NEAR(x(), -800, 1e-3f);

  scroll->movementType = MovementType::Elastic;
  scroll->inertia = false;
  scroll->SetHorizontalNormalizedPosition(0);
  DragFrames({500, 300}, -100);
  float released = x();
  engine.RunSeconds(1);
  EXPECT_EQ(x(), released);
}

TEST_F(UiScrollTest, TapOnAnItemStillClicks) {
  GameObject* hit = ui().ClickAt({290, 300});  // first item
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, "Item");
  EXPECT_EQ(clicks, 1);
  ui().ClickAt({650, 300});  // right of the viewport: the item there is masked
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui().Drag({500, 300}, {300, 300}), &scroll->gameObject());  // bubbled up from an item
  EXPECT_NEAR(x(), -200, 1e-3f);
  EXPECT_EQ(clicks, 1);
}
