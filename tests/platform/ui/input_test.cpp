/*
 * Drives taps, drags and clicks made from code through the UI and checks which object reacts. A
 * press picks the topmost graphic that no mask or switch rules out, the event goes up from there
 * to a handler, and the release clicks only if it ends on the same object without a drag. Click
 * counters and the recorded event log show what arrived. Changes to switches, sorting and active
 * state count from the next click, with no frame run in between.
 */
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {
// Records the pointer events that reach its object.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  // Callback names in order of arrival; tests compare the whole list, so an extra or misplaced
  // event fails too.
  std::vector<std::string> log;
  Vector2 lastDelta;
  void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
  void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
  void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
  void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
  void OnDrag(PointerEventData& e) override {
    log.push_back("drag");
    lastDelta = e.delta;
  }
  void OnEndDrag(PointerEventData&) override { log.push_back("end"); }
};
}  // namespace

using UiInputTest = UiFixture;

TEST_F(UiInputTest, TopmostGraphicTakesTheClick) {
  int clicks = 0;
  Button* button = MakeButton("Play", nullptr, {100, 100, 200, 80}, &clicks);
  Vector2 at = ScreenCenter(UiRect(button->gameObject()));
  EXPECT_EQ(ui().ClickAt(at), &button->gameObject());
  EXPECT_EQ(clicks, 1);

  // A later sibling draws on top and swallows the click, though it handles nothing.
  Image* panel = Panel("Blocker", nullptr, {0, 0, 800, 600});
  // Raycast reports the graphic that was hit and ClickAt the object that handled the click, so the
  // panel appears in the first and the second gives null.
  EXPECT_EQ(ui().Raycast(at), &panel->gameObject());
  EXPECT_EQ(ui().ClickAt(at), nullptr);
  EXPECT_EQ(clicks, 1);

  // A group that does not block raycasts lets the pointer through, as does raycastTarget off.
  auto* group = panel->gameObject().AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  ui().ClickAt(at);
  EXPECT_EQ(clicks, 2);
  group->blocksRaycasts = true;
  panel->raycastTarget = false;
  ui().ClickAt(at);
  EXPECT_EQ(clicks, 3);
  panel->raycastTarget = true;
  panel->gameObject().SetActive(false);
  ui().ClickAt(at);
  EXPECT_EQ(clicks, 4);

  // A canvas with a higher sorting order covers this one, whatever the creation order.
  GameObject* overlayObj = CreateUiObject(engine, "Overlay", nullptr);
  auto* overlay = overlayObj->AddComponent<Canvas>();
  Panel("Cover", overlayObj, {0, 0, 800, 600});
  // Order -1 puts the cover beneath the first canvas although it was made later; at 1 it blocks
  // the click, and raising the first canvas to 2 lets the click land again.
  overlay->sortingOrder = -1;
  ui().ClickAt(at);
  EXPECT_EQ(clicks, 5);
  overlay->sortingOrder = 1;
  ui().ClickAt(at);
  EXPECT_EQ(clicks, 5);
  canvas->sortingOrder = 2;
  ui().ClickAt(at);
  EXPECT_EQ(clicks, 6);
}

