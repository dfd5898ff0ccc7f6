// The renderer on a real (hidden) window: what lands in the framebuffer.
// Skipped where SDL video cannot start (no display); CI runs it under xvfb-run.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/backend/Window.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "support/WorldFixture.h"

using namespace eng;

namespace {

constexpr int kWidth = 160, kHeight = 120;

struct Rgb {
  int r, g, b;
};

// Queues one picture in the picture pass.
struct PictureDrawer : Component<PictureDrawer> {
  Rect rect;
  std::shared_ptr<const Picture> picture;
  Vec4 color{1, 1, 1, 1};
  void OnDrawPictures() override {
    Pictures::SetColor(color);
    Pictures::Draw(rect, picture);
  }
};

// Queues whatever `draw` queues in the picture pass.
struct PictureScript : Component<PictureScript> {
  std::function<void()> draw;
  void OnDrawPictures() override {
    if (draw) draw();
  }
};

class RendererPixels : public testing_support::WorldFixture, public testing::WithParamInterface<GlApi> {
 protected:
  void SetUp() override {
    if (!VideoAvailable()) GTEST_SKIP() << "no display for SDL video";
    WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.hidden = true;
    o.api = GetParam();
    window = std::make_unique<GlWindow>(o);
    if (!window->Ok()) GTEST_SKIP() << "no context of this kind here";
    window->UpdateScreen(world);
    renderer = Renderer::Install(world);
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->IsEs(), GetParam() == GlApi::Es30);
    camera = world.CreateObject("camera")->Add<Camera>();
  }
  void TearDown() override {
    if (renderer) renderer->ReleaseGpu();
  }
  MeshRenderer* AddBox(Vec3 at, Vec4 color, int layer = 0) {
    Object* o = world.CreateObject("box");
    o->SetPosition(at);
    o->SetLayer(layer);
    MeshRenderer* r = o->Add<MeshRenderer>();
    r->mesh = box;
    r->color = color;
    return r;
  }
  // Pixel at (x, y) with the origin top-left.
  Rgb At(const Picture& p, int x, int y) {
    const unsigned char* px = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
    return {px[0], px[1], px[2]};
  }
  // A canvas the size of the window with one square image of `size` pixels at `anchor`.
  UiImage* AddSwatch(Vec2 anchor, float size) {
    UiImage* image = nullptr;
    world.BuildNow([&] {
      Object* root = world.CreateObject("canvas");
      root->Add<UiCanvas>()->referenceSize = Vec2(kWidth, kHeight);
      Object* o = world.CreateObject("swatch", root);
      o->Add<UiRect>()->Place(anchor, Vec2(0), Vec2(size, size));
      image = o->Add<UiImage>();
    });
    return image;
  }
  // Every frame drawn, as these tests read each one (a still screen would not be drawn again).
  Picture Frame() {
    renderer->Redraw();
    world.Frame(1.0f / 60);
    int w = 0, h = 0;
    window->DrawableSize(w, h);
    return renderer->ReadPixels(w, h);
  }
  void ExpectColor(Rgb got, Vec3 want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r * 255, tolerance) << what;
    EXPECT_NEAR(got.g, want.g * 255, tolerance) << what;
    EXPECT_NEAR(got.b, want.b * 255, tolerance) << what;
  }
  void ExpectRed(Rgb c, const char* what) {
    EXPECT_GT(c.r, 170) << what;
    EXPECT_LT(c.g, 60) << what;
    EXPECT_LT(c.b, 60) << what;
  }
  Vec3 SkyAt(int x, int yFromTop) {
    const Screen& s = world.GetScreen();
    Vec3 p = camera->ScreenToWorld(Vec3(static_cast<float>(x) + 0.5f, static_cast<float>(s.height - yFromTop) - 0.5f, 1));
    return renderer->SkyColor(p - camera->Owner().Position());
  }

  std::unique_ptr<GlWindow> window;
  Renderer* renderer = nullptr;
  Camera* camera = nullptr;
  std::shared_ptr<const Mesh> box = MakeBox(Vec3(1), Vec4(1));
};

TEST_P(RendererPixels, RedBoxAheadFillsTheCentreUnderTheSky) {
  AddBox(Vec3(0, 0, 5), Vec4(1, 0, 0, 1));
  Picture p = Frame();
  ASSERT_EQ(p.width, world.GetScreen().width);
  int cx = p.width / 2, cy = p.height / 2;
  ExpectRed(At(p, cx, cy), "centre");
  ExpectColor(At(p, cx, 0), SkyAt(cx, 0), 6, "top centre");
  ExpectColor(At(p, 2, 2), SkyAt(2, 2), 6, "top left");
  ExpectColor(At(p, cx, p.height - 1), SkyAt(cx, p.height - 1), 6, "bottom, below the horizon");
}

