#pragma once
// The UI widget model: rectangles, canvases, widgets, pointer events and hit tests. Nothing here
// draws: the frontend reads this model after each frame, and tests and the autopilot drive it
// through the same pointer calls that a player's finger makes.
//
// Space. A root canvas is laid out in screen pixels with the origin at the bottom-left and y up,
// so the world position of a UI object is its screen position. Draw order is canvas sorting
// order first (higher on top), then the hierarchy: a parent before its children, earlier
// siblings before later ones. Hit tests walk that order backwards (topmost first).
//
// Sources: rect_transform.cpp, canvas.cpp, graphic.cpp, selectable.cpp, slider.cpp,
// scroll_rect.cpp, ui_input.cpp.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Canvas;
class Engine;
class Graphic;

// ==== Rectangles =================================================================================

enum class RectAxis { Horizontal = 0, Vertical = 1 };

// A rectangle laid out inside its parent's rectangle, with the semantics of the engines this game
// was designed on. The object's Transform stays the truth for rotation, scale and z; its local x/y
// is derived from the layout values here. Code that moves the Transform directly (a local
// position of (0, 0, 0)) is adopted: the anchored position follows on the next read.
class RectTransform : public Component {
 public:
  // ---- layout values (fractions of the parent's rectangle, or its local units) ---------------
  Vector2 anchorMin() const;  // lower-left anchor, in [0, 1] of the parent
  void SetAnchorMin(Vector2 v);
  Vector2 anchorMax() const;  // upper-right anchor; apart from min: stretches
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);  // both at once
  Vector2 pivot() const;                      // the point the rectangle turns and sits on
  void SetPivot(Vector2 v);                   // keeps the anchored position (the rect moves)
  Vector2 anchoredPosition() const;           // pivot relative to the anchor reference point
  void SetAnchoredPosition(Vector2 v);
  Vector2 sizeDelta() const;  // size minus the anchors' share of the parent
  void SetSizeDelta(Vector2 v);
  Vector2 offsetMin() const;  // lower-left corner relative to the lower-left anchor
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const;  // upper-right corner relative to the upper-right anchor
  void SetOffsetMax(Vector2 v);
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);  // sizeDelta that gives this size

  // ---- rectangles ------------------------------------------------------------------------------
  Rect rect() const;          // own rectangle in local space (pivot at 0, 0)
  Vector2 size() const;       // rect() width and height
  Rect rectInParent() const;  // rect() moved to the local position (no rotation/scale)
  RectTransform* parentRectTransform() const;  // null when the parent has none
  Rect parentRect() const;                     // the parent's rect(); empty at 0, 0 without one
  void GetWorldCorners(Vector3 out[4]) const;  // bottom-left, top-left, top-right, bottom-right
  Rect worldRect() const;                      // screen-space box around the world corners
  bool ScreenToLocal(Vector2 screen, Vector2& local) const;  // false: edge-on or scale 0
  bool ContainsScreenPoint(Vector2 screen) const;  // inside the rect, rotation and scale included

  void Awake() override;

 private:
  friend class UiInput;
  void Sync() const;  // adopt a moved Transform, follow a changed parent
  Vector2 AnchorReference(const RectTransform* parent) const;  // from the parent's settled rect
  void Layout(const RectTransform* parent) const;
  void Relayout();  // after a layout value changed: self, then the children
  void PropagateToChildren() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  mutable Vector2 anchoredPosition_;
  mutable Rect rect_;          // as last laid out
  mutable Vector2 anchorRef_;  // anchor reference point in the parent's space, as last laid out
  mutable uint64_t transformVersion_ = 0;  // Transform::version() after the last layout
  mutable ObjectId parentId_;              // parent object at the last layout
  mutable uint64_t parentStamp_ = 0;       // the parent rect's stamp at the last layout (0: none)
  mutable uint64_t stamp_ = 0;             // new value whenever rect_ changes, so children notice
  mutable bool laidOut_ = false;
};

