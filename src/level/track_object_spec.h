#pragma once
// The data a track file gives one of its objects (a checkpoint, a coin, a camera zone...), kept
// on the built object so the component that brings it to life reads its settings from there.

#include <utility>

#include "level/track_format.h"
#include "platform/core/component.h"

class TrackObjectSpec : public Component {
 public:
  explicit TrackObjectSpec(TrackObject data_ = {}) : data(std::move(data_)) {}

  TrackObject data;  // as read from the file; position and rotation are the object's own
};