TEST_P(RendererPixels, HiddenOrMaskedObjectsLeaveTheSky) {
  struct Case {
    const char* name;
    bool visible;
    int layer;
    uint32_t mask;
  };
  const Case cases[] = {{"invisible", false, 0, ~0u}, {"layerNotInMask", true, 5, ~(1u << 5)}};
  for (const Case& c : cases) {
    MeshRenderer* r = AddBox(Vec3(0, 0, 5), Vec4(1, 0, 0, 1), c.layer);
    r->visible = c.visible;
    camera->cullingMask = c.mask;
    Picture p = Frame();
    ExpectColor(At(p, p.width / 2, p.height / 2), SkyAt(p.width / 2, p.height / 2), 6, c.name);
    world.Destroy(&r->Owner());
    world.Frame(0);
  }
}

TEST_P(RendererPixels, MirroredObjectsStillShowTheirOutside) {
  AddBox(Vec3(0, 0, 5), Vec4(1, 0, 0, 1))->Owner().SetLocalScale(Vec3(-1, 1, 1));
  Picture p = Frame();
  ExpectRed(At(p, p.width / 2, p.height / 2), "mirrored box");
}

TEST_P(RendererPixels, CamerasDrawInDepthOrderWithTheirClearModes) {
  // The overlay camera is created first but has the higher depth: it must draw last,
  // clearing depth only, so its green box covers the red one though it is farther away.
  Object* overlayEye = world.CreateObject("overlay");
  Camera* overlay = overlayEye->Add<Camera>();
  overlay->depth = 1;
  overlay->clear = CameraClear::DepthOnly;
  overlay->cullingMask = 1u << 3;
  camera->cullingMask = 1u << 0;
  camera->depth = -1;
  AddBox(Vec3(0, 0, 5), Vec4(1, 0, 0, 1), 0);
  AddBox(Vec3(0, 0, 8), Vec4(0, 1, 0, 1), 3)->Owner().SetLocalScale(Vec3(0.5f));
  Picture p = Frame();
  Rgb c = At(p, p.width / 2, p.height / 2);
  EXPECT_GT(c.g, 120);
  EXPECT_LT(c.r, 60);
  ExpectColor(At(p, p.width / 2, 0), SkyAt(p.width / 2, 0), 6, "sky from the first camera stays");
  // An overlay that clears nothing also keeps what is under it.
  overlay->clear = CameraClear::Nothing;
  p = Frame();
  EXPECT_GT(At(p, p.width / 2, p.height / 2).r, 170);  // the nearer red box wins the shared depth test
}

TEST_P(RendererPixels, SharedMeshesDrawAsOneInstancedCall) {
  for (int i = 0; i < 100; ++i) AddBox(Vec3((i % 10) - 4.5f, (i / 10) - 4.5f, 30), Vec4(1, 0, 0, 1));
  Frame();
  Frame();  // counts are of the last complete frame
  EXPECT_EQ(renderer->InstancesLastFrame(), 100);
  EXPECT_EQ(renderer->DrawCallsLastFrame(), 2);  // the boxes and the sky
}

TEST_P(RendererPixels, ObjectsOutsideTheViewAreNotDrawn) {
  AddBox(Vec3(0, 0, -5), Vec4(1, 0, 0, 1));   // behind
  AddBox(Vec3(50, 0, 5), Vec4(1, 0, 0, 1));   // far to the right
  AddBox(Vec3(0, 0, 5000), Vec4(1, 0, 0, 1)); // beyond the far plane
  Frame();
  Frame();
  EXPECT_EQ(renderer->InstancesLastFrame(), 0);
}

TEST_P(RendererPixels, PicturesDrawFromTheTopLeftInTheirColour) {
  auto tile = std::make_shared<Picture>();
  tile->width = tile->height = 2;
  tile->rgba.assign(16, 255);
  PictureDrawer* d = world.CreateObject("hud")->Add<PictureDrawer>();
  d->rect = {0, 0, 20, 10};
  d->picture = tile;
  d->color = Vec4(0, 1, 0, 1);
  PictureDrawer* panel = world.CreateObject("panel")->Add<PictureDrawer>();
  panel->rect = {100, 60, 10, 10};
  panel->color = Vec4(0, 0, 1, 1);  // no picture: a plain rectangle
  Picture p = Frame();
  ExpectColor(At(p, 5, 3), Vec3(0, 1, 0), 2, "inside the tile");
  ExpectColor(At(p, 5, 15), SkyAt(5, 15), 6, "below the tile");
  ExpectColor(At(p, 105, 65), Vec3(0, 0, 1), 2, "inside the panel");
}

