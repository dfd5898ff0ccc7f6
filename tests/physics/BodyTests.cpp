// Rigid bodies: forces over one step, impulses at once, frozen rotation,
// gravity under any step size, kinematic bodies, and the physics clock.
#include <cmath>

#include "engine/core/Log.h"
#include "tests/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

// Builds bodies in the fixture's world, steps it frame by frame and compares poses and velocities
// with values worked out by hand. Impulses and set velocities show at once, while forces, changed
// fields and moved objects take effect at the next step. A body enters physics at a step, and a
// destroyed one leaves at a step, which is why tests often step once before measuring or after
// destroying. Sixty frames make one second, so over Step(60) a steady velocity equals the distance
// covered.
class Bodies : public PhysicsFixture {
 protected:
  // Gravity is off, so a body keeps its place or its velocity until a test acts on it.
  RigidBody* Floating(float mass) {
    Object* o = Sphere("Ball", {0, 10, 0}, 0.5f);
    return Body(o, mass, false);
  }
};

TEST_F(Bodies, ForceActsOverOneStepOnly) {
  struct Case {
    float mass;
    Vec3 force;
  };
  const Case cases[] = {{1, {10, 0, 0}}, {4, {0, 8, -2}}, {0.25f, {0, 0, 3}}};
  for (const Case& c : cases) {
    RigidBody* b = Floating(c.mass);
    Step();
    b->AddForce(c.force);
    EXPECT_EQ(b->Velocity(), Vec3(0)) << "a force changes nothing before the step";
    Step();
    // Force over mass times one frame: (0, 8, -2) on mass 4 accelerates by (0, 2, -0.5), of which
    // one frame's share is added.
    const Vec3 expected = c.force / c.mass * kFrame;
    EXPECT_NEAR(glm::distance(b->Velocity(), expected), 0, 1e-5f);
    Step(5);
    EXPECT_NEAR(glm::distance(b->Velocity(), expected), 0, 1e-5f) << "and nothing after it";
    // The next case puts its ball in the same place, so this one has to be gone first; the step
    // carries out the removal.
    world.Destroy(&b->Owner());
    Step();
  }
}

TEST_F(Bodies, ImpulseChangesVelocityAtOnce) {
  RigidBody* b = Floating(2);
  b->AddImpulse({4, 0, -6});
  // Impulse over mass, with no step between: (4, 0, -6) / 2 = (2, 0, -3).
  EXPECT_NEAR(glm::distance(b->Velocity(), Vec3(2, 0, -3)), 0, 1e-6f);
  const Vec3 start = b->Owner().Position();
  Step(60);
  EXPECT_NEAR(glm::distance(b->Owner().Position(), start + Vec3(2, 0, -3)), 0, 1e-3f);
  // Off the centre it also spins the body.
  b->AddImpulseAtPosition({0, 0, 1}, b->Owner().Position() + Vec3(0, 0.5f, 0));
  // An arm of 0.5 along y and an impulse of 1 along z give an angular impulse of 0.5 about x.
  EXPECT_GT(glm::length(b->AngularVelocity()), 0.1f);
}

TEST_F(Bodies, FrozenRotationNeverTurns) {
  RigidBody* frozen = Floating(1);
  frozen->freezeRotation = true;
  // The control: it gets the same pushes, which shows that they are strong enough to turn a body
  // that is not frozen.
  RigidBody* free = Body(Sphere("Free", {5, 10, 0}, 0.5f), 1, false);
  Step();
  for (RigidBody* b : {frozen, free}) {
    b->AddForceAtPosition({0, 0, 50}, b->Owner().Position() + Vec3(0, 0.5f, 0));
    b->AddImpulseAtPosition({0, 0, 2}, b->Owner().Position() + Vec3(0.5f, 0, 0));
  }
  Step(30);
  EXPECT_EQ(frozen->AngularVelocity(), Vec3(0));
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(frozen->Owner().Rotation(), Identity())), 1, 1e-6f);
  // At mass 1 the impulse gives 2 and the force about 50 / 60 = 0.83, well above the bound.
  EXPECT_GT(glm::length(frozen->Velocity()), 1) << "the push still moves it";
  EXPECT_GT(glm::length(free->AngularVelocity()), 0.5f);
}

