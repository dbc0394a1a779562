#pragma once
// The order of a camera pass's shapes and which of them share one instanced draw. A software
// renderer pays more for setting up a draw than for the vertices in it, so the opaque shapes
// that share a mesh and a shader variant go in one draw, nearest first inside it, and the
// draws nearest first by their nearest shape, which keeps most of the early depth rejection.
// See-through surfaces and overlays blend with what is behind them: each stays a draw of its
// own, far to near. Plain bookkeeping: the renderer does the drawing.

#include <cstddef>
#include <vector>

// One shape (or overlay slot) the camera sees.
struct DrawEntry {
  const void* mesh = nullptr;  // what it is drawn with (a mesh per detail)
  int variant = 0;             // the lit-shader variant it needs
  float distance = 0;          // from the camera to its middle, metres
  int slot = 0;                // material slot: overlays (> 0) draw over slot 0
  bool blended = false;        // see-through or an overlay: blended after the sky
  bool alone = false;          // opaque, but drawn in a batch of its own
};

// Entries `order[first .. first + count)` drawn as one.
struct DrawBatch {
  size_t first = 0;
  size_t count = 0;
  bool blended = false;  // a single blended entry (the opaque batches all come first)
};

struct DrawPlan {
  std::vector<size_t> order;       // entry indices in drawing order
  std::vector<DrawBatch> batches;  // opaque batches nearest first, then blended ones far to near
};

DrawPlan PlanDraws(const std::vector<DrawEntry>& entries);
