#include "frontend/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include <spdlog/spdlog.h>

#include "frontend/draw_batches.h"
#include "frontend/shadow_cache.h"
#include "frontend/shadow_receivers.h"
#include "frontend/sky_cells.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"

namespace {

// ---- shaders -----------------------------------------------------------------------------------

// How far (in the shadow map's depth, 0 to 1) a surface may lie behind the nearest caster's and
// still be lit: what keeps a surface from shadowing itself.
constexpr float kShadowBias = 0.0015f;
// The point and spot lights that light a frame: the nearest ones (the shader's arrays hold four).
constexpr int kMaxPointLights = 4;

const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
// One set per shape: shapes that share a mesh are drawn as instances of one draw.
layout(location = 2) in vec4 iModel0;  // model matrix by column
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;  // normal matrix by column
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in vec3 iEmission;
layout(location = 11) in vec3 iInk;
layout(location = 12) in vec4 iSizeMetallic;  // shape extents in metres; _Metallic
layout(location = 13) in float iTwoSided;     // 1: light the side that faces the camera
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vLocalNormal;
out vec3 vShadow;  // in the shadow map: uv and depth (the light's view is orthographic)
// Constant over a shape: flat, so a software renderer does not interpolate them per pixel.
flat out vec4 vColor;
flat out vec3 vEmission;
flat out vec3 vInk;
flat out vec3 vSize;
flat out float vMetallic;
#if VERTEX_LIGHT
// The main light worked out at the corners: a software renderer pays for every instruction of
// the fragment shader, and most shapes here are flat faces that gain nothing from more.
uniform vec3 uCameraPos;
uniform vec3 uAmbient;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
// One interpolant for all of it (a software renderer pays per interpolant and pixel): the
// ambient's share and the main light's diffuse, scaling their colours. No highlight: worked out
// at the corners of a large face it shows the face's diagonal as a seam.
out vec2 vLightTerms;
#endif
void main() {
  vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vColor = iColor;
  vEmission = iEmission;
  vInk = iInk;
  vSize = iSizeMetallic.xyz;
  vMetallic = iSizeMetallic.w;
  vLocal = aPos;
  vLocalNormal = aNormal;
  vShadow = (uLightViewProj * world).xyz * 0.5 + 0.5;
  gl_Position = uViewProj * world;
#if VERTEX_LIGHT
  vec3 N = normalize(vNormal);
  vec3 V = normalize(uCameraPos - vWorld);
  if (iTwoSided > 0.5 && dot(N, V) < 0.0) N = -N;
  vec3 L = -uLightDir;
  vLightTerms = vec2(0.75 + 0.25 * N.y, max(dot(N, L), 0.0));
#endif
}
)";

// Compiled once per variant in use: the preamble defines PATTERN (0 none, 1..6), OVERLAY,
// SHADOWS, FOG (0 off, 1 linear, 2 exp, 3 exp2), POINTS (how many point and spot lights, 0..4),
// SPOTS (how many of them, first, are spots) and VERTEX_LIGHT (the main light from the vertex
// shader). Software renderers run every branch of a shader, so the variants keep each draw to
// the work it needs; only overlays discard, which keeps early depth rejection for everything
// else.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec3 vShadow;
#if VERTEX_LIGHT
in vec2 vLightTerms;
#endif
out vec4 fragColor;

flat in vec4 vColor;
flat in vec3 vEmission;
flat in vec3 vInk;
flat in vec3 vSize;
flat in float vMetallic;

uniform vec3 uCameraPos;
uniform vec3 uAmbient;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec4 uPointPos[4];
uniform vec4 uPointColor[4];
uniform vec3 uSpotDir[4];

uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform float uShadowTexel;

uniform vec3 uFogParams;  // density, start, end
uniform vec3 uFogColor;

#if PATTERN > 0
float Ink(float d) {
  float fw = max(fwidth(d), 1e-4);
  return 1.0 - smoothstep(-fw, fw, d);
}

// Decal patterns, worked out on the shape's own faces in metres so they keep their proportions.
float Pattern(vec3 p, vec3 n) {
  const int id = PATTERN;
  vec3 an = abs(n);
  bool side = an.x >= an.y && an.x >= an.z;
  bool top = !side && an.y >= an.z;
  vec2 uv = side ? p.zy : (top ? p.zx : p.xy);
  vec2 ext = 0.5 * (side ? vSize.zy : (top ? vSize.zx : vSize.xy));
  float m = max(min(ext.x, ext.y), 1e-3);
  if (id == 1) {  // two stripes over the top and the ends
    if (side) return 0.0;
    return Ink(abs(abs(p.x) - vSize.x * 0.13) - vSize.x * 0.06);
  }
  if (id == 2) {  // flames licking back from the front
    float v = side ? p.y / max(vSize.y, 1e-3) : p.x / max(vSize.x, 1e-3);
    float reach = vSize.z * (0.30 + 0.08 * sin(v * 37.0) + 0.05 * sin(v * 83.0 + 1.7));
    return Ink((vSize.z * 0.5 - p.z) - reach);
  }
  if (id == 3) {  // a roundel with a "1"
    if (!side && !top) return 0.0;
    float r = 0.7 * m;
    vec2 q = abs(uv);
    float bar = max(q.x - r * 0.12, q.y - r * 0.55);
    return Ink(max(length(uv) - r, -bar));
  }
  if (id == 4) {  // checker
    float c = max(m * 0.5, 0.05);
    vec2 cell = floor(uv / c);
    return mod(cell.x + cell.y, 2.0);
  }
  if (id == 5) {  // a zigzag bolt along the length
    float period = m * 1.2;
    float t = fract(uv.x / period);
    float zig = (abs(t - 0.5) * 2.0 - 0.5) * m * 0.6;
    return Ink(abs(uv.y - zig) - m * 0.08);
  }
  if (id == 6) {  // polka dots
    float c = max(m * 0.4, 0.05);
    vec2 f = mod(uv, c) - 0.5 * c;
    return Ink(length(f) - 0.28 * c);
  }
  return 0.0;
}
#endif

float Shadow() {
#if SHADOWS
  vec3 s = vShadow;
  if (s.z >= 1.0 || s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0) return 1.0;
#if SHADOWS == 2
  // One filtered tap: a 2 x 2 comparison, for renderers that cannot afford more.
  return mix(1.0, texture(uShadowMap, vec3(s.xy, s.z - SHADOW_BIAS)), uShadowStrength);
#endif
  // Four filtered taps half a texel apart: each is already a 2 x 2 comparison.
  float sum = 0.0;
  sum += texture(uShadowMap, vec3(s.xy + vec2(-0.5, -0.5) * uShadowTexel, s.z - SHADOW_BIAS));
  sum += texture(uShadowMap, vec3(s.xy + vec2(0.5, -0.5) * uShadowTexel, s.z - SHADOW_BIAS));
  sum += texture(uShadowMap, vec3(s.xy + vec2(-0.5, 0.5) * uShadowTexel, s.z - SHADOW_BIAS));
  sum += texture(uShadowMap, vec3(s.xy + vec2(0.5, 0.5) * uShadowTexel, s.z - SHADOW_BIAS));
  return mix(1.0, sum * 0.25, uShadowStrength);
#else
  return 1.0;
#endif
}