TEST_P(RendererPixels, LargePicturesKeepTheirTexelsAndScaledOnesStayFiltered) {
  camera->Owner().SetActive(false);
  // Columns alternating black and white, one texel each, 64 x 64.
  auto stripes = std::make_shared<Picture>();
  stripes->width = stripes->height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      for (int k = 0; k < 4; ++k) stripes->rgba.push_back(k == 3 || x % 2 ? 255 : 0);
  struct Case {
    Rect rect;
    bool sharp;  // every column black or white, as in the picture
  } cases[] = {{{10, 10, 64, 64}, true}, {{10, 10, 96, 96}, false}, {{10.5f, 10, 64, 64}, false}};
  PictureDrawer* d = world.CreateObject("hud")->Add<PictureDrawer>();
  d->picture = stripes;
  for (const Case& c : cases) {
    d->rect = c.rect;
    Frame();
    Picture p = Frame();
    int mid = 0;
    for (int x = 12; x < 70; ++x)
      if (int r = At(p, x, 40).r; r > 30 && r < 225) ++mid;
    if (c.sharp) {
      EXPECT_EQ(mid, 0) << "drawn texel for pixel";
      EXPECT_EQ(At(p, 10, 40).r, 0);
      EXPECT_EQ(At(p, 11, 40).r, 255);
    } else {
      EXPECT_GT(mid, 10) << "scaled or off the pixel grid, texels blend " << c.rect.x << " " << c.rect.width;
    }
  }
}

TEST_P(RendererPixels, ACanvasOfLabelsAndImagesIsOneDrawCall) {
  camera->Owner().SetActive(false);  // the interface alone (the sky would be one more call)
  Object* root = nullptr;
  world.BuildNow([&] {
    root = world.CreateObject("canvas");
    root->Add<UiCanvas>()->referenceSize = Vec2(kWidth, kHeight);
    for (int i = 0; i < 12; ++i) {
      Object* chip = world.CreateObject("chip", root);
      chip->Add<UiRect>()->Place(Vec2((i % 4) / 4.0f, (i / 4) / 3.0f), Vec2(0), Vec2(30, 30));
      chip->Get<UiRect>()->pivot = Vec2(0);
      chip->Add<UiImage>()->color = Vec4(0, 0, 1, 1);
      Object* text = world.CreateObject("text", chip);
      text->Add<UiRect>()->Fill();
      UiLabel* label = text->Add<UiLabel>();
      label->text = std::to_string(i);
      label->fontSize = 12;
    }
    // A turned bar: 60 x 6, upright at the middle of the screen.
    Object* bar = world.CreateObject("bar", root);
    auto* r = bar->Add<UiRect>();
    r->Place(Vec2(0.5f), Vec2(0), Vec2(60, 6));
    r->rotation = 90;
    bar->Add<UiImage>()->color = Vec4(1, 0, 0, 1);
  });
  Frame();
  Picture p = Frame();
  EXPECT_EQ(renderer->DrawCallsLastFrame(), 1);
  ExpectColor(At(p, 2, kHeight - 3), Vec3(0, 0, 1), 2, "the first chip, bottom-left");
  ExpectColor(At(p, kWidth / 2, kHeight / 2 - 25), Vec3(1, 0, 0), 2, "the turned bar, high up");
  EXPECT_LT(At(p, kWidth / 2 - 25, kHeight / 2).r, 100) << "the bar's unturned reach stays clear";
}

