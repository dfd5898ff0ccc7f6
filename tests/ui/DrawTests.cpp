// What the canvas queues for the renderer: hierarchy order, group alpha,
// labels placed by their alignment, pictures by path, and one atlas page
// shared by a whole screen of widgets.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Resources.h"
#include "engine/ui/Text.h"

using namespace eng;

namespace {

class UiDraw : public testing_support::UiFixture {
 protected:
  ~UiDraw() override { Resources::Clear(); }
  UiImage* Image(const std::string& name, Vec2 anchor, Vec2 size, Vec4 color, Object* parent = nullptr) {
    UiImage* image = Box(name, anchor, Vec2(0), size, parent)->Owner().Add<UiImage>();
    image->color = color;
    return image;
  }
  UiLabel* Label(const std::string& name, const std::string& text, Object* parent = nullptr) {
    UiLabel* label = Box(name, Vec2(0.5f), Vec2(0), Vec2(400, 100), parent)->Owner().Add<UiLabel>();
    label->text = text;
    return label;
  }
};

TEST_F(UiDraw, ParentsDrawBeforeChildrenAndSiblingsInOrder) {
  UiImage* panel = Image("panel", Vec2(0.5f), Vec2(400, 400), Vec4(1, 0, 0, 1));
  Image("inner", Vec2(0.5f), Vec2(100, 100), Vec4(0, 1, 0, 1), &panel->Owner());
  Image("after", Vec2(0.5f), Vec2(50, 50), Vec4(0, 0, 1, 1));
  Step();
  ASSERT_EQ(Queue().size(), 3u);
  EXPECT_EQ(Queue()[0].color, Vec4(1, 0, 0, 1));
  EXPECT_EQ(Queue()[1].color, Vec4(0, 1, 0, 1));
  EXPECT_EQ(Queue()[2].color, Vec4(0, 0, 1, 1));
  // Picture-pass pixels: origin top-left.
  EXPECT_NEAR(Queue()[0].rect.x, 440, 1e-3f);
  EXPECT_NEAR(Queue()[0].rect.y, 160, 1e-3f);
  EXPECT_NEAR(Queue()[0].rect.width, 400, 1e-3f);
}

TEST_F(UiDraw, GroupAlphaMultipliesIntoEverythingBelow) {
  UiImage* panel = Image("panel", Vec2(0.5f), Vec2(400, 400), Vec4(1, 1, 1, 0.8f));
  auto* outer = panel->Owner().Add<UiGroup>();
  outer->alpha = 0.5f;
  UiImage* inner = Image("inner", Vec2(0.5f), Vec2(100, 100), Vec4(1), &panel->Owner());
  inner->Owner().Add<UiGroup>()->alpha = 0.5f;
  Step();
  ASSERT_EQ(Queue().size(), 2u);
  EXPECT_NEAR(Queue()[0].color.a, 0.4f, 1e-6f);
  EXPECT_NEAR(Queue()[1].color.a, 0.25f, 1e-6f);
  outer->alpha = 0;  // invisible: nothing queued, and not a visible panel
  Step();
  EXPECT_TRUE(Queue().empty());
  EXPECT_TRUE(UiSystem::Of(world).VisiblePanels().empty());
}

TEST_F(UiDraw, VisiblePanelsAreTheCanvasGroupsShowing) {
  Box("HUD", Vec2(0.5f), Vec2(0), Vec2(10, 10))->Owner().Add<UiGroup>();
  UiRect* pause = Box("Pause", Vec2(0.5f), Vec2(0), Vec2(10, 10));
  pause->Owner().Add<UiGroup>();
  Box("Inner", Vec2(0.5f), Vec2(0), Vec2(10, 10), &pause->Owner())->Owner().Add<UiGroup>();
  Box("Labels", Vec2(0.5f), Vec2(0), Vec2(10, 10));  // no group: a layer, not a panel
  pause->Owner().SetActive(false);
  Step();
  EXPECT_EQ(UiSystem::Of(world).VisiblePanels(), (std::vector<std::string>{"HUD"}));
  pause->Owner().SetActive(true);
  EXPECT_EQ(UiSystem::Of(world).VisiblePanels(), (std::vector<std::string>{"HUD", "Pause"}));
}

TEST_F(UiDraw, LabelsSitInTheirBoxByAlignmentAtScreenPixelSize) {
  UiLabel* label = Label("score", "1234");
  label->fontSize = 40;
  struct Case {
    UiLabel::Align h, v;
    float wantX, wantTop;  // picture-pass pixels; box spans x 440..840, top 310..410
  } cases[] = {{UiLabel::Align::Start, UiLabel::Align::End, 440, 310},
               {UiLabel::Align::End, UiLabel::Align::Start, -1, -1},
               {UiLabel::Align::Centre, UiLabel::Align::Centre, -2, -2}};
  for (const Case& c : cases) {
    label->horizontal = c.h;
    label->vertical = c.v;
    Step();
    ASSERT_EQ(Queue().size(), 1u);
    const PictureDraw& d = Queue()[0];
    float w = d.rect.width, h = d.rect.height;
    EXPECT_GT(w, 40);
    float x = c.wantX == -1 ? 840 - w : c.wantX == -2 ? 640 - w / 2 : c.wantX;
    float top = c.wantTop == -1 ? 410 - h : c.wantTop == -2 ? 360 - h / 2 : c.wantTop;
    EXPECT_NEAR(d.rect.x, x, 0.51f);  // snapped to whole pixels
    EXPECT_NEAR(d.rect.y, top, 0.51f);
    EXPECT_EQ(d.rect.x, std::round(d.rect.x));
  }
  // On a screen twice as tall the same label is rendered with twice the pixels.
  float before = Queue()[0].rect.height;
  world.GetScreen().width = 2560;
  world.GetScreen().height = 1440;
  Step();
  EXPECT_NEAR(Queue()[0].rect.height, before * 2, 2.5f);
}

TEST_F(UiDraw, OutlineAndShadowDrawBehindTheText) {
  UiLabel* label = Label("wave", "WAVE 3");
  label->color = Vec4(1, 0.8f, 0.4f, 1);
  label->effect = UiLabel::Effect::Outline;
  label->effectSize = 3;
  Step();
  // The rim is one picture, behind and around the text, wider by the outline on each side.
  ASSERT_EQ(Queue().size(), 2u);
  EXPECT_EQ(Queue()[0].color, Vec4(Vec3(label->effectColor), 1));
  EXPECT_EQ(Queue()[1].color, label->color);
  EXPECT_NEAR(Queue()[1].rect.x - Queue()[0].rect.x, 3, 1e-3f);
  EXPECT_NEAR(Queue()[0].rect.width - Queue()[1].rect.width, 6, 1e-3f);
  const Picture* rim = Queue()[0].picture.get();
  ASSERT_TRUE(rim);
  Step();  // made once, not every frame
  EXPECT_EQ(Queue()[0].picture.get(), rim);
  label->effect = UiLabel::Effect::Shadow;
  Step();
  ASSERT_EQ(Queue().size(), 2u);
  EXPECT_NEAR(Queue()[0].rect.x - Queue()[1].rect.x, label->effectSize, 1e-3f);
  EXPECT_NEAR(Queue()[0].rect.y - Queue()[1].rect.y, label->effectSize, 1e-3f);  // lower on screen
}

// The baked rim leaves what eight blended copies would: one copy's opacity
// where one covers, more where two overlap, nothing where none reach.
TEST(TextRim, AlphaIsTheEightCopiesBlended) {
  Picture text;
  text.width = 7, text.height = 5;
  text.rgba.assign(7 * 5 * 4, 255);
  for (size_t i = 3; i < text.rgba.size(); i += 4) text.rgba[i] = 0;
  auto opaque = [&](int x, int y) { text.rgba[(static_cast<size_t>(y) * 7 + static_cast<size_t>(x)) * 4 + 3] = 255; };
  opaque(1, 2), opaque(5, 2);
  auto rim = RenderTextRim(text, 2, 0.5f);
  ASSERT_TRUE(rim);
  ASSERT_EQ(rim->width, 11);
  ASSERT_EQ(rim->height, 9);
  auto alpha = [&](int x, int y) { return static_cast<int>(rim->rgba[(static_cast<size_t>(y + 2) * 11 + static_cast<size_t>(x + 2)) * 4 + 3]); };
  EXPECT_NEAR(alpha(-1, 2), 128, 1);  // the left copy of the first pixel alone
  EXPECT_NEAR(alpha(3, 2), 191, 1);   // the right copy of one and the left of the other
  EXPECT_NEAR(alpha(1, 0), 128, 1);   // the upper copy
  EXPECT_EQ(alpha(1, 2), 0);          // the text itself is not the rim
  EXPECT_EQ(rim->rgba[0], 255);       // white, so the draw colour tints it
  // A fractional width, text touching the picture's edge: the rim still fits around it.
  opaque(0, 0), opaque(6, 4);
  auto wide = RenderTextRim(text, 2.5f, 1);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width, 13);
  EXPECT_EQ(wide->height, 11);
  Picture empty;
  EXPECT_FALSE(RenderTextRim(empty, 2, 0.5f));
}

