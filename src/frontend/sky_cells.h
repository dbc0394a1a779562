#pragma once
// Where the sky is drawn. It goes after the opaque shapes, onto the pixels nothing covered, and a
// software renderer pays for every block of pixels a triangle touches even where the depth test
// then throws the block away. So the sky is a grid of cells over the view: cells that an opaque
// ground plane surely covers are left out, and the gradient is worked out at the corners of the
// others, except near the horizon, where it bends too sharply to interpolate and is worked out
// per pixel.

#include <span>
#include <vector>

#include "platform/core/math.h"

// The part of a flat convex polygon (world corners, in order) inside the near and far planes of
// `viewProj`, in the viewport's pixels (origin bottom-left). Empty when none of it is.
std::vector<Vector2> ProjectConvex(const Matrix4x4& viewProj, std::span<const Vector3> corners,
                                   int width, int height);

// Whether the rectangle [x0, x1] x [y0, y1] (pixels) lies inside the convex polygon with
// `margin` pixels to spare.
bool ConvexCovers(const std::vector<Vector2>& polygon, float x0, float y0, float x1, float y1,
                  float margin);

struct SkyCells {
  static constexpr int kWidth = 64, kHeight = 32;  // pixels
  std::vector<Vector2> smooth;  // triangles in device coordinates: the gradient at the corners
  std::vector<Vector2> exact;   // ... and the cells at the horizon: the gradient per pixel
};

// The cells of a width x height viewport that are not inside one of `covers` (polygons in its
// pixels, from ProjectConvex). `invViewRotProj` maps device coordinates on the far plane to view
// rays in the world (the camera's rotation and projection, inverted).
void BuildSkyCells(const Matrix4x4& invViewRotProj, int width, int height,
                   const std::vector<std::vector<Vector2>>& covers, SkyCells& out);