RectTransform& UiRect(GameObject& obj);  // the object's RectTransform, added when missing
// A new object with a RectTransform.
GameObject* CreateUiObject(Engine& engine, std::string name, GameObject* parent);
// A new object stretched over the whole of its parent.
GameObject* CreateUiStretched(Engine& engine, std::string name, GameObject* parent);
// A new object of a fixed size, placed at `position` from an anchor point of its parent (its
// centre by default).
GameObject* CreateUiBox(Engine& engine, std::string name, GameObject* parent, Vector2 position,
                        Vector2 size, Vector2 anchor = {0.5f, 0.5f});

// ==== Canvases ===================================================================================

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// How a root canvas on the same object scales with the screen.
class CanvasScaler : public Component {
 public:
  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;                  // ConstantPixelSize: pixels per canvas unit
  Vector2 referenceResolution{800, 600};  // ScaleWithScreenSize: the design size in canvas units
  float matchWidthOrHeight = 0;           // 0 follows the width, 1 the height, between: log blend
  float ScaleFor(Vector2 screen) const;   // pixels per canvas unit; 1 for an empty screen
};

// The root of a UI tree. A root canvas (none above it) is sized to the screen in
// `engine.application()` each frame; a nested one only groups, unless it overrides sorting.
class Canvas : public Component {
 public:
  int sortingOrder = 0;          // higher draws on top of lower and is hit first
  bool overrideSorting = false;  // nested canvas: sort by its own order instead of its root's

  bool isRootCanvas() const;   // no canvas above it
  Canvas* rootCanvas() const;  // the top canvas of this tree (itself when root)
  float scaleFactor() const { return scaleFactor_; }  // as last applied
  void Refresh();  // size a root canvas to the screen now (also done every frame)

  void OnEnable() override;
  void OnDisable() override;

 private:
  float scaleFactor_ = 1;
};

// Fades, input switches and raycast switches for a subtree. Alpha multiplies and interactable /
// blocksRaycasts AND down the tree, up to and including a group that ignores its parents.
// Alpha does not stop hits (as in the engines this game was designed on): blocksRaycasts does.
class CanvasGroup : public Component {
 public:
  float alpha = 1;                  // [0, 1]; values outside are clamped where read
  bool interactable = true;         // false: selectables below refuse clicks and drags
  bool blocksRaycasts = true;       // false: pointers pass through everything below
  bool ignoreParentGroups = false;  // stop the walk up the tree at this group
};
float GroupAlpha(const GameObject& obj);  // product of the groups' alphas above obj (obj included)
bool GroupsAllowInteraction(const GameObject& obj);  // every group above allows interaction
bool GroupsBlockRaycasts(const GameObject& obj);     // every group above lets hits land here

// Clips the hits (and the frontend's drawing) of everything below to its own rectangle.
class RectMask2D : public Component {};

// ==== Graphics ===================================================================================

// Something drawn in a canvas; a hit-test target unless raycastTarget is off.
class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  RectTransform& rectTransform() const;        // added when missing
  Canvas* canvas() const;                      // the nearest canvas above (itself included)
  float EffectiveAlpha() const;                // color.a times the canvas groups' alpha
  virtual bool Raycast(Vector2 screen) const;  // inside the rect and every RectMask2D above
  bool ClipRect(Rect& screen) const;  // the masks' screen area it shows in; false: no mask above

  void Awake() override;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

// A picture named by its sprite; the frontend resolves the name.
class Image : public Graphic {
 public:
  std::string sprite;  // sprite name; empty draws a plain rectangle of `color`
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;  // edge or corner the fill starts from (0: left / bottom)
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }  // [0, 1]
  void SetFillAmount(float v);                      // clamped; NaN counts as 0
  void SetNativeSize();  // sizeDelta from the sprite size the UI system knows

 private:
  float fillAmount_ = 1;
};

// clang-format off
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
// clang-format on

// A text label. Widths are estimates (no font metrics here): enough for best fit and hit tests.
class Text : public Graphic {
 public:
  std::string text;  // UTF-8
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool resizeTextForBestFit = false;  // shrink to fit the rect between min and max size
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  float preferredWidth() const;   // widest line at fontSize
  float preferredHeight() const;  // lines at fontSize
  int EffectiveFontSize() const;  // fontSize, or the best fit when asked for
};

