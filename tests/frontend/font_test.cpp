// Text layout with the DejaVu faces (no window needed).

#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/font.h"

namespace {
constexpr const char* kFonts = "/usr/share/fonts/truetype/dejavu/";

struct Box {
  // The extents start inverted, so the first quad replaces all four. Without any quads x0 stays
  // above x1, which is how a caller can tell that nothing was laid out.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Box Bounds(const std::vector<GlyphQuad>& quads) {
  Box b;
  for (const GlyphQuad& q : quads) {
    b.x0 = std::min(b.x0, q.x0);
    b.y0 = std::min(b.y0, q.y0);
    b.x1 = std::max(b.x1, q.x1);
    b.y1 = std::max(b.y1, q.y1);
  }
  return b;
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the font on the machine the tests are skipped rather than failed.
    if (!atlas.Load(FontFace::Bold, std::string(kFonts) + "DejaVuSans-Bold.ttf"))
      GTEST_SKIP() << "fonts-dejavu-core is not installed";
  }
  std::vector<GlyphQuad> Layout(const char* text, TextAnchor a, float w = 200, float h = 100) {
    TextLayoutRequest r;
    r.text = text;
    r.fontSize = 20;
    r.width = w;
    r.height = h;
    r.alignment = a;
    return LayoutText(atlas, r);
  }
  GlyphAtlas atlas;
};
}  // namespace

TEST_F(FontTest, AlignmentPlacesTheBlockInItsRectangle) {
  struct Case {
    TextAnchor anchor;
    int col, row;  // 0 left/top, 1 centre, 2 right/bottom
  } cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::MiddleCenter, 1, 1},
               {TextAnchor::LowerRight, 2, 2},  {TextAnchor::UpperCenter, 1, 0},
               {TextAnchor::MiddleRight, 2, 1}, {TextAnchor::LowerLeft, 0, 2}};
  for (const Case& c : cases) {
    Box b = Bounds(Layout("Garage", c.anchor));
    ASSERT_LT(b.x0, b.x1);
    float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
    // Each side of the block against the matching side (or middle) of the rectangle.
    float x = c.col == 0 ? b.x0 : c.col == 1 ? cx : b.x1;
    // y grows upwards here, so the top row compares the block's y1 with 100 and the bottom row its
    // y0 with 0.
    float y = c.row == 0 ? b.y1 : c.row == 1 ? cy : b.y0;
    const float wantX[] = {0, 100, 200}, wantY[] = {100, 50, 0};
    EXPECT_NEAR(x, wantX[c.col], 4) << c.col << c.row;
    EXPECT_NEAR(y, wantY[c.row], 10) << c.col << c.row;  // the capitals reach near the top
    EXPECT_GE(b.x0, -1);
    EXPECT_LE(b.x1, 201);
  }
}

TEST_F(FontTest, LongTextWrapsBetweenWordsAndNewlinesBreak) {
  Box one = Bounds(Layout("Watch a video to double your coins", TextAnchor::UpperLeft, 2000));
  // The same text twice: at width 2000 it gives the height of a single line, at 120 it has to
  // wrap, and the two heights are compared.
  Box wrapped = Bounds(Layout("Watch a video to double your coins", TextAnchor::UpperLeft, 120));
  EXPECT_LE(wrapped.x1, 121);
  EXPECT_GT(wrapped.y1 - wrapped.y0, 3 * (one.y1 - one.y0)) << "several lines";
  Box lines = Bounds(Layout("A\nB", TextAnchor::UpperLeft, 2000));
  // At width 2000 only the newline can break the line. Two lines at size 20 must span more than 36
  // units from the top of A to the bottom of B.
  EXPECT_GT(lines.y1 - lines.y0, 1.8f * 20);
}

TEST_F(FontTest, BadBytesAndMissingGlyphsShowAsPlaceholders) {
  // Valid sequences of two and three bytes decode to one character each. Every byte that fits no
  // valid sequence becomes its own U+FFFD: FF gives one, the overlong pair C0 AF two, and the
  // cut-off E2 82 at the end two more, which makes eight characters in all.
  std::u32string s = DecodeUtf8("a\xC3\xA9\xFF\xE2\x82\xAC\xC0\xAF\xE2\x82");
  EXPECT_EQ(s,
            (std::u32string{U'a', U'\u00E9', 0xFFFD, U'\u20AC', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}));
  // A character no face has is a box, and does not end the line.
  std::vector<GlyphQuad> q = Layout("A\u4E2DB", TextAnchor::UpperLeft);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_FALSE(q[0].box);
  EXPECT_TRUE(q[1].box);
  EXPECT_FALSE(q[2].box);
  // B starts to the right of the box, so the placeholder takes up width like a real glyph and is
  // not drawn over.
  EXPECT_GT(q[2].x0, q[1].x1);
}
