/*
 * Turns UTF-8 labels into textured quads. LayoutText decodes the text, breaks it into lines and
 * asks GlyphAtlas::Get for each glyph, which is rasterised on first use into one shared byte
 * atlas. Measuring goes through Get as well, so layout itself fills the atlas and widens the dirty
 * row range that TakeDirtyRows hands out for upload. A glyph that finds no room comes back as a
 * box and sets full() until the next Clear.
 */
#include "frontend/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <spdlog/spdlog.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

// info keeps pointers into data, so the bytes must be complete before stbtt_InitFont and must not
// be reallocated while the face is in use.
struct GlyphAtlas::Face {
  std::vector<unsigned char> data;  // stb_truetype reads the file in place
  stbtt_fontinfo info{};
  // Pixels per font unit, with the em mapped to px: a font of 2048 units per em at px 32 gives
  // 1/64.
  float Scale(int px) const {
    return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px));
  }
};

namespace {
// The face sits from bit 56 up, the size from bit 32 and the code point in the low 32 bits. The
// fields cannot overlap because Get clamps px to kMaxRaster first.
uint64_t GlyphKey(FontFace face, int px, uint32_t cp) {
  return (static_cast<uint64_t>(face) << 56) | (static_cast<uint64_t>(px) << 32) | cp;
}

// A box glyph: the placeholder drawn for what no font can show.
Glyph BoxGlyph(int px) {
  // At px 20 the box is 10 by 14, starts 1 pixel right of the pen, stands on the baseline (top
  // -14) and advances 12.4. It takes no atlas space, so x and y stay 0.
  Glyph g;
  g.box = true;
  g.width = std::max(1, px / 2);
  g.height = std::max(1, px * 7 / 10);
  g.left = std::max(1, px / 20);
  g.top = -g.height;
  g.advance = static_cast<float>(px) * 0.62f;
  return g;
}
}  // namespace

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(kSize) * kSize, 0) {}
GlyphAtlas::~GlyphAtlas() = default;

bool GlyphAtlas::Load(FontFace face, const std::string& path) {
  auto f = std::make_unique<Face>();
  std::ifstream in(path, std::ios::binary);
  if (in) f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An unreadable or empty file takes the -1 path, and the slot keeps the face it had.
  int offset = f->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(f->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) {
    spdlog::warn("frontend: cannot read the font {}; its text is drawn as boxes", path);
    return false;
  }
  faces_[static_cast<int>(face)] = std::move(f);
  // Cached glyphs may be boxes or borrowed from the other face, so they are dropped and looked up
  // again.
  Clear();
  return true;
}

GlyphAtlas::Face* GlyphAtlas::FindFace(FontFace face) const {
  // A missing bold face borrows the regular one, and the other way round.
  if (Face* f = faces_[static_cast<int>(face)].get()) return f;
  return faces_[1 - static_cast<int>(face)].get();
}

bool GlyphAtlas::HasFace(FontFace face) const {
  return FindFace(face) != nullptr;
}

FontMetrics GlyphAtlas::Metrics(FontFace face, int px) const {
  const Face* f = FindFace(face);
  // Layout needs a line height even without a font: px 20 gives ascent 16 and descent -4, a line
  // of 20.
  if (!f) return {static_cast<float>(px) * 0.8f, static_cast<float>(px) * -0.2f, 0};
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f->info, &ascent, &descent, &gap);
  float s = f->Scale(px);
  return {static_cast<float>(ascent) * s, static_cast<float>(descent) * s,
          static_cast<float>(gap) * s};
}

float GlyphAtlas::Kerning(FontFace face, int px, uint32_t a, uint32_t b) const {
  const Face* f = FindFace(face);
  if (!f) return 0;
  return static_cast<float>(
             stbtt_GetCodepointKernAdvance(&f->info, static_cast<int>(a), static_cast<int>(b))) *
         f->Scale(px);
}

// Packs glyphs left to right on shelves, each as tall as its tallest glyph plus the padding. A
// glyph that does not fit the rest of the row opens a new shelf below, and space is given back
// only by Clear. A 10 by 14 glyph uses 11 columns and 15 rows.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  const int pad = 1;  // keeps linear filtering from bleeding between neighbours
  if (w + pad > kSize || h + pad > kSize) return false;
  if (shelfX_ + w + pad > kSize) {
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + pad > kSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + pad;
  shelfHeight_ = std::max(shelfHeight_, h + pad);
  return true;
}

