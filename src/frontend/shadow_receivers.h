#pragma once
// Which shapes a shadow can fall on this frame. The shadow lookup is the dearest thing a
// software renderer does for a pixel, and it cannot branch round it (it runs both sides of an
// `if`), so a shape no shadow can reach is drawn with the lit variant that has no lookup.
//
// Every primitive is convex (a plane is a flat one), and a convex shape never shadows itself
// where the light reaches it: a face turned away from the light gets no direct light whatever
// the map says. So only the other casters count, and a caster can only shadow a shape that its
// box overlaps in the light's view, that it comes nearer the light than, and that does not lie
// wholly outside one of its faces turned to the light (whatever is on the lit side of such a
// face is never behind the caster: a box standing on the ground, a car on a road).
//
// The shader lets a surface lie a little behind a caster's and still be lit (its depth bias);
// a shape may reach into a caster's face by half of that. The boxes are widened by two texels,
// which the filtered lookup and the slope bias of the caster's own faces reach across.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/render.h"

// A shape as the shadow map sees it: its unit primitive placed by `model`.
struct ShadowShape {
  const void* id = nullptr;  // the renderer: the same for a shape as caster and as receiver
  PrimitiveType primitive = PrimitiveType::Box;
  Matrix4x4 model;
};

class ShadowReceivers {
 public:
  // This frame's casters, drawn into a map of `size` texels through `lightViewProj`; the light
  // travels along `lightDir`; `depthBias` (metres along the light) is how far behind a caster's
  // surface the shader still counts a surface lit.
  void Build(const Matrix4x4& lightViewProj, Vector3 lightDir, int size, float depthBias,
             const std::vector<ShadowShape>& casters);
  // Whether a caster other than the shape itself may shadow part of it. Outside the map, or
  // before anything is built, nothing can.
  bool MayBeShadowed(const ShadowShape& shape) const;
  // Where on a plane shadows can fall: one convex polygon in the plane's unit square (its x
  // and z), anticlockwise, that holds every point whose way to the light passes through a
  // caster that may shadow the plane, widened as the boxes are. False when it cannot be worked
  // out (the light runs along the plane, the plane has no size or is nowhere). Empty when no
  // shadow can fall on it.
  bool ShadowedPart(const ShadowShape& plane, std::vector<Vector2>& polygon) const;

 private:
  // A primitive's unit box placed by its model: the middle and the three half axes (a
  // plane's middle one is nought).
  struct Placed {
    Vector3 center, half[3];
  };
  struct Box {  // in the light's clip space: x and y across the map, z 0 at the light
    float x0, y0, z0, x1, y1, z1;
  };
  struct Face {  // the caster lies where dot(normal, p) <= offset
    Vector3 normal;
    float offset;
    float reach;  // how far into it a shape may come and stay lit
  };
  struct Caster {
    const void* id;
    Box box;
    uint32_t firstFace, faceCount;  // in faces_
  };
  static constexpr int kCells = 16;  // the map in cells of a grid, each listing its casters

  static Placed Place(PrimitiveType primitive, const Matrix4x4& model);
  static float Lowest(const Placed& p, Vector3 n);  // the least of dot(n, x) over the box
  Box LightBox(const Placed& p) const;
  // Calls `visit` with each caster that may shadow the shape while it returns true. False when
  // the shape's place is not a number (then any may).
  template <class Visit>
  bool ForReaching(const ShadowShape& shape, Visit visit) const;
  void CellRange(const Box& b, int& cx0, int& cy0, int& cx1, int& cy1) const;

  Matrix4x4 lightViewProj_;
  float margin_ = 0;  // two texels, in clip space
  std::vector<Caster> casters_;
  std::vector<Face> faces_;
  std::vector<uint32_t> cellStart_;  // kCells * kCells + 1 offsets into cellCasters_
  std::vector<uint32_t> cellCasters_;
  mutable std::vector<uint32_t> seen_;  // per caster: the query that last looked at it
  mutable uint32_t query_ = 0;
};

// A rectangle of a viewport's pixels (origin bottom-left).
struct ScissorRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScissorRect&) const = default;
};
// The pixels of a width x height viewport that a polygon (in its pixels) touches, with one to
// spare on each side; empty for no polygon.
ScissorRect PixelBox(const std::vector<Vector2>& polygon, int width, int height);
// The rest of the viewport round `inner` (inside it) in up to four rectangles; how many.
int Around(const ScissorRect& inner, int width, int height, ScissorRect out[4]);