void main() {
  vec3 albedo = vColor.rgb;
  float alpha = vColor.a;
#if PATTERN > 0
  float ink = Pattern(vLocal * vSize, vLocalNormal);
#if OVERLAY
  if (ink < 0.01) discard;
  albedo = vInk;
  alpha *= ink;
#else
  albedo = mix(albedo, vInk, ink);
#endif
#endif
#if !VERTEX_LIGHT || POINTS  // what per-pixel lighting needs
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
  vec3 V = normalize(uCameraPos - vWorld);
  float shin = mix(24.0, 160.0, vMetallic);
  float specK = mix(0.10, 0.9, vMetallic);
#endif
#if VERTEX_LIGHT
  float sun = Shadow();
  vec3 color = albedo * (uAmbient * vLightTerms.x + uLightColor * (vLightTerms.y * sun));
#else
  vec3 color = uAmbient * albedo * (0.75 + 0.25 * N.y);
  vec3 L = -uLightDir;
  float ndl = max(dot(N, L), 0.0);
  if (ndl > 0.0) {
    vec3 H = normalize(L + V);
    float spec = specK * pow(max(dot(N, H), 0.0), shin);
    color += uLightColor * (albedo * ndl + spec) * Shadow();
  }
#endif
#if POINTS
  // Counts known when compiling: the loop is unrolled, each light's uniforms read directly and
  // only the spots test their cone. No branches on the pixel either: a software renderer runs
  // both sides of one for every pixel anyway, and past the range the falloff is nothing.
  for (int i = 0; i < POINTS; ++i) {
    vec3 toLight = uPointPos[i].xyz - vWorld;
    float d = length(toLight);
    float range = uPointPos[i].w;
    vec3 Lp = toLight / max(d, 1e-4);
    float att = max(1.0 - (d * d) / (range * range), 0.0);
    att *= att;
    if (i < SPOTS) {
      float cosCut = uPointColor[i].w;
      att *= smoothstep(cosCut, cosCut + 0.05, dot(-Lp, uSpotDir[i]));
    }
    float n2 = max(dot(N, Lp), 0.0);
    vec3 Hp = normalize(Lp + V);
    color += uPointColor[i].rgb * att * (albedo * n2 + specK * pow(max(dot(N, Hp), 0.0), shin) * step(0.0001, n2));
  }
#endif
  color += vEmission;

#if FOG > 0
  float d = length(uCameraPos - vWorld);
#if FOG == 1
  float f = clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);
#elif FOG == 2
  float f = exp(-uFogParams.x * d);
#else
  float f = exp(-(uFogParams.x * d) * (uFogParams.x * d));
#endif
  color = mix(uFogColor, color, f);
#endif
  fragColor = vec4(color, alpha);
}
)";

const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iModel0;  // model matrix by column, one per shape
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
  gl_Position = uLightViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0);
}
)";

const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// The sky: cells over the view on the far plane (see sky_cells.h), drawn after the scene so only
// the pixels nothing covers are shaded. The view ray through a point of the far plane is linear
// across the screen, so it is interpolated without perspective and exact everywhere; EXACT cells
// (at the horizon) work the gradient out from it per pixel, the others take it from their
// corners, where it is as good as exact.
const char* kSkyGradient = R"(
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
vec3 Sky(vec3 ray) {
  float y = ray.y * inversesqrt(dot(ray, ray));
  bool up = y >= 0.0;
  return mix(uHorizon, up ? uTop : uBottom, pow(abs(y), up ? 0.6 : 0.4));
}
)";

const char* kSkyVertex = R"(
layout(location = 0) in vec2 aPos;  // device coordinates
uniform mat4 uInvViewRotProj;
#if EXACT
noperspective out vec3 vRay;
#else
noperspective out vec3 vColor;
#endif
void main() {
  vec4 far = uInvViewRotProj * vec4(aPos, 1.0, 1.0);
#if EXACT
  vRay = far.xyz / far.w;
#else
  vColor = Sky(far.xyz / far.w);
#endif
  gl_Position = vec4(aPos, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
#if EXACT
noperspective in vec3 vRay;
#else
noperspective in vec3 vColor;
#endif
out vec4 fragColor;
void main() {
#if EXACT
  fragColor = vec4(Sky(vRay), 1.0);
#else
  fragColor = vec4(vColor, 1.0);
#endif
}
)";

bool BuildSky(ShaderProgram& program, bool exact, std::string& error) {
  std::string head = std::string("#version 330 core\n#define EXACT ") + (exact ? "1" : "0") + "\n";
  std::string vertex = head + kSkyGradient + kSkyVertex;
  std::string fragment = head + (exact ? kSkyGradient : "") + kSkyFragment;
  return program.Build("sky", vertex.c_str(), fragment.c_str(), error);
}

// Billboards and ribbons: camera-facing in view space, soft round edges for particles.
const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aCenter;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSize;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec4 v = uView * vec4(aCenter, 1.0);
  v.xy += aCorner * aSize * 0.5;
  vCorner = aCorner;
  vColor = aColor;
  gl_Position = uProj * v;
}
)";

const char* kSpriteFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, length(vCorner)));
  if (a < 0.004) discard;
  fragColor = vec4(vColor.rgb, a);
}
)";

struct SpriteVertex {
  float x, y, z;     // centre (particles) or ribbon point, world
  float cx, cy;      // corner in [-1, 1]; 0 for ribbons
  float r, g, b, a;  // colour
  float size;        // billboard size in metres; 0 for ribbons
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;
};

// What the lit and depth shaders read per shape (attributes 2..13, one step per instance).
struct ShapeInstance {
  float model[16];  // column-major
  float normal[9];  // column-major
  float color[4];   // the material colour, alpha included
  float emission[3];
  float ink[3];    // a decal pattern's ink
  float size[3];   // unit mesh -> shape extents (patterns are worked out in metres)
  float metallic;  // [0, 1]
  float twoSided;  // 1 for planes, which are not culled
};

