// The touch-area tracker, the touch driver, the crosshair and the
// stand-alone look component, fed through the input queue frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "player/Crosshair.h"
#include "player/MouseLooking.h"
#include "player/PlayerFixture.h"
#include "player/TouchScreenVal.h"

using namespace holdout;
using eng::Rect;
using eng::Vec2;

namespace {

constexpr float kDt = 0.25f;

// Most tests here poll a tracker by hand: queue pointer events, run a frame so the input takes
// them in, then read the tracker. Each smoothed read also moves its anchor, so the number of reads
// per frame matters.
class Touch : public player_tests::PlayerFixture {
 protected:
  eng::Input& In() { return world.GetInput(); }
  void Frame() { world.Frame(kDt); }
  /// The left half of the 800 x 480 screen.
  TouchScreenVal LeftHalf() const { return TouchScreenVal(Rect{0, 0, 400, 480}); }
};

// The tolerance of a thousandth of a pixel absorbs the rounding of repeated halving; the label
// tells which frame or case failed.
void ExpectVec2(Vec2 got, Vec2 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

// The anchor is placed under the finger when the touch begins, so neither that first frame nor the
// still ones after it show any displacement.
TEST_F(Touch, AFingerHeldStillDragsNothing) {
  TouchScreenVal t = LeftHalf();
  In().PointerDown(1, Vec2(100, 200));
  for (int frame = 0; frame < 4; ++frame) {
    Frame();
    ExpectVec2(t.OnDragDirection(true), Vec2(0), "frame " + std::to_string(frame));
  }
}

// Each read returns the distance from anchor to finger and then moves the anchor half of that
// distance. The drag therefore builds up over frames and dies away after a stop.
TEST_F(Touch, SmoothedDragSettlesAtTwiceTheRateHalvesAfterAStopAndEndsOnLift) {
  TouchScreenVal t = LeftHalf();
  Vec2 pos(10, 240);
  In().PointerDown(1, pos);
  Frame();
  ExpectVec2(t.OnDragDirection(true), Vec2(0), "began");
  struct Row {
    float move, drag;
  };
  // At 10 px a frame: gap 10 leaves 5, so the next gap is 15; that leaves 7.5, giving 17.5, then
  // 18.75. The limit is 20, twice the finger's rate.
  const Row moving[] = {{10, 10}, {10, 15}, {10, 17.5f}, {10, 18.75f}};
  for (const Row& r : moving) {
    pos.x += r.move;
    In().PointerMove(1, pos);
    Frame();
    ExpectVec2(t.OnDragDirection(true), Vec2(r.drag, 0), "moving, expect " + std::to_string(r.drag));
  }
  for (int i = 0; i < 26; ++i) {
    pos.x += 10;
    In().PointerMove(1, pos);
    Frame();
    t.OnDragDirection(true);
  }
  // Measured after the read, when the anchor has already closed half of the gap of 20. This checks
  // that the drag has settled before the stop is tested.
  ASSERT_NEAR(t.controllerPositionNext.x - t.controllerPositionTemp.x, 10, 1e-3f);  // a steady drag of 20
  for (float half : {10.0f, 5.0f, 2.5f}) {
    Frame();
    ExpectVec2(t.OnDragDirection(true), Vec2(half, 0), "stopped, expect " + std::to_string(half));
  }
  In().PointerUp(1, pos);
  Frame();  // the lift is still reported this frame
  ExpectVec2(t.OnDragDirection(true), Vec2(1.25f, 0), "lifting");
  // Lifting clears neither point. The drag becomes zero because no finger is read, and the two
  // positions stay where the last read left them.
  Vec2 anchor = t.controllerPositionTemp, last = t.controllerPositionNext;
  Frame();
  ExpectVec2(t.OnDragDirection(true), Vec2(0), "lifted");
  EXPECT_EQ(t.controllerPositionTemp, anchor);
  EXPECT_EQ(t.controllerPositionNext, last);
}

// Pointer events have y growing upwards while the tracker works in GUI coordinates with y growing
// downwards, so a finger moving down by 10 gives a drag of +10.
TEST_F(Touch, DragIsInGuiAxesWithYDown) {
  struct Case {
    Vec2 touchMove, drag;
  };
  const Case cases[] = {{{10, 0}, {10, 0}}, {{0, -10}, {0, 10}}, {{-6, 8}, {-6, -8}}};
  for (const Case& c : cases) {
    TouchScreenVal t = LeftHalf();
    In().PointerDown(1, Vec2(200, 240));
    Frame();
    t.OnDragDirection(true);
    In().PointerMove(1, Vec2(200, 240) + c.touchMove);
    Frame();
    ExpectVec2(t.OnDragDirection(true), c.drag, "move " + std::to_string(c.touchMove.x) + "," +
                                                    std::to_string(c.touchMove.y));
    In().PointerUp(1, Vec2(200, 240) + c.touchMove);
    // The first frame reports the lift and the second clears it, so finger 1 starts the next case
    // as a new touch.
    Frame();
    Frame();
  }
}

// Passing false leaves the anchor at the place of the first touch, so three moves of 10 px read as
// 10, 20 and 30 instead of a smoothed rate.
TEST_F(Touch, WithoutFixdragTheDragIsTheWholeDisplacement) {
  TouchScreenVal t = LeftHalf();
  In().PointerDown(1, Vec2(50, 240));
  Frame();
  t.OnDragDirection(false);
  for (int i = 1; i <= 3; ++i) {
    In().PointerMove(1, Vec2(50.0f + 10 * i, 240));
    Frame();
    ExpectVec2(t.OnDragDirection(false), Vec2(10.0f * i, 0), "frame " + std::to_string(i));
  }
}

// All four edges belong to the area, and half a pixel beyond one is already outside. Each case
// uses a new tracker and a new finger id, so no position carries over.
TEST_F(Touch, TheAreaBorderIsInside) {
  struct Case {
    Vec2 at;
    bool inside;
  };
  const Case cases[] = {
      {{0, 0}, true},        {{400, 480}, true},      {{400, 240}, true},   {{0, 480}, true},
      {{400.5f, 240}, false}, {{-0.5f, 240}, false}, {{200, 480.5f}, false}, {{600, 240}, false},
  };
  int id = 1;
  for (const Case& c : cases) {
    TouchScreenVal t = LeftHalf();
    In().PointerDown(id, c.at);
    Frame();
    t.OnDragDirection(true);
    // Inside points are stored with y flipped; outside ones leave the tracker's zero start
    // untouched. The corner (0, 480) also flips to zero, so there the press check is what tells
    // the two apart.
    Vec2 expected = c.inside ? Vec2(c.at.x, 480 - c.at.y) : Vec2(0);
    EXPECT_EQ(t.controllerPositionNext, expected) << c.at.x << "," << c.at.y;
    EXPECT_EQ(t.OnTouchPress(), c.inside) << c.at.x << "," << c.at.y;
    In().PointerUp(id, c.at);
    Frame();
    Frame();
    ++id;
  }
}

// Fingers are handled in turn against one anchor, and each result overwrites the one before. A
// second finger therefore changes the drag even when it is not the one that decides.
TEST_F(Touch, OfTwoFingersTheLaterDecidesFromTheSharedAnchor) {
  TouchScreenVal t = LeftHalf();
  In().PointerDown(1, Vec2(100, 100));
  In().PointerDown(2, Vec2(300, 300));
  Frame();
  ExpectVec2(t.OnDragDirection(true), Vec2(0), "began");
  EXPECT_EQ(t.controllerPositionTemp, Vec2(300, 180));  // the later finger anchors
  In().PointerMove(1, Vec2(110, 100));
  In().PointerMove(2, Vec2(300, 290));
  // In GUI coordinates finger 1 is at (110, 380) and the anchor at (300, 180); halfway between
  // them is (205, 280). Finger 2, now at (300, 190), lies (95, -90) from there.
  Frame();
  // The first finger pulls the anchor to (205, 280); the second is measured from there.
  ExpectVec2(t.OnDragDirection(true), Vec2(95, -90), "two fingers");
}

// Here each finger has its own last position, so one finger cannot distort another's motion as it
// does with the shared anchor. Leaving the area forgets that position.
TEST_F(Touch, DragMotionMeasuresEachFingerFromItsOwnLastPosition) {
  TouchScreenVal t = LeftHalf();
  In().PointerDown(1, Vec2(100, 100));
  In().PointerDown(2, Vec2(300, 300));
  Frame();
  ExpectVec2(t.OnDragMotion(), Vec2(0), "began");
  In().PointerMove(1, Vec2(110, 100));
  In().PointerMove(2, Vec2(303, 290));
  Frame();
  // Finger 1 moved by 10 as well, but the result is neither a sum nor an average: finger 2 went
  // from (300, 180) to (303, 190).
  ExpectVec2(t.OnDragMotion(), Vec2(3, 10), "the later finger decides, from where it was");
  In().PointerMove(2, Vec2(450, 290));  // out of the area
  Frame();
  ExpectVec2(t.OnDragMotion(), Vec2(0), "the first finger held still; the second left");
  In().PointerMove(2, Vec2(390, 250));  // back in
  Frame();
  // Measuring from the place where the finger left would give a sudden jump. The return just
  // records the new position, and the next move counts from there.
  ExpectVec2(t.OnDragMotion(), Vec2(0), "a finger coming back starts afresh");
  In().PointerMove(2, Vec2(380, 250));
  In().PointerUp(1, Vec2(110, 100));
  Frame();
  ExpectVec2(t.OnDragMotion(), Vec2(-10, 0), "a lift moves nothing; the other finger does");
  EXPECT_EQ(t.controllerPositionNext, Vec2(380, 230));
}

// Unlike the drag, this result has y upwards and length 1: a move of (3, 4) is divided by its
// length 5, giving (0.6, 0.8).
TEST_F(Touch, TouchDirectionIsTheUnitSumWithYUp) {
  TouchScreenVal t = LeftHalf();
  In().PointerDown(1, Vec2(100, 100));
  Frame();
  ExpectVec2(t.OnTouchDirection(true), Vec2(0), "began");
  In().PointerMove(1, Vec2(103, 104));
  Frame();
  ExpectVec2(t.OnTouchDirection(false), Vec2(0.6f, 0.8f), "moved");
  Frame();  // held still, anchor never moved: the whole displacement, still unit length
  ExpectVec2(t.OnTouchDirection(false), Vec2(0.6f, 0.8f), "held");
}

// A moving finger does not count as pressing, but the press returns as soon as it rests, without a
// new touch.
TEST_F(Touch, PressCountsBeganAndHeldButNotMoving) {
  TouchScreenVal t = LeftHalf();
  In().PointerDown(1, Vec2(100, 100));
  Frame();
  EXPECT_TRUE(t.OnTouchPress()) << "began";
  In().PointerMove(1, Vec2(120, 100));
  Frame();
  EXPECT_FALSE(t.OnTouchPress()) << "moving";
  Frame();
  EXPECT_TRUE(t.OnTouchPress()) << "held";
  In().PointerUp(1, Vec2(120, 100));
  // Two frames, because the lift itself is still reported in the first one; the check is made once
  // the finger is gone.
  Frame();
  Frame();
  EXPECT_FALSE(t.OnTouchPress()) << "lifted";
}

TEST_F(Touch, DrawShowsTheAreaAndBothPoints) {
  TouchScreenVal t = LeftHalf();
  t.controllerPositionNext = Vec2(100, 200);
  t.controllerPositionTemp = Vec2(60, 40);
  auto circle = std::make_shared<eng::Picture>();
  eng::Pictures::BeginFrame();
  t.Draw(circle, true);
  // A null picture queues nothing, so the count below stays at the three entries of the first
  // call.
  t.Draw(nullptr, true);
  const auto& q = eng::Pictures::Queue();
  ASSERT_EQ(q.size(), 3u);
  // The area comes first, then the finger and the anchor as 50 px squares centred on their points:
  // 100 - 25 = 75 and 200 - 25 = 175.
  const Rect want[] = {{0, 0, 400, 480}, {75, 175, 50, 50}, {35, 15, 50, 50}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(q[i].picture, circle);
    EXPECT_EQ(q[i].rect.x, want[i].x) << i;
    EXPECT_EQ(q[i].rect.y, want[i].y) << i;
    EXPECT_EQ(q[i].rect.width, want[i].width) << i;
    EXPECT_EQ(q[i].rect.height, want[i].height) << i;
  }
}

// ---- the touch driver -------------------------------------------------------

TEST_F(Touch, TheDriverCoversTheLeftHalfInWholePixels) {
  struct Case {
    int width, height;
    float areaWidth;
  };
  // Half the width is an integer division: 801 gives 400 and 1281 gives 640, while a screen one
  // pixel wide leaves an area of width zero.
  const Case cases[] = {{800, 480, 400}, {801, 480, 400}, {1281, 721, 640}, {1, 1, 0}};
  for (const Case& c : cases) {
    world.GetScreen().width = c.width;
    world.GetScreen().height = c.height;
    // Set to another value first, so that the 60 found afterwards must have been put there by the
    // driver.
    world.GetClock().targetFrameRate = 30;
    BuildPlayer(true);
    const Rect& area = input->TouchMove().AreaTouch;
    EXPECT_EQ(area.x, 0) << c.width;
    EXPECT_EQ(area.y, 0) << c.width;
    EXPECT_EQ(area.width, c.areaWidth) << c.width;
    EXPECT_EQ(area.height, static_cast<float>(c.height)) << c.width;
    EXPECT_EQ(world.GetClock().targetFrameRate, 60);
    EXPECT_EQ(input->FPSmotor.Get(), aim);
  }
}

// A window made fullscreen, restored or resized: the area is the left half of the screen as it is now.
TEST_F(Touch, TheDriversAreaFollowsTheScreensSize) {
  world.GetScreen().width = 800;
  world.GetScreen().height = 600;
  BuildPlayer(true);
  const int sizes[][2] = {{1280, 1024}, {801, 480}, {800, 600}};
  for (const auto& size : sizes) {
    world.GetScreen().width = size[0];
    world.GetScreen().height = size[1];
    world.Frame(1.0f / 60);
    const Rect& area = input->TouchMove().AreaTouch;
    EXPECT_EQ(area.x, 0) << size[0];
    EXPECT_EQ(area.y, 0) << size[0];
    EXPECT_EQ(area.width, static_cast<float>(size[0] / 2)) << size[0];
    EXPECT_EQ(area.height, static_cast<float>(size[1])) << size[0];
  }
}

// Unlike a look rate, finger travel is pending rotation, paid out over several frames. The view
// keeps gliding after the finger stops, but the total depends on the distance alone.
TEST_F(Touch, ALeftHalfDragTurnsTheViewByTheFingersTravel) {
  BuildPlayer(true);  // no rifle: sensitivity 15, multipliers 1
  const float h = 1.0f / 60;
  Vec2 pos(100, 240);
  In().PointerDown(1, pos);
  world.Frame(h);
  EXPECT_EQ(aim->RotationX(), 0.0f) << "a finger put down turns nothing";
  // Right 10 px and down 4 px a frame. At 60 frames per second the view turns
  // as the first look path turned it: half the pending travel each frame.
  const float yaws[] = {2.5f, 6.25f, 10.625f};
  // Each frame adds 10 px x 0.5 = 5 degrees and turns by half of what is pending: 2.5, then (2.5 +
  // 5) / 2 = 3.75 more, then (3.75 + 5) / 2 = 4.375 more.
  for (float yaw : yaws) {
    pos += Vec2(10, -4);
    In().PointerMove(1, pos);
    world.Frame(h);
    EXPECT_NEAR(aim->RotationX(), yaw, 1e-4f);
    EXPECT_NEAR(aim->RotationY(), -yaw * 0.4f, 1e-4f) << "dragging down lowers the view";
  }
  EXPECT_EQ(aim->mouseDirection, Vec2(0)) << "a drag is not a look rate";
  In().PointerUp(1, pos);
  // The pending part halves each frame, so after twenty frames the remainder is far below the
  // tolerance.
  for (int i = 0; i < 20; ++i) world.Frame(h);
  // 30 px right and 12 px down, at 15 / 30 degrees a pixel: the view glides on to the whole travel.
  EXPECT_NEAR(aim->RotationX(), 15.0f, 1e-3f);
  EXPECT_NEAR(aim->RotationY(), -6.0f, 1e-3f);
  EXPECT_NEAR(player_tests::YawOf(player->Forward()), 15.0f, 1e-2f);
  EXPECT_NEAR(player_tests::PitchOf(player->Forward()), -6.0f, 1e-2f);
}

// A half-speed world must turn half as far, 75 degrees for the same travel. The long frame checks
// that a hitch neither loses travel nor turns it into an oversized jump.
TEST_F(Touch, TheTurnFollowsTheFingerAtAnyFrameRate) {
  struct Case {
    const char* name;
    float frame, scale;
    int longFrameAt;  // the frame that lasts 0.2 s; -1: none
  };
  // A finger moving 600 px/s for 0.5 s turns 150 degrees with sensitivity 15:
  // 145 of them by the time it stops (the rest glides out), at any frame rate.
  const Case cases[] = {
      {"30 fps", 1.0f / 30, 1, -1},
      {"60 fps", 1.0f / 60, 1, -1},
      {"120 fps", 1.0f / 120, 1, -1},
      {"60 fps with one long frame", 1.0f / 60, 1, 12},
      {"60 fps at half speed", 1.0f / 60, 0.5f, -1},
  };
  for (const Case& c : cases) {
    BuildPlayer(true);
    world.SetTimeScale(c.scale);
    Vec2 pos(40, 240);
    In().PointerDown(1, pos);
    world.Frame(c.frame);
    float travelled = 0, time = 0, biggestTurn = 0;
    // The small slack keeps rounding in the summed time from letting in one frame too many.
    for (int f = 0; time < 0.5f - 1e-4f; ++f) {
      const float dt = f == c.longFrameAt ? 0.2f : c.frame;
      pos.x += 600 * dt;
      // The travel is summed, not assumed to be 300 px, because the long frame makes that run last
      // slightly over half a second.
      travelled += 600 * dt;
      time += dt;
      In().PointerMove(1, pos);
      const float before = aim->RotationX();
      world.Frame(dt);
      biggestTurn = std::max(biggestTurn, aim->RotationX() - before);
    }
    const float expected = travelled * 0.5f * c.scale;
    EXPECT_NEAR(aim->RotationX(), expected * 145.0f / 150.0f, expected * 0.025f) << c.name << ": as the finger stops";
    // At most the longest frame's travel plus the glide still pending (under 12 px at 600 px/s).
    const float longest = 600 * (c.longFrameAt >= 0 ? 0.2f : c.frame);
    // For plain 60 fps this allows 0.5 x (10 + 12) = 11 degrees in a frame, and 66 for the run
    // with the 0.2 s frame.
    EXPECT_LE(biggestTurn, 0.5f * (longest + 12) * c.scale) << c.name << ": no frame turns farther than the finger moved";
    // The glide gets frames both before and after the lift, so the total also shows that lifting
    // adds no turn and drops none.
    for (int i = 0; i < 10; ++i) world.Frame(c.frame);
    In().PointerUp(1, pos);
    for (int i = 0; i < 10; ++i) world.Frame(c.frame);
    EXPECT_NEAR(aim->RotationX(), expected, 1e-3f * expected) << c.name;
    // The player is removed and a frame run before the next case, so that two drivers do not
    // follow the same finger.
    world.Destroy(player);
    world.SetTimeScale(1);
    world.Frame(c.frame);
  }
}

// The finger starts at x = 600, beyond the driver's area, which ends at 400. The rotation is
// compared exactly, since nothing may have touched it.
TEST_F(Touch, ARightHalfDragDoesNotTurnTheView) {
  BuildPlayer(true);
  Vec2 pos(600, 240);
  In().PointerDown(1, pos);
  Frame();
  for (int i = 0; i < 5; ++i) {
    pos += Vec2(10, 10);
    In().PointerMove(1, pos);
    Frame();
    EXPECT_EQ(aim->mouseDirection, Vec2(0));
  }
  EXPECT_EQ(aim->RotationX(), 0.0f);
  EXPECT_EQ(aim->RotationY(), 0.0f);
  EXPECT_EQ(player->LocalRotation(), eng::Identity());
}

// ---- the crosshair ------------------------------------------------------------

TEST_F(Touch, CrosshairIsCentredAtItsOwnSizeAndRestoresTheColour) {
  struct Case {
    int screenW, screenH, picW, picH;
    float x, y;
  };
  // The position is (screen - picture) / 2 on each axis without rounding: (801 - 33) / 2 = 384,
  // and (481 - 20) / 2 = 230.5.
  const Case cases[] = {{800, 480, 64, 64, 368, 208}, {801, 481, 33, 20, 384, 230.5f}};
  for (const Case& c : cases) {
    world.GetScreen().width = c.screenW;
    world.GetScreen().height = c.screenH;
    auto pic = std::make_shared<eng::Picture>();
    pic->width = c.picW;
    pic->height = c.picH;
    Crosshair* crosshair = nullptr;
    world.BuildNow([&] { crosshair = world.CreateObject("Crosshair")->Add<Crosshair>(); });
    crosshair->CrosshairImg = pic;
    Frame();
    const auto& q = eng::Pictures::Queue();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].picture, pic);
    EXPECT_EQ(q[0].rect.x, c.x);
    EXPECT_EQ(q[0].rect.y, c.y);
    EXPECT_EQ(q[0].rect.width, static_cast<float>(c.picW));
    EXPECT_EQ(q[0].rect.height, static_cast<float>(c.picH));
    EXPECT_EQ(q[0].color, eng::Vec4(1, 1, 1, 0.8f));
    // The draw colour is shared state. Left at 0.8 alpha it would fade whatever is drawn next, so
    // it must be white again after the crosshair.
    EXPECT_EQ(eng::Pictures::Color(), eng::Vec4(1, 1, 1, 1));
    // The old crosshair has to be gone before the next case, or the queue would hold two pictures
    // and the size check would fail.
    world.Destroy(&crosshair->Owner());
    Frame();
  }
}

