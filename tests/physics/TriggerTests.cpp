// Trigger volumes: enter events for static, moving and dynamic colliders,
// once per overlap, and never for colliders that are going away.
#include "tests/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

class Triggers : public PhysicsFixture {
 protected:
  /// A static trigger box of 2 units at the origin with a log, and a small
  /// body-less sphere ("Part") parked far from it.
  void SetUp() override {
    Object* zone = Box("Zone", {0, 0, 0}, Vec3(2), 0, true);
    log = zone->Add<TriggerLog>();
    part = Sphere("Part", {10, 0, 0}, 0.25f);
    part->SetTag("Enemy");
    Step();
  }
  TriggerLog* log = nullptr;
  Object* part = nullptr;
};

TEST_F(Triggers, BodylessColliderWalkingInFiresOncePerEntry) {
  // Walk in a little each frame, stay a while, walk out, come back.
  for (int i = 0; i < 40; ++i) {
    part->SetPosition(part->Position() - Vec3(0.25f, 0, 0));
    Step();
  }
  Step(30);
  EXPECT_EQ(log->entered, std::vector<std::string>{"Part"});
  part->SetPosition({6, 0, 0});
  Step(2);
  EXPECT_EQ(log->entered.size(), 1u);
  part->SetPosition({0.5f, 0, 0});
  Step(2);
  EXPECT_EQ(log->entered, (std::vector<std::string>{"Part", "Part"}));
}

TEST_F(Triggers, ChildCollidersMovedWithTheirParentCount) {
  Object* zombie = world.CreateObject("Zombie");
  zombie->SetPosition({30, 0, 10});
  Object* head = world.CreateObject("Head", zombie);
  head->SetLocalPosition({0, 1.7f, 0});
  head->Add<SphereCollider>()->radius = 0.1f;
  Object* tall = Box("Tall", {30, 1.7f, 0}, Vec3(2), 0, true);
  TriggerLog* tallLog = tall->Add<TriggerLog>();
  Step();
  zombie->SetPosition({30, 0, 0});
  Step();
  EXPECT_EQ(tallLog->entered, std::vector<std::string>{"Head"});
}

TEST_F(Triggers, DestroyedCollidersNeverFire) {
  // Destroyed in the frame it would have entered.
  part->SetPosition({0, 0, 0});
  world.Destroy(part);
  Step(3);
  EXPECT_TRUE(log->entered.empty());
  // Destroyed while inside: it drops out, and a newcomer still fires once.
  Object* other = Sphere("Other", {0.5f, 0, 0}, 0.25f);
  Step();
  world.Destroy(other);
  Step(2);
  Object* late = Sphere("Late", {-0.5f, 0, 0}, 0.25f);
  Step(3);
  EXPECT_EQ(log->entered, (std::vector<std::string>{"Other", "Late"}));
  // Disabling the collider counts as leaving.
  late->Get<SphereCollider>()->SetEnabled(false);
  Step();
  late->Get<SphereCollider>()->SetEnabled(true);
  Step();
  EXPECT_EQ(log->entered.size(), 3u);
}

TEST_F(Triggers, FallingBodyEntersOnceAndPassesThrough) {
  Object* ball = Sphere("Ball", {0, 5, 0}, 0.25f);
  RigidBody* b = Body(ball, 1);
  StepSeconds(1.5);
  EXPECT_EQ(log->entered, std::vector<std::string>{"Ball"});
  EXPECT_LT(ball->Position().y, -3) << "a trigger stops nothing";
  EXPECT_LT(b->Velocity().y, -10);
}

struct Disabled : Component<Disabled> {
  int calls = 0;
  void OnTriggerEntered(Collider&) override { ++calls; }
};

TEST_F(Triggers, EveryRunningBehaviourOnTheTriggerObjectHears) {
  Object* zone = &log->Owner();
  TriggerLog* second = zone->Add<TriggerLog>();
  Disabled* off = zone->Add<Disabled>();
  off->SetEnabled(false);
  part->SetPosition({0, 0, 0});
  Step();
  EXPECT_EQ(log->entered.size(), 1u);
  EXPECT_EQ(second->entered.size(), 1u);
  EXPECT_EQ(off->calls, 0);
}

TEST_F(Triggers, TriggersMovingOntoStillCollidersFireToo) {
  Box("Wall", {0, 0, 20}, Vec3(1));
  log->Owner().SetPosition({0, 0, 20});
  Step();
  EXPECT_EQ(log->entered, std::vector<std::string>{"Wall"});
}

}  // namespace
}  // namespace physics_test