TEST_F(UiInputTest, ButtonsThatMustNotFire) {
  int clicks = 0, parentClicks = 0;
  Button* parent = MakeButton("Card", nullptr, {0, 0, 400, 400}, &parentClicks);
  Button* button = MakeButton("Buy", &parent->gameObject(), {100, 100, 100, 50}, &clicks);
  GameObject* label = Box("Label", &button->gameObject(), {10, 10, 80, 30});
  label->AddComponent<Text>()->text = "BUY";
  // The label spans 110..190 by 110..140 on screen, so its centre (150, 125) also lies within the
  // button and the card, and each step below decides which of them gets the click.
  Vector2 at = ScreenCenter(UiRect(*label));

  EXPECT_EQ(ui().ClickAt(at), &button->gameObject());  // the label bubbles to its button
  EXPECT_EQ(clicks, 1);

  button->interactable = false;  // still under the pointer: it takes the click and does nothing
  EXPECT_EQ(ui().ClickAt(at), &button->gameObject());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(parentClicks, 0);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Disabled);
  EXPECT_EQ(button->currentTint(), button->colors.disabledColor);

  button->interactable = true;
  button->gameObject().AddComponent<CanvasGroup>()->interactable = false;
  // The card must not get this click either: parentClicks is still expected to be 1 after the next
  // one.
  ui().ClickAt(at);
  EXPECT_EQ(clicks, 1);

  button->gameObject().SetActive(false);  // gone: the card below gets it
  ui().ClickAt(at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(parentClicks, 1);

  // A disabled Button component passes the click on to the nearest enabled handler above.
  button->gameObject().SetActive(true);
  // The group is switched back on so that the disabled component is the only thing left to stop
  // the button.
  button->gameObject().GetComponent<CanvasGroup>()->interactable = true;
  button->SetEnabled(false);
  ui().ClickAt(at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(parentClicks, 2);
}

TEST_F(UiInputTest, MasksClipHits) {
  GameObject* view = Box("Viewport", nullptr, {100, 100, 200, 200});
  view->AddComponent<RectMask2D>();
  int clicks = 0;
  MakeButton("Outside", view, {250, 0, 100, 100}, &clicks);  // world x 350..450, beyond the mask
  ui().ClickAt({400, 150});
  EXPECT_EQ(clicks, 0);
  ui().ClickAt({280, 150});
  EXPECT_EQ(clicks, 0);  // inside the mask but not on the button
  Button* inside = MakeButton("Inside", view, {0, 0, 100, 100}, &clicks);
  ui().ClickAt({150, 150});
  EXPECT_EQ(clicks, 1);
  // The frontend clips drawing to the masks' overlap.
  GameObject* inner = Box("Inner", view, {50, 50, 300, 300});
  inner->AddComponent<RectMask2D>();
  Image* deep = Panel("Deep", inner, {0, 0, 10, 10});
  Rect clip;
  ASSERT_TRUE(deep->ClipRect(clip));
  // Inner covers 150..450 and the viewport 100..300 on both axes, which leaves 150..300. The
  // image's own 10 x 10 rect plays no part.
  ExpectRect(clip, {150, 150, 150, 150});
  EXPECT_FALSE(Panel("Free", nullptr, {0, 0, 10, 10})->ClipRect(clip));
  // MakeButton never assigns targetGraphic, so the button has to pick up the Image on its object
  // by itself.
  EXPECT_TRUE(inside->targetGraphic);
}

TEST_F(UiInputTest, ClickNeedsTheSameObjectAndNoDrag) {
  auto* rec = Box("Pad", nullptr, {0, 0, 400, 600})->AddComponent<Recorder>();
  rec->gameObject().AddComponent<Image>();
  int clicks = 0;
  MakeButton("Other", nullptr, {500, 0, 200, 200}, &clicks);

  struct Case {
    const char* what;
    std::vector<Vector2> path;  // down, moves..., up
    std::vector<std::string> events;
  } cases[] = {
      {"tap", {{100, 100}, {100, 100}}, {"down", "up", "click"}},
      {"wobble under the threshold", {{100, 100}, {105, 104}, {103, 100}}, {"down", "up", "click"}},
      {"drag past the threshold",
       {{100, 100}, {120, 100}, {140, 100}},
       {"down", "begin", "drag", "drag", "up", "end"}},
      {"release over another widget",
       {{300, 100}, {302, 100}, {600, 100}},
       {"down", "begin", "drag", "up", "end"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    rec->log.clear();
    ui().PointerDown(c.path.front());
    for (size_t i = 1; i + 1 < c.path.size(); ++i) ui().PointerMove(c.path[i]);
    // The release position counts as movement too. In the last case the pointer is 2 pixels from
    // the press before it jumps to 300 away, so begin and drag come from this call, followed by up
    // and then end.
    ui().PointerUp(c.path.back());
    EXPECT_EQ(rec->log, c.events);
    EXPECT_FALSE(ui().IsPointerDown());
  }
  EXPECT_EQ(clicks, 0);

  // A release on another object never clicks either of them, even without a drag.
  rec->log.clear();
  ui().PointerDown({550, 50});
  ui().PointerUp({100, 100});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(rec->log.empty());
}

TEST_F(UiInputTest, TwoPointersAreIndependent) {
  int left = 0, right = 0;
  MakeButton("Left", nullptr, {0, 0, 200, 200}, &left);
  MakeButton("Right", nullptr, {600, 0, 200, 200}, &right);
  ui().PointerDown({100, 100}, 0);
  ui().PointerDown({700, 100}, 1);
  // The release point is still on Left, which spans 0..200, so it is the 60 pixel drag that costs
  // the click.
  ui().PointerMove({160, 100}, 0);  // finger 0 drags off, finger 1 stays put
  ui().PointerUp({160, 100}, 0);
  ui().PointerUp({700, 100}, 1);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 1);
}

TEST_F(UiInputTest, ProgrammaticClicksFollowPointerRules) {
  int clicks = 0;
  GameObject* popup = Box("Popup", nullptr, {0, 0, 800, 600});
  Button* ok = MakeButton("Ok", popup, {300, 100, 200, 80}, &clicks);
  // A bare name is found below the start object even when it is not a direct child, a path names
  // each step, and the engine overload starts its path at the root object.
  EXPECT_EQ(FindButton(*canvasObj, "Ok"), ok);
  EXPECT_EQ(FindButton(*canvasObj, "Popup/Ok"), ok);
  EXPECT_EQ(FindButton(engine, "Canvas/Popup/Ok"), ok);
  EXPECT_EQ(FindButton(*canvasObj, "Popup/Missing"), nullptr);
  EXPECT_EQ(FindButton(*canvasObj, "Popup"), nullptr);  // no button there

  EXPECT_TRUE(ClickButton(ok));
  EXPECT_EQ(clicks, 1);

  auto* group = popup->AddComponent<CanvasGroup>();
  // One condition at a time is broken and then restored, so each refusal has a single cause.
  group->interactable = false;
  EXPECT_FALSE(ClickButton(ok));
  group->interactable = true;
  group->blocksRaycasts = false;  // a real finger would pass through it
  EXPECT_FALSE(ClickButton(ok));
  group->blocksRaycasts = true;
  ok->interactable = false;
  EXPECT_FALSE(ClickButton(ok));
  ok->interactable = true;
  popup->SetActive(false);
  EXPECT_FALSE(ClickButton(ok));
  // Ok's own active flag is untouched; its inactive parent is enough to hide it from the search
  // unless the last argument asks for inactive objects.
  EXPECT_EQ(FindButton(*canvasObj, "Ok"), nullptr);
  EXPECT_EQ(FindButton(*canvasObj, "Ok", true), ok);
  EXPECT_FALSE(ClickButton(nullptr));
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiInputTest, HandlerThatDestroysItsPopupIsSafe) {
  GameObject* popup = Box("Popup", nullptr, {0, 0, 800, 600});
  Button* close = MakeButton("Close", popup, {0, 0, 100, 100}, nullptr);
  close->onClick.Subscribe([&] { engine.Destroy(popup); });
  // The handler destroys the button that is being clicked, so the returned pointer is just
  // compared with null and not followed. Lookup and raycast must miss the popup as soon as the
  // click returns, before a frame has run.
  EXPECT_NE(ui().ClickAt({50, 50}), nullptr);
  EXPECT_EQ(engine.Find("Popup"), nullptr);
  EXPECT_EQ(ui().Raycast({50, 50}), nullptr);  // going away: no longer a target
  engine.RunFrames(1);
  EXPECT_EQ(ui().ClickAt({50, 50}), nullptr);
}

TEST_F(UiInputTest, TogglesFlipOnClick) {
  GameObject* g = Box("Sound", nullptr, {0, 0, 100, 100});
  g->AddComponent<Image>();
  auto* toggle = g->AddComponent<Toggle>();
  auto* check = Box("Check", g, {10, 10, 80, 80})->AddComponent<Image>();
  toggle->graphic = check;
  std::vector<bool> seen;
  toggle->onValueChanged.Subscribe([&](bool on) { seen.push_back(on); });
  // Turns the check image on without raising the event, which is why the list of seen values below
  // starts with false.
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(check->enabled());
  ui().ClickAt({50, 50});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(check->enabled());
  EXPECT_TRUE(ClickToggle(toggle));
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  toggle->interactable = false;
  EXPECT_FALSE(ClickToggle(toggle));
  ui().ClickAt({50, 50});
  EXPECT_TRUE(toggle->isOn());
}