// The component is left with no picture assigned; running a frame must be harmless and queue no
// entry.
TEST_F(Touch, CrosshairWithoutAPictureDrawsNothing) {
  world.BuildNow([&] { world.CreateObject("Crosshair")->Add<Crosshair>(); });
  Frame();
  EXPECT_TRUE(eng::Pictures::Queue().empty());
}

// ---- the stand-alone look component ------------------------------------------

class Looking : public Touch {
 protected:
  // The two sensitivities are made unequal on purpose, so a test can see that the component
  // overwrites the vertical one with the horizontal one.
  void Build() {
    world.BuildNow([&] { look = world.CreateObject("Looker")->Add<MouseLooking>(); });
    look->sensitivityX = 16;
    look->sensitivityY = 100;
  }
  MouseLooking* look = nullptr;
};

// The start is the width halved as an integer, 801 / 2 = 400, but the width is not halved, so the
// area runs on past the right edge of the screen.
TEST_F(Looking, ItsAreaStartsMidScreenAndIsAFullScreenWide) {
  world.GetScreen().width = 801;
  Build();
  const Rect& area = look->Touch().AreaTouch;
  EXPECT_EQ(area.x, 400);
  EXPECT_EQ(area.y, 0);
  EXPECT_EQ(area.width, 801);
  EXPECT_EQ(area.height, 480);
}