// ==== Pointer events =============================================================================

// What a handler learns about the pointer. Positions are screen pixels.
struct PointerEventData {
  int pointerId = 0;                      // -1 mouse, 0.. touches; see UiInput::kSyntheticPointer
  Vector2 position;                       // where the pointer is now
  Vector2 delta;                          // movement since the previous event
  Vector2 pressPosition;                  // where it went down
  Ref<GameObject> pointerCurrentRaycast;  // object hit at `position` (may be null)
  Ref<GameObject> rawPointerPress;        // object hit when it went down
  Ref<GameObject> pointerPress;           // object that took the press (down or click handler)
  Ref<GameObject> pointerDrag;            // object that takes the drag (drag handler)
  bool dragging = false;                  // past the threshold, drag events flowing
  bool eligibleForClick = false;          // no drag yet: an up on the same object clicks
  bool useDragThreshold = true;           // a handler may clear it to drag from the first pixel
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {  // sent to the drag target at press time
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

// ==== Selectables ================================================================================

enum class SelectionState { Normal, Pressed, Disabled };
enum class Transition { None, ColorTint };

// Tints per state; the frontend multiplies the target graphic's colour by currentTint().
struct ColorBlock {
  Color normalColor = Color::white();
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
  float colorMultiplier = 1;
};

// Base of the widgets a player operates.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable = true;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // the graphic the tint applies to; default: own graphic

  bool IsInteractable() const;  // own flag and every canvas group above
  SelectionState currentSelectionState() const;
  Color currentTint() const;  // white without a transition

  void Awake() override;
  void OnDisable() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

 private:
  bool pointerDown_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;
  void Press();  // raises onClick when active and interactable
  void OnPointerClick(PointerEventData& e) override;
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;  // the check mark: enabled exactly while on
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);  // raises onValueChanged when it changes
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& e) override;
  void OnEnable() override;

 private:
  bool isOn_ = false;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
 public:
  Ref<RectTransform> fillRect;    // stretched from the start to the value
  Ref<RectTransform> handleRect;  // placed at the value; its parent is the drag area
  SliderDirection direction = SliderDirection::LeftToRight;
  Event<float> onValueChanged;

  float minValue() const { return min_; }
  void SetMinValue(float v);  // re-clamps the value
  float maxValue() const { return max_; }
  void SetMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool on);  // re-rounds the value
  float value() const { return value_; }
  void SetValue(float v);  // clamped (rounded); raises onValueChanged on a change
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;  // 0 at min, 1 at max (0 when min == max)
  void SetNormalizedValue(float t);

  void Awake() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateDrag(Vector2 screen);
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

// ==== Scroll views ===============================================================================

enum class MovementType { Unrestricted, Elastic, Clamped };

// Drags its content inside the viewport, with inertia and an elastic or hard edge. Runs on
// unscaled time, so a list scrolls while the game is paused.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  Ref<RectTransform> content;   // the moving child of the viewport
  Ref<RectTransform> viewport;  // the visible area; default: own rectangle
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to spring back over the edge
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept per second of coasting
  Vector2 velocity;                 // content units per second
  Event<Vector2> onValueChanged;    // normalized position, after it moved (LateUpdate)

  Vector2 normalizedPosition() const;     // 0: left / bottom edge shown, 1: right / top edge
  void SetNormalizedPosition(Vector2 v);  // also stops the motion on that axis
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float v);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float v);
  void StopMovement() { velocity = {}; }
  bool dragging() const { return dragging_; }

  void LateUpdate() override;
  void OnDisable() override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
    bool operator==(const Bounds&) const = default;
  };
  RectTransform* View() const;
  void UpdateBounds() const;
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 p);
  void SetNormalized(float v, int axis);

  mutable Bounds viewBounds_, contentBounds_;
  Bounds prevViewBounds_, prevContentBounds_;
  Vector2 prevPosition_;
  Vector2 pointerStart_, contentStart_;
  bool dragging_ = false;
  bool primed_ = false;  // prev* hold a first measurement
};