TEST_P(RendererPixels, APictureJoinsTheCallOfItsTextureWhenNothingBetweenOverlapsIt) {
  camera->Owner().SetActive(false);  // the interface alone
  auto white = [] {
    auto p = std::make_shared<Picture>();
    p->width = p->height = 2;
    p->rgba.assign(16, 255);
    return p;
  };
  auto first = white(), other = white();  // two textures
  // Queued in this order: red and blue share a texture, green between them has its own.
  PictureDrawer* red = world.CreateObject("red")->Add<PictureDrawer>();
  red->picture = first, red->rect = {10, 10, 30, 30}, red->color = Vec4(1, 0, 0, 1);
  PictureDrawer* green = world.CreateObject("green")->Add<PictureDrawer>();
  green->picture = other, green->rect = {60, 10, 30, 30}, green->color = Vec4(0, 1, 0, 1);
  PictureDrawer* blue = world.CreateObject("blue")->Add<PictureDrawer>();
  blue->picture = first, blue->color = Vec4(0, 0, 1, 1);
  struct Case {
    Rect blue;
    int calls;
    const char* what;
  } cases[] = {{{110, 10, 30, 30}, 2, "clear of both: one call with red"},
               {{25, 25, 30, 30}, 2, "over red only: still one call, drawn after red"},
               {{75, 25, 30, 30}, 3, "over green: a call of its own, after green's"}};
  for (const Case& c : cases) {
    blue->rect = c.blue;
    Frame();
    Picture p = Frame();
    EXPECT_EQ(renderer->DrawCallsLastFrame(), c.calls) << c.what;
    ExpectColor(At(p, static_cast<int>(c.blue.XMax()) - 2, static_cast<int>(c.blue.YMax()) - 2), Vec3(0, 0, 1), 2, c.what);
    ExpectColor(At(p, 12, 12), Vec3(1, 0, 0), 2, c.what);
    ExpectColor(At(p, 62, 12), Vec3(0, 1, 0), 2, c.what);
    // Where blue lies over another, blue shows: queue order holds.
    ExpectColor(At(p, static_cast<int>(c.blue.x) + 2, static_cast<int>(c.blue.y) + 2), Vec3(0, 0, 1), 2, c.what);
  }
}

TEST_P(RendererPixels, BakedPicturesShowWhatTheirDrawsWouldHaveShown) {
  // A strip of interface over the sky: a see-through backing, a picture scaled
  // up and a smaller one set off the pixel grid (as centred text is), a tinted
  // half-transparent bar over both, and a mirrored copy.
  auto gradient = std::make_shared<Picture>();
  gradient->width = 8, gradient->height = 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      for (int v : {x * 32, y * 64, 255 - x * 30, 255}) gradient->rgba.push_back(static_cast<unsigned char>(v));
  auto glyph = std::make_shared<Picture>();  // soft-edged, like rendered text
  glyph->width = 12, glyph->height = 10;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x)
      for (int v : {255, 240, 200, std::max(0, 255 - 40 * std::abs(x - 6) - 30 * std::abs(y - 5))})
        glyph->rgba.push_back(static_cast<unsigned char>(v));
  auto queue = [&] {
    Pictures::SetColor(Vec4(0.1f, 0.05f, 0.2f, 0.8f));
    Pictures::Draw({4, 70, 150, 40}, nullptr);
    Pictures::SetColor(Vec4(1));
    Pictures::Draw({10, 74, 40, 30}, gradient);
    Pictures::SetColor(Vec4(1, 0.8f, 0.6f, 1));
    Pictures::Draw({60.25f, 80.3f, 12, 10}, glyph);
    Pictures::Draw({110, 74, -40, 30}, gradient);
    Pictures::SetColor(Vec4(0.9f, 0.2f, 0.1f, 0.5f));
    Pictures::Draw({30, 90, 90, 6}, nullptr);
  };
  const Vec2 origin(2, 68);
  const int w = 156, h = 44;
  PictureScript* script = world.CreateObject("strip")->Add<PictureScript>();
  script->draw = queue;
  Frame();
  Picture direct = Frame();
  const size_t first = Pictures::Queue().size();
  queue();
  std::shared_ptr<Picture> baked = BakePictures(Pictures::TakeFrom(first), origin, w, h, "strip");
  ASSERT_NE(baked, nullptr);
  EXPECT_EQ(Pictures::Queue().size(), first) << "the draws were taken off the queue";
  script->draw = [&] { Pictures::Draw({origin.x, origin.y, static_cast<float>(w), static_cast<float>(h)}, baked); };
  Frame();
  Picture shown = Frame();
  int worst = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Rgb a = At(direct, x, y), b = At(shown, x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  EXPECT_LE(worst, 3) << "the largest difference in any channel";
  // A turned quad cannot be baked.
  std::array<Vec2, 4> turned{Vec2(10, 0), Vec2(20, 10), Vec2(10, 20), Vec2(0, 10)};
  Pictures::DrawQuad(turned, nullptr, Rect{0, 0, 1, 1}, Vec4(1));
  EXPECT_EQ(BakePictures(Pictures::TakeFrom(Pictures::Queue().size() - 1), Vec2(0), 20, 20, "turned"), nullptr);
}

