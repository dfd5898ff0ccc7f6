// Zombie movement, damage, death into a ragdoll, and the trigger around the player.
#include <gtest/gtest.h>

#include "actioncamera/AS_ActionCamera.h"
#include "content/prefabs/Prefabs.h"
#include "gameplay/DeadTrigger.h"
#include "gameplay/Enemy.h"
#include "platform/physics.h"
#include "support/GameFixture.h"

using namespace holdout;

namespace {

// Spawns zombies into a built battlefield and checks how they walk, take damage, turn into a
// ragdoll and end the game. SetUp makes the templates, the GameLogic and the camera in one build,
// and each test then places its own zombies, changes their components and advances the world with
// Step or StepSeconds before it looks at the result. ApplyDamage acts at once, so several tests
// read its effects without running a frame. The ragdoll is reached through the camera: after a
// kill its ObjectTarget is a bone of the new body, and Root() leads from there to the whole body.
class Zombies : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    MakeManager();
    world.BuildNow([&] {
      kinds = content::MakeZombieTemplates(world);
      logic = world.CreateObject("GameLogic")->Add<GameLogic>();
      camera = world.CreateObject("AS_ActionCamera")->Add<AS_ActionCamera>();
      content::BuildBattlefield(world);
    });
    logic->StopRoutines();  // no waves: the tests place their own zombies
  }
  Object* SpawnZombie(Vec3 at, Vec3 facing = Vec3(0, 0, -1)) {
    return world.Spawn(*kinds.common, at, eng::LookRotation(facing));
  }
  content::ZombieKinds kinds;
  AS_ActionCamera* camera = nullptr;
};

TEST_F(Zombies, RunSpeedFollowsTheWalkingSpeed) {
  struct Case {
    float speed, runSpeed;
  };
  // A speed of 3.0 is expected to give 2.25, three quarters of it, while 0.8 and 1.0 come through
  // unchanged; 1.0 pins the boundary between the two.
  for (Case c : {Case{3.0f, 2.25f}, Case{0.8f, 0.8f}, Case{1.0f, 1.0f}}) {
    Object* z = world.Spawn(*kinds.common, Vec3(0, 0, 50), eng::Identity());
    z->Get<Enemy>()->Speed = c.speed;
    Step();
    EXPECT_FLOAT_EQ(z->GetInDescendants<Animator>()->GetFloat("RunSpeed"), c.runSpeed) << c.speed;
  }
}

TEST_F(Zombies, WalkAheadThenStraightAtTheOrigin) {
  // Scripted before the spawn, so the value is already waiting when the zombie draws its walking
  // time.
  Rng().Script({3.0});  // three seconds of walking ahead
  Object* z = SpawnZombie(Vec3(20, 0, 60), Vec3(1, 0, 0));  // facing +x, away from the player
  Step(1, 0.25f);
  StepSeconds(2.5, 0.25f);
  // The bound is 20 + 3 * 2.4 = 27.2. By now 0.25 + 2.5 = 2.75 s have been stepped, which leaves
  // some slack and is still short of the scripted 3 s.
  EXPECT_GT(z->Position().x, 20 + 3.0f * 2.4f) << "still walking along its own forward axis";
  EXPECT_NEAR(z->Position().z, 60, 1e-3);
  // Brings the total to 3.75 s, past the scripted 3 s, so the turn must have happened.
  StepSeconds(1.0, 0.25f);
  Vec3 toOrigin = eng::SafeNormalize(-z->Position());
  EXPECT_GT(glm::dot(z->Forward(), toOrigin), 0.999f) << "turned to face the player";
  // Frames of 0.25 s make this strict: at speed 3 a zombie covers 0.75 units a frame, so a step
  // not cut short at the origin would miss the 0.001 tolerance.
  StepSeconds(60, 0.25f);
  EXPECT_LT(glm::length(z->Position()), 1e-3f) << "stops at the origin, never past it";
}