// The component reads its tracker twice in a frame, once for each axis, and each read moves the
// anchor halfway. The order of the reads therefore decides which axis gets the full drag.
TEST_F(Looking, TheSecondReadOfAFrameHalvesThePitchInput) {
  Build();
  In().PointerDown(1, Vec2(600, 240));
  Frame();
  In().PointerMove(1, Vec2(610, 230));  // right 10, down 10 on the screen
  Frame();
  EXPECT_EQ(look->sensitivityY, 16.0f);
  // Yaw from the first read (10 px), pitch from the second (5 px): 16 x 0.25 s per pixel.
  EXPECT_NEAR(look->RotationX(), 40, 1e-3f);
  EXPECT_NEAR(look->RotationY(), -20, 1e-3f);
  eng::Vec3 f = look->Owner().Forward();
  EXPECT_NEAR(player_tests::YawOf(f), 40, 1e-2f);
  EXPECT_NEAR(player_tests::PitchOf(f), -20, 1e-2f);
  // The anchor closed three quarters of the 10 px gap.
  ExpectVec2(look->Touch().controllerPositionTemp, Vec2(607.5f, 247.5f), "anchor");
}

// Both points lie left of x = 400, where the area begins, so even a long drag leaves the stored
// angles at exactly zero.
TEST_F(Looking, ALeftHalfDragDoesNotTurnIt) {
  Build();
  In().PointerDown(1, Vec2(100, 240));
  Frame();
  In().PointerMove(1, Vec2(150, 200));
  Frame();
  EXPECT_EQ(look->RotationX(), 0.0f);
  EXPECT_EQ(look->RotationY(), 0.0f);
}

// With no finger down, the pitch consists of the kick alone: 2 x 0.95^3 is about 1.71 degrees. The
// breath factor falls to 0.9^3 = 0.729 in the same three frames.
TEST_F(Looking, StunAndHoldbreathEaseAsInTheAimController) {
  Build();
  look->Stun(2);
  look->Holdbreath(0);
  Step(3, kDt);
  EXPECT_NEAR(look->StunY(), 2 * std::pow(0.95f, 3.0f), 1e-5f);
  EXPECT_NEAR(look->BreathHolderVal(), std::pow(0.9f, 3.0f), 1e-5f);
  EXPECT_NEAR(player_tests::PitchOf(look->Owner().Forward()), look->StunY(), 1e-3f);
}

}  // namespace