// Points attributes 2..13 of the bound VAO at instances `first..` of `buffer`.
void PointInstances(GLuint buffer, size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLsizei stride = sizeof(ShapeInstance);
  auto at = [&](size_t field) {
    return reinterpret_cast<const void*>(first * sizeof(ShapeInstance) + field);
  };
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(ShapeInstance, model) + c * 4 * sizeof(float)));
  for (GLuint c = 0; c < 3; ++c)
    glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(ShapeInstance, normal) + c * 3 * sizeof(float)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(ShapeInstance, color)));
  glVertexAttribPointer(10, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(ShapeInstance, emission)));
  glVertexAttribPointer(11, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(ShapeInstance, ink)));
  glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(ShapeInstance, size)));
  glVertexAttribPointer(13, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(ShapeInstance, twoSided)));
}

// Replaces the contents of `buffer` (a fresh block, so draws still queued keep the old one).
void UploadInstances(GLuint buffer, const std::vector<ShapeInstance>& instances) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  auto bytes =
      static_cast<GLsizeiptr>(std::max<size_t>(1, instances.size()) * sizeof(ShapeInstance));
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
  if (!instances.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(instances.size() * sizeof(ShapeInstance)),
                    instances.data());
}

struct DrawItem {
  const MeshRenderer* renderer;
  const GameObject* object;
  Matrix4x4 model;
  float normal[9];
  Vector3 scale;  // unit mesh -> shape extents (for patterns)
  Vector3 bmin, bmax;
  GpuMesh* mesh[kMaxMeshDetail + 1];  // by detail; the same mesh for flat shapes
};

struct LightSetup {
  Vector3 dir{0, -1, 0};  // the way the main light travels
  Color color = Color::black();
  bool hasMain = false;
  bool castsShadows = false;
  float shadowStrength = 1;
  struct Point {
    Vector3 pos;
    float range;
    Color color;
    float cosCut;  // -2 for point lights
    Vector3 spotDir;
  };
  std::vector<Point> points;  // the spots first
  int spots = 0;
};

Color Scaled(Color c, float s) {
  return {c.r * s, c.g * s, c.b * s, 1};
}

float Luminance(Color c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

void UnitBounds(const Matrix4x4& m, PrimitiveType type, Vector3& lo, Vector3& hi) {
  lo = {INFINITY, INFINITY, INFINITY};
  hi = {-INFINITY, -INFINITY, -INFINITY};
  float y = UnitHalfHeight(type);
  for (int i = 0; i < 8; ++i) {
    Vector3 w = m.MultiplyPoint({i & 1 ? 0.5f : -0.5f, i & 2 ? y : -y, i & 4 ? 0.5f : -0.5f});
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
  }
}

// A GL-style view of a light or camera at `pos` looking along its +z.
Matrix4x4 ViewFrom(Vector3 pos, Quaternion rot) {
  Matrix4x4 view = Matrix4x4::TRS(pos, rot, Vector3::one()).inverse();
  Matrix4x4 flip;
  flip.at(2, 2) = -1;
  return flip * view;
}

}  // namespace

// ---- implementation ----------------------------------------------------------------------------

// Which lit-shader variant a draw needs (see kLitFragment).
// shadows: 0 none, 1 soft, 2 cheap.
// points: how many point and spot lights, spots: how many of them are spots.
int LitVariantKey(int pattern, bool overlay, int shadows, int fog, int points, int spots,
                  bool vertexLight) {
  points = std::clamp(points, 0, kMaxPointLights);
  return (pattern & 7) | (overlay ? 8 : 0) | ((fog & 3) << 5) | ((shadows & 3) << 8) |
         (vertexLight ? 1024 : 0) | (points << 11) | (std::clamp(spots, 0, points) << 14);
}

std::string LitPreamble(int key) {
  return "#version 330 core\n#define PATTERN " + std::to_string(key & 7) + "\n#define OVERLAY " +
         std::to_string((key >> 3) & 1) + "\n#define SHADOWS " + std::to_string((key >> 8) & 3) +
         "\n#define FOG " + std::to_string((key >> 5) & 3) + "\n#define POINTS " +
         std::to_string((key >> 11) & 7) + "\n#define SPOTS " + std::to_string((key >> 14) & 7) +
         "\n#define VERTEX_LIGHT " + std::to_string((key >> 10) & 1) + "\n#define SHADOW_BIAS " +
         std::to_string(kShadowBias) + "\n";
}

struct LitVariant {
  ShaderProgram program;
  uint64_t pass = 0;  // the camera pass whose shared uniforms it holds
};

struct SceneRenderer::Impl {
  ShaderProgram depth, sky, skyExact, sprite;
  std::map<int, std::unique_ptr<LitVariant>> lit;  // built on first use
  std::set<int> brokenVariants;                    // failed to build; the plain one stands in
  uint64_t passCounter = 0;
  ShadowTarget shadowMap;        // what the lit shader samples when something moves
  ShadowTarget cachedMap;        // the casters that keep still
  ShadowTarget spareMap;         // where the cache goes when its region moves
  Matrix4x4 cacheLightViewProj;  // the light's view the cache was drawn from
  ShadowCache shadowCache;
  GLuint shadowTexture = 0;  // this frame's map: one of the two
  std::vector<const DrawItem*> casterItems;
  std::vector<ShadowCaster> casters;      // in step with casterItems
  std::vector<ShadowShape> casterShapes;  // in step with casterItems
  ShadowReceivers receivers;              // who this frame's map can shadow
  StreamBuffer sprites;
  StreamBuffer skyBuffer;  // this camera's sky cells
  SkyCells skyCells;
  std::vector<Vector2> skyVertices;             // both kinds of cells, for one upload
  std::vector<std::vector<Vector2>> skyCovers;  // opaque planes on screen, in pixels
  GLuint shapeInstances = 0;                    // this camera pass's shapes
  GLuint casterInstances = 0;                   // this frame's shadow casters
  std::vector<Vector2> shadowedPart;            // scratch: where shadows can fall on a plane
  std::vector<ShapeInstance> instances;         // scratch for either
  std::map<int, GpuMesh> meshes;
  std::vector<DrawItem> items;
  std::vector<SpriteVertex> spriteVerts;
  std::vector<SpriteVertex> ribbonVerts;
  Matrix4x4 lightViewProj;
  bool shadowReady = false;
  bool copyImage = false;  // glCopyImageSubData is there (GL 4.3 or ARB_copy_image)

  ~Impl() {
    for (auto& [key, m] : meshes) {
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
      glDeleteVertexArrays(1, &m.vao);
    }
    if (shapeInstances) glDeleteBuffers(1, &shapeInstances);
    if (casterInstances) glDeleteBuffers(1, &casterInstances);
  }