TEST_P(RendererPixels, ACameraWithAVisibleAreaFillsAndSendsOnlyWhatLiesInIt) {
  // Two boxes, left and right of the view's centre, 5 m ahead.
  MeshRenderer* left = AddBox(Vec3(-2, 0, 5), Vec4(1, 0, 0, 1));
  MeshRenderer* right = AddBox(Vec3(2, 0, 5), Vec4(1, 0, 0, 1));
  left->visible = right->visible = false;
  Frame();
  Picture sky = Frame();
  const long long skyTriangles = renderer->TrianglesLastFrame();
  left->visible = right->visible = true;
  Picture both = Frame();
  const long long boxTriangles = (renderer->TrianglesLastFrame() - skyTriangles) / 2;
  ASSERT_GT(boxTriangles, 0);
  ExpectRed(At(both, kWidth / 4, kHeight / 2), "the left box");
  ExpectRed(At(both, kWidth * 3 / 4, kHeight / 2), "the right box");
  // Only the right half shows the view now; the boxes turn blue meanwhile.
  camera->visibleArea = Rect{kWidth / 2.0f, 0, kWidth / 2.0f, static_cast<float>(kHeight)};
  left->color = right->color = Vec4(0, 0, 1, 1);
  Picture half = Frame();
  EXPECT_EQ(renderer->TrianglesLastFrame() - skyTriangles, boxTriangles) << "only the right box is sent";
  ExpectRed(At(half, kWidth / 4, kHeight / 2), "outside: left as it was");
  const Rgb blue = At(half, kWidth * 3 / 4, kHeight / 2);
  EXPECT_GT(blue.b, 120);
  EXPECT_LT(blue.r, 60);
  ExpectColor(At(half, kWidth - 2, 2), SkyAt(kWidth - 2, 2), 6, "the sky inside is cleared and drawn");
  // Empty again: the whole screen.
  camera->visibleArea = Rect{};
  Picture whole = Frame();
  EXPECT_EQ(renderer->TrianglesLastFrame() - skyTriangles, 2 * boxTriangles);
  EXPECT_GT(At(whole, kWidth / 4, kHeight / 2).b, 120);
  (void)sky;
}

TEST_P(RendererPixels, WarmUpLeavesTheNextFrameAsItWouldHaveBeen) {
  AddBox(Vec3(0, 0, 5), Vec4(1, 0, 0, 1));
  AddBox(Vec3(0.5f, 0, 4), Vec4(0, 0, 1, 0.5f));  // see-through
  AddSwatch(Vec2(0.25f), 20)->color = Vec4(0, 1, 0, 0.5f);
  Picture before = Frame();
  renderer->WarmUp();
  Picture after = Frame();
  ASSERT_EQ(before.rgba.size(), after.rgba.size());
  EXPECT_TRUE(before.rgba == after.rgba) << "the frame after the warm-up differs";
}

TEST_P(RendererPixels, AStillScreenIsDrawnAgainOnlyWhenItChangesOrARedrawIsAsked) {
  camera->Owner().SetActive(false);
  UiImage* image = AddSwatch(Vec2(0.5f), 40);
  image->color = Vec4(1, 0, 0, 1);
  auto frame = [&] {
    world.Frame(1.0f / 60);
    return renderer->DrewLastFrame();
  };
  EXPECT_TRUE(frame()) << "the first frame";
  EXPECT_FALSE(frame()) << "the same pictures again";
  EXPECT_EQ(renderer->DrawCallsLastFrame(), 0);
  image->color = Vec4(0, 1, 0, 1);
  EXPECT_TRUE(frame()) << "a changed colour";
  ExpectColor(At(Frame(), kWidth / 2, kHeight / 2), Vec3(0, 1, 0), 2, "the changed swatch");
  EXPECT_FALSE(frame());
  renderer->Redraw();
  EXPECT_TRUE(frame()) << "a redraw asked for";
  camera->Owner().SetActive(true);
  EXPECT_TRUE(frame()) << "a camera's view";
  EXPECT_TRUE(frame()) << "a camera's view, again";
}

TEST_P(RendererPixels, PicturesAddedToTheAtlasLaterShowTheirOwnPixels) {
  camera->Owner().SetActive(false);
  UiImage* image = AddSwatch(Vec2(0.5f), 40);
  // A new picture each frame lands on new rows of the page; only those rows go up.
  const Vec3 colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  for (int i = 0; i < 12; ++i) {
    auto swatch = std::make_shared<Picture>();
    swatch->width = 8;
    swatch->height = 60 + i;  // tall enough to open a new shelf now and then
    const Vec3 c = colours[i % 4];
    for (int p = 0; p < swatch->width * swatch->height; ++p)
      for (float v : {c.r, c.g, c.b, 1.0f}) swatch->rgba.push_back(static_cast<unsigned char>(v * 255));
    image->picture = swatch;
    Picture p = Frame();
    ExpectColor(At(p, kWidth / 2, kHeight / 2), c, 2, "the swatch of this frame");
  }
}

