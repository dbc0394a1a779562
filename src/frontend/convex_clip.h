#pragma once
// Cutting a convex polygon along a line: the sky's cells clip the ground to the camera's near
// and far planes with it, the shadow receivers a shadowed part to the map and to its plane.

#include <vector>

// The part of the convex polygon `in` (points in order) where `side(p) >= 0`, for `side` linear
// in p; `lerp(a, b, t)` is the point t of the way from a to b.
template <class Point, class Side, class Lerp>
std::vector<Point> ClipConvex(const std::vector<Point>& in, Side side, Lerp lerp) {
  std::vector<Point> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const Point& a = in[i];
    const Point& b = in[(i + 1) % in.size()];
    float sa = side(a), sb = side(b);
    if (sa >= 0) out.push_back(a);
    if ((sa >= 0) != (sb >= 0)) out.push_back(lerp(a, b, sa / (sa - sb)));
  }
  return out;
}