TEST_F(Zombies, DeathSwapsInARagdollWithThePoseAndTheImpulseOnRoot) {
  Object* z = SpawnZombie(Vec3(0, 0, 30));
  Step();
  StatusZombie* status = z->Get<StatusZombie>();
  Object* zombieArm = z->FindDescendant("ArmL");
  // Bends the arm so that a body left in its own default pose would fail the comparison. No frame
  // runs between here and the killing hit, so the pose saved below is the one the zombie dies in.
  zombieArm->SetLocalRotation(eng::AngleAxis(40, eng::kRight));
  Vec3 armPose = zombieArm->Position();
  Quat armRot = zombieArm->Rotation();
  camera->ObjectTargetRoot = z;
  bool sawZombieAtDispose = false;
  // The state is sampled inside the callback, because after ApplyDamage returns the destruction
  // has been requested and the order could no longer be seen.
  status->OnZombieDispose.Add([&](Object* dead) { sawZombieAtDispose = dead == z && !z->DestroyRequested(); });

  status->ApplyDamage(100, Vec3(0, 0, 250), 1);

  EXPECT_TRUE(sawZombieAtDispose) << "the dispose notification comes before destruction";
  EXPECT_TRUE(z->DestroyRequested());
  Object* body = camera->ObjectTarget.Get() ? camera->ObjectTarget->Root() : nullptr;
  ASSERT_NE(body, nullptr);
  // The last argument of ApplyDamage, 1 here, selects the entry of deadbody that is spawned.
  EXPECT_EQ(body->Name(), kinds.common->Get<StatusZombie>()->deadbody[1]->Name());
  EXPECT_EQ(camera->ObjectTarget->Name(), "Root") << "the camera follows the body's Root bone";
  Object* bodyArm = body->FindDescendant("ArmL");
  EXPECT_NEAR(glm::distance(bodyArm->Position(), armPose), 0, 1e-4);
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(bodyArm->Rotation(), armRot)), 1, 1e-4);
  auto* rootBody = body->FindDescendant("Root")->Get<eng::RigidBody>();
  ASSERT_NE(rootBody, nullptr);
  EXPECT_GT(rootBody->Velocity().z, 0.5f) << "the killing impulse throws the Root bone";
  // Read before any physics step, since the joints would pass Root's motion on to the head.
  EXPECT_LT(glm::length(body->FindDescendant("Head")->Get<eng::RigidBody>()->Velocity()), 1e-3f)
      << "only Root receives the impulse";
}

TEST_F(Zombies, LaterKillingHitThrowsWithItsOwnVelocity) {
  Object* z = SpawnZombie(Vec3(0, 0, 30));
  StatusZombie* status = z->Get<StatusZombie>();
  // With 150 points the first hit of 100 leaves 50 and does not kill, so the second hit has an
  // earlier velocity to replace.
  status->hp = 150;
  status->ApplyDamage(100, Vec3(0, 0, 500), 0);
  EXPECT_EQ(status->hp, 50);
  EXPECT_EQ(status->LastHitVelocity(), Vec3(0, 0, 500));
  status->ApplyDamage(10000, Vec3(0, 0, 20), 2);
  EXPECT_EQ(status->LastHitVelocity(), Vec3(0, 0, 20));
  int before = status->hp;
  status->ApplyDamage(100, Vec3(9), 0);
  EXPECT_EQ(status->hp, before) << "a dead zombie ignores hits";
}

TEST_F(Zombies, DeathIndexOutOfRangeLeavesAWalkingHusk) {
  Object* z = SpawnZombie(Vec3(0, 0, 30));
  StatusZombie* status = z->Get<StatusZombie>();
  int disposed = 0;
  status->OnZombieDispose.Add([&](Object*) { ++disposed; });
  status->ApplyDamage(100, Vec3(0), 7);
  // The damage is taken even though index 7 gives no body, so hp at or below zero does not by
  // itself mean that the zombie was disposed of.
  EXPECT_LE(status->hp, 0);
  EXPECT_EQ(disposed, 0);
  Step();
  EXPECT_FALSE(z->DestroyRequested()) << "no death happens; it keeps walking";
}