TEST_P(RendererPixels, NonFiniteInputsAreSkippedNotDrawn) {
  MeshRenderer* r = AddBox(Vec3(0, 0, 5), Vec4(1, 0, 0, 1));
  r->Owner().SetLocalScale(Vec3(NAN));
  auto broken = std::make_shared<Mesh>(*box);
  broken->positions[0].x = INFINITY;
  AddBox(Vec3(0, 1, 5), Vec4(1, 0, 0, 1))->mesh = broken;
  renderer->Settings().fogDensity = NAN;
  LogCapture log;
  Picture p = Frame();
  ExpectColor(At(p, p.width / 2, p.height / 2), SkyAt(p.width / 2, p.height / 2), 6, "centre");
  EXPECT_TRUE(log.Contains("non-finite", LogLevel::Warning));
}

TEST_P(RendererPixels, FarInstancesDrawTheCheaperStandInUnlessZoomedIn) {
  auto detailed = std::make_shared<Mesh>(*MakeBox(Vec3(3), Vec4(1, 0, 0, 1)));
  detailed->lod = MakeBox(Vec3(3), Vec4(0, 1, 0, 1));
  detailed->lodDistance = 10;
  Object* o = world.CreateObject("part");
  o->Add<MeshRenderer>()->mesh = detailed;
  struct Case {
    float distance, fieldOfView;
    bool standIn;
  };
  for (Case c : {Case{5, 60, false}, Case{20, 60, true}, Case{20, 10, false}}) {
    o->SetPosition(Vec3(0, 0, c.distance));
    camera->fieldOfView = c.fieldOfView;
    Picture p = Frame();
    Rgb centre = At(p, p.width / 2, p.height / 2);
    EXPECT_EQ(centre.g > centre.r, c.standIn) << "distance " << c.distance << ", field of view " << c.fieldOfView;
  }
}

TEST_P(RendererPixels, LargeMeshesDrawOnlyTheClustersInView) {
  // A ground of 80 x 80 quads reaching 100 m all round: the camera looks along +z
  // from 1 m above it, so the half behind and the far sides need not be sent.
  Object* ground = world.CreateObject("ground");
  auto mesh = MeshBuilder("ground").PlaneGrid({200, 200}, 80, 80, Vec4(0, 0, 1, 1)).Build();
  MeshRenderer* r = ground->Add<MeshRenderer>();
  r->mesh = mesh;
  ground->SetPosition(Vec3(0, -1, 0));
  r->visible = false;
  Frame();
  Frame();
  const long long sky = renderer->TrianglesLastFrame();
  r->visible = true;
  Frame();
  Picture p = Frame();
  const long long all = static_cast<long long>(mesh->TriangleCount());
  EXPECT_GT(renderer->TrianglesLastFrame() - sky, 0);
  EXPECT_LT(renderer->TrianglesLastFrame() - sky, all / 2);
  Rgb below = At(p, p.width / 2, p.height - 2);
  EXPECT_GT(below.b, 60);  // the ground right under the view is there
  EXPECT_LT(below.r, below.b);
  // Turned round, the other half draws instead, and just as well.
  camera->Owner().SetRotation(AngleAxis(180, kUp));
  Frame();
  p = Frame();
  EXPECT_LT(renderer->TrianglesLastFrame() - sky, all / 2);
  EXPECT_GT(At(p, p.width / 2, p.height - 2).b, 60);
}

TEST_P(RendererPixels, TwoSidedMeshesShowFromBehind) {
  // A quad facing away from the camera (its normal along +z).
  auto quad = std::make_shared<Mesh>(*MeshBuilder().Box({2, 2, 0.01f}, Vec4(1, 0, 0, 1), {}, kBoxFront).Build());
  Object* o = world.CreateObject("quad");
  o->SetPosition(Vec3(0, 0, 5));
  MeshRenderer* r = o->Add<MeshRenderer>();
  for (bool twoSided : {false, true}) {
    auto m = std::make_shared<Mesh>(*quad);
    m->twoSided = twoSided;
    r->mesh = m;
    Picture p = Frame();
    Rgb c = At(p, p.width / 2, p.height / 2);
    if (twoSided) {
      // Red, lit as its normal (facing away) says: darker than from the front.
      EXPECT_GT(c.r, 60);
      EXPECT_LT(c.g, 40);
      EXPECT_LT(c.b, 40);
    } else {
      ExpectColor(c, SkyAt(p.width / 2, p.height / 2), 6, "one-sided, from behind");
    }
  }
}

