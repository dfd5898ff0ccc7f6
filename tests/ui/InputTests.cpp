// Touches on the canvas: buttons click on release inside, the front-most
// taker wins, a touch that begins on the interface is hidden from the
// look drivers for its whole life, groups switch touches off or through.
#include <gtest/gtest.h>

#include "UiFixture.h"

using namespace eng;

namespace {

class UiInput : public testing_support::UiFixture {
 protected:
  // True when touch `id` is among the touches the look drivers see this frame.
  bool DriversSee(int id) {
    for (const Touch& t : world.GetInput().Touches())
      if (t.id == id) return true;
    return false;
  }
};

TEST_F(UiInput, AButtonClicksWhenTheTouchLiftsInsideIt) {
  int clicks = 0;
  // 200 x 100 in the bottom-right corner: x 1060..1260, y 20..120.
  Button("fire", Vec2(1, 0), Vec2(-20, 20), Vec2(200, 100), clicks);
  Step();
  struct Case {
    const char* name;
    Vec2 down, up;
    int clicks;
  } cases[] = {
      {"tap in the middle", {1160, 70}, {1160, 70}, 1},
      {"tap on the edge", {1060, 20}, {1060, 20}, 1},
      {"slides off before lifting", {1160, 70}, {900, 70}, 0},
      {"begins beside it, lifts on it", {1000, 70}, {1160, 70}, 0},
  };
  for (const Case& c : cases) {
    clicks = 0;
    Down(c.down);
    Move(c.up);
    Up(c.up);
    EXPECT_EQ(clicks, c.clicks) << c.name;
  }
}

TEST_F(UiInput, ATouchTakenByTheInterfaceNeverReachesTheLookDrivers) {
  int clicks = 0;
  UiButton* button = Button("pause", Vec2(0.5f), Vec2(0), Vec2(100, 100), clicks);
  Step();
  Down(Vec2(640, 360), 3);
  EXPECT_TRUE(world.GetInput().IsClaimed(3));
  EXPECT_FALSE(DriversSee(3));
  EXPECT_TRUE(button->Pressed());
  // Dragged far off the button, it still belongs to the button.
  Move(Vec2(100, 100), 3);
  EXPECT_FALSE(DriversSee(3));
  EXPECT_FALSE(button->Pressed());
  Up(Vec2(100, 100), 3);
  EXPECT_FALSE(DriversSee(3));
  EXPECT_EQ(clicks, 0);
  // A touch beginning elsewhere is the drivers', even when it moves over the button.
  Down(Vec2(100, 100), 4);
  EXPECT_TRUE(DriversSee(4));
  Move(Vec2(640, 360), 4);
  EXPECT_TRUE(DriversSee(4));
  Up(Vec2(640, 360), 4);
  EXPECT_EQ(clicks, 0);
}

TEST_F(UiInput, TheFrontMostTakerWins) {
  int back = 0, front = 0, top = 0;
  Button("back", Vec2(0.5f), Vec2(0), Vec2(300, 300), back);
  Button("front", Vec2(0.5f), Vec2(0), Vec2(100, 100), front);  // a later sibling is drawn over
  Tap(Vec2(640, 360));
  Tap(Vec2(520, 360));
  EXPECT_EQ(front, 1);
  EXPECT_EQ(back, 1);
  // A canvas of a higher order is in front of this one.
  Object* overlay = nullptr;
  world.BuildNow([&] {
    overlay = world.CreateObject("Overlay");
    overlay->Add<UiCanvas>()->order = 5;
  });
  Button("top", Vec2(0.5f), Vec2(0), Vec2(50, 50), top, overlay);
  Tap(Vec2(640, 360));
  EXPECT_EQ(top, 1);
  EXPECT_EQ(front, 1);
}

TEST_F(UiInput, GroupsAndFlagsDecideWhoReacts) {
  int clicks = 0, behind = 0;
  Button("behind", Vec2(0.5f), Vec2(0), Vec2(400, 400), behind);
  UiRect* panel = Box("panel", Vec2(0.5f), Vec2(0), Vec2(300, 300));
  auto* group = panel->Owner().Add<UiGroup>();
  UiButton* button = Button("ok", Vec2(0.5f), Vec2(0), Vec2(100, 100), clicks, &panel->Owner());
  Step();

  group->interactable = false;  // taken, but nothing happens, and the button looks disabled
  Tap(Vec2(640, 360));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(behind, 0);
  EXPECT_EQ(button->Tint(), button->disabledColor);

  group->interactable = true;
  button->interactable = false;
  Tap(Vec2(640, 360));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(behind, 0);

  button->interactable = true;
  group->blocksTouches = false;  // passes through to what lies behind
  Tap(Vec2(640, 360));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(behind, 1);

  group->blocksTouches = true;
  panel->Owner().SetActive(false);  // hidden: not there at all
  Tap(Vec2(640, 360));
  EXPECT_EQ(behind, 2);

  panel->Owner().SetActive(true);
  Tap(Vec2(640, 360));
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiInput, AButtonHiddenWhileHeldDoesNotClick) {
  int clicks = 0;
  UiButton* button = Button("retry", Vec2(0.5f), Vec2(0), Vec2(100, 100), clicks);
  Step();
  Down(Vec2(640, 360));
  button->Owner().SetActive(false);
  Up(Vec2(640, 360));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->Pressed());
}

