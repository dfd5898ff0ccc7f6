#pragma once
// A world with a memory store and a fixed frame delta, made current for the
// test. Step() runs frames; every test gets a fresh world.
#include <gtest/gtest.h>

#include "engine/core/World.h"

namespace testing_support {

class WorldFixture : public ::testing::Test {
 protected:
  WorldFixture() { world.MakeCurrent(); }
  /// Runs `frames` frames of `dt` seconds each.
  void Step(int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) world.Frame(dt);
  }
  /// Runs frames of `dt` until game time reaches `seconds` more than now.
  void StepSeconds(double seconds, float dt = 1.0f / 60.0f) {
    double end = world.GetClock().time + seconds - 1e-9;
    while (world.GetClock().time < end) world.Frame(dt);
  }
  eng::World world;
};

}  // namespace testing_support