// The reference stays good until Clear, since unordered_map does not move its elements on
// insertion. The box for a full atlas is the exception: it is one static object that the next such
// call overwrites.
const Glyph& GlyphAtlas::Get(FontFace face, int px, uint32_t cp) {
  px = std::clamp(px, 1, kMaxRaster);
  uint64_t key = GlyphKey(face, px, cp);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  Face* f = FindFace(face);
  int index = f ? stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp)) : 0;
  // Try the other face before giving up on a character.
  if (f && index == 0) {
    Face* other = faces_[1 - static_cast<int>(face)].get();
    if (other && other != f && stbtt_FindGlyphIndex(&other->info, static_cast<int>(cp)) != 0) {
      f = other;
      index = stbtt_FindGlyphIndex(&f->info, static_cast<int>(cp));
    }
  }
  bool blank = cp == ' ' || cp == '\t' || cp == 0xA0;
  if (!f || (index == 0 && !blank)) return glyphs_.emplace(key, BoxGlyph(px)).first->second;

  Glyph g;
  float s = f->Scale(px);
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&f->info, index, &advance, &bearing);
  g.advance = static_cast<float>(advance) * s;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&f->info, index, s, s, &x0, &y0, &x1, &y1);
  g.width = std::max(0, x1 - x0);
  g.height = std::max(0, y1 - y0);
  g.left = x0;
  g.top = y0;
  // A glyph with an empty bitmap keeps just its advance and needs no atlas room.
  if (g.width > 0 && g.height > 0) {
    if (!Place(g.width, g.height, g.x, g.y)) {
      full_ = true;
      // Not remembered: once the atlas is cleared the glyph gets its place.
      static Glyph noRoom;
      noRoom = BoxGlyph(px);
      return noRoom;
    }
    // The stride is kSize, so stb_truetype writes the glyph straight into its place between the
    // neighbours.
    stbtt_MakeGlyphBitmap(&f->info, pixels_.data() + static_cast<size_t>(g.y) * kSize + g.x,
                          g.width, g.height, kSize, s, s, index);
    // -1 means no dirty rows, so it must not enter the min; for the max below it is harmless.
    dirtyFirst_ = dirtyFirst_ < 0 ? g.y : std::min(dirtyFirst_, g.y);
    dirtyLast_ = std::max(dirtyLast_, g.y + g.height - 1);
  }
  return glyphs_.emplace(key, g).first->second;
}

// Quads laid out earlier hold coordinates into the old packing, so text has to be laid out again
// after this. Every row counts as changed because all pixels were zeroed.
void GlyphAtlas::Clear() {
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  shelfX_ = shelfY_ = shelfHeight_ = 0;
  dirtyFirst_ = 0;
  dirtyLast_ = kSize - 1;
  full_ = false;
}

// Rows 5 to 9 give firstRow 5 and rowCount 5. Taking the range resets it, so the caller must
// upload these rows; they are not reported again.
bool GlyphAtlas::TakeDirtyRows(int& firstRow, int& rowCount) {
  if (dirtyFirst_ < 0) return false;
  firstRow = dirtyFirst_;
  rowCount = dirtyLast_ - dirtyFirst_ + 1;
  dirtyFirst_ = dirtyLast_ = -1;
  return true;
}

// ---- UTF-8 -------------------------------------------------------------------------------------

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length, and a stray continuation byte gives 0. E2 82 AC
    // has length 3 and builds up 0x2, 0x82, 0x20AC.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are bad bytes too.
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    // One bad byte costs one U+FFFD and decoding resumes at the very next byte, so C3 41 yields
    // U+FFFD and then A.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

// ---- layout ------------------------------------------------------------------------------------

namespace {
struct Line {
  std::u32string text;
  float width = 0;
};

// Has to add up just as LayoutText moves its pen, with kerning between neighbours but not after
// the last glyph, or centred and right-aligned lines would sit off their place.
float Advance(GlyphAtlas& atlas, const TextLayoutRequest& r, int px, float k,
              const std::u32string& s) {
  float w = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    w += atlas.Get(r.face, px, s[i]).advance * k;
    if (i + 1 < s.size()) w += atlas.Kerning(r.face, px, s[i], s[i + 1]) * k;
  }
  return w;
}

