// The level's rig of virtual cameras on a headless strip: the intro, the chase view, the front
// views of a reversal, the orbit view under a drag, the boost offsets and the finish.

#include <gtest/gtest.h>

#include "camera/camera_holders.h"
#include "camera/camera_test_support.h"
#include "camera/mixing_camera.h"
#include "camera/motions_blur.h"
#include "platform/ui/ui.h"

namespace {

// The rig alone (the chase camera is not handed the car), so the rig's views are what shows.
struct RigWorld : CameraWorld {
  RigWorld() : CameraWorld(CameraStrip(), false) {}
  MixingVirtualCamera* mix() { return rig->mixingCamera->MixingCamera1(); }
  VirtualCamera* left() { return rig->FontLeftCamera->FontLeftVCam(); }
  VirtualCamera* right() { return rig->FontRightCamera->FontRightVCam(); }
  FreeLookVirtualCamera* orbit() { return rig->freeLookCamera->FreeLook(); }
  // Meaningful only while a front view is chosen: idRandom is 1 for the left side, and it is back
  // at 0 once the chase view has returned, which this would report as the right side.
  VirtualCamera* front() { return rig->idRandom == 1 ? left() : right(); }
  bool AnyFrontOn() { return left()->enabled() || right()->enabled(); }
  // A failed ASSERT in this helper leaves only the helper, not the calling test, so callers check
  // the resulting cameras themselves.
  void Reverse() {  // brake from a standstill until the car is in reverse
    drive = {};
    drive.brake = 1;
    ASSERT_TRUE(Until([&] { return car()->direction() == -1; }, 3));
  }
  void Forward() {
    drive = {};
    drive.throttle = 1;
    ASSERT_TRUE(Until([&] { return car()->direction() == 1; }, 3));
  }
  PointerEventData Drag(float dx, float dy) {
    PointerEventData e;
    e.delta = {dx, dy};
    return e;
  }
};

TEST(CameraRig, IntroHandsOverToTheChaseMixAfterItsTime) {
  RigWorld w;
  w.rig->SetCheckCamera(true);
  w.engine().RunFrames(1);
  EXPECT_EQ(w.live(), w.Named("IntroCamera"));
  EXPECT_FALSE(w.mix()->enabled());
  // Together with the next wait this brackets the handover: the mix is still off at about 2.8 s
  // and on by about 3.1 s.
  w.Seconds(2.8f);
  EXPECT_FALSE(w.mix()->enabled()) << "the chase view waits for the intro";
  w.Seconds(0.3f);
  EXPECT_TRUE(w.rig->isActiveTPSCamera);
  EXPECT_TRUE(w.mix()->enabled());
  // The intro's camera is not switched off at the instant the mix comes on, so the test allows a
  // further 0.6 s before expecting it disabled.
  w.Seconds(0.6f);
  EXPECT_FALSE(w.rig->blendListCamera->enabled());
  EXPECT_EQ(w.live(), w.mix());
  EXPECT_FLOAT_EQ(w.rig->mixingCamera->FollowPercent(), 1);
}

TEST(CameraRig, AShortReversalKeepsTheFrontViewUntilTheLockRunsOut) {
  RigWorld w;
  w.StartPlay();
  ASSERT_TRUE(w.mix()->enabled());
  w.Reverse();
  w.engine().RunFrames(1);
  ASSERT_TRUE(w.AnyFrontOn());
  const float switched = w.engine().time().time;
  EXPECT_FALSE(w.mix()->enabled());
  EXPECT_EQ(w.live(), w.front());
  EXPECT_TRUE(w.rig->isLeft != w.rig->isRight) << "one side per reversal";

  w.Forward();  // the reversal lasted well under 0.7 s
  EXPECT_LT(w.engine().time().time - switched, 0.7f);
  // The car already drives forward here, so the remaining wait is for the lock alone. The two
  // bounds below catch a return that comes too early as well as one that comes late.
  ASSERT_TRUE(w.Until([&] { return w.mix()->enabled(); }, 3));
  const float back = w.engine().time().time - switched;
  EXPECT_GE(back, 0.7f - 1e-3f);
  EXPECT_LT(back, 0.7f + 0.05f) << "the first forward frame after the lock ran out";
  EXPECT_FALSE(w.AnyFrontOn());
  EXPECT_EQ(w.rig->idRandom, 0);
}

// Both the orbit view and a front view are enabled during the drag, and priority decides which is
// live. The orbit view holds 11 while dragged and drops to 9 after the release, which lets the
// front view through.
TEST(CameraRig, AReversalUnderTheOrbitViewWaitsForTheEndOfTheDrag) {
  RigWorld w;
  w.StartPlay();
  w.rig->OnDrag(w.Drag(200, 40));
  w.engine().RunFrames(1);
  EXPECT_EQ(w.live(), w.orbit());
  EXPECT_EQ(w.orbit()->priority, 11);
  EXPECT_NEAR(w.orbit()->xAxis, 10, 1e-3f);  // 200 px x 50 / 1000

  w.Reverse();
  w.engine().RunFrames(1);
  ASSERT_TRUE(w.AnyFrontOn());
  EXPECT_EQ(w.live(), w.orbit()) << "the orbit view keeps priority 11";

  w.rig->OnEndDrag(w.Drag(0, 0));
  // This is just past the 1.5 s delay after a release, when the mix would be back if no front view
  // had been chosen.
  w.Seconds(1.6f);
  EXPECT_FALSE(w.mix()->enabled()) << "a front view is chosen: the mix is not brought back";
  w.Seconds(0.5f);
  EXPECT_FALSE(w.orbit()->enabled());
  EXPECT_EQ(w.orbit()->priority, 9);
  EXPECT_FALSE(w.rig->isFreeLook);
  EXPECT_EQ(w.live(), w.front());
}

TEST(CameraRig, DraggingAgainCancelsThePendingReturnToTheChaseView) {
  RigWorld w;
  w.StartPlay();
  w.rig->OnDrag(w.Drag(10, 0));
  w.rig->OnEndDrag(w.Drag(0, 0));
  w.Seconds(1.0f);
  // The second drag comes 1.0 s after the release, inside the 1.5 s delay. A return left pending
  // would fire 0.5 s later, well within the 3 s that follow, and switch the mix on.
  w.rig->OnDrag(w.Drag(10, 0));
  w.Seconds(3.0f);
  EXPECT_TRUE(w.orbit()->enabled());
  EXPECT_TRUE(w.rig->isFreeLook);
  EXPECT_FALSE(w.mix()->enabled());

  w.rig->OnEndDrag(w.Drag(0, 0));  // a last release brings the chase view back after 1.5 s
  w.Seconds(1.6f);
  EXPECT_TRUE(w.mix()->enabled());
  // The orbit camera outlasts the mix's return for a moment: it is checked as off only about 2.1 s
  // after the release.
  w.Seconds(0.5f);
  EXPECT_FALSE(w.orbit()->enabled());
  EXPECT_EQ(w.live(), w.mix());
}

TEST(CameraRig, BoostMovesTheLiveViewsOffsetAndRestsTheOthers) {
  RigWorld w;
  w.StartPlay();
  w.drive = {};
  w.drive.throttle = 1;
  w.drive.boost = 1;
  // Offsets move over time, so each change of boost gets 0.8 s to settle before it is compared
  // with a tolerance of 0.001.
  w.Seconds(0.8f);
  EXPECT_NEAR(w.rig->OffsetPercentMixingCamera().z, -1, 1e-3f);
  EXPECT_NEAR(w.rig->OffsetPercentFontFeftCamera().z, 0.5f, 1e-3f) << "rest of a front view";
  MotionsBlur* blur = w.engine().FindObjectOfType<MotionsBlur>();
  ASSERT_NE(blur, nullptr);
  EXPECT_TRUE(blur->speedBlast->activeSelf()) << "speed lines while boosting";

  // Boosting while reversing: the chosen front view pulls to 1.5, the chase offset rests at 0.
  w.drive = {};
  w.drive.brake = 1;
  // The car is moving forward fast and must first brake to a standstill, hence 8 s here where the
  // Reverse helper allows 3.
  ASSERT_TRUE(w.Until([&] { return w.car()->direction() == -1; }, 8));
  w.drive.boost = 1;
  w.Seconds(0.8f);
  ASSERT_TRUE(w.AnyFrontOn());
  // The side is read once and kept, so both lambdas go on naming the same cameras for the rest of
  // the test.
  const bool leftSide = w.left()->enabled();
  auto frontZ = [&] {
    return leftSide ? w.rig->OffsetPercentFontFeftCamera().z
                    : w.rig->OffsetPercentFontRightCamera().z;
  };
  auto otherZ = [&] {
    return leftSide ? w.rig->OffsetPercentFontRightCamera().z
                    : w.rig->OffsetPercentFontFeftCamera().z;
  };
  EXPECT_NEAR(frontZ(), 1.5f, 1e-3f);
  EXPECT_NEAR(otherZ(), 0.5f, 1e-3f);
  EXPECT_NEAR(w.rig->OffsetPercentMixingCamera().z, 0, 1e-3f);
  // Only the boost is released and the brake stays down, so the car keeps reversing and the front
  // view's return to 0.5 comes from the boost alone.
  w.drive.boost = 0;
  w.Seconds(0.8f);
  EXPECT_NEAR(frontZ(), 0.5f, 1e-3f);
  EXPECT_FALSE(blur->speedBlast->activeSelf());
}

TEST(CameraRig, AfterTheFinishDriftTheChaseViewNeverReturns) {
  RigWorld w;
  w.StartPlay();
  w.Reverse();
  w.engine().RunFrames(1);
  ASSERT_TRUE(w.AnyFrontOn());
  // The call itself leaves the mix's targets set and the following frame clears them, so they are
  // read once on each side of that frame.
  w.rig->FinishDiftCar();
  EXPECT_TRUE(w.mix()->followTarget());
  w.engine().RunFrames(1);
  EXPECT_FALSE(w.mix()->followTarget()) << "targets cleared on the next frame";
  EXPECT_FALSE(w.mix()->lookAtTarget());
  w.Forward();
  // Two seconds forward is far beyond the 0.7 s lock, after which the chase view would normally
  // return.
  w.Seconds(2);
  EXPECT_FALSE(w.mix()->enabled());

  w.rig->FinishLevelCamera();
  // The repeated call must leave the finish camera live and still following the car.
  w.rig->FinishLevelCamera();
  w.engine().RunFrames(1);
  EXPECT_EQ(w.live(), w.rig->finishCamera.get());
  EXPECT_EQ(w.rig->finishCamera->followTarget(), &w.car()->gameObject());
}

TEST(CameraRig, InitWithoutACarChangesNothing) {
  RigWorld w;
  w.StartPlay();
  // A null car empties mCar but must not disturb the view already running, so the mix stays
  // enabled.
  w.rig->Init(nullptr);
  EXPECT_TRUE(w.mix()->enabled());
  EXPECT_FALSE(w.rig->mCar);
  w.engine().RunFrames(2);  // the selection finds no car and does nothing
}

}  // namespace
