/*
 * Turns the state of drawable UI objects into answers for hit tests and for whoever reads the
 * model: faded alpha, the area left by masks, image fill and text size. Geometry comes from the
 * object's RectTransform, which Awake creates up front. The text estimates run through one
 * counting pass over the string, so preferred sizes and best fit use the same numbers.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

// ---- Graphic -----------------------------------------------------------------------------------

RectTransform& Graphic::rectTransform() const {
  return UiRect(gameObject());
}

Canvas* Graphic::canvas() const {
  return GetComponentInParent<Canvas>();
}

float Graphic::EffectiveAlpha() const {
  // NaN is caught first so that a broken colour counts as invisible instead of spreading through
  // the product with the group alpha.
  float a = std::isnan(color.a) ? 0.0f : Mathf::Clamp01(color.a);
  return a * GroupAlpha(gameObject());
}

bool Graphic::Raycast(Vector2 screen) const {
  if (!rectTransform().ContainsScreenPoint(screen)) return false;
  // The walk starts at the parent, so a mask on this very object does not limit its own hits. One
  // enabled mask that misses the point is enough to reject it.
  for (GameObject* g = gameObject().parent(); g; g = g->parent()) {
    auto* mask = g->GetComponent<RectMask2D>();
    if (mask && mask->enabled() && !UiRect(*g).ContainsScreenPoint(screen)) return false;
  }
  return true;
}

bool Graphic::ClipRect(Rect& screen) const {
  bool clipped = false;
  for (GameObject* g = gameObject().parent(); g; g = g->parent()) {
    auto* mask = g->GetComponent<RectMask2D>();
    if (!mask || !mask->enabled()) continue;
    Rect r = UiRect(*g).worldRect();
    // From the second mask on, r shrinks to its overlap with the area kept so far. Masks over x
    // 0..100 and 60..160 leave x 60 with width 40. Masks that do not touch give width 0, not a
    // negative one, and the result is still true.
    if (clipped) {
      float x0 = std::max(screen.x, r.x), y0 = std::max(screen.y, r.y);
      float x1 = std::min(screen.x + screen.width, r.x + r.width);
      float y1 = std::min(screen.y + screen.height, r.y + r.height);
      r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    screen = r;
    clipped = true;
  }
  return clipped;
}

void Graphic::Awake() {
  rectTransform();
}

// ---- Image -------------------------------------------------------------------------------------

void Image::SetFillAmount(float v) {
  fillAmount_ = std::isnan(v) ? 0.0f : Mathf::Clamp01(v);
}

void Image::SetNativeSize() {
  Vector2 px;
  auto* ui = engine().GetSystem<UiInput>();
  if (!ui || !ui->SpriteSize(sprite, px)) return;  // unknown sprite: the authored size stays
  RectTransform& rt = rectTransform();
  // Native size means the rect itself is that size, whatever the anchors take from the parent.
  rt.SetSizeWithCurrentAnchors(RectAxis::Horizontal, px.x);
  rt.SetSizeWithCurrentAnchors(RectAxis::Vertical, px.y);
}

// ---- Text --------------------------------------------------------------------------------------

namespace {
// Average glyph advance and line height as fractions of the font size: a stand-in for metrics.
constexpr float kAdvance = 0.55f;
constexpr float kLineHeight = 1.15f;

struct TextShape {
  size_t longestLine = 0;  // code points
  size_t lines = 0;
};

// "ab\nc" gives two lines and a longest line of 2. A trailing newline opens one more line, while
// empty text has none at all.
TextShape Measure(const std::string& s) {
  TextShape shape;
  if (s.empty()) return shape;
  size_t current = 0;
  shape.lines = 1;
  for (unsigned char ch : s) {
    if (ch == '\n') {
      shape.longestLine = std::max(shape.longestLine, current);
      current = 0;
      ++shape.lines;
    } else if ((ch & 0xC0) != 0x80) {  // count lead bytes only: one per code point
      ++current;
    }
  }
  shape.longestLine = std::max(shape.longestLine, current);
  return shape;
}
}  // namespace

float Text::preferredWidth() const {
  return static_cast<float>(Measure(text).longestLine) * static_cast<float>(fontSize) * kAdvance;
}

float Text::preferredHeight() const {
  return static_cast<float>(Measure(text).lines) * static_cast<float>(fontSize) * kLineHeight;
}

// Tries whole sizes from the largest down and takes the first that fits both ways. Ten characters
// on one line in a 111 by 30 rect: size 21 needs 115.5 in width, size 20 needs 110 by 23 and is
// taken. The smallest size is returned untested, so text may still overflow there. Swapped limits
// are put in order first.
int Text::EffectiveFontSize() const {
  if (!resizeTextForBestFit) return fontSize;
  int lo = std::min(resizeTextMinSize, resizeTextMaxSize);
  int hi = std::max(resizeTextMinSize, resizeTextMaxSize);
  TextShape shape = Measure(text);
  if (shape.lines == 0) return hi;
  Rect r = rectTransform().rect();
  for (int size = hi; size > lo; --size) {
    float w = static_cast<float>(shape.longestLine) * static_cast<float>(size) * kAdvance;
    float h = static_cast<float>(shape.lines) * static_cast<float>(size) * kLineHeight;
    if (w <= r.width && h <= r.height) return size;
  }
  return lo;
}