  LitVariant* Lit(int key) {
    auto it = lit.find(key);
    if (it != lit.end()) return it->second.get();
    if (key != 0 && brokenVariants.count(key)) return Lit(0);
    auto v = std::make_unique<LitVariant>();
    std::string error;
    std::string fragment = LitPreamble(key) + kLitFragment;
    std::string vertex = LitPreamble(key) + kLitVertex;
    if (!v->program.Build("lit", vertex.c_str(), fragment.c_str(), error)) {
      if (key == 0) return nullptr;
      spdlog::warn("frontend: shader variant {} failed, drawing plainly: {}", key, error);
      brokenVariants.insert(key);
      return Lit(0);
    }
    v->program.Use();
    v->program.Set("uShadowMap", 0);
    return lit.emplace(key, std::move(v)).first->second.get();
  }

  GpuMesh* Mesh(MeshKey key) {
    int id =
        (static_cast<int>(key.type) * 100 + key.capsuleSteps) * (kMaxMeshDetail + 1) + key.detail;
    auto it = meshes.find(id);
    if (it != meshes.end()) return &it->second;
    MeshData data = BuildPrimitiveMesh(key);
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    for (GLuint a = 2; a <= 13; ++a) {  // per shape; pointed at the instances of each draw
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    m.count = static_cast<GLsizei>(data.indices.size());
    return &meshes.emplace(id, m).first->second;
  }

  void Gather(Engine& engine) {
    items.clear();
    for (MeshRenderer* r : engine.FindObjectsOfType<MeshRenderer>()) {
      if (r->materialCount() == 0) continue;
      DrawItem it;
      it.renderer = r;
      it.object = &r->gameObject();
      it.scale = PrimitiveScale(r->primitive, r->size);
      it.model = r->transform().localToWorldMatrix() *
                 Matrix4x4::TRS(r->center, Quaternion::identity(), it.scale);
      NormalMatrix(it.model, it.normal);
      UnitBounds(it.model, r->primitive, it.bmin, it.bmax);
      if (!std::isfinite(it.bmin.x + it.bmin.y + it.bmin.z + it.bmax.x + it.bmax.y + it.bmax.z))
        continue;  // a NaN transform draws nothing rather than garbage
      for (int detail = 0; detail <= kMaxMeshDetail; ++detail)
        it.mesh[detail] = Mesh(MeshKeyFor(r->primitive, r->size, detail));
      items.push_back(it);
    }
  }

  LightSetup Lights(Engine& engine, Vector3 cameraPos) {
    LightSetup s;
    float best = -1;
    std::vector<std::pair<float, LightSetup::Point>> points;
    for (Light* l : engine.FindObjectsOfType<Light>()) {
      float intensity = std::max(0.0f, l->intensity);
      if (l->type == LightType::Directional) {
        float power = intensity * Luminance(l->color);
        if (power > best) {
          best = power;
          s.hasMain = true;
          s.dir = (l->transform().rotation() * Vector3::forward()).normalized();
          s.color = Scaled(l->color, intensity);
          s.castsShadows = l->shadows != LightShadows::None;
          s.shadowStrength = Mathf::Clamp01(l->shadowStrength);
        }
        continue;
      }
      LightSetup::Point p;
      p.pos = l->transform().position();
      p.range = std::max(0.01f, l->range);
      p.color = Scaled(l->color, intensity);
      p.cosCut = -2;
      if (l->type == LightType::Spot) {
        p.cosCut = std::cos(Mathf::Clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad);
        p.spotDir = (l->transform().rotation() * Vector3::forward()).normalized();
      }
      points.push_back({Vector3::Distance(p.pos, cameraPos) - p.range, p});
    }
    // The four lights nearest the camera (by the edge of their reach) count.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < points.size() && i < static_cast<size_t>(kMaxPointLights); ++i)
      s.points.push_back(points[i].second);
    // Spots first: the shader tests the cone of the first `spots` only.
    auto isSpot = [](const LightSetup::Point& p) { return p.cosCut > -1.5f; };
    std::stable_partition(s.points.begin(), s.points.end(), isSpot);
    s.spots = static_cast<int>(std::count_if(s.points.begin(), s.points.end(), isSpot));
    return s;
  }

  // Fits an orthographic light view around the part of the camera's view that gets shadows,
  // and draws what the shadow cache says this frame needs.
  void RenderShadowMap(const LightSetup& lights, const Camera& cam, float distance, int size,
                       float slack, SceneDrawStats& stats) {
    std::string error;
    shadowReady = false;
    if (!shadowMap.Resize(size, error)) {
      shadowCache.Drop();
      return;
    }
    float reach = std::min(distance, cam.farClipPlane);
    Vector3 camPos = cam.transform().position();
    ShadowRegion wanted{lights.dir, camPos + cam.transform().forward() * (reach * 0.5f),
                        reach * 0.6f, size};
    const ShadowRegion had = shadowCache.region();
    ShadowRegion region = HoldShadowRegion(had, wanted, slack);
    Quaternion rot = Quaternion::LookRotation(
        lights.dir, std::fabs(lights.dir.y) > 0.99f ? Vector3::forward() : Vector3::up());
    bool shiftable = false;
    if (!(region == had)) {
      // Snap the centre to whole texels in light space, so shadow edges do not crawl as the
      // camera moves.
      float texel = 2 * region.radius / static_cast<float>(size);
      Vector3 local = Quaternion::Inverse(rot) * region.center;
      local.x = std::floor(local.x / texel) * texel;
      local.y = std::floor(local.y / texel) * texel;
      // A region held for a while moves on across the light only, at the depth it had while
      // that stays within a radius: then the cache moves with it by whole texels.
      if (slack > 0 && copyImage && had.lightDir == region.lightDir &&
          had.radius == region.radius && had.size == region.size) {
        Vector3 before = Quaternion::Inverse(rot) * had.center;
        if (std::fabs(local.z - before.z) <= region.radius) {
          local.z = before.z;
          shiftable = true;
        }
      }
      region.center = rot * local;
    }
    float radius = region.radius;
    Vector3 eye = region.center - lights.dir * (radius * 3);
    Matrix4x4 view = ViewFrom(eye, rot);
    Matrix4x4 proj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.1f, radius * 6);
    lightViewProj = proj * view;
    int shiftX = 0, shiftY = 0;  // where the new map's first texel lies in the cache
    if (shiftable) {
      Vector3 was = cacheLightViewProj.MultiplyPoint(region.center);
      Vector3 now = lightViewProj.MultiplyPoint(region.center);
      shiftX = static_cast<int>(std::lround(was.x * static_cast<float>(size) * 0.5f));
      shiftY = static_cast<int>(std::lround(was.y * static_cast<float>(size) * 0.5f));
      shiftable =
          std::abs(shiftX) < size && std::abs(shiftY) < size && std::fabs(was.z - now.z) < 1e-5f;
    }

    Vector4 planes[6];
    FrustumPlanes(lightViewProj, planes);
    casterItems.clear();
    casters.clear();
    casterShapes.clear();
    float texelsPerMetre = static_cast<float>(size) / (2 * radius);
    for (const DrawItem& it : items) {
      if (!it.renderer->castShadows) continue;
      MaterialPtr m = it.renderer->sharedMaterial(0);
      if (m && m->color.a < 0.5f) continue;  // glass and ghosts cast none
      casterItems.push_back(&it);
      // A shadow needs less detail than the shape, and as few segments as its size in the map
      // needs: a software renderer pays for every small triangle it sets up.
      float texels = Vector3::Distance(it.bmin, it.bmax) * texelsPerMetre;
      casters.push_back({it.renderer, it.mesh[std::max(2, MeshDetailFor(texels))], it.model,
                         BoxInFrustum(planes, it.bmin, it.bmax)});
      casterShapes.push_back({it.renderer, it.renderer->primitive, it.model});
    }
    receivers.Build(lightViewProj, lights.dir, size, kShadowBias * (radius * 6 - 0.1f),
                    casterShapes);
    shadowCache.regionsHold = slack > 0;
    ShadowPlan plan = shadowCache.Plan(region, casters, shiftable);
    // The spare is made with the cache, so the first move does not pay for it.
    bool mapsReady = plan.draw == ShadowDraw::Direct ||
                     (cachedMap.Resize(size, error) &&
                      (!shadowCache.regionsHold || !copyImage || spareMap.Resize(size, error)));
    if (!mapsReady) {
      shadowCache.Drop();
      plan.draw = ShadowDraw::Direct;
      plan.cached.clear();
      plan.added.clear();
      plan.moving.clear();
      for (size_t i = 0; i < casters.size(); ++i)
        if (casters[i].inView) plan.moving.push_back(i);
    }

    depth.Use();
    depth.Set("uLightViewProj", lightViewProj);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glViewport(0, 0, size, size);
    // One draw per mesh; the order of a depth-only pass does not matter.
    auto drawCasters = [&](std::vector<size_t> which) {
      std::stable_sort(which.begin(), which.end(),
                       [&](size_t a, size_t b) { return casters[a].mesh < casters[b].mesh; });
      instances.clear();
      for (size_t i : which) {
        ShapeInstance in{};
        std::copy(casterItems[i]->model.m, casterItems[i]->model.m + 16, in.model);
        instances.push_back(in);
      }
      UploadInstances(casterInstances, instances);
      for (size_t first = 0; first < which.size();) {
        const auto* mesh = static_cast<const GpuMesh*>(casters[which[first]].mesh);
        size_t count = 1;
        while (first + count < which.size() && casters[which[first + count]].mesh == mesh) ++count;
        glBindVertexArray(mesh->vao);
        PointInstances(casterInstances, first);
        glDrawElementsInstanced(GL_TRIANGLES, mesh->count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(count));
        ++stats.drawCalls;
        first += count;
      }
    };
    if (plan.draw == ShadowDraw::Rebuild) {
      glBindFramebuffer(GL_FRAMEBUFFER, cachedMap.fbo());
      glClear(GL_DEPTH_BUFFER_BIT);
      drawCasters(plan.cached);
      cacheLightViewProj = lightViewProj;
    }
    if (plan.draw == ShadowDraw::Shift) ShiftCache(plan, shiftX, shiftY, size, drawCasters);
    if (plan.draw == ShadowDraw::Direct) {
      glBindFramebuffer(GL_FRAMEBUFFER, shadowMap.fbo());
      glClear(GL_DEPTH_BUFFER_BIT);
      drawCasters(plan.moving);
      shadowTexture = shadowMap.texture();
    } else if (plan.moving.empty()) {
      shadowTexture = cachedMap.texture();  // nothing moves: the cache is the map
    } else {
      if (copyImage) {  // a plain copy: a blit of depth is a full-map draw on a software renderer
        glCopyImageSubData(cachedMap.texture(), GL_TEXTURE_2D, 0, 0, 0, 0, shadowMap.texture(),
                           GL_TEXTURE_2D, 0, 0, 0, 0, size, size, 1);
      } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, cachedMap.fbo());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowMap.fbo());
        glBlitFramebuffer(0, 0, size, size, 0, 0, size, size, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
      }
      glBindFramebuffer(GL_FRAMEBUFFER, shadowMap.fbo());
      drawCasters(plan.moving);
      shadowTexture = shadowMap.texture();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowReady = true;
  }

  // Moves the cached map with its region: what both see is copied across, the strips along
  // the edges that the move uncovered are drawn anew, with the casters that reach into them.
  template <class Draw>
  void ShiftCache(const ShadowPlan& plan, int dx, int dy, int size, Draw& drawCasters) {
    int width = size - std::abs(dx), height = size - std::abs(dy);
    glCopyImageSubData(cachedMap.texture(), GL_TEXTURE_2D, 0, std::max(0, dx), std::max(0, dy), 0,
                       spareMap.texture(), GL_TEXTURE_2D, 0, std::max(0, -dx), std::max(0, -dy), 0,
                       width, height, 1);
    cachedMap.Swap(spareMap);
    glBindFramebuffer(GL_FRAMEBUFFER, cachedMap.fbo());
    const TexelRect strips[2] = {
        dx > 0 ? TexelRect{width, 0, size, size} : TexelRect{0, 0, -dx, size},
        dy > 0 ? TexelRect{0, height, size, size} : TexelRect{0, 0, size, -dy},
    };
    std::vector<size_t> edge[2];  // the cached casters reaching into each strip
    for (size_t i : plan.cached) {
      TexelRect r = BoxTexels(lightViewProj, casterItems[i]->bmin, casterItems[i]->bmax, size);
      for (int k = 0; k < 2; ++k)
        if (r.Overlaps(strips[k])) edge[k].push_back(i);
    }
    glEnable(GL_SCISSOR_TEST);
    for (int k = 0; k < 2; ++k) {
      const TexelRect& strip = strips[k];
      if (strip.empty()) continue;
      glScissor(strip.x0, strip.y0, strip.x1 - strip.x0, strip.y1 - strip.y0);
      glClear(GL_DEPTH_BUFFER_BIT);
      drawCasters(edge[k]);
    }
    glDisable(GL_SCISSOR_TEST);
    drawCasters(plan.added);
    cacheLightViewProj = lightViewProj;
  }

  void GatherSprites(Engine& engine) {
    spriteVerts.clear();
    ribbonVerts.clear();
    static const float kCorners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (ParticleSystem* ps : engine.FindObjectsOfType<ParticleSystem>()) {
      for (const Particle& p : ps->particles()) {
        Vector3 w = ps->WorldPosition(p);
        // Fade out over the last third of a life, so particles do not pop.
        float fade = p.lifetime > 0 ? Mathf::Clamp01(p.remaining / (p.lifetime * 0.33f)) : 1.0f;
        for (auto& c : kCorners)
          spriteVerts.push_back({w.x, w.y, w.z, c[0], c[1], p.color.r, p.color.g, p.color.b,
                                 p.color.a * fade, p.size});
      }
    }
    double now = engine.time().timeAsDouble;
    for (TrailRenderer* tr : engine.FindObjectsOfType<TrailRenderer>()) {
      const auto& pts = tr->points();
      if (pts.size() < 2 || tr->time <= 0) continue;
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const TrailPoint& a = pts[i];
        const TrailPoint& b = pts[i + 1];
        auto age = [&](const TrailPoint& p) {
          return Mathf::Clamp01(static_cast<float>((now - p.born) / tr->time));
        };
        float ta = age(a), tb = age(b);
        // Trails lie flat on what they mark (skids); a vertical segment gets a sideways one.
        Vector3 along = (b.position - a.position).normalized();
        Vector3 side = Vector3::Cross(Vector3::up(), along).normalized();
        if (side.sqrMagnitude() < 0.5f) side = Vector3::right();
        auto edge = [&](Vector3 p, float t, float s) {
          float w = Mathf::Lerp(tr->startWidth, tr->endWidth, t) * 0.5f;
          Color c = Color::Lerp(tr->startColor, tr->endColor, t);
          Vector3 q = p + side * (w * s) + Vector3::up() * 0.01f;
          return SpriteVertex{q.x, q.y, q.z, 0, 0, c.r, c.g, c.b, c.a, 0};
        };
        SpriteVertex a0 = edge(a.position, ta, -1), a1 = edge(a.position, ta, 1);
        SpriteVertex b0 = edge(b.position, tb, -1), b1 = edge(b.position, tb, 1);
        for (const SpriteVertex& v : {a0, a1, b1, a0, b1, b0}) ribbonVerts.push_back(v);
      }
    }
  }

  void DrawSprites(const std::vector<SpriteVertex>& verts, const Matrix4x4& view,
                   const Matrix4x4& proj, SceneDrawStats& stats) {
    if (verts.empty()) return;
    sprite.Use();
    sprite.Set("uView", view);
    sprite.Set("uProj", proj);
    sprites.Upload(verts.data(), verts.size() * sizeof(SpriteVertex));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(verts.size() / 3);
  }
};

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}
SceneRenderer::~SceneRenderer() = default;

