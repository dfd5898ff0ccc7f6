#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/backend/StandardGamepad.h"

namespace {

using eng::GamepadState;
using eng::PadButton;

struct Pad {
  std::vector<double> axes = {0, 0, 0, 0};
  std::vector<double> analog = std::vector<double>(17, 0.0);
  std::vector<int> pressed = std::vector<int>(17, 0);
  GamepadState Read() const {
    eng::StandardPadSample s;
    s.numAxes = static_cast<int>(axes.size());
    s.numButtons = static_cast<int>(pressed.size());
    s.axes = axes.data();
    s.analog = analog.data();
    s.pressed = pressed.data();
    return eng::ReadStandardPad(s);
  }
};

TEST(StandardGamepad, EachButtonOfTheBrowsersLayoutIsTheSamePadButtonAsSdls) {
  const struct {
    int index;
    PadButton button;
  } cases[] = {{0, PadButton::A},           {1, PadButton::B},           {2, PadButton::X},
               {3, PadButton::Y},           {4, PadButton::LeftShoulder}, {5, PadButton::RightShoulder},
               {8, PadButton::Back},        {9, PadButton::Start},       {10, PadButton::LeftStick},
               {11, PadButton::RightStick}, {12, PadButton::DpadUp},     {13, PadButton::DpadDown},
               {14, PadButton::DpadLeft},   {15, PadButton::DpadRight},  {16, PadButton::Guide}};
  for (const auto& c : cases) {
    Pad pad;
    pad.pressed[c.index] = 1;
    const GamepadState s = pad.Read();
    EXPECT_TRUE(s.connected);
    EXPECT_EQ(s.held, GamepadState::Bit(c.button)) << "button " << c.index;
    EXPECT_EQ(s.leftTrigger, 0);
    EXPECT_EQ(s.rightTrigger, 0);
  }
}

TEST(StandardGamepad, SticksAndTriggersKeepTheirRangeAndSense) {
  Pad pad;
  pad.axes = {0.5, -1.0, -0.25, 0.75};
  pad.analog[6] = 0.4;
  pad.pressed[7] = 1;  // a trigger that reports only pressed: fully pulled
  GamepadState s = pad.Read();
  EXPECT_FLOAT_EQ(s.leftStick.x, 0.5f);
  EXPECT_FLOAT_EQ(s.leftStick.y, -1.0f);  // pushed up
  EXPECT_FLOAT_EQ(s.rightStick.x, -0.25f);
  EXPECT_FLOAT_EQ(s.rightStick.y, 0.75f);
  EXPECT_FLOAT_EQ(s.leftTrigger, 0.4f);
  EXPECT_FLOAT_EQ(s.rightTrigger, 1.0f);
  EXPECT_EQ(s.held, 0u);  // triggers are no buttons

  pad.axes = {4.0, std::numeric_limits<double>::quiet_NaN(), -3.0, std::numeric_limits<double>::infinity()};
  pad.analog[6] = -0.5;
  s = pad.Read();
  EXPECT_FLOAT_EQ(s.leftStick.x, 1.0f);
  EXPECT_FLOAT_EQ(s.leftStick.y, 0.0f);
  EXPECT_FLOAT_EQ(s.rightStick.x, -1.0f);
  EXPECT_FLOAT_EQ(s.rightStick.y, 0.0f);
  EXPECT_FLOAT_EQ(s.leftTrigger, 0.0f);
}

TEST(StandardGamepad, APadWithFewerAxesAndButtonsReadsTheRestAtRest) {
  Pad pad;
  pad.axes = {0.5, 0.5};
  pad.pressed = {0, 1};
  pad.analog = {0, 1};
  const GamepadState s = pad.Read();
  EXPECT_FLOAT_EQ(s.leftStick.x, 0.5f);
  EXPECT_EQ(s.rightStick, eng::Vec2(0));
  EXPECT_EQ(s.held, GamepadState::Bit(PadButton::B));
}

}  // namespace
