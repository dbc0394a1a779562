#pragma once
// Text with stb_truetype: the DejaVu faces, a glyph atlas filled on demand, and the layout of a
// label inside its rectangle. Nothing here touches OpenGL: the UI renderer uploads the atlas
// rows that changed. Without a font file every glyph is drawn as a box, never a crash.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/ui.h"

enum class FontFace { Regular = 0, Bold = 1 };

// A glyph placed in the atlas; sizes and offsets in raster pixels, y down from the baseline.
struct Glyph {
  int x = 0, y = 0;           // top-left in the atlas
  int width = 0, height = 0;  // 0 for blanks
  int left = 0, top = 0;      // bitmap box relative to the pen (top is negative above the line)
  float advance = 0;
  bool box = false;  // not in the font (or no font, or no room): draw a box instead
};

struct FontMetrics {
  float ascent = 0;   // above the baseline, raster pixels
  float descent = 0;  // below it (negative)
  float lineGap = 0;
};

class GlyphAtlas {
 public:
  static constexpr int kSize = 2048;      // square, one byte per texel
  static constexpr int kMaxRaster = 160;  // larger text is this glyph scaled up

  GlyphAtlas();
  ~GlyphAtlas();

  // ---- fonts -----------------------------------------------------------------------------------
  bool Load(FontFace face, const std::string& path);  // false (logged once) when unreadable
  bool HasFace(FontFace face) const;
  FontMetrics Metrics(FontFace face, int rasterPx) const;
  float Kerning(FontFace face, int rasterPx, uint32_t a, uint32_t b) const;

  // ---- glyphs ----------------------------------------------------------------------------------
  const Glyph& Get(FontFace face, int rasterPx, uint32_t codepoint);  // rasterised on first use
  bool full() const { return full_; }  // a glyph found no room since the last Clear
  void Clear();                        // forget every glyph (the next frames rasterise again)

  // ---- pixels for the renderer
  // --------------------------------------------------------------------
  const uint8_t* pixels() const { return pixels_.data(); }
  bool TakeDirtyRows(int& firstRow, int& rowCount);  // rows changed since the last call

 private:
  struct Face;
  Face* FindFace(FontFace face) const;
  bool Place(int w, int h, int& x, int& y);

  std::unique_ptr<Face> faces_[2];
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::vector<uint8_t> pixels_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  int dirtyFirst_ = -1, dirtyLast_ = -1;
  bool full_ = false;
};

// ==== Layout =====================================================================================

// One glyph of a laid-out label, in the label's units with y up from the rectangle's bottom.
struct GlyphQuad {
  float x0, y0, x1, y1;  // corners, x0/y0 bottom-left
  float u0, v0, u1, v1;  // atlas coordinates: v0 at the glyph's top
  bool box;              // a placeholder box: no texture
};

struct TextLayoutRequest {
  std::string_view text;  // UTF-8; bad bytes show as U+FFFD
  FontFace face = FontFace::Bold;
  float fontSize = 14;    // em size in the label's units
  float rasterScale = 1;  // pixels per label unit on screen (the canvas scale)
  float width = 0;        // the rectangle; 0 width: no wrapping
  float height = 0;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // break lines between words that would leave the rectangle
};

std::vector<GlyphQuad> LayoutText(GlyphAtlas& atlas, const TextLayoutRequest& request);
std::u32string DecodeUtf8(std::string_view text);
