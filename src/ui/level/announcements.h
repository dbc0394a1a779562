#pragma once
// The short announcements of a level run (checkpoint, perfect landing, wow, mission completed,
// mission failed) and the start countdown. The UI manager shows them; each closes itself after
// its `lifeTime` (real seconds) unless that is 0, in which case the level flow closes it.

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "ui/popup_base.h"

class Text;

class PupAnnouncement : public PopupBase {
 public:
  float lifeTime = 1.5f;     // real seconds on screen; 0: stays until the flow closes it
  void OnEnable() override;  // base, a small pop of its content, the timed close

 private:
  Routine CloseLater();
};

class PupACheckPoint : public PupAnnouncement {};
class PupAPerfectLand : public PupAnnouncement {};
class PupAWOW : public PupAnnouncement {};
class PupIngame : public PupAnnouncement {};

// The mission announcements hide the driving controls while they show.
class PupAMissionCompleted : public PupAnnouncement {
 public:
  PupAMissionCompleted() { lifeTime = 0; }  // the completion screen replaces it
  void OnEnable() override;
};
class PupAMissionFailed : public PupAnnouncement {
 public:
  PupAMissionFailed() { lifeTime = 0; }  // the fail screen replaces it
  void OnEnable() override;
};

// "3", "2", "1", "GO!" a second apart; the level flow closes it as the car is released.
class PupCountDownPlay : public PopupBase {
 public:
  Ref<Text> txtCount;
  std::vector<std::string> steps = {"3", "2", "1", "GO!"};
  float stepTime = 1;  // game seconds per step
  void OnEnable() override;

 private:
  Routine Count();
};