std::vector<Line> BreakLines(GlyphAtlas& atlas, const TextLayoutRequest& r, int px, float k,
                             const std::u32string& text) {
  std::vector<Line> lines;
  std::u32string paragraph;
  auto flush = [&](const std::u32string& para) {
    bool wrap = r.wrap && r.width > 0;
    if (!wrap) {
      lines.push_back({para, Advance(atlas, r, px, k, para)});
      return;
    }
    // Greedy: words join the line while it fits; a word longer than the line stands alone.
    std::u32string current;
    size_t i = 0;
    // Going on to i == size keeps a trailing space: "a " ends with an empty word, which joins the
    // line as "a ".
    while (i <= para.size()) {
      size_t end = para.find(U' ', i);
      if (end == std::u32string::npos) end = para.size();
      std::u32string word = para.substr(i, end - i);
      std::u32string candidate = current.empty() ? word : current + U' ' + word;
      // The 0.01 absorbs rounding, so text that exactly fills the width does not wrap.
      if (!current.empty() && Advance(atlas, r, px, k, candidate) > r.width + 0.01f) {
        lines.push_back({current, Advance(atlas, r, px, k, current)});
        current = word;
      } else {
        current = candidate;
      }
      i = end + 1;
    }
    lines.push_back({current, Advance(atlas, r, px, k, current)});
  };
  for (char32_t c : text) {
    if (c == U'\r') continue;
    if (c == U'\n') {
      flush(paragraph);
      paragraph.clear();
    } else {
      paragraph.push_back(c);
    }
  }
  // The text after the last newline is a line too, even when empty: "a\n" gives two lines.
  flush(paragraph);
  return lines;
}
}  // namespace

std::vector<GlyphQuad> LayoutText(GlyphAtlas& atlas, const TextLayoutRequest& r) {
  std::vector<GlyphQuad> quads;
  // Written as !(x > 0) so that NaN is turned away along with zero and negative sizes.
  if (r.text.empty() || !(r.fontSize > 0) || !(r.rasterScale > 0)) return quads;
  // fontSize 14 at rasterScale 2 gives px 28 and k 0.5. At rasterScale 20 the 280 is clamped to
  // 160 and k becomes 0.0875, so the label keeps its size.
  int px = std::clamp(static_cast<int>(std::lround(r.fontSize * r.rasterScale)), 1,
                      GlyphAtlas::kMaxRaster);
  float k = r.fontSize / static_cast<float>(px);  // label units per raster pixel
  FontMetrics fm = atlas.Metrics(r.face, px);
  float ascent = fm.ascent * k, descent = fm.descent * k;
  float lineHeight = (fm.ascent - fm.descent + fm.lineGap) * k;

  std::vector<Line> lines = BreakLines(atlas, r, px, k, DecodeUtf8(r.text));
  auto n = static_cast<float>(lines.size());
  float block = (n - 1) * lineHeight + (ascent - descent);
  int row = static_cast<int>(r.alignment) / 3;  // 0 upper, 1 middle, 2 lower
  int col = static_cast<int>(r.alignment) % 3;  // 0 left, 1 centre, 2 right
  // With height 100 and a block of 34 the top lies at 100, 67 or 34; the last puts the block's
  // bottom at 0.
  float top = row == 0 ? r.height : row == 1 ? (r.height + block) * 0.5f : block;
  float baseline = top - ascent;
  const float inv = 1.0f / GlyphAtlas::kSize;

  for (const Line& line : lines) {
    float pen = col == 0 ? 0 : col == 1 ? (r.width - line.width) * 0.5f : r.width - line.width;
    for (size_t i = 0; i < line.text.size(); ++i) {
      const Glyph& g = atlas.Get(r.face, px, line.text[i]);
      if (g.width > 0 && g.height > 0) {
        GlyphQuad q;
        q.x0 = pen + static_cast<float>(g.left) * k;
        q.x1 = q.x0 + static_cast<float>(g.width) * k;
        // Bitmap offsets run down and the label's y runs up, so top is subtracted: -14 lands 14 *
        // k above the baseline.
        q.y1 = baseline - static_cast<float>(g.top) * k;
        q.y0 = q.y1 - static_cast<float>(g.height) * k;
        q.u0 = static_cast<float>(g.x) * inv;
        q.v0 = static_cast<float>(g.y) * inv;
        q.u1 = static_cast<float>(g.x + g.width) * inv;
        q.v1 = static_cast<float>(g.y + g.height) * inv;
        q.box = g.box;
        quads.push_back(q);
      }
      pen += g.advance * k;
      if (i + 1 < line.text.size())
        pen += atlas.Kerning(r.face, px, line.text[i], line.text[i + 1]) * k;
    }
    baseline -= lineHeight;
  }
  return quads;
}
