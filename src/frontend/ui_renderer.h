#pragma once
// Draws the UI model (src/platform/ui) over the scene: images with their colour, fill and
// canvas-group alpha, rounded panels and vector icons chosen by sprite name, texts, in the UI
// model's draw order, clipped by RectMask2D. Also draws the frontend's own overlay (frame
// statistics) in screen pixels.
//
// Sprite names (case ignored, first match wins): "coin", "star", "lock", "ads" / "video",
// "icon" draw vector icons tinted by the image colour; "circle" / "dot" a disc; "panel",
// "round", "btn" / "button" a rounded rectangle; anything else, or no sprite, a plain one.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/font.h"
#include "frontend/gl_util.h"

class Engine;

enum class UiShape {
  Rect = 0,
  Rounded = 1,
  Coin = 2,
  Star = 3,
  Lock = 4,
  Ads = 5,
  Icon = 6,
  Glyph = 7,
  Disc = 8
};

UiShape UiShapeForSprite(std::string_view sprite);
// The shader a quad is drawn with: one per shape, with or without a fill cut; -1 the general one.
int UiShaderVariant(UiShape shape, bool filled);

struct UiDrawStats {
  int graphics = 0;  // images and texts drawn
  int drawCalls = 0;
};

class UiRenderer {
 public:
  explicit UiRenderer(GlyphAtlas& atlas) : atlas_(atlas) {}
  ~UiRenderer();
  bool Init(std::string& error);

  // The UI of every active canvas into the bound frame buffer of width x height pixels.
  void Render(Engine& engine, int width, int height, UiDrawStats& stats);

  // ---- overlay in screen pixels, origin bottom-left; drawn by Flush ----------------------------
  void AddRect(Rect px, Color color, bool rounded);
  void AddLabel(std::string_view text, Rect px, float sizePx, Color color,
                TextAnchor alignment = TextAnchor::UpperLeft, FontFace face = FontFace::Regular);
  void Flush(int width, int height, UiDrawStats& stats);

 private:
  struct Vertex {
    float x, y;                         // screen pixels
    float u, v;                         // across the rectangle, or in the atlas for glyphs
    float r, g, b, a;                   // tint
    float shape, fill, origin, amount;  // UiShape; fill method (-1 none), origin + 4 if clockwise
    float w, h, radius, pad;            // rectangle size and corner radius in pixels
  };
  struct Batch {
    size_t first = 0, count = 0;  // vertices
    bool clip = false;
    int sx = 0, sy = 0, sw = 0, sh = 0;  // scissor
    int variant = -1;                    // UiShaderVariant of every quad in it
  };
  void Quad(const Vector3 corners[4], Vector2 uv0, Vector2 uv1, Color c, UiShape shape, float fill,
            float origin, float amount, float w, float h, float radius);
  void SetClip(bool clip, Rect r);
  void UploadAtlas();
  ShaderProgram* Program(int variant);  // built on first use; the general one if that fails

  GlyphAtlas& atlas_;
  ShaderProgram program_;                                   // any shape: read from the vertex
  std::map<int, std::unique_ptr<ShaderProgram>> programs_;  // by variant; null: failed to build
  StreamBuffer buffer_;
  GLuint atlasTexture_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
};