TEST_F(UiInput, ABackdropThatCatchesTouchesSwallowsThem) {
  UiRect* dim = Box("dim", Vec2(0.5f), Vec2(0), Vec2(0));
  dim->Fill();
  dim->Owner().Add<UiImage>()->catchesTouches = true;
  Step();
  Down(Vec2(100, 100), 2);
  EXPECT_FALSE(DriversSee(2));
  Up(Vec2(100, 100), 2);
  dim->Owner().Get<UiImage>()->catchesTouches = false;
  Down(Vec2(100, 100), 2);
  EXPECT_TRUE(DriversSee(2));
  EXPECT_FALSE(UiSystem::Of(world).TakesTouchAt(Vec2(100, 100)));
}

TEST_F(UiInput, ASliderFollowsTheDragAndReportsOnlyChanges) {
  UiRect* track = Box("zoom", Vec2(0.5f), Vec2(0), Vec2(400, 40));  // x 440..840
  UiRect* fill = Box("fill", Vec2(0), Vec2(0), Vec2(0), &track->Owner());
  fill->pivot = Vec2(0, 0.5f);
  fill->anchorMax.y = 1;
  UiRect* handle = Box("handle", Vec2(0, 0.5f), Vec2(0), Vec2(30, 30), &track->Owner());
  auto* slider = track->Owner().Add<UiSlider>();
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->fill = fill;
  slider->handle = handle;
  std::vector<float> changes;
  slider->onValueChanged.Add([&](float v) { changes.push_back(v); });
  Step();

  Down(Vec2(540, 360));  // a quarter along
  EXPECT_NEAR(slider->Value(), 2.5f, 1e-4f);
  Move(Vec2(740, 365));
  EXPECT_NEAR(slider->Value(), 7.5f, 1e-4f);
  EXPECT_NEAR(handle->CanvasCentre().x, 740, 1e-3f);
  EXPECT_NEAR(fill->LayoutSize().x, 300, 1e-3f);
  Move(Vec2(2000, 400));  // beyond the end: clamped
  Move(Vec2(2100, 400));  // no change, no notification
  Up(Vec2(2100, 400));
  EXPECT_EQ(changes, (std::vector<float>{2.5f, 7.5f, 10}));

  slider->SetValue(10);  // unchanged: quiet
  slider->SetValue(-3);  // clamped to 0
  slider->SetValueQuietly(4);
  EXPECT_EQ(changes.back(), 0);
  EXPECT_EQ(changes.size(), 4u);
  EXPECT_EQ(slider->Value(), 4);
  slider->wholeNumbers = true;
  slider->SetValue(6.4f);
  EXPECT_EQ(slider->Value(), 6);
}

}  // namespace
