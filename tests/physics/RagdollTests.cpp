// The zombie body layout: part colliders that rays find, and the dead-body
// ragdoll, which must fall, fold and come to rest in one piece.
//
// Engine suites link the engine alone; the layout lives with the game's
// content but depends only on the engine, so its one source is built in here.
#include "content/prefabs/ZombieBody.cpp"  // NOLINT(bugprone-suspicious-include)

#include <map>

#include "engine/physics/Joint.h"
#include "tests/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

const char* const kBones[] = {"Root", "Spine", "Head", "ArmL", "ArmR", "LegL", "LegR"};

class ZombieBodies : public PhysicsFixture {};

TEST_F(ZombieBodies, PartCollidersAreTaggedAndHitWhereTheBonesAre) {
  Object* zombie = world.CreateObject("Zombie");
  content::BuildZombieBones(world, zombie);
  content::AddZombieColliders(zombie);
  zombie->SetPosition({0, 0, 30});
  for (const char* name : kBones) {
    Object* bone = zombie->FindDescendant(name);
    ASSERT_TRUE(bone) << name;
    EXPECT_TRUE(bone->CompareTag("Enemy")) << name;
    EXPECT_TRUE(bone->Get<Collider>()) << name;
    EXPECT_EQ(bone->Layer(), 0);
  }
  struct Case {
    float height;
    const char* bone;
  };
  for (const Case& c : {Case{1.75f, "Head"}, Case{1.35f, "Spine"}, Case{1.0f, "Root"}, Case{0.4f, "LegR"}}) {
    auto hit = Physics().RayCast({0.1f, c.height, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit) << c.bone;
    EXPECT_EQ(hit->object->Name(), c.bone);
  }
  auto arm = Physics().RayCast({-5, 1.2f, 30}, {1, 0, 0}, 100);
  ASSERT_TRUE(arm);
  EXPECT_EQ(arm->object->Name(), "ArmL");
  // The top of the head is about 1.8 units up.
  auto top = Physics().RayCast({0, 5, 30}, {0, -1, 0}, 10);
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->point.y, 1.8f, 0.05f);
}

class Ragdolls : public PhysicsFixture {
 protected:
  Ragdolls() { world.GetClock().physicsStep = 0.02f; }
  struct Bones {
    std::map<std::string, Object*> bone;
  };
  Bones Of(Object* root) {
    Bones b;
    for (const char* name : kBones) b.bone[name] = root->FindDescendant(name);
    return b;
  }
};

TEST_F(Ragdolls, TemplateHasBodiesJointsAndHumanMass) {
  Object* tmpl = content::MakeRagdollTemplate(world, "Dead");
  float mass = 0;
  for (const char* name : kBones) {
    Object* bone = tmpl->FindDescendant(name);
    ASSERT_TRUE(bone && bone->Get<RigidBody>() && bone->Get<Collider>()) << name;
    mass += bone->Get<RigidBody>()->mass;
    Joint* joint = bone->Get<Joint>();
    EXPECT_EQ(joint == nullptr, std::string(name) == "Root") << name;
    if (joint) {
      EXPECT_EQ(joint->connectedBody.Get(), bone->Parent()->Get<RigidBody>()) << name;
    }
  }
  EXPECT_NEAR(mass, 70, 5);
  // A copy ties its own bones.
  Object* copy = world.Spawn(*tmpl, {0, 0, 0}, Identity());
  Object* spine = copy->FindDescendant("Spine");
  EXPECT_EQ(spine->Get<Joint>()->connectedBody.Get(), copy->FindDescendant("Root")->Get<RigidBody>());
  Step(2);
  EXPECT_EQ(Physics().JointCount(), 6u);
  // Joints go before their bodies: disabling one bone's body unties it.
  spine->Get<RigidBody>()->SetEnabled(false);
  EXPECT_EQ(Physics().JointCount(), 2u) << "only the legs stay tied to the hips";
  spine->Get<RigidBody>()->SetEnabled(true);
  Step(2);
  EXPECT_EQ(Physics().JointCount(), 6u);
  world.Destroy(copy);
  Step();
  EXPECT_EQ(Physics().JointCount(), 0u);
  EXPECT_EQ(Physics().BodyCount(), 0u);
}

TEST_F(Ragdolls, ThrownBodyFallsFoldsAndComesToRestInOnePiece) {
  Ground(0, 60);
  Object* tmpl = content::MakeRagdollTemplate(world, "Dead");
  // Rest offsets of each bone from its parent: where the joint anchors sit.
  std::map<std::string, Vec3> rest;
  for (const char* name : kBones) rest[name] = tmpl->FindDescendant(name)->LocalPosition();
  struct Case {
    Vec3 impulse;
    float step;  // game seconds per physics step (bullet time makes it small)
  };
  for (const Case& c : {Case{{0, 0, 300}, 0.02f}, Case{{150, 60, -100}, 0.02f}, Case{{0, 0, 300}, 0.002f},
                        Case{{0, 0, 600}, 0.02f}}) {
    SCOPED_TRACE(testing::Message() << "impulse " << c.impulse.x << "," << c.impulse.y << "," << c.impulse.z
                                    << " step " << c.step);
    world.GetClock().physicsStep = c.step;
    Object* body = world.Spawn(*tmpl, {0, 1, 0}, Identity());
    Bones bones = Of(body);
    bones.bone["Root"]->Get<RigidBody>()->AddImpulse(c.impulse);

    float worstGap = 0;
    bool finite = true;
    const double end = world.GetClock().time + 5.0;
    while (world.GetClock().time < end) {
      Step();
      for (const char* name : kBones) {
        Object* bone = bones.bone[name];
        finite = finite && IsFinite(bone->Position()) && IsFinite(bone->Rotation());
        if (std::string(name) == "Root") continue;
        const Vec3 anchor = bone->Parent()->TransformPoint(rest[name]);
        worstGap = std::max(worstGap, glm::distance(anchor, bone->Position()));
      }
    }
    EXPECT_TRUE(finite);
    EXPECT_LT(worstGap, 0.6f) << "bones stay on their joints";
    const Vec3 hips = bones.bone["Root"]->Position();
    const Vec3 push = SafeNormalize(Vec3(c.impulse.x, 0, c.impulse.z));
    EXPECT_GT(glm::dot(hips, push), 0.3f) << "the push carried it along";
    EXPECT_LT(glm::length(Vec3(hips.x, 0, hips.z)), 8.0f) << "but not far";
    for (const char* name : kBones) {
      Object* bone = bones.bone[name];
      RigidBody* rb = bone->Get<RigidBody>();
      EXPECT_LT(glm::length(rb->Velocity()), 0.3f) << name << " at rest";
      EXPECT_LT(glm::length(rb->AngularVelocity()), 0.5f) << name << " not spinning";
      EXPECT_GT(bone->Position().y, -0.05f) << name << " above the ground";
      EXPECT_LT(bone->Position().y, 0.6f) << name << " lying down";
    }
    world.Destroy(body);
    Step();
  }
}

}  // namespace
}  // namespace physics_test