TEST_F(Zombies, DeadBodyGoesFiveGameSecondsAfterDeath) {
  Object* z = SpawnZombie(Vec3(0, 0, 30));
  z->Get<StatusZombie>()->ApplyDamage(10000, Vec3(0), 2);
  // A Ref turns false once its object is destroyed, so it can still be asked after the removal; a
  // plain pointer could not.
  Ref<Object> body = camera->ObjectTarget.Get() ? camera->ObjectTarget->Root() : nullptr;
  ASSERT_TRUE(body);
  world.SetTimeScale(0.5f);
  StepSeconds(4.9, 1.0f / 60.0f);
  EXPECT_TRUE(body) << "slow motion stretches it in real time, not in game time";
  // The two waits bracket the limit: the body is there at 4.9 s and gone at 5.1 s.
  StepSeconds(0.2, 1.0f / 60.0f);
  EXPECT_FALSE(body);
}

TEST_F(Zombies, TriggerEndsTheGameOnceAndOnlyForZombies) {
  int deaths = 0;
  int id = GameLogic::OnDead.Add([&] { ++deaths; });
  Object* crate = world.CreateObject("Crate");
  // Starts outside the trigger and is stepped there once, so the later move to the origin is a
  // real entry.
  crate->SetPosition(Vec3(0, 1, 10));
  crate->Add<eng::BoxCollider>();
  Step();
  crate->SetPosition(Vec3(0, 1, 0));  // not a zombie
  Step(3);
  EXPECT_EQ(deaths, 0);
  Object* z = SpawnZombie(Vec3(0, 0, 5));
  // The default facing is -z, so from z = 5 even the first walk ahead leads to the origin, and at
  // speed 6 the five units take less than one of the 3 seconds.
  z->Get<Enemy>()->Speed = 6;
  StepSeconds(3);
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(logic->isAlive);
  Object* second = SpawnZombie(Vec3(1, 0, 5));
  second->Get<Enemy>()->Speed = 6;
  StepSeconds(3);
  EXPECT_EQ(deaths, 1) << "after the player died, zombies do nothing more";
  // OnDead belongs to the class and outlives this test, while the handler refers to the local
  // counter, so it has to be removed here.
  GameLogic::OnDead.RemoveById(id);
}

TEST_F(Zombies, RagdollFallsAndRestsOnTheGroundBeforeItGoes) {
  Object* z = SpawnZombie(Vec3(0, 0, 20));
  Step();
  z->Get<StatusZombie>()->ApplyDamage(100, Vec3(0, 0, 120), 0);
  Object* body = camera->ObjectTarget->Root();
  std::vector<Object*> bones;
  for (const char* name : {"Root", "Spine", "Head", "ArmL", "ArmR", "LegL", "LegR"}) bones.push_back(body->FindDescendant(name));
  auto* terrain = world.FindByName("Ground")->Get<eng::Terrain>();
  float restSpeed = 1e9f;
  // 60 * 4.8 is 288 frames, which ends before the body is removed at five seconds; bones holds
  // plain pointers that would dangle after that.
  for (int frame = 0; frame < 60 * 4.8; ++frame) {
    Step();
    for (Object* b : bones) ASSERT_TRUE(eng::IsFinite(b->Position()) && eng::IsFinite(b->Rotation())) << b->Name();
  }
  restSpeed = 0;
  // Takes the fastest bone, so a single limb still moving is enough to fail.
  for (Object* b : bones) restSpeed = std::max(restSpeed, glm::length(b->Get<eng::RigidBody>()->Velocity()));
  EXPECT_LT(restSpeed, 0.3f) << "at rest before it is removed";
  Vec3 root = bones[0]->Position();
  // The height is taken under the root's own x and z, because the body has been thrown away from
  // where the zombie stood.
  EXPECT_LT(root.y - terrain->HeightAt(root.x, root.z), 0.5f) << "lying on the ground";
  EXPECT_LT(glm::distance(root, Vec3(0, 1, 20)), 8.0f) << "thrown, not flown off";
  for (size_t i = 1; i < bones.size(); ++i)
    EXPECT_LT(glm::distance(bones[i]->Position(), root), 1.6f) << bones[i]->Name() << " stays attached";
}

}  // namespace