TEST_P(RendererPixels, TheSkyStopsAtItsDepthBelowTheHorizon) {
  const int cx = kWidth / 2, bottom = kHeight - 1;  // about 30 degrees down
  for (float depth : {90.0f, 45.0f, 5.0f}) {
    renderer->Settings().skyDepthDegrees = depth;
    Picture p = Frame();
    ExpectColor(At(p, cx, 0), SkyAt(cx, 0), 6, "top");
    ExpectColor(At(p, cx, bottom), depth > 30 ? SkyAt(cx, bottom) : renderer->FogColor(), 6, "bottom");
  }
}

TEST_P(RendererPixels, FramesAreShownOnceAndReadBeforeTheyAre) {
  int presented = 0, drawn = 0;
  renderer = Renderer::Install(world, [&] { ++presented; }, [&] {
    ++drawn;
    EXPECT_EQ(presented, drawn - 1) << "the drawn frame is read before it is shown";
  });
  ASSERT_NE(renderer, nullptr);
  for (int f = 1; f <= 3; ++f) {
    Frame();
    EXPECT_EQ(drawn, f);
    // A software rasteriser shows a frame as the next one starts; a GPU at once.
    EXPECT_EQ(presented, renderer->IsSoftware() ? f - 1 : f);
  }
  renderer->PresentPending();
  EXPECT_EQ(presented, 3);
  renderer->PresentPending();
  EXPECT_EQ(presented, 3) << "a frame is shown once";
}

// Below full resolution the 3D view is drawn smaller and stretched over the
// screen, the right way up; the pictures over it keep every pixel.
TEST_P(RendererPixels, AScaledViewIsStretchedOverTheScreenUnderFullResolutionPictures) {
  AddBox(Vec3(-1.5f, 1.0f, 5), Vec4(1, 0, 0, 1));
  // A line one pixel wide, at an odd column: a half-size target would smear it over two.
  world.CreateObject("line")->Add<PictureDrawer>()->rect = Rect{41, 0, 1, static_cast<float>(kHeight)};
  const Vec3 at = camera->WorldToScreen(Vec3(-1.5f, 1.0f, 5));
  const int bx = static_cast<int>(at.x), by = kHeight - 1 - static_cast<int>(at.y);  // from the top
  ASSERT_LT(bx, kWidth / 2);
  ASSERT_LT(by, kHeight / 2);
  for (float scale : {1.0f, 0.5f, 0.75f}) {
    renderer->SetSceneQuality({scale, 0});
    Picture p = Frame();
    SCOPED_TRACE(scale);
    EXPECT_EQ(renderer->SceneTargetWidth(), static_cast<int>(std::lround(kWidth * scale)));
    EXPECT_EQ(renderer->SceneTargetHeight(), static_cast<int>(std::lround(kHeight * scale)));
    ASSERT_EQ(p.width, kWidth);
    ExpectRed(At(p, bx, by), "the box, up and to the left");
    ExpectColor(At(p, kWidth - 1 - bx, kHeight - 1 - by), SkyAt(kWidth - 1 - bx, kHeight - 1 - by), 12,
                "the sky where a flipped view would put the box");
    for (int y : {10, kHeight / 2, kHeight - 10}) {
      const Rgb line = At(p, 41, y), left = At(p, 40, y), right = At(p, 42, y);
      EXPECT_GT(line.r + line.g + line.b, 3 * 245) << "the line at row " << y;
      EXPECT_LT(left.g, 200) << "left of the line at row " << y;
      EXPECT_LT(right.g, 200) << "right of the line at row " << y;
    }
  }
}