int SceneRenderer::PatternId(const std::string& texture) {
  std::string t;
  for (char ch : texture) t += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (t.find("stripe") != std::string::npos) return 1;
  if (t.find("flame") != std::string::npos) return 2;
  if (t.find("number") != std::string::npos) return 3;
  if (t.find("checker") != std::string::npos) return 4;
  if (t.find("lightning") != std::string::npos) return 5;
  if (t.find("dot") != std::string::npos) return 6;
  return 0;
}

bool SceneRenderer::Init(std::string& error) {
  Impl& d = *impl_;
  if (!d.Lit(0)) {
    ShaderProgram probe;  // for the compiler's message
    std::string vertex = LitPreamble(0) + kLitVertex;
    std::string fragment = LitPreamble(0) + kLitFragment;
    probe.Build("lit", vertex.c_str(), fragment.c_str(), error);
    return false;
  }
  if (!d.depth.Build("shadow", kDepthVertex, kDepthFragment, error)) return false;
  if (!BuildSky(d.sky, false, error) || !BuildSky(d.skyExact, true, error)) return false;
  if (!d.sprite.Build("sprite", kSpriteVertex, kSpriteFragment, error)) return false;
  d.sprites.Init(sizeof(SpriteVertex));
  d.sprites.Attribute(0, 3, offsetof(SpriteVertex, x));
  d.sprites.Attribute(1, 2, offsetof(SpriteVertex, cx));
  d.sprites.Attribute(2, 4, offsetof(SpriteVertex, r));
  d.sprites.Attribute(3, 1, offsetof(SpriteVertex, size));
  d.skyBuffer.Init(sizeof(Vector2));
  d.skyBuffer.Attribute(0, 2, 0);
  d.copyImage = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
  glGenBuffers(1, &d.shapeInstances);
  glGenBuffers(1, &d.casterInstances);
  return true;
}

