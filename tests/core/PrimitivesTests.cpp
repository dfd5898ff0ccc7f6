// Notifications, the random source and the vector and rotation helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Math.h"
#include "engine/core/Notification.h"
#include "engine/core/Random.h"

using namespace eng;

namespace {

// A subscriber that logs its name and the raised value, such as "a2". RemoveVictim and AddVictim
// also change the subscriber list from inside a raise, and these two need both n and victim set.
struct Handler {
  std::vector<std::string>* log;
  std::string name;
  Notification<int>* n = nullptr;
  Handler* victim = nullptr;
  void On(int v) { log->push_back(name + std::to_string(v)); }
  void RemoveVictim(int v) {
    On(v);
    n->Remove(victim, &Handler::On);
  }
  void AddVictim(int v) {
    On(v);
    n->Add(victim, &Handler::On);
  }
};

TEST(Notification, RaisesInOrderAndIgnoresEmpty) {
  Notification<int> n;
  n.Raise(1);  // empty: nothing
  std::vector<std::string> log;
  Handler a{&log, "a"}, b{&log, "b"};
  n.Add(&a, &Handler::On);
  n.Add(&b, &Handler::On);
  n.Raise(2);
  n.Remove(&a, &Handler::On);
  n.Raise(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2", "b3"}));
}

TEST(Notification, HandlersMayRemoveAndAddWhileRaised) {
  Notification<int> n;
  std::vector<std::string> log;
  Handler c{&log, "c"}, d{&log, "d"};
  Handler remover{&log, "r", &n, &c}, adder{&log, "+", &n, &d};
  n.Add(&remover, &Handler::RemoveVictim);
  n.Add(&c, &Handler::On);
  n.Add(&adder, &Handler::AddVictim);
  n.Raise(1);
  // The remover comes first in the list and takes c out before its turn, so c logs nothing even in
  // this raise. The adder puts d in during the raise, and d has to wait for the next one.
  EXPECT_EQ(log, (std::vector<std::string>{"r1", "+1"})) << "removed: not called; added: from the next raise";
  log.clear();
  n.Raise(2);
  // Removing c again is harmless although it is already gone. The adder adds d once more here, but
  // that second entry is not heard within this raise, so "d2" appears once.
  EXPECT_EQ(log, (std::vector<std::string>{"r2", "+2", "d2"}));
}

// Subscribers belong to the one object they were added to: a listens to n, so raising the copy
// reaches nobody.
TEST(Notification, CopyStartsEmpty) {
  Notification<int> n;
  std::vector<std::string> log;
  Handler a{&log, "a"};
  n.Add(&a, &Handler::On);
  Notification<int> copy = n;
  copy.Raise(1);
  EXPECT_TRUE(log.empty());
}

TEST(Random, RangesAndScriptedOutcomes) {
  Random r(42);
  bool sawLo = false;
  for (int i = 0; i < 10000; ++i) {
    // The integer range leaves out its upper bound, so Range(0, 2) gives 0 or 1, while the float
    // range below may reach its upper end.
    int v = r.Range(0, 2);
    ASSERT_TRUE(v == 0 || v == 1);
    sawLo |= v == 0;
    float f = r.Range(-0.2f, 0.5f);
    ASSERT_GE(f, -0.2f);
    ASSERT_LE(f, 0.5f);
  }
  EXPECT_TRUE(sawLo);
  EXPECT_EQ(r.Range(5, 5), 5) << "empty range gives its lower bound";
  // Each scripted value replaces one draw, in order: 0.2 for the float, then 7, then 99, which
  // becomes 9 because 10 itself lies outside the integer range.
  r.Script({0.2, 7, 99});
  EXPECT_FLOAT_EQ(r.Range(0.0f, 1.0f), 0.2f);
  EXPECT_EQ(r.Range(0, 10), 7);
  EXPECT_EQ(r.Range(0, 10), 9) << "a scripted value is clamped into the draw's range";
  Random a(7), b(7);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000)) << "same seed, same draws";
}

TEST(Random, PerFrameDrawsLeaveTheOtherDrawsAsTheyWere) {
  Random quiet(11), busy(11);
  for (int i = 0; i < 200; ++i) {
    for (int frame = 0; frame < i % 7; ++frame) busy.FrameRange(-10, 10);  // more frames for the same events
    ASSERT_EQ(quiet.Range(0, 1000), busy.Range(0, 1000)) << "draw " << i;
    ASSERT_EQ(quiet.Range(0.0f, 1.0f), busy.Range(0.0f, 1.0f)) << "draw " << i;
  }
  Random a(7), b(7);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.FrameRange(-10, 10), b.FrameRange(-10, 10)) << "the seed starts them too";
  a.Script({3});
  a.ScriptFrames({9, 40});
  EXPECT_EQ(a.FrameRange(-10, 10), 9);
  EXPECT_EQ(a.FrameRange(-10, 10), 9) << "clamped into the draw's range";
  EXPECT_EQ(a.Range(0, 10), 3) << "each queue serves its own draws";
}

TEST(Math, EulerRoundTripReadsBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
  };
  // Angles outside 0 to 360 come back wrapped: -90 as 270, 370 as 10, -20 as 340 and -5 as 355.
  for (Case c : {Case{{0, 0, 0}, {0, 0, 0}}, Case{{0, -90, 0}, {0, 270, 0}}, Case{{30, 45, 10}, {30, 45, 10}},
                 Case{{-20, 370, -5}, {340, 10, 355}}}) {
    Vec3 e = ToEuler(FromEuler(c.in));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
      // Measures the distance around the circle. A result of 359.999 for an expected 0 gives d =
      // 359.999, and 360 - d = 0.001 lets it pass.
      float d = std::fmod(std::fabs(e[i] - c.out[i]), 360.0f);
      EXPECT_LT(std::min(d, 360.0f - d), 1e-2f) << "component " << i << " of " << c.in.x << "," << c.in.y;
    }
  }
}

TEST(Math, EulerIsYawTimesPitchTimesRollToTheLastBit) {
  const float inf = std::numeric_limits<float>::infinity();
  // A NaN never equals itself, so the rows with infinity or NaN pass only if both sides come out
  // as ordinary numbers.
  for (Vec3 d : {Vec3(0), Vec3(30, 45, 10), Vec3(-20, 370, -5), Vec3(89.9f, -179, 0.001f), Vec3(1e6f, 3, -7),
                 Vec3(inf, 20, 5), Vec3(10, std::nanf(""), -inf), Vec3(-0.0f, 0, 15), Vec3(25, -0.0f, 0),
                 Vec3(0, 40, -0.0f)}) {
    // The rightmost factor turns a vector first: roll about forward, then pitch about right, then
    // yaw about up. Another order gives a different rotation as soon as two angles are non-zero.
    Quat expected = AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
    Quat got = FromEuler(d);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], expected[i]) << "component " << i << " of " << d.x << "," << d.y << "," << d.z;
  }
}

TEST(Math, AxesYawRightAndLookRotation) {
  Vec3 f = AngleAxis(90, kUp) * kForward;
  EXPECT_NEAR(glm::distance(f, kRight), 0, 1e-5) << "positive yaw turns to the right";
  Vec3 up = AngleAxis(30, Vec3(-1, 0, 0)) * kForward;
  // The height after 30 degrees is sin 30 = 0.5, so the 0.4 bound checks the direction of the turn
  // with some slack.
  EXPECT_GT(up.y, 0.4f) << "positive rotation about -x raises the view";
  Quat q = LookRotation(Vec3(3, 0, 4));
  // The input (3, 0, 4) has length 5, so the view direction is (0.6, 0, 0.8): the forward vector
  // need not be of unit length.
  EXPECT_NEAR(glm::distance(q * kForward, Vec3(0.6f, 0, 0.8f)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(q * kUp, kUp), 0, 1e-5);
  EXPECT_EQ(LookRotation(Vec3(0)), Identity()) << "zero forward gives identity, not NaN";
  // Looking straight up runs along the up axis itself, which leaves the roll undetermined. The
  // test therefore asks only for finite numbers.
  EXPECT_TRUE(IsFinite(LookRotation(kUp)));
}

TEST(Math, InterpolationFactorsAreClamped) {
  EXPECT_EQ(Lerp(Vec3(0), Vec3(10), 2.0f), Vec3(10));
  EXPECT_EQ(Lerp(Vec3(0), Vec3(10), -1.0f), Vec3(0));
  Quat a = Identity(), b = AngleAxis(90, kUp);
  // A quaternion and its negative are the same rotation, so the size of the dot product is
  // compared and not its sign. Factor 5 acts as 1 and lands on b; factor -3 below acts as 0 and
  // stays on a.
  EXPECT_NEAR(std::abs(glm::dot(Slerp(a, b, 5.0f), b)), 1, 1e-6);
  EXPECT_NEAR(std::abs(glm::dot(Nlerp(a, b, -3.0f), a)), 1, 1e-6);
  EXPECT_EQ(MoveTowards(Vec3(0), Vec3(1, 0, 0), 5.0f), Vec3(1, 0, 0)) << "never past the target";
}

}  // namespace