TEST_F(UiDraw, AMissingPictureLogsOnceAndDrawsNothing) {
  LogCapture log;
  UiImage* image = Image("icon", Vec2(0.5f), Vec2(64, 64), Vec4(1));
  image->path = "ServiceIcons/not_there";
  Step(3);
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(log.Count("ServiceIcons/not_there"), 1);
  // A picture registered under the path is found and drawn.
  auto picture = std::make_shared<Picture>();
  picture->width = picture->height = 2;
  picture->rgba.assign(16, 255);
  Resources::AddPicture("ServiceIcons/here", picture);
  image->path = "ServiceIcons/here";
  Step();
  EXPECT_EQ(Queue().size(), 1u);
}

TEST_F(UiDraw, PathsThatLeaveTheResourceFolderAreRefused) {
  for (const char* path : {"../secrets", "/etc/passwd", "a/../../b", "C:\\x", "a//b", ""})
    EXPECT_FALSE(Resources::IsSafePath(path)) << path;
  for (const char* path : {"ServiceIcons/play_games", "CrossPromoImages/game1.png", "a/b/c"})
    EXPECT_TRUE(Resources::IsSafePath(path)) << path;
  LogCapture log;
  EXPECT_EQ(Resources::LoadPicture("../secrets"), nullptr);
  EXPECT_TRUE(log.Contains("not a path inside the resource folder", LogLevel::Warning));
}

