// Camera projection: where world points land on screen, and back again.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "support/WorldFixture.h"

using namespace eng;

namespace {

// Places one camera for each pose, field of view and screen size in a table, then compares two
// routes from a world point to a pixel: the camera's own WorldToScreen, and its View and
// Projection matrices followed by the perspective divide. ScreenToWorld is checked by going there
// and back from both ends. The last test needs no table of poses: it runs one camera through
// unusable clip settings and asks only that the matrix stays finite.
struct CameraCase {
  const char* name;
  Vec3 position;
  Vec3 euler;  // degrees
  float fov;
  int width, height;
};

const CameraCase kCameras[] = {
    {"origin", {0, 0, 0}, {0, 0, 0}, 60, 1280, 720},
    {"raisedLookingDown", {3, 8, -5}, {25, 0, 0}, 45, 1280, 720},
    {"turnedAndRolled", {-4, 1.7f, 12}, {-10, 135, 20}, 70, 800, 600},
    {"narrowScope", {0, 30, 0}, {5, 270, 0}, 8, 1920, 1080},
    {"portrait", {1, 2, 3}, {0, 45, 0}, 60, 720, 1280},
};

// The fixture base already supplies the gtest Test class, so only the parameter interface is added
// here.
class CameraProjection : public testing_support::WorldFixture, public testing::WithParamInterface<CameraCase> {
 protected:
  // The component belongs to an object in the fixture's world, so tests use the pointer without
  // deleting it.
  Camera* MakeCamera() {
    const CameraCase& c = GetParam();
    world.GetScreen().width = c.width;
    world.GetScreen().height = c.height;
    Object* o = world.CreateObject("camera");
    o->SetPosition(c.position);
    o->SetRotation(FromEuler(c.euler));
    Camera* cam = o->Add<Camera>();
    cam->fieldOfView = c.fov;
    return cam;
  }
  // The pixel the GL matrices put a world point at (origin bottom-left).
  Vec3 ThroughMatrices(const Camera& cam, Vec3 p) {
    // Read right to left: world to camera, then camera to clip space. The 1 in w lets the view's
    // translation act on the point.
    Vec4 clip = cam.Projection() * cam.View() * Vec4(p, 1);
    // The divide needs a non-zero w, so callers pass only points in front of the camera.
    Vec3 ndc = Vec3(clip) / clip.w;
    // Maps -1..1 to 0..size: ndc.x = 0 on a 1280 wide screen gives 640. The z stays a normalised
    // depth, unlike WorldToScreen's.
    return {(ndc.x + 1) * 0.5f * static_cast<float>(GetParam().width), (ndc.y + 1) * 0.5f * static_cast<float>(GetParam().height),
            ndc.z};
  }
};

TEST_P(CameraProjection, PointStraightAheadLandsAtTheCentre) {
  Camera* cam = MakeCamera();
  Vec3 ahead = cam->Owner().Position() + cam->Owner().Forward() * 10.0f;
  Vec3 s = cam->WorldToScreen(ahead);
  EXPECT_NEAR(s.x, GetParam().width * 0.5f, 1e-2f);
  EXPECT_NEAR(s.y, GetParam().height * 0.5f, 1e-2f);
  // WorldToScreen's z is the distance along the view direction in world units, not a depth buffer
  // value.
  EXPECT_NEAR(s.z, 10, 1e-4f);
  Vec3 m = ThroughMatrices(*cam, ahead);
  EXPECT_NEAR(m.x, GetParam().width * 0.5f, 1e-2f);
  EXPECT_NEAR(m.y, GetParam().height * 0.5f, 1e-2f);
  EXPECT_GT(m.z, -1);  // inside the depth range, so it is drawn
  EXPECT_LT(m.z, 1);
}

TEST_P(CameraProjection, MatricesAgreeWithWorldToScreenAndKeepRightAndUp) {
  Camera* cam = MakeCamera();
  const Object& o = cam->Owner();
  // In the camera's frame, z forward. With the 8 degree camera some of these fall off screen (0.8
  // / 3 is a slope of 0.27, the half angle's tangent only 0.07), yet both routes must still agree.
  const Vec3 offsets[] = {{1, 0, 10}, {0, 1, 10}, {-2, -1, 7}, {0.5f, 0.8f, 3}, {0.05f, -0.05f, 50}};
  for (Vec3 local : offsets) {
    // Rotate first, then move. The name hides the fixture's world inside the loop.
    Vec3 world = o.Position() + o.Rotation() * local;
    Vec3 s = cam->WorldToScreen(world);
    Vec3 m = ThroughMatrices(*cam, world);
    EXPECT_NEAR(m.x, s.x, 0.05f) << local.x << "," << local.y;
    EXPECT_NEAR(m.y, s.y, 0.05f) << local.x << "," << local.y;
    // Our axes: x right and y up in the camera's frame are right and up on screen.
    if (local.x > 0) {
      EXPECT_GT(s.x, GetParam().width * 0.5f);
    }
    if (local.x < 0) {
      EXPECT_LT(s.x, GetParam().width * 0.5f);
    }
    if (local.y > 0) {
      EXPECT_GT(s.y, GetParam().height * 0.5f);
    }
    if (local.y < 0) {
      EXPECT_LT(s.y, GetParam().height * 0.5f);
    }
  }
}

TEST_P(CameraProjection, ScreenAndWorldRoundTrip) {
  Camera* cam = MakeCamera();
  const Object& o = cam->Owner();
  const Vec3 offsets[] = {{1, 2, 10}, {-3, 0.5f, 25}, {0, 0, 1}, {0.2f, -0.4f, 400}};
  for (Vec3 local : offsets) {
    Vec3 world = o.Position() + o.Rotation() * local;
    Vec3 back = cam->ScreenToWorld(cam->WorldToScreen(world));
    // The allowed error grows with distance, as float rounding in the pixel position spreads with
    // depth: 0.002 at z = 1, 0.401 at z = 400.
    EXPECT_LT(glm::length(back - world), 1e-3f * (1 + local.z)) << local.z;
  }
  // Two opposite screen corners and a point that is inside even the narrowest (720) and lowest
  // (600) screens.
  const Vec3 screens[] = {{0, 0, 5}, {static_cast<float>(GetParam().width), static_cast<float>(GetParam().height), 2},
                          {100, 300, 40}};
  for (Vec3 s : screens) {
    Vec3 back = cam->WorldToScreen(cam->ScreenToWorld(s));
    EXPECT_NEAR(back.x, s.x, 0.05f);
    EXPECT_NEAR(back.y, s.y, 0.05f);
    EXPECT_NEAR(back.z, s.z, 1e-3f * (1 + s.z));
  }
}

TEST_P(CameraProjection, PointBehindHasNegativeDistance) {
  Camera* cam = MakeCamera();
  Vec3 behind = cam->Owner().Position() - cam->Owner().Forward() * 4.0f;
  EXPECT_NEAR(cam->WorldToScreen(behind).z, -4, 1e-4f);
}

// gtest accepts only letters, digits and underscores in these names and needs them unique, which
// limits the names in the table.
INSTANTIATE_TEST_SUITE_P(Cameras, CameraProjection, testing::ValuesIn(kCameras),
                         [](const testing::TestParamInfo<CameraCase>& i) { return std::string(i.param.name); });

class CameraSettings : public testing_support::WorldFixture {};

TEST_F(CameraSettings, UnusableClipSettingsStillGiveAFiniteProjection) {
  struct Bad {
    float fov, nearClip, farClip;
    int width, height;
  };
  // The first six rows each spoil one thing; the last spoils the angle and both planes together.
  // The 0 x 0 screen would make a plain width / height a NaN.
  const Bad cases[] = {{0, 0.3f, 1000, 1280, 720},   {NAN, 0.3f, 1000, 1280, 720}, {60, 0, 1000, 1280, 720},
                       {60, 5, 1, 1280, 720},        {60, 0.3f, INFINITY, 1280, 720}, {60, 0.3f, 1000, 0, 0},
                       {400, -1, -5, 1280, 720}};
  Camera* cam = world.CreateObject("camera")->Add<Camera>();
  for (const Bad& b : cases) {
    // The camera is shared by all rows, so every setting is written each time and nothing carries
    // over from the row before.
    cam->fieldOfView = b.fov;
    cam->nearClip = b.nearClip;
    cam->farClip = b.farClip;
    world.GetScreen().width = b.width;
    world.GetScreen().height = b.height;
    Mat4 p = cam->Projection();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(p[c][r])) << b.fov << " " << b.nearClip << " " << b.farClip;
  }
}

}  // namespace