// ==== Input and queries ==========================================================================

// The event system: pointer input at screen positions (from the frontend, the autopilot or
// tests), hit tests, dispatch to handler interfaces and the draw list. Get it with Ui(engine).
//
// Dispatch: a press goes to the nearest object up from the hit that handles pointer-down (or,
// failing that, click); drags go to the nearest drag handler. A move past dragThreshold pixels
// starts the drag, which ends the press: no click follows. A click fires when the release hits
// the object that took the press. Handlers on inactive objects or disabled components are
// skipped, so the search goes on to their parents.
class UiInput : public EngineSystem {
 public:
  static constexpr int kSyntheticPointer = 1000;  // ClickAt's pointer, apart from real ones
  explicit UiInput(Engine& engine) : engine_(engine) {}

  float dragThreshold = 10;  // screen pixels before a press becomes a drag

  // ---- pointer input ---------------------------------------------------------------------------
  void PointerDown(Vector2 screen, int pointerId = -1);
  void PointerMove(Vector2 screen, int pointerId = -1);  // ignored unless that pointer is down
  void PointerUp(Vector2 screen, int pointerId = -1);
  bool IsPointerDown(int pointerId = -1) const;
  GameObject* ClickAt(Vector2 screen);  // down and up at one spot; the object clicked, or null
  // Down, moves, up, all within this frame (no velocity builds up); returns the drag target.
  GameObject* Drag(Vector2 from, Vector2 to, int steps = 8);

  // ---- hit tests -------------------------------------------------------------------------------
  GameObject* Raycast(Vector2 screen);               // topmost hit graphic's object, or null
  std::vector<Graphic*> RaycastAll(Vector2 screen);  // every hit, topmost first
  bool IsPointerOverUi(Vector2 screen) { return Raycast(screen) != nullptr; }

  // ---- model for the frontend -------------------------------------------------------------------
  std::vector<Graphic*> GraphicsInDrawOrder();  // active graphics, back to front
  void UpdateLayout();                          // canvases sized, every rect settled
  std::vector<Canvas*> ActiveCanvases();        // registered, active and enabled
  void SetSpriteSize(const std::string& sprite, Vector2 pixels);  // for Image::SetNativeSize
  bool SpriteSize(const std::string& sprite, Vector2& pixels) const;

  // ---- engine hooks -----------------------------------------------------------------------------
  void BeforeFrame(Engine&) override;  // canvases follow the screen size
  void Draw(Engine&) override;         // layout settled before the frontend reads it

 private:
  friend class Canvas;
  struct Pointer {
    PointerEventData data;
    bool down = false;
  };
  Pointer& PointerFor(int id);
  Pointer* FindPointer(int id);
  const Pointer* FindPointer(int id) const;
  void Register(Canvas* c);
  void Unregister(Canvas* c);

  Engine& engine_;
  std::vector<Ref<Canvas>> canvases_;
  // Boxed for stable addresses: handlers hold a reference to the event data.
  std::vector<std::unique_ptr<Pointer>> pointers_;
  Ref<GameObject> lastClick_;  // the object the latest click reached
  std::vector<std::pair<std::string, Vector2>> spriteSizes_;
};

UiInput& Ui(Engine& engine);  // the engine's UI system, added on first use

// ---- programmatic use (tests, the autopilot) ------------------------------------------------
// ClickButton applies a pointer's rules without a position: the button must be active and
// enabled, interactable, and under no canvas group that refuses interaction or lets pointers
// through. Covering graphics are not considered; ClickAt does that.
bool ClickButton(Button* button);  // true when onClick was raised
bool ClickToggle(Toggle* toggle);  // true when the toggle flipped
GameObject* FindUiObject(GameObject& root, std::string_view nameOrPath,
                         bool includeInactive = false);
Button* FindButton(GameObject& root, std::string_view nameOrPath, bool includeInactive = false);
Button* FindButton(Engine& engine, std::string_view nameOrPath);  // under any active canvas
Vector2 ScreenCenter(const RectTransform& rt);  // middle of the world rect: where to tap it