void SceneRenderer::Render(Engine& engine, GLuint fbo, int width, int height,
                           SceneDrawStats& stats) {
  Impl& d = *impl_;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);

  std::vector<Camera*> cameras = Camera::allCameras(engine);
  // A full-screen camera that clears hides everything drawn before it: start there.
  size_t first = 0;
  bool covered = false;
  for (size_t i = 0; i < cameras.size(); ++i) {
    const Camera* c = cameras[i];
    bool clears =
        c->clearFlags == CameraClearFlags::Skybox || c->clearFlags == CameraClearFlags::SolidColor;
    if (clears && c->rect.x <= 0 && c->rect.y <= 0 && c->rect.x + c->rect.width >= 1 &&
        c->rect.y + c->rect.height >= 1) {
      first = i;
      covered = true;
    }
  }
  // That camera also paints every pixel, with its clear colour or its sky, and clears the depth
  // itself; clearing the target before it would be a full-screen write for nothing.
  if (!covered) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (cameras.empty()) return;

  d.Gather(engine);
  d.GatherSprites(engine);
  RenderSettings look;
  if (auto* rs = engine.GetSystem<RenderSystem>()) look = rs->active();

  // Shadows are fitted to the camera that ends up on top.
  Camera* lead = cameras.back();
  LightSetup lights = d.Lights(engine, lead->transform().position());
  bool useShadows = shadows && lights.hasMain && lights.castsShadows && shadowMapSize > 0;
  if (useShadows)
    d.RenderShadowMap(lights, *lead, shadowDistance, shadowMapSize, shadowRegionSlack, stats);
  useShadows = useShadows && d.shadowReady;

  for (size_t ci = first; ci < cameras.size(); ++ci) {
    Camera& cam = *cameras[ci];
    // The camera's share of this target, which is smaller than the screen at a reduced scale.
    Rect px{cam.rect.x * static_cast<float>(width), cam.rect.y * static_cast<float>(height),
            cam.rect.width * static_cast<float>(width),
            cam.rect.height * static_cast<float>(height)};
    int vx = static_cast<int>(std::lround(px.x)), vy = static_cast<int>(std::lround(px.y));
    int vw = static_cast<int>(std::lround(px.width)), vh = static_cast<int>(std::lround(px.height));
    if (vw <= 0 || vh <= 0) continue;
    ++stats.cameras;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glDepthMask(GL_TRUE);

    Matrix4x4 view = cam.worldToCameraMatrix();
    Matrix4x4 proj = cam.projectionMatrix();
    Matrix4x4 viewProj = proj * view;
    Vector3 camPos = cam.transform().position();
    float pixelsPerUnit =  // at one metre for a perspective camera
        cam.orthographic
            ? static_cast<float>(vh) / std::max(1e-3f, 2 * cam.orthographicSize)
            : static_cast<float>(vh) /
                  std::max(1e-3f, 2 * std::tan(cam.fieldOfView * 0.5f * Mathf::Deg2Rad));

    switch (cam.clearFlags) {
      case CameraClearFlags::Skybox:  // the sky is drawn after the opaque shapes
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClearFlags::SolidColor:
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClearFlags::Depth:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClearFlags::Nothing:
        break;
    }

    int np = static_cast<int>(lights.points.size());
    int fogMode = 0;
    if (look.fog)
      fogMode = look.fogMode == FogMode::Linear ? 1 : look.fogMode == FogMode::Exponential ? 2 : 3;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, useShadows ? d.shadowTexture : 0);
    // What every variant shares in this camera's pass, set when a variant is first used in it.
    uint64_t pass = ++d.passCounter;
    auto setShared = [&](ShaderProgram& lit) {
      lit.Set("uViewProj", viewProj);
      lit.Set("uCameraPos", camPos);
      lit.SetRgb("uAmbient", look.ambientLight);
      lit.Set("uLightDir", lights.dir);
      lit.SetRgb("uLightColor", lights.hasMain ? lights.color : Color::black());
      for (int i = 0; i < np; ++i) {
        const auto& p = lights.points[static_cast<size_t>(i)];
        std::string idx = "[" + std::to_string(i) + "]";
        glUniform4f(lit.Loc(("uPointPos" + idx).c_str()), p.pos.x, p.pos.y, p.pos.z, p.range);
        glUniform4f(lit.Loc(("uPointColor" + idx).c_str()), p.color.r, p.color.g, p.color.b,
                    p.cosCut);
        lit.Set(("uSpotDir" + idx).c_str(), p.spotDir);
      }
      lit.Set("uShadowStrength", lights.shadowStrength);
      lit.Set("uShadowTexel", 1.0f / static_cast<float>(std::max(1, shadowMapSize)));
      lit.Set("uLightViewProj", d.lightViewProj);
      lit.Set("uFogParams", Vector3{look.fogDensity, look.fogStartDistance, look.fogEndDistance});
      lit.SetRgb("uFogColor", look.fogColor);
    };
    LitVariant* current = nullptr;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The game's frame is left-handed; the camera's z flip mirrors every triangle's winding.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    Vector4 planes[6];
    FrustumPlanes(viewProj, planes);
    // Every visible slot: its draw entry, and what its instance and draw need.
    struct Visible {
      const DrawItem* item;
      MaterialPtr material;
      LitVariant* variant;
      const GpuMesh* mesh;
      // A plane drawn with this variant inside `part` (pixels of the viewport) where shadows
      // can fall on it, and with `variant` round it.
      LitVariant* shadowedVariant = nullptr;
      ScissorRect part;
    };
    std::vector<Visible> visible;
    std::vector<DrawEntry> entries;
    for (const DrawItem& it : d.items) {
      if (cam.Culls(*it.object) || !BoxInFrustum(planes, it.bmin, it.bmax)) continue;
      ++stats.renderers;
      int slots = it.renderer->materialCount();
      Vector3 c = (it.bmin + it.bmax) * 0.5f;
      float distance = Vector3::Distance(c, camPos);
      // Round shapes far away or small on screen get fewer segments.
      float across = Vector3::Distance(it.bmin, it.bmax);
      float away = std::max(0.01f, distance);
      float pixels = cam.orthographic ? across * pixelsPerUnit : across / away * pixelsPerUnit;
      const GpuMesh* mesh = it.mesh[MeshDetailFor(pixels, meshTolerance)];
      // Without the lookup where no shadow can fall: it is the dearest part of a pixel.
      bool shadowed = useShadows && it.renderer->receiveShadows &&
                      (!skipUnshadowed ||
                       d.receivers.MayBeShadowed({it.renderer, it.renderer->primitive, it.model}));
      int shadowKind = shadowed ? (softShadows ? 1 : 2) : 0;
      stats.shadowed += shadowed ? 1 : 0;
      // A plane has it only in the box on screen round the part that shadows can fall on.
      ScissorRect part{0, 0, vw, vh};
      if (shadowed && skipUnshadowed && it.renderer->primitive == PrimitiveType::Plane &&
          d.receivers.ShadowedPart({it.renderer, PrimitiveType::Plane, it.model}, d.shadowedPart)) {
        std::vector<Vector3> corners;
        for (Vector2 v : d.shadowedPart) corners.push_back(it.model.MultiplyPoint({v.x, 0, v.y}));
        part = PixelBox(ProjectConvex(viewProj, corners, vw, vh), vw, vh);
      }
      bool split = !(part == ScissorRect{0, 0, vw, vh});
      for (int s = 0; s < slots; ++s) {
        MaterialPtr m = it.renderer->sharedMaterial(s);
        if (!m || m->color.a <= 0.001f) continue;
        int key = LitVariantKey(PatternId(m->texture), s > 0, shadowKind, fogMode, np, lights.spots,
                                vertexLighting);
        LitVariant* v = d.Lit(key);
        if (!v) continue;
        // Overlays and see-through surfaces wait for the blended pass.
        bool blend = s > 0 || m->color.a < 0.999f;
        Visible vis{&it, m, v, mesh, nullptr, {}};
        int plainKey = LitVariantKey(PatternId(m->texture), false, 0, fogMode, np, lights.spots,
                                     vertexLighting);
        LitVariant* plain = split && s == 0 && !blend ? d.Lit(plainKey) : nullptr;
        if (plain) {
          vis.shadowedVariant = v;
          vis.part = part;
          vis.variant = plain;
          key = plainKey;
        }
        entries.push_back({mesh, key, distance, s, blend, vis.shadowedVariant != nullptr});
        visible.push_back(vis);
      }
    }
    DrawPlan plan = PlanDraws(entries);
    d.instances.clear();
    for (size_t i : plan.order) {
      const Visible& vis = visible[i];
      const DrawItem& it = *vis.item;
      const Material& m = *vis.material;
      Color ink;
      if (m.HasColor("_PatternColor")) {
        ink = m.GetColor("_PatternColor");
      } else {
        ink = Luminance(m.color) > 0.5f ? Scaled(m.color, 0.18f)
                                        : Color::Lerp(m.color, Color::white(), 0.75f);
      }
      Color emission = m.HasColor("_EmissionColor") ? m.GetColor("_EmissionColor") : Color::black();
      ShapeInstance in{};
      std::copy(it.model.m, it.model.m + 16, in.model);
      std::copy(it.normal, it.normal + 9, in.normal);
      auto put = [](float* out, float x, float y, float z) {
        out[0] = x;
        out[1] = y;
        out[2] = z;
      };
      put(in.color, m.color.r, m.color.g, m.color.b);
      in.color[3] = m.color.a;
      put(in.emission, emission.r, emission.g, emission.b);
      put(in.ink, ink.r, ink.g, ink.b);
      put(in.size, it.scale.x, it.scale.y, it.scale.z);
      in.metallic = Mathf::Clamp01(m.GetFloat("_Metallic"));
      in.twoSided = it.renderer->primitive == PrimitiveType::Plane ? 1.0f : 0.0f;
      d.instances.push_back(in);
    }
    UploadInstances(d.shapeInstances, d.instances);

    auto use = [&](LitVariant* v) {
      if (v != current) {
        v->program.Use();
        current = v;
      }
      if (v->pass != pass) {
        setShared(v->program);
        v->pass = pass;
      }
    };
    auto drawBatch = [&](const DrawBatch& b) {
      const Visible& first = visible[plan.order[b.first]];
      if (first.item->renderer->primitive == PrimitiveType::Plane)
        glDisable(GL_CULL_FACE);
      else
        glEnable(GL_CULL_FACE);
      if (first.shadowedVariant) {  // a plane in a batch of its own
        glBindVertexArray(first.mesh->vao);
        PointInstances(d.shapeInstances, b.first);
        ScissorRect round[4];
        int n = Around(first.part, vw, vh, round);
        auto draw = [&](LitVariant* v, const ScissorRect& r) {
          if (r.width <= 0 || r.height <= 0) return;
          use(v);
          glScissor(vx + r.x, vy + r.y, r.width, r.height);
          glDrawElementsInstanced(GL_TRIANGLES, first.mesh->count, GL_UNSIGNED_INT, nullptr, 1);
          ++stats.drawCalls;
          stats.triangles += first.mesh->count / 3;
        };
        draw(first.shadowedVariant, first.part);
        for (int k = 0; k < n; ++k) draw(first.variant, round[k]);
        glScissor(vx, vy, vw, vh);
        return;
      }
      use(first.variant);
      glBindVertexArray(first.mesh->vao);
      PointInstances(d.shapeInstances, b.first);
      glDrawElementsInstanced(GL_TRIANGLES, first.mesh->count, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(b.count));
      ++stats.drawCalls;
      stats.triangles += first.mesh->count / 3 * static_cast<int>(b.count);
    };

    glDisable(GL_BLEND);
    size_t handedOver = 0;
    size_t next = 0;
    for (; next < plan.batches.size() && !plan.batches[next].blended; ++next) {
      drawBatch(plan.batches[next]);
      handedOver += plan.batches[next].count;
      if (flushEvery > 0 && handedOver >= static_cast<size_t>(flushEvery)) {
        glFlush();
        handedOver = 0;
      }
    }
    if (cam.clearFlags == CameraClearFlags::Skybox) {
      // Opaque ground planes hide the sky behind them: their cells are left out.
      d.skyCovers.clear();
      for (size_t i = 0; i < visible.size(); ++i) {
        const DrawItem& it = *visible[i].item;
        if (entries[i].blended || it.renderer->primitive != PrimitiveType::Plane) continue;
        const std::array<Vector3, 4> corners = {
            it.model.MultiplyPoint({-0.5f, 0, -0.5f}), it.model.MultiplyPoint({0.5f, 0, -0.5f}),
            it.model.MultiplyPoint({0.5f, 0, 0.5f}), it.model.MultiplyPoint({-0.5f, 0, 0.5f})};
        std::vector<Vector2> poly = ProjectConvex(viewProj, corners, vw, vh);
        if (!poly.empty()) d.skyCovers.push_back(std::move(poly));
      }
      Matrix4x4 rotOnly = view;  // the sky moves with the camera: no translation
      rotOnly.at(0, 3) = rotOnly.at(1, 3) = rotOnly.at(2, 3) = 0;
      Matrix4x4 invViewRotProj = (proj * rotOnly).inverse();
      BuildSkyCells(invViewRotProj, vw, vh, d.skyCovers, d.skyCells);
      const std::vector<Vector2>& smooth = d.skyCells.smooth;
      const std::vector<Vector2>& exact = d.skyCells.exact;
      if (!smooth.empty() || !exact.empty()) {
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        std::vector<Vector2>& cells = d.skyVertices;  // kept: no allocation a frame
        cells.assign(smooth.begin(), smooth.end());
        cells.insert(cells.end(), exact.begin(), exact.end());
        d.skyBuffer.Upload(cells.data(), cells.size() * sizeof(Vector2));
        glEnable(GL_DEPTH_CLAMP);  // the sky sits exactly on the far plane
        current = nullptr;
        auto draw = [&](ShaderProgram& sky, size_t first, size_t count) {
          if (count == 0) return;
          sky.Use();
          sky.Set("uInvViewRotProj", invViewRotProj);
          sky.SetRgb("uTop", look.skyTopColor);
          sky.SetRgb("uHorizon", look.skyHorizonColor);
          sky.SetRgb("uBottom", look.skyBottomColor);
          glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
          ++stats.drawCalls;
        };
        draw(d.sky, 0, smooth.size());
        draw(d.skyExact, smooth.size(), exact.size());
        glDisable(GL_DEPTH_CLAMP);
        glDepthMask(GL_TRUE);
      }
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POLYGON_OFFSET_FILL);
    for (; next < plan.batches.size(); ++next) {
      const DrawBatch& b = plan.batches[next];
      const DrawEntry& e = entries[plan.order[b.first]];
      bool opaqueInk = visible[plan.order[b.first]].material->color.a >= 0.999f;
      // Overlays sit on the surface below them; lift them a little towards the camera.
      glPolygonOffset(e.slot > 0 ? -1.0f : 0.0f, e.slot > 0 ? -2.0f : 0.0f);
      glDepthMask(e.slot > 0 && opaqueInk ? GL_TRUE : GL_FALSE);
      drawBatch(b);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    d.DrawSprites(d.ribbonVerts, view, proj, stats);
    d.DrawSprites(d.spriteVerts, view, proj, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  stats.particles = static_cast<int>(d.spriteVerts.size() / 6);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}