TEST_F(UiDraw, AWholeScreenOfWidgetsSharesOneAtlasPage) {
  for (int i = 0; i < 30; ++i) {
    UiImage* back = Image("chip" + std::to_string(i), Vec2(i / 30.0f, 0.5f), Vec2(30, 30), Vec4(0.2f, 0.2f, 0.3f, 0.8f));
    UiLabel* label = Label("label" + std::to_string(i), std::to_string(i * 7), &back->Owner());
    label->effect = UiLabel::Effect::Shadow;
  }
  Step();
  ASSERT_EQ(Queue().size(), 90u);
  for (const PictureDraw& d : Queue()) EXPECT_EQ(d.picture, UiSystem::Of(world).Atlas().Page());
  // Texts change every frame for a while: the page fills, starts afresh, and still holds every picture in use.
  for (int frame = 0; frame < 40; ++frame) {
    for (int i = 0; i < 30; ++i)
      canvas->Owner().Children()[i]->Children()[0]->Get<UiLabel>()->text = std::to_string(frame * 1000 + i);
    Step();
    for (const PictureDraw& d : Queue()) ASSERT_EQ(d.picture, UiSystem::Of(world).Atlas().Page());
  }
}

TEST_F(UiDraw, ASlicedPictureKeepsItsCornersAtAnySize) {
  auto panel = std::make_shared<Picture>();
  panel->width = panel->height = 48;
  panel->rgba.assign(48 * 48 * 4, 255);
  UiImage* image = Image("chip", Vec2(0.5f), Vec2(300, 60), Vec4(1));
  image->picture = panel;
  image->slicePixels = 16;
  image->sliceUnits = 20;
  Step();
  ASSERT_EQ(Queue().size(), 9u);
  const Rect page = Queue()[0].uv;  // the top-left corner: 20 x 20 units showing a third of the picture
  EXPECT_NEAR(Queue()[0].rect.width, 20, 1e-3f);
  EXPECT_NEAR(Queue()[0].rect.height, 20, 1e-3f);
  EXPECT_NEAR(Queue()[1].rect.width, 260, 1e-3f);  // the top edge stretches
  EXPECT_NEAR(Queue()[4].rect.height, 20, 1e-3f);  // the middle: 260 x 20
  EXPECT_NEAR(Queue()[8].rect.x + Queue()[8].rect.width, 640 + 150, 1e-3f);
  EXPECT_NEAR(Queue()[1].uv.width, page.width, 1e-6f);  // the corner's and the edge's parts are a third each
  // Too small a box for two borders: they shrink to half the box.
  image->Owner().Get<UiRect>()->size = Vec2(30, 30);
  Step();
  EXPECT_NEAR(Queue()[0].rect.width, 15, 1e-3f);
}

TEST_F(UiDraw, TurnedBoxesQueueTheirTurnedCorners) {
  UiImage* needle = Image("needle", Vec2(0.5f), Vec2(100, 20), Vec4(1));
  needle->Owner().Get<UiRect>()->rotation = 90;
  Step();
  ASSERT_EQ(Queue().size(), 1u);
  const PictureDraw& d = Queue()[0];
  ASSERT_TRUE(d.hasCorners);
  // The box's top-left corner (-50, +10 from the centre) turns to (-10, -50): on screen, below and left.
  EXPECT_NEAR(d.corners[0].x, 640 - 10, 1e-3f);
  EXPECT_NEAR(d.corners[0].y, 360 + 50, 1e-3f);
  EXPECT_NEAR(d.rect.width, 20, 1e-3f);
  EXPECT_NEAR(d.rect.height, 100, 1e-3f);
}

}  // namespace
