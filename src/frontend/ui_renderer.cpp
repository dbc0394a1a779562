/*
 * Queues UI as coloured triangles and draws them in one pass. Render walks the scene's graphics,
 * while AddRect and AddLabel queue loose pixel-space shapes; all three go through SetClip and
 * Quad, which append to one shared vertex list and cut it into batches wherever the clip or the
 * shader changes. Flush uploads changed glyph rows and the vertices, then draws the batches in the
 * order they were queued, so later quads lie on top. Init must have succeeded before that, and the
 * GL calls need a current context.
 */
#include "frontend/ui_renderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include <spdlog/spdlog.h>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace {

// Positions arrive in pixels from the bottom-left corner: on a screen 800 wide, x = 400 becomes 0
// and x = 800 becomes 1. Shape and size are flat because a quad's vertices all carry the same
// values, and interpolating could disturb the whole numbers packed in them.
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aSize;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vShape;
flat out vec4 vSize;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vSize = aSize;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Compiled per shape in use: the preamble defines SHAPE (a UiShape, or -1 for any: read from
// the vertex) and FILL (whether the fill amount cuts it). A software renderer runs every branch
// of a shader, so each quad runs only its own shape's code.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;  // shape, fill method, origin (+4 clockwise), fill amount
flat in vec4 vSize;   // width, height, corner radius (pixels)
out vec4 fragColor;
uniform sampler2D uAtlas;
const float PI = 3.14159265;

float Cover(float d) {
  float fw = max(fwidth(d), 1e-5);
  return clamp(0.5 - d / fw, 0.0, 1.0);
}

float RoundBox(vec2 p, vec2 half_, float r) {
  r = min(r, min(half_.x, half_.y));
  vec2 q = abs(p) - half_ + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Five-point star, tip up: the distance to the nearest edge of the folded sector.
float Star(vec2 p, float outer, float inner) {
  float sector = 2.0 * PI / 5.0;
  float a = atan(p.x, p.y);
  a = abs(mod(a + sector * 0.5, sector) - sector * 0.5);
  vec2 q = length(p) * vec2(sin(a), cos(a));
  vec2 A = vec2(0.0, outer);
  vec2 B = inner * vec2(sin(sector * 0.5), cos(sector * 0.5));
  vec2 e = B - A;
  vec2 w = q - A;
  float h = clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
  float d = length(w - e * h);
  return (e.x * w.y - e.y * w.x) < 0.0 ? -d : d;
}

float Angle(vec2 v) {
  float a = atan(v.y, v.x);
  return a < 0.0 ? a + 2.0 * PI : a;
}

float Fill(vec2 uv, int method, int origin, bool cw, float amount) {
  if (method < 0 || amount >= 1.0) return 1.0;
  if (amount <= 0.0) return 0.0;
  if (method == 0) return (origin == 1 ? 1.0 - uv.x : uv.x) <= amount ? 1.0 : 0.0;
  if (method == 1) return (origin == 1 ? 1.0 - uv.y : uv.y) <= amount ? 1.0 : 0.0;
  vec2 c;
  float lo;
  float sweep;
  if (method == 2) {  // corners: bottom-left, top-left, top-right, bottom-right
    c = origin == 0 ? vec2(0, 0) : origin == 1 ? vec2(0, 1) : origin == 2 ? vec2(1, 1) : vec2(1, 0);
    lo = origin == 0 ? 0.0 : origin == 1 ? 1.5 * PI : origin == 2 ? PI : 0.5 * PI;
    sweep = 0.5 * PI;
  } else if (method == 3) {  // edges: bottom, left, top, right
    c = origin == 0 ? vec2(0.5, 0) : origin == 1 ? vec2(0, 0.5) : origin == 2 ? vec2(0.5, 1) : vec2(1, 0.5);
    lo = origin == 0 ? 0.0 : origin == 1 ? 1.5 * PI : origin == 2 ? PI : 0.5 * PI;
    sweep = PI;
  } else {  // full turn from bottom, right, top or left
    c = vec2(0.5);
    lo = origin == 0 ? 1.5 * PI : origin == 1 ? 0.0 : origin == 2 ? 0.5 * PI : PI;
    sweep = 2.0 * PI;  // the start line is the same either way round
  }
  float start = cw ? lo + sweep : lo;
  float a = Angle(uv - c);
  float t = cw ? mod(start - a, 2.0 * PI) : mod(a - start, 2.0 * PI);
  // Rounding can put a point on the wedge's edge just outside it: give it to the nearer edge.
  if (method != 4 && t > sweep) t = (2.0 * PI - t) < (t - sweep) ? 0.0 : sweep;
  return t <= amount * sweep ? 1.0 : 0.0;
}

vec4 Icon(int s, vec2 uv) {
  vec2 size = max(vSize.xy, vec2(1e-3));
  if (s == 0) return vec4(1.0);
  if (s == 1) return vec4(1.0, 1.0, 1.0, Cover(RoundBox((uv - 0.5) * size, size * 0.5, vSize.z)));
  vec2 q = (uv - 0.5) * size / min(size.x, size.y);
  float r = length(q);
  if (s == 2) {  // coin: gold face, darker rim, embossed ring, a highlight
    vec3 c = mix(vec3(0.99, 0.78, 0.20), vec3(0.82, 0.53, 0.07), 1.0 - Cover(r - 0.38));
    c = mix(c, vec3(0.86, 0.58, 0.10), Cover(abs(r - 0.25) - 0.025));
    c += 0.18 * smoothstep(0.30, 0.0, length(q - vec2(-0.13, 0.15)));
    return vec4(c, Cover(r - 0.47));
  }
  if (s == 3) {  // star with a darker outline
    float d = Star(q, 0.48, 0.21);
    vec3 c = mix(vec3(0.90, 0.55, 0.05), vec3(1.0, 0.85, 0.20), Cover(d + 0.045));
    return vec4(c, Cover(d));
  }
  if (s == 4) {  // padlock: shackle, body, keyhole
    float body = RoundBox(q - vec2(0.0, -0.12), vec2(0.30, 0.23), 0.06);
    float ring = abs(length(q - vec2(0.0, 0.08)) - 0.17) - 0.05;
    float legs = max(abs(abs(q.x) - 0.17) - 0.05, abs(q.y + 0.02) - 0.10);
    float shackle = q.y > 0.08 ? ring : legs;
    float hole = min(length(q - vec2(0.0, -0.08)) - 0.055,
                     RoundBox(q - vec2(0.0, -0.17), vec2(0.022, 0.08), 0.01));
    vec3 c = mix(vec3(0.62, 0.64, 0.70), vec3(0.86, 0.87, 0.91), Cover(body));
    c = mix(c, vec3(0.18, 0.18, 0.22), Cover(hole) * Cover(body));
    return vec4(c, Cover(min(body, shackle)));
  }
  if (s == 5) {  // rewarded video: a screen with a play mark
    float screen = RoundBox(q, vec2(0.44, 0.32), 0.08);
    vec2 n1 = normalize(vec2(0.16, 0.30));
    vec2 n2 = normalize(vec2(0.16, -0.30));
    float tri = max(-0.12 - q.x, max(dot(q - vec2(0.18, 0.0), n1), dot(q - vec2(0.18, 0.0), n2)));
    vec3 c = mix(vec3(1.0, 0.56, 0.12), vec3(1.0), Cover(tri));
    return vec4(c, Cover(screen));
  }
  if (s == 6) {  // a generic badge
    float box = RoundBox(q, vec2(0.42), 0.12);
    vec3 c = mix(vec3(0.85), vec3(1.0), Cover(r - 0.17));
    return vec4(c, Cover(box));
  }
  if (s == 8) return vec4(1.0, 1.0, 1.0, Cover(r - 0.5));
  return vec4(1.0);
}

void main() {
#if SHAPE >= 0
  const int shape = SHAPE;
#else
  int shape = int(vShape.x + 0.5);
#endif
  float a;
  vec3 rgb = vColor.rgb;
  if (shape == 7) {
    a = texture(uAtlas, vUv).r;
  } else {
    vec4 s = Icon(shape, vUv);
    rgb *= s.rgb;
    a = s.a;
#if FILL
    int origin = int(vShape.z + 0.5);
    a *= Fill(vUv, int(floor(vShape.y + 0.5)), origin - (origin >= 4 ? 4 : 0), origin >= 4, vShape.w);
#endif
  }
  a *= vColor.a;
  if (a <= 0.002) discard;
  fragColor = vec4(rgb, a);
}
)";

bool Contains(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

// Packs shape and fill into one number that UiFragmentSource takes apart again: shape 3 with a
// fill gives 7, which becomes SHAPE 3 and FILL 1. A shape outside the known range gives -1.
int UiShaderVariant(UiShape shape, bool filled) {
  // A glyph is never filled; the general shader stands in for shapes it does not know.
  int s = static_cast<int>(shape);
  if (s < 0 || s > static_cast<int>(UiShape::Disc)) return -1;
  return s * 2 + (filled && shape != UiShape::Glyph ? 1 : 0);
}

// Picks a drawn shape from words found anywhere in the sprite's name, ignoring case. The first
// match wins, so the order of the tests is part of the result: "coin_icon" is a coin, and
// "icon_button" an icon rather than a rounded box.
UiShape UiShapeForSprite(std::string_view sprite) {
  std::string s;
  // std::tolower is undefined for negative values other than EOF, and a plain char above 127 may
  // be negative, hence the cast.
  for (char ch : sprite) s += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (s.empty()) return UiShape::Rect;
  if (Contains(s, "coin")) return UiShape::Coin;
  if (Contains(s, "star")) return UiShape::Star;
  if (Contains(s, "lock")) return UiShape::Lock;
  if (Contains(s, "ads") || Contains(s, "video")) return UiShape::Ads;
  if (Contains(s, "icon")) return UiShape::Icon;
  if (Contains(s, "circle") || Contains(s, "dot")) return UiShape::Disc;
  if (Contains(s, "panel") || Contains(s, "round") || Contains(s, "btn") || Contains(s, "button"))
    return UiShape::Rounded;
  return UiShape::Rect;
}

UiRenderer::~UiRenderer() {
  if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
}

// GLSL wants #version ahead of everything but comments and white space, so the defines are slipped
// in between it and the body. The general variant keeps the fill code, which returns 1 for the
// negative method that unfilled quads carry.
static std::string UiFragmentSource(int variant) {
  int shape = variant < 0 ? -1 : variant / 2;
  int fill = variant < 0 ? 1 : variant % 2;
  return "#version 330 core\n#define SHAPE " + std::to_string(shape) + "\n#define FILL " +
         std::to_string(fill) + "\n" + kUiFragment;
}

// Compiles a variant the first time a batch asks for it and keeps it. A failure is kept too, as a
// null entry, so later calls go straight to the general program without compiling or warning
// again.
ShaderProgram* UiRenderer::Program(int variant) {
  auto it = programs_.find(variant);
  if (it != programs_.end()) return it->second ? it->second.get() : &program_;
  auto p = std::make_unique<ShaderProgram>();
  std::string error;
  if (!p->Build("ui", kUiVertex, UiFragmentSource(variant).c_str(), error)) {
    spdlog::warn("frontend: UI shader variant {} failed, drawing with the general one: {}", variant,
                 error);
    programs_.emplace(variant, nullptr);
    return &program_;
  }
  p->Use();
  // A sampler's unit is stored in the program itself, so setting it once after the build is
  // enough.
  p->Set("uAtlas", 0);
  return programs_.emplace(variant, std::move(p)).first->second.get();
}

// The general program is built first because Program falls back on it. If that fails, the method
// returns before making the buffer or the texture.
bool UiRenderer::Init(std::string& error) {
  if (!program_.Build("ui", kUiVertex, UiFragmentSource(-1).c_str(), error)) return false;
  buffer_.Init(sizeof(Vertex));
  // The locations match the vertex shader's layout, and each attribute reads neighbouring floats
  // from the named field onwards: location 3, for instance, takes shape, fill, origin and amount.
  // Reordering Vertex means changing these lines and the initialiser in Quad together.
  buffer_.Attribute(0, 2, offsetof(Vertex, x));
  buffer_.Attribute(1, 2, offsetof(Vertex, u));
  buffer_.Attribute(2, 4, offsetof(Vertex, r));
  buffer_.Attribute(3, 4, offsetof(Vertex, shape));
  buffer_.Attribute(4, 4, offsetof(Vertex, w));
  glGenTextures(1, &atlasTexture_);
  glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  // This reserves one byte a pixel without filling it; UploadAtlas sends the contents later. The
  // filter must be set because GL's default for shrinking expects mipmaps, which this texture does
  // not have.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  program_.Use();
  program_.Set("uAtlas", 0);
  return true;
}

// Sends whole rows, and just the span that changed: with first = 10 and rows = 3, the source
// starts 10 * kSize bytes in and three rows are written from row 10.
void UiRenderer::UploadAtlas() {
  int first = 0, rows = 0;
  if (!atlas_.TakeDirtyRows(first, rows)) return;
  glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  // Rows are packed with no padding, while GL by default expects each to start on a multiple of
  // four bytes. The default is put back afterwards for other uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, GlyphAtlas::kSize, rows, GL_RED, GL_UNSIGNED_BYTE,
                  atlas_.pixels() + static_cast<size_t>(first) * GlyphAtlas::kSize);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Makes the last batch carry this clip, starting a new batch only when the last one already holds
// vertices under a different clip. With `clip` false the rectangle is ignored.
void UiRenderer::SetClip(bool clip, Rect r) {
  int sx = 0, sy = 0, sw = 0, sh = 0;
  if (clip) {
    // Rounds outwards so that partly covered pixels stay in: x = 10.4 with width 20.2 ends at
    // 30.6, giving a start of 10 and a width of 21. Negative sizes are raised to zero because
    // glScissor rejects them.
    sx = static_cast<int>(std::floor(r.x));
    sy = static_cast<int>(std::floor(r.y));
    sw = std::max(0, static_cast<int>(std::ceil(r.x + r.width)) - sx);
    sh = std::max(0, static_cast<int>(std::ceil(r.y + r.height)) - sy);
  }
  if (!batches_.empty()) {
    Batch& b = batches_.back();
    bool same = b.clip == clip && (!clip || (b.sx == sx && b.sy == sy && b.sw == sw && b.sh == sh));
    if (same) return;
    // Nothing has been queued since this batch was opened, so its start still holds and it can be
    // rewritten in place.
    if (b.count == 0) {
      b = {b.first, 0, clip, sx, sy, sw, sh, b.variant};
      return;
    }
  }
  // The variant is a placeholder until Quad sets the real one.
  batches_.push_back({vertices_.size(), 0, clip, sx, sy, sw, sh, -1});
}

// Appends two triangles to the current batch. `uv0` belongs to the bottom-left corner and `uv1` to
// the top-right; a negative `fill` means no fill, and `w`, `h` and `radius` are pixel sizes for
// the shader's outlines.
void UiRenderer::Quad(const Vector3 c[4], Vector2 uv0, Vector2 uv1, Color col, UiShape shape,
                      float fill, float origin, float amount, float w, float h, float radius) {
  if (batches_.empty()) SetClip(false, {});
  int variant = UiShaderVariant(shape, fill >= 0);
  // An empty batch simply takes on the new shader. Batches are not merged across others, so glyph,
  // rectangle, glyph makes three: joining the two glyph runs would change what lies on top.
  if (batches_.back().count > 0 && batches_.back().variant != variant) {
    Batch next = batches_.back();  // same clip, another shader
    next.first = vertices_.size();
    next.count = 0;
    batches_.push_back(next);
  }
  batches_.back().variant = variant;
  // Corners: bottom-left, top-left, top-right, bottom-right.
  auto v = [&](int i, float u, float t) {
    return Vertex{c[i].x, c[i].y, u,      t, col.r, col.g,  col.b, col.a, static_cast<float>(shape),
                  fill,   origin, amount, w, h,     radius, 0};
  };
  Vertex bl = v(0, uv0.x, uv0.y), tl = v(1, uv0.x, uv1.y), tr = v(2, uv1.x, uv1.y),
         br = v(3, uv1.x, uv0.y);
  // The winding does not matter, since Flush turns culling off; a mirrored transform still shows.
  for (const Vertex& x : {bl, tl, tr, bl, tr, br}) vertices_.push_back(x);
  batches_.back().count += 6;
}

// Queues the visible graphics in draw order and flushes. Quads queued earlier through AddRect or
// AddLabel go out in the same flush, underneath these.
void UiRenderer::Render(Engine& engine, int width, int height, UiDrawStats& stats) {
  UiInput* ui = engine.GetSystem<UiInput>();
  if (!ui) return;
  // A full atlas starts over between frames; this frame's missing glyphs show as boxes once.
  if (atlas_.full()) atlas_.Clear();
  std::vector<Graphic*> graphics = ui->GraphicsInDrawOrder();

  std::unordered_map<const Graphic*, Color> tints;
  for (Selectable* s : engine.FindObjectsOfType<Selectable>())
    if (Graphic* g = s->targetGraphic.get()) {
      // Several selectables may share a target graphic; their tints multiply, so 0.5 and 0.8 give
      // 0.4.
      auto [it, added] = tints.emplace(g, s->currentTint());
      if (!added) it->second = Multiply(it->second, s->currentTint());
    }

  for (Graphic* g : graphics) {
    auto* image = dynamic_cast<Image*>(g);
    auto* text = dynamic_cast<Text*>(g);
    if (!image && !text) continue;  // a bare Graphic only catches pointers
    float alpha = g->EffectiveAlpha();
    // The fragment shader discards at the same threshold.
    if (alpha <= 0.002f) continue;
    Color color = g->color;
    // The effective alpha replaces the colour's own rather than multiplying it.
    color.a = alpha;
    if (auto it = tints.find(g); it != tints.end()) color = Multiply(color, it->second);
    Rect clip;
    bool clipped = g->ClipRect(clip);
    if (clipped && (clip.width <= 0 || clip.height <= 0)) continue;
    SetClip(clipped, clip);
    RectTransform& rt = g->rectTransform();
    Rect local = rt.rect();
    Matrix4x4 toScreen = g->transform().localToWorldMatrix();

    if (image) {
      Vector3 corners[4];
      rt.GetWorldCorners(corners);
      // Corners run bottom-left, top-left, top-right, bottom-right. Measuring along the edges
      // keeps the size right when the image is rotated.
      float w = Vector3::Distance(corners[0], corners[3]);
      float h = Vector3::Distance(corners[0], corners[1]);
      if (w < 0.01f || h < 0.01f) continue;
      UiShape shape = UiShapeForSprite(image->sprite);
      // The corner radius is 16 local units brought to screen size, at most half the shorter side.
      // An image 200 units wide drawn at 100 pixels has scale 0.5 and radius 8; if it is only 10
      // pixels high, the radius drops to 5.
      float scale = w / std::max(local.width, 1e-4f);
      float radius = std::min(16.0f * scale, 0.5f * std::min(w, h));
      float fill = -1, origin = 0, amount = 1;
      if (image->type == ImageType::Filled) {
        fill = static_cast<float>(static_cast<int>(image->fillMethod));
        // Origin and direction share one number: origin 2 clockwise is sent as 6, and the shader
        // takes 4 off again. The clamp keeps a stray origin from being read as a direction.
        origin = static_cast<float>(std::clamp(image->fillOrigin, 0, 3) +
                                    (image->fillClockwise ? 4 : 0));
        amount = image->fillAmount();
        if (amount <= 0) continue;
      }
      Quad(corners, {0, 0}, {1, 1}, color, shape, fill, origin, amount, w, h, radius);
      ++stats.graphics;
      continue;
    }

    Canvas* canvas = g->canvas();
    float rasterScale = canvas ? canvas->rootCanvas()->scaleFactor() : 1.0f;
    // Layout works in the rect's local units, with the canvas scale passed beside them; the
    // transform to the screen is applied to the finished quads.
    TextLayoutRequest req;
    req.text = text->text;
    req.face = FontFace::Bold;
    req.fontSize = static_cast<float>(text->EffectiveFontSize());
    req.rasterScale = rasterScale;
    req.width = local.width;
    req.height = local.height;
    req.alignment = text->alignment;
    std::vector<GlyphQuad> quads = LayoutText(atlas_, req);
    if (quads.empty()) continue;
    for (const GlyphQuad& q : quads) {
      auto at = [&](float x, float y) {
        // Glyph positions count from the rect's lower-left corner, which need not be the
        // transform's origin: with local.x = -50, a glyph at 10 sits at -40 before the matrix is
        // applied.
        return toScreen.MultiplyPoint({local.x + x, local.y + y, 0});
      };
      Vector3 corners[4] = {at(q.x0, q.y0), at(q.x0, q.y1), at(q.x1, q.y1), at(q.x1, q.y0)};
      if (q.box) {
        Color faint = color;
        faint.a *= 0.6f;
        Quad(corners, {0, 0}, {1, 1}, faint, UiShape::Rect, -1, 0, 1, 1, 1, 0);
      } else {
        // The v coordinates are swapped because v1 belongs to the glyph's bottom edge and v0 to
        // its top. Size and radius are dummies here, as a glyph's coverage comes from the atlas.
        Quad(corners, {q.u0, q.v1}, {q.u1, q.v0}, color, UiShape::Glyph, -1, 0, 1, 1, 1, 0);
      }
    }
    ++stats.graphics;
  }
  Flush(width, height, stats);
}

// Queues a rectangle in viewport pixels, unclipped, to appear at the next Flush. The radius is 8
// at most and never over half the shorter side, so a 100 by 10 bar gets 5.
void UiRenderer::AddRect(Rect px, Color color, bool rounded) {
  SetClip(false, {});
  Vector3 c[4] = {{px.x, px.y, 0},
                  {px.x, px.y + px.height, 0},
                  {px.x + px.width, px.y + px.height, 0},
                  {px.x + px.width, px.y, 0}};
  float radius = rounded ? std::min(8.0f, 0.5f * std::min(px.width, px.height)) : 0;
  Quad(c, {0, 0}, {1, 1}, color, rounded ? UiShape::Rounded : UiShape::Rect, -1, 0, 1, px.width,
       px.height, radius);
}

// Lays text out inside `px` and queues it unclipped, without wrapping to the width. Glyph
// positions are already in pixels, so they are just shifted by the rectangle's corner.
void UiRenderer::AddLabel(std::string_view text, Rect px, float sizePx, Color color,
                          TextAnchor alignment, FontFace face) {
  SetClip(false, {});
  TextLayoutRequest req;
  req.text = text;
  req.face = face;
  req.fontSize = sizePx;
  req.width = px.width;
  req.height = px.height;
  req.alignment = alignment;
  req.wrap = false;
  for (const GlyphQuad& q : LayoutText(atlas_, req)) {
    Vector3 c[4] = {{px.x + q.x0, px.y + q.y0, 0},
                    {px.x + q.x0, px.y + q.y1, 0},
                    {px.x + q.x1, px.y + q.y1, 0},
                    {px.x + q.x1, px.y + q.y0, 0}};
    if (q.box)
      Quad(c, {0, 0}, {1, 1}, color, UiShape::Rect, -1, 0, 1, 1, 1, 0);
    else
      Quad(c, {q.u0, q.v1}, {q.u1, q.v0}, color, UiShape::Glyph, -1, 0, 1, 1, 1, 0);
  }
}

// Draws what is queued and empties the queue, so vertices last for one flush.
void UiRenderer::Flush(int width, int height, UiDrawStats& stats) {
  if (vertices_.empty()) {
    // SetClip can leave batches without vertices, and their starts must not carry over to the next
    // frame.
    batches_.clear();
    return;
  }
  // Layout may have added glyphs while quads were being queued, so the texture has to catch up
  // before the first draw.
  UploadAtlas();
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage builds up in the target: 0.5 over 0.5 gives 0.5 +
  // 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  Vector2 screen{static_cast<float>(width), static_cast<float>(height)};
  glActiveTexture(GL_TEXTURE0);
  // UploadAtlas binds the texture only when rows changed, and on whichever unit was active, so it
  // is bound again on the unit the shaders sample.
  glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  buffer_.Upload(vertices_.data(), vertices_.size() * sizeof(Vertex));
  for (const Batch& b : batches_) {
    if (b.count == 0) continue;
    if (b.clip) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(b.sx, b.sy, b.sw, b.sh);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    ShaderProgram* p = Program(b.variant);
    p->Use();
    // Uniforms belong to a program, and batches may use different ones, so the size is set for
    // each draw.
    p->Set("uScreen", screen);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    ++stats.drawCalls;
  }
  // Scissoring and the depth mask also limit glClear, so leaving them set would spoil a later
  // clear. Depth testing and culling stay off; code that needs them must turn them on.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  vertices_.clear();
  batches_.clear();
}
