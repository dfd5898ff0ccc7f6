// Boxes: anchors, pivot, position, size, rotation, scale and nesting; the
// canvas scaler that matches the screen's height.
#include <gtest/gtest.h>

#include "UiFixture.h"

using namespace eng;

namespace {

// Checks where boxes land by placing them on the fixture's canvas, running a frame and comparing
// the resulting corners, centres and sizes with figures worked out by hand. Canvas units have
// their origin at the bottom left with y upwards, and the expected numbers assume a 1280 x 720
// canvas unless a test resizes the screen. Tolerances absorb float rounding.
class Layout : public testing_support::UiFixture {};

void ExpectNear(Vec2 got, Vec2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

// Maps a point in the box's own space, where (0, 0) is its bottom-left corner, to canvas units;
// the third component of 1 lets the matrix's translation apply.
Vec2 Corner(const UiRect& r, Vec2 local) { return Vec2(r.ToCanvas() * Vec3(local, 1)); }

// Size adds to the span between the anchors, so a negative size insets: across the top, 1280 - 40
// gives 1240 wide, and the centred pivot puts the left edge at 640 - 620 = 20.
TEST_F(Layout, AnchorsPivotAndPositionPlaceTheBox) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Vec2 wantBottomLeft, wantSize;
  } cases[] = {
      {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335}, {100, 50}},
      {"top-right corner, inset", {1, 1}, {1, 1}, {1, 1}, {-20, -10}, {100, 50}, {1160, 660}, {100, 50}},
      {"bottom-left, pivot bottom-left", {0, 0}, {0, 0}, {0, 0}, {30, 40}, {10, 10}, {30, 40}, {10, 10}},
      {"stretched across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {-40, 60}, {20, 660}, {1240, 60}},
      {"fills, inset 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10}, {1260, 700}},
  };
  for (const Case& c : cases) {
    // The zero position and size are placeholders; all five layout fields are set from the case
    // below.
    UiRect* r = Box(c.name, c.anchorMin, Vec2(0), Vec2(0));
    r->anchorMin = c.anchorMin;
    r->anchorMax = c.anchorMax;
    r->pivot = c.pivot;
    r->position = c.position;
    r->size = c.size;
    Step();
    ExpectNear(Corner(*r, Vec2(0)), c.wantBottomLeft, c.name);
    ExpectNear(r->LayoutSize(), c.wantSize, c.name);
  }
}

TEST_F(Layout, ChildrenFollowTheirParentsTurnAndScale) {
  UiRect* map = Box("map", Vec2(0.5f), Vec2(0), Vec2(200, 200));
  UiRect* dot = Box("dot", Vec2(0.5f), Vec2(50, 0), Vec2(10, 10), &map->Owner());
  map->rotation = 90;  // counterclockwise: the dot to the right ends up above
  map->scale = Vec2(2, 2);
  Step();
  // The offset (50, 0) turns to (0, 50), then doubles to (0, 100).
  ExpectNear(dot->CanvasCentre(), Vec2(640, 360 + 100), "turned and scaled");
  EXPECT_TRUE(dot->Contains(Vec2(640, 460)));
  EXPECT_FALSE(dot->Contains(Vec2(740, 360)));
  // The dot's own box is 10 x 10 scaled by 2 through its parent.
  EXPECT_TRUE(dot->Contains(Vec2(640 + 9, 460)));
  // The half-width is 5 x 2 = 10, so 9 is inside and 11 outside.
  EXPECT_FALSE(dot->Contains(Vec2(640 + 11, 460)));
}

// Height stays 720 units and width follows the aspect: 2400 x 720 / 1080 = 1600.
TEST_F(Layout, TheCanvasMatchesTheScreenHeight) {
  struct Case {
    int width, height;
    float unitsPerPixel, canvasWidth;
  } cases[] = {{1280, 720, 1, 1280}, {1920, 1080, 720.0f / 1080, 1280}, {2400, 1080, 720.0f / 1080, 1600},
               {960, 720, 1, 960}};
  UiRect* right = Box("right edge", Vec2(1, 0.5f), Vec2(0), Vec2(100, 100));
  for (const Case& c : cases) {
    world.GetScreen().width = c.width;
    world.GetScreen().height = c.height;
    Step();
    EXPECT_NEAR(canvas->UnitsPerPixel(), c.unitsPerPixel, 1e-6f);
    EXPECT_NEAR(canvas->Size().x, c.canvasWidth, 1e-2f);
    EXPECT_NEAR(canvas->Size().y, 720, 1e-3f);
    // A box anchored to the right edge stays on it, whatever the shape.
    EXPECT_NEAR(right->CanvasCentre().x + 50, c.canvasWidth, 1e-2f) << c.width << "x" << c.height;
  }
}

TEST_F(Layout, AnObjectWithoutABoxSharesItsParentsBox) {
  UiRect* panel = Box("panel", Vec2(0, 0), Vec2(100, 100), Vec2(200, 100));
  Object* holder = world.CreateObject("holder", &panel->Owner());
  UiRect* child = Box("child", Vec2(1, 1), Vec2(0), Vec2(20, 20), holder);
  Step();
  // The panel spans (100, 100) to (300, 200), and the child's centre lies half its size, 10, in
  // from that corner.
  ExpectNear(child->CanvasCentre(), Vec2(290, 190), "in the panel's top-right corner");
}

}  // namespace