TEST_F(Bodies, FreeFallMatchesGravityForAnyStepSize) {
  // From a step longer than a frame, where a frame may run no step at all, down to one that needs
  // about 83 steps per frame.
  for (float h : {0.02f, 1.0f / 60.0f, 0.002f, 0.0002f}) {
    SCOPED_TRACE(h);
    world.GetClock().physicsStep = h;
    RigidBody* b = Body(Sphere("Ball", {0, 100, 0}, 0.5f), 1);
    b->angularDrag = 0;
    Step();  // the body enters physics at this frame's first step
    // The ball may already be falling after that step, so time, height and velocity are all
    // measured from here.
    const double t0 = world.GetClock().physicsTime;
    const float y0 = b->Owner().Position().y;
    const float v0 = b->Velocity().y;
    Step(30);
    // Physics time and not 30 frames, as the steps need not divide a frame evenly. It also scales
    // the tolerance: at t = 0.5 and h = 0.02 the expected drift is 0.049 and about 0.099 is
    // allowed.
    const float t = float(world.GetClock().physicsTime - t0);
    EXPECT_GT(t, 0);
    EXPECT_NEAR(b->Velocity().y, v0 - 9.81f * t, 1e-3f);
    // Semi-implicit steps fall slightly further than the exact curve: by g*t*h/2.
    EXPECT_NEAR(b->Owner().Position().y, y0 + v0 * t - 0.5f * 9.81f * t * t, 9.81f * t * h + 1e-3f);
    EXPECT_TRUE(IsFinite(b->Owner().Position()));
    world.Destroy(&b->Owner());
    Step();
  }
}

TEST_F(Bodies, PhysicsStepOfZeroAdvancesNothing) {
  RigidBody* b = Body(Sphere("Ball", {0, 10, 0}, 0.5f), 1);
  Step();
  b->SetVelocity({1, 2, 3});
  // Steps of zero length would never use up a frame's time, so the frames below must return
  // without looping and leave the physics clock still.
  world.GetClock().physicsStep = 0;
  const Vec3 at = b->Owner().Position();
  const double physicsTime = world.GetClock().physicsTime;
  // Left pending on purpose: without a step it must not reach the velocity.
  b->AddForce({100, 0, 0});
  Step(120);
  EXPECT_EQ(b->Owner().Position(), at);
  EXPECT_EQ(b->Velocity(), Vec3(1, 2, 3));
  EXPECT_EQ(world.GetClock().physicsTime, physicsTime);
  // A step called with h = 0 directly is refused the same way.
  Physics().PhysicsStep(world, 0);
  EXPECT_EQ(b->Owner().Position(), at);
}

TEST_F(Bodies, BodiesRestOnTheGroundAndWriteTheirPoseBack) {
  Ground();
  Object* crate = Box("Crate", {0, 3, 0}, Vec3(1));
  RigidBody* b = Body(crate, 10);
  StepSeconds(3);
  // A cube of side 1 resting on the ground has its centre at 0.5. This reads the object's pose,
  // while the ray below meets the top face at 1.0 as physics holds it.
  EXPECT_NEAR(crate->Position().y, 0.5f, 0.02f);
  EXPECT_LT(glm::length(b->Velocity()), 0.05f);
  auto hit = Physics().RayCast({0, 5, 0}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body.Get(), b);
  EXPECT_NEAR(hit->point.y, 1.0f, 0.02f);
}

TEST_F(Bodies, BodylessCollidersMovedEveryStepStillStopBodiesWhereTheyAreNow) {
  // Walking static colliders stay in the broad phase's resting tree: bodies
  // must still meet them at their new places, and rays must still find them.
  Object* platform = Box("Platform", {-8, 0, 0}, Vec3(4, 0.5f, 4));
  std::vector<Object*> crowd;
  for (int i = 0; i < 6; ++i) crowd.push_back(Box("Walker" + std::to_string(i), {float(i) - 3, 0, 6}, Vec3(0.5f)));
  Object* crate = nullptr;
  for (int i = 0; i < 160; ++i) {
    platform->SetPosition(platform->Position() + Vec3(0.05f, 0, 0));  // under x = 0 from step 120 on
    for (Object* w : crowd) w->SetPosition(w->Position() + Vec3(0, 0, -0.02f));
    // By now the platform has moved 121 times, to x = -1.95, so its right edge at 0.05 has just
    // passed under the crate's centre. The remaining 39 moves bring it to x = 0 while the crate
    // falls.
    if (i == 120) Body(crate = Box("Crate", {0, 1.5f, 0}, Vec3(1)), 1);
    Step();
  }
  Step(60);
  // The platform is 0.5 thick around y = 0, so its top is at 0.25 and the crate's centre rests 0.5
  // above that.
  EXPECT_NEAR(crate->Position().y, 0.75f, 0.03f) << "resting on the platform, not fallen through it";
  // After 160 moves of 0.02 the first walker has gone from z = 6 to 2.8, and the ray is aimed
  // there.
  auto hit = Physics().RayCast({-3, 5, 6 - 0.02f * 160}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.Get(), crowd[0]);
}

TEST_F(Bodies, MovingADynamicBodysObjectTeleportsItKeepingItsVelocity) {
  RigidBody* b = Floating(1);
  b->SetVelocity({0, 0, 2});
  Step();
  b->Owner().SetPosition({50, 10, 0});
  Step();
  // If the jump were taken for motion, the step would carry the ball on past 50.
  EXPECT_NEAR(b->Owner().Position().x, 50, 1e-4f);
  EXPECT_NEAR(b->Velocity().z, 2, 1e-4f);
  // Rays must find the ball at its new place, not only its object.
  EXPECT_TRUE(Physics().RayCast({50, 20, b->Owner().Position().z}, {0, -1, 0}, 20));
}

