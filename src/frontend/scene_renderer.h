#pragma once
// Draws the render model (src/platform/render) into the bound frame buffer: every enabled
// camera in depth order, the gradient sky, lit primitives with decal patterns, a shadow map
// from the main directional light, fog, particles and trails.
//
// Material conventions the renderer reads:
//   color            the surface colour; alpha below 1 is drawn blended after the opaque pass
//   "_EmissionColor" added after lighting (lamps, neon)
//   "_PatternColor"  ink of a decal pattern; without it the ink contrasts with `color`
//   "_Metallic"      float in [0, 1]: a tighter, stronger highlight
//   texture          decal pattern by name: "stripes", "flames", "number", "checker",
//                    "lightning", "dots"; other names draw plain colour
//   slots 1..n       overlays on the same shape: a patterned overlay shows only its ink

#include <memory>
#include <string>
#include <vector>

#include "frontend/gl_util.h"
#include "frontend/primitive_mesh.h"

class Engine;

struct SceneDrawStats {
  int drawCalls = 0;
  int triangles = 0;
  int renderers = 0;  // shapes drawn after culling, summed over cameras
  int particles = 0;
  int cameras = 0;
  int shadowed = 0;  // shapes drawn with the shadow lookup, summed over cameras
};

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  bool Init(std::string& error);  // shaders and the shadow map; needs a current context

  bool shadows = true;        // shadow map from the main directional light (the game's setting)
  int shadowMapSize = 2048;   // texels along each side
  float shadowDistance = 80;  // metres in front of the camera that get shadows
  bool softShadows = true;    // four filtered taps a pixel; off: one (software renderers)
  // How far (x its radius) the shadowed region may lag behind the camera before it moves; it
  // is drawn that much wider. While it holds still, shapes that keep still are not redrawn
  // into the shadow map. 0: the region follows the camera to the texel.
  float shadowRegionSlack = 0;
  // How far (pixels) a round shape's outline may stray from the true curve: it picks how many
  // segments the shape is cut into at its size on screen.
  float meshTolerance = kMeshTolerance;
  // The main light per vertex rather than per pixel: flat highlights, a third of the fragment
  // work (software renderers).
  bool vertexLighting = false;
  // Hand the driver what is drawn so far after this many shapes (0: never). A software
  // renderer only starts to raster at a flush, so this lets it raster while the rest is set up.
  int flushEvery = 0;
  // Shapes no shadow can reach are drawn without the shadow lookup (off: every shape has it,
  // for comparing pictures).
  bool skipUnshadowed = true;

  // Draws into the frame buffer `fbo` of width x height pixels (the application's screen).
  void Render(Engine& engine, GLuint fbo, int width, int height, SceneDrawStats& stats);

  // Pattern id of a material texture name (0: none); exposed for tests.
  static int PatternId(const std::string& texture);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
