#pragma once
// The 3D scene's resolution relative to the window, chosen from how long frames take: lowered
// when frames miss their budget, raised again when they have time to spare (the UI is always
// drawn at full size). Plain bookkeeping: the frontend draws at the scale it is given.

inline constexpr float kMinRenderScale = 0.5f;

class SceneScale {
 public:
  // Frames looked at before each decision: half a second at 60 a second.
  static constexpr int kFramesPerDecision = 30;

  // `coarse` keeps to two scales, full size and kMinRenderScale. A software renderer pays for a
  // smaller scene with a full-screen pass that stretches it over the frame, which costs more
  // than a slightly smaller scene saves: of the scales below full size only the smallest pays.
  SceneScale(float start, bool coarse);

  // One frame's busy time (seconds, without any pacing sleep) against the frame's budget. After
  // every kFramesPerDecision frames: a mean a tenth over the budget lowers the scale a step, one
  // with a third of it to spare raises it a step. True when the scale changed.
  bool AddFrame(double busySeconds, double budgetSeconds);

  float scale() const { return scale_; }

 private:
  float scale_;
  bool coarse_;
  double busySum_ = 0;
  int frames_ = 0;
};