TEST_F(Bodies, KinematicBodyFollowsItsObjectAndPushes) {
  Ground();
  Object* pusher = Box("Pusher", {-3, 0.5f, 0}, Vec3(1));
  RigidBody* k = Body(pusher, 1);
  k->isKinematic = true;
  Object* crate = Box("Crate", {0, 0.5f, 0}, Vec3(1));
  Body(crate, 1);
  Step(30);
  for (int i = 0; i < 120; ++i) {
    pusher->SetPosition(pusher->Position() + Vec3(0.05f, 0, 0));
    Step();
  }
  EXPECT_NEAR(pusher->Position().x, 3, 1e-3f) << "a kinematic body goes only where its object goes";
  // The body's velocity comes from how far its object moved in a frame: 0.05 per frame is about 3
  // units per second.
  EXPECT_NEAR(k->Velocity().x, 0.05f / kFrame, 0.05f);
  // The pusher ends at x = 3 with its front face at 3.5, so a crate of side 1 that was pushed
  // ahead has its centre near 4 or beyond.
  EXPECT_GT(crate->Position().x, 3.4f) << "and pushes what is in the way";
}

TEST_F(Bodies, SettingsAndShapesAreReadAtEachStep) {
  RigidBody* b = Floating(1);
  Step(10);
  EXPECT_EQ(b->Velocity(), Vec3(0));
  b->useGravity = true;
  Step(10);
  EXPECT_LT(b->Velocity().y, -1);
  b->isKinematic = true;
  // One step lets the switch take effect before the position to hold is read.
  Step();
  const Vec3 held = b->Owner().Position();
  Step(10);
  EXPECT_EQ(b->Owner().Position(), held) << "a kinematic body stays where its object is";
  b->isKinematic = false;
  b->useGravity = false;
  // Replaces whatever velocity the fall left, so only the motion along z remains to be measured.
  b->SetVelocity({0, 0, 1});
  Step(60);
  EXPECT_NEAR(b->Owner().Position().z, held.z + 1, 1e-3f);
  // A bigger sphere is hit sooner once the step has read it.
  const Vec3 at = b->Owner().Position();
  b->Owner().Get<SphereCollider>()->radius = 2;
  Step();
  auto hit = Physics().RayCast(at + Vec3(0, 0, 10), {0, 0, -1}, 20);
  ASSERT_TRUE(hit);
  // The ray starts 10 away, the new radius brings the surface 2 nearer, and the ball moves one
  // frame's distance towards the ray at speed 1.
  EXPECT_NEAR(hit->distance, 10 - 2 - kFrame, 1e-3f);
}

TEST_F(Bodies, NonFiniteInputIsRefusedWithAWarning) {
  RigidBody* b = Floating(1);
  Step();
  const float nan = std::nanf("");
  LogCapture log;
  b->AddForce({nan, 0, 0});
  b->AddImpulse({0, INFINITY, 0});
  b->SetVelocity({0, 0, nan});
  // The force itself is finite; a bad point of attack is enough to refuse the call.
  b->AddForceAtPosition({1, 0, 0}, {nan, 0, 0});
  Step();
  EXPECT_EQ(b->Velocity(), Vec3(0));
  EXPECT_TRUE(IsFinite(b->Owner().Position()));
  // One warning for each of the four calls above.
  EXPECT_EQ(log.Count("non-finite input refused"), 4);
  // A plain field accepts any value, so the check can only come when the step reads it.
  b->mass = -3;
  Step();
  EXPECT_TRUE(log.Contains("mass must be > 0", LogLevel::Warning));
}

TEST_F(Bodies, CopiesOfATemplateHaveTheirOwnBodies) {
  Object* tmpl = world.CreateTemplate("Ball");
  tmpl->Add<SphereCollider>()->radius = 0.5f;
  tmpl->Add<RigidBody>()->useGravity = false;
  Object* a = world.Spawn(*tmpl, {0, 0, 0}, Identity());
  Object* b = world.Spawn(*tmpl, {10, 0, 0}, Identity());
  a->Get<RigidBody>()->SetVelocity({1, 0, 0});
  Step(60);
  EXPECT_NEAR(a->Position().x, 1, 1e-3f);
  EXPECT_NEAR(b->Position().x, 10, 1e-6f);
  EXPECT_EQ(tmpl->Position(), Vec3(0));
  // Two and not three: the template has the same components but puts no body into physics.
  EXPECT_EQ(Physics().BodyCount(), 2u);
  world.Destroy(a);
  world.Destroy(b);
  Step();
  EXPECT_EQ(Physics().BodyCount(), 0u);
  EXPECT_EQ(Physics().ColliderCount(), 0u);
}

}  // namespace
}  // namespace physics_test