TEST_P(RendererPixels, LoweredSceneryDetailDrawsEachMeshsSparserVersion) {
  auto empty = std::make_shared<Mesh>();
  empty->name = "nothing left";
  auto reduced = std::make_shared<Mesh>(*MakeBox(Vec3(1), Vec4(0, 1, 0, 1)));
  reduced->sparser = empty;
  auto full = std::make_shared<Mesh>(*MakeBox(Vec3(1), Vec4(1, 0, 0, 1)));
  full->sparser = reduced;
  Object* scenery = world.CreateObject("scenery");
  scenery->SetPosition(Vec3(-1, 0, 5));
  scenery->Add<MeshRenderer>()->mesh = full;
  AddBox(Vec3(1, 0, 5), Vec4(0, 0, 1, 1));  // no sparser version: drawn at every detail
  const Vec3 left = camera->WorldToScreen(Vec3(-1, 0, 5)), right = camera->WorldToScreen(Vec3(1, 0, 5));
  const int lx = static_cast<int>(left.x), rx = static_cast<int>(right.x), y = kHeight / 2;
  struct Case {
    int detail;
    const char* shows;
  };
  for (Case c : {Case{0, "full"}, Case{1, "reduced"}, Case{2, "nothing"}, Case{7, "nothing"}, Case{0, "full"}}) {
    renderer->SetSceneQuality({1, c.detail});
    Picture p = Frame();
    const Rgb l = At(p, lx, y), r = At(p, rx, y);
    const std::string what = std::string("detail ") + std::to_string(c.detail) + " shows " + c.shows;
    if (std::string(c.shows) == "full") ExpectRed(l, what.c_str());
    if (std::string(c.shows) == "reduced") {
      EXPECT_TRUE(l.g > 120 && l.r < 60) << what;
    }
    if (std::string(c.shows) == "nothing") ExpectColor(l, SkyAt(lx, y), 12, what.c_str());
    EXPECT_TRUE(r.b > 120 && r.r < 60 && r.g < 60) << what << ": the box without a sparser version";
  }
}

TEST_P(RendererPixels, MergedSmallMeshesLookAsTheirInstancedDrawsDoInOneCall) {
  // Boxes and spheres, some mirrored, stretched or brightened past white,
  // turned every way, with a wide two-sided box behind them (never merged, so
  // drawn after the batch) and the sky around.
  auto sphere = MakeSphere(0.6f, Vec4(0.8f, 0.9f, 0.3f, 1));
  for (int i = 0; i < 40; ++i) {
    MeshRenderer* r = AddBox(Vec3((i % 8) - 3.5f, (i / 8) - 2.0f, 9 + (i % 3)), Vec4(0.3f + 0.02f * i, 0.5f, 1.4f, 1));
    if (i % 2) r->mesh = sphere;
    Object& o = r->Owner();
    o.SetRotation(glm::angleAxis(0.3f * static_cast<float>(i), glm::normalize(Vec3(1, 2, 0.5f + i % 4))));
    if (i % 5 == 0) o.SetLocalScale(Vec3(-0.7f, 1, 0.8f));  // mirrored
    if (i % 7 == 0) o.SetLocalScale(Vec3(1.3f, 0.4f, 0.9f));
  }
  auto wall = std::make_shared<Mesh>(*MakeBox(Vec3(1), Vec4(0.6f, 0.2f, 0.2f, 1)));
  wall->twoSided = true;
  MeshRenderer* back = AddBox(Vec3(0, 0, 14), Vec4(1));
  back->mesh = wall;
  back->Owner().SetLocalScale(Vec3(12, 8, 0.5f));
  ASSERT_FALSE(renderer->MergesSmallMeshes()) << "a desktop context draws its instances as they are";
  Frame();
  const Picture instanced = Frame();
  EXPECT_EQ(renderer->DrawCallsLastFrame(), 6);  // boxes and spheres, each as they are and mirrored, the wall, the sky
  const int instances = renderer->InstancesLastFrame();
  const long long triangles = renderer->TrianglesLastFrame();

  renderer->SetMergesSmallMeshes(true);
  Frame();
  const Picture merged = Frame();
  EXPECT_EQ(renderer->DrawCallsLastFrame(), 3);  // one merged call, the wall and the sky
  EXPECT_EQ(renderer->InstancesLastFrame(), instances);
  EXPECT_EQ(renderer->TrianglesLastFrame(), triangles);
  ASSERT_EQ(merged.rgba.size(), instanced.rgba.size());
  int differing = 0, worst = 0;
  for (size_t i = 0; i < merged.rgba.size(); ++i) {
    const int d = std::abs(static_cast<int>(merged.rgba[i]) - static_cast<int>(instanced.rgba[i]));
    worst = std::max(worst, d);
    if (d > 2) ++differing;
  }
  // The same lighting, from positions rounded differently: the odd pixel on an edge may differ.
  EXPECT_LE(differing, static_cast<int>(merged.rgba.size() / 500)) << "worst channel difference " << worst;

  renderer->SetMergesSmallMeshes(false);
  Frame();
  const Picture again = Frame();
  EXPECT_EQ(again.rgba, instanced.rgba) << "turned off, the frame is the instanced one again";
}

INSTANTIATE_TEST_SUITE_P(Contexts, RendererPixels, testing::Values(GlApi::Desktop33, GlApi::Es30),
                         [](const testing::TestParamInfo<GlApi>& i) {
                           return std::string(i.param == GlApi::Es30 ? "Es30" : "Desktop33");
                         });

}  // namespace
