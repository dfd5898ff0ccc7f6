// Collider groups: a declared hierarchy's colliders are synced only when a
// query, a trigger or an awake body could meet them. Every answer must be the
// one the same scene gives without the declaration, however long the group
// was left unsynced.
#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include "engine/core/Log.h"
#include "tests/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

// Strides its object along +z and swings its children every frame, as the
// gait does a zombie's bones.
struct Swing : Component<Swing> {
  float phase = 0;
  void OnFrame() override {
    phase += 0.11f;
    Object& root = Owner();
    root.SetLocalPosition(root.LocalPosition() + Vec3(0, 0, 0.05f));
    for (size_t i = 0; i < root.Children().size(); ++i)
      root.Children()[i]->SetLocalRotation(AngleAxis(70 * std::sin(phase + float(i)), Vec3(1, 0.3f * float(i), 0)));
  }
};

// One copy of a small crowd in its own world, grouped or not: the two copies
// are run side by side and asked the same things.
struct Crowd {
  explicit Crowd(bool grouped) {
    world.GetClock().physicsStep = kFrame;
    for (int i = 0; i < 8; ++i) walkers.push_back(Walker("W" + std::to_string(i), Vec3(float(i % 4) * 1.5f, 0, float(i / 4) * 3), grouped));
  }
  Object* Walker(const std::string& name, Vec3 at, bool grouped) {
    Object* root = world.CreateObject(name);
    root->SetPosition(at);
    auto part = [&](const char* what, Vec3 offset) {
      Object* p = world.CreateObject(name + what);
      p->SetParent(root, false);
      p->SetLocalPosition(offset);
      return p;
    };
    part("Box", {0, 1, 0})->Add<BoxCollider>()->size = Vec3(0.4f, 0.6f, 0.3f);
    auto* arm = part("Arm", {0.3f, 1.2f, 0})->Add<CapsuleCollider>();
    arm->radius = 0.06f;
    arm->height = 0.7f;
    arm->center = Vec3(0, -0.3f, 0);
    auto* head = part("Head", {0, 1.6f, 0})->Add<SphereCollider>();
    head->radius = 0.12f;
    head->center = Vec3(0, 0.1f, 0);
    root->Add<Swing>();
    if (grouped) Physics().GroupColliders(*root, 2.5f);
    return root;
  }
  PhysicsWorld& Physics() { return PhysicsWorld::Of(world); }
  void Step() { world.Frame(kFrame); }

  World world;
  std::vector<Object*> walkers;
};

// What a query met: object names and distances, whatever their order.
std::map<std::string, float> Hits(const std::vector<RayHit>& hits) {
  std::map<std::string, float> out;
  for (const RayHit& h : hits) out[h.object->Name()] = h.distance;
  return out;
}
std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
  std::vector<std::string> out;
  for (Collider* c : colliders) out.push_back(c->Owner().Name());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Groups, RaysOverlapsAndTriggersSeeGroupedCollidersAsUngroupedOnes) {
  Crowd grouped(true), plain(false);
  TriggerLog* logs[2];
  TriggerLog* darts[2];
  Crowd* sides[2] = {&grouped, &plain};
  for (int s = 0; s < 2; ++s) {
    Object* zone = sides[s]->world.CreateObject("Zone");
    zone->SetPosition({2, 1, 9});
    auto* box = zone->Add<BoxCollider>();
    box->size = Vec3(3, 2, 1);
    box->isTrigger = true;
    logs[s] = zone->Add<TriggerLog>();
    // A dart flying into the crowd's first file, a trigger riding a body as a bullet does.
    Object* dart = sides[s]->world.CreateObject("Dart");
    dart->SetPosition({0, 1, 14});
    auto* tip = dart->Add<SphereCollider>();
    tip->radius = 0.05f;
    tip->isTrigger = true;
    darts[s] = dart->Add<TriggerLog>();
    auto* flight = dart->Add<RigidBody>();
    flight->useGravity = false;
    flight->SetVelocity({0, 0, -2});
  }
  grouped.Step(), plain.Step();
  ASSERT_TRUE(grouped.Physics().InGroup(*grouped.walkers[0]->Children()[0]->Get<Collider>()));
  ASSERT_FALSE(plain.Physics().InGroup(*plain.walkers[0]->Children()[0]->Get<Collider>()));

  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  int hits = 0;
  for (int frame = 0; frame < 240; ++frame) {
    grouped.Step(), plain.Step();
    // Most frames nothing asks: the group falls behind, then must catch up.
    if (frame % 7) continue;
    for (int q = 0; q < 12; ++q) {
      const Vec3 target(2.5f + 3 * u(rng), 1.2f + 0.6f * u(rng), 1.5f + 0.05f * float(frame) + 3 * u(rng));
      const Vec3 from = target + Vec3(8 * u(rng), 3 * u(rng), -12);
      SCOPED_TRACE("frame " + std::to_string(frame) + " query " + std::to_string(q));
      auto a = grouped.Physics().RayCast(from, target - from, 40);
      auto b = plain.Physics().RayCast(from, target - from, 40);
      ASSERT_EQ(a.has_value(), b.has_value());
      if (a) {
        EXPECT_EQ(a->object->Name(), b->object->Name());
        EXPECT_EQ(a->distance, b->distance);
        ++hits;
      }
      EXPECT_EQ(Hits(grouped.Physics().RayCastAll(from, target - from, 40)),
                Hits(plain.Physics().RayCastAll(from, target - from, 40)));
      EXPECT_EQ(Names(grouped.Physics().OverlapSphere(target, 0.8f)), Names(plain.Physics().OverlapSphere(target, 0.8f)));
    }
  }
  EXPECT_GT(hits, 100);  // the rays went through the crowd
  for (auto* log : logs) std::sort(log->entered.begin(), log->entered.end());
  EXPECT_FALSE(logs[0]->entered.empty());
  EXPECT_EQ(logs[0]->entered, logs[1]->entered);
  for (auto* log : darts) std::sort(log->entered.begin(), log->entered.end());
  EXPECT_GE(darts[0]->entered.size(), 2u);
  EXPECT_EQ(darts[0]->entered, darts[1]->entered);
}

TEST(Groups, BodiesMeetGroupedCollidersAsUngroupedOnesAfterSleeping) {
  // Two crates over a floor: one drops onto a walker at once and is knocked
  // aside; the other hangs until it is woken long after every body slept,
  // and falls onto a walker that reached it meanwhile, unsynced.
  Crowd grouped(true), plain(false);
  Object* crates[2][2];
  Crowd* sides[2] = {&grouped, &plain};
  for (int s = 0; s < 2; ++s) {
    World& w = sides[s]->world;
    Object* floor = w.CreateObject("Floor");
    floor->SetPosition({0, -0.5f, 10});
    floor->Add<BoxCollider>()->size = Vec3(30, 1, 40);
    for (int k = 0; k < 2; ++k) {
      Object* crate = crates[s][k] = w.CreateObject("Crate" + std::to_string(k));
      crate->SetPosition(k == 0 ? Vec3(-0.3f, 3, 5) : Vec3(1.5f, 2.5f, 16));
      crate->Add<BoxCollider>()->size = Vec3(0.4f);
      auto* body = crate->Add<RigidBody>();
      body->useGravity = k == 0;
    }
  }
  bool slept = false;
  for (int frame = 0; frame < 400; ++frame) {
    if (frame == 240)
      for (int s = 0; s < 2; ++s) crates[s][1]->Get<RigidBody>()->useGravity = true;
    if (frame == 230)
      slept = crates[0][0]->Get<RigidBody>()->IsSleeping() && crates[0][1]->Get<RigidBody>()->IsSleeping();
    grouped.Step(), plain.Step();
    for (int k = 0; k < 2; ++k)
      ASSERT_EQ(crates[0][k]->Position(), crates[1][k]->Position()) << "crate " << k << " frame " << frame;
  }
  EXPECT_TRUE(slept);  // the crowd walked on, unsynced, while every body slept
  // Both crates were knocked aside by walkers, not just dropped.
  EXPECT_GT(glm::distance(crates[0][0]->Position(), Vec3(-0.3f, 0.2f, 5)), 0.3f);
  EXPECT_GT(glm::distance(crates[0][1]->Position(), Vec3(1.5f, 0.2f, 16)), 0.3f);
}

class GroupFaults : public PhysicsFixture {};

TEST_F(GroupFaults, AColliderBeyondTheReachIsWarnedAboutAndKeptExact) {
  LogCapture log;
  Object* root = world.CreateObject("Root");
  Object* far = Sphere("Far", {0, 0, 0}, 0.2f);
  far->SetParent(root, false);
  far->SetLocalPosition({4, 0, 0});
  Physics().GroupColliders(*root, 1.0f);
  Step();
  EXPECT_TRUE(Physics().InGroup(*far->Get<Collider>()));
  root->SetPosition({0, 0, 10});
  // Through where the sphere was, away from the root's box: the group is
  // not synced, and the sphere's old place is not met.
  EXPECT_FALSE(Physics().RayCast({4, 0, -5}, {0, 0, 1}, 7));
  EXPECT_TRUE(Physics().OverlapSphere({4, 0, 0}, 0.5f).empty());
  EXPECT_TRUE(Physics().InGroup(*far->Get<Collider>()));
  // Through the root's box: the sync finds the sphere outside it.
  EXPECT_FALSE(Physics().RayCast({0, 0, 0}, {0, 0, 1}, 20));
  EXPECT_EQ(log.Count("reaches beyond its radius"), 1);
  EXPECT_FALSE(Physics().InGroup(*far->Get<Collider>()));
  auto hit = Physics().RayCast({4, 0, -5}, {0, 0, 1}, 30);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 14.8f, 1e-4f);
  // From then on it follows its object at every step.
  root->SetPosition({0, 0, 30});
  Step();
  hit = Physics().RayCast({4, 0, -5}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 34.8f, 1e-4f);
  EXPECT_EQ(log.Count("reaches beyond its radius"), 1);

  Physics().GroupColliders(*root, -1);
  Physics().GroupColliders(*root, std::numeric_limits<float>::infinity());
  EXPECT_EQ(log.Count("the radius must be finite and > 0"), 1);
}

TEST_F(GroupFaults, MembersComeAndGoWithTheirObjects) {
  Object* root = world.CreateObject("Root");
  Object* box = Box("Box", {0, 0, 0}, Vec3(0.4f));
  box->SetParent(root, false);
  box->SetLocalPosition({0, 1, 0});
  Physics().GroupColliders(*root, 2.0f);
  Step();
  const size_t colliders = Physics().ColliderCount();
  // Each change is made while the group is left unsynced, away from any query.
  auto moveOn = [&] {
    root->SetPosition(root->Position() + Vec3(0, 0, 5));
    Step();
  };
  // A part built after the declaration joins.
  Object* extra = Sphere("Extra", {0, 0, 0}, 0.3f);
  extra->SetParent(root, false);
  extra->SetLocalPosition({0, 0.5f, 0});
  moveOn();
  EXPECT_TRUE(Physics().InGroup(*extra->Get<Collider>()));
  // An edited shape is rebuilt at the size it has now.
  box->Get<BoxCollider>()->size = Vec3(1.2f, 0.4f, 0.4f);
  moveOn();
  auto hit = Physics().RayCast(box->Position() - Vec3(5, 0, 0), {1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->Name(), "Box");
  EXPECT_NEAR(hit->distance, 4.4f, 1e-4f);
  // A part switched off stops being met; switched on, it is met where it is.
  extra->SetActive(false);
  moveOn();
  EXPECT_EQ(Physics().ColliderCount(), colliders);
  EXPECT_FALSE(Physics().RayCast(extra->Position() - Vec3(5, 0, 0), {1, 0, 0}, 10));
  extra->SetActive(true);
  moveOn();
  hit = Physics().RayCast(extra->Position() - Vec3(5, 0, 0), {1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->Name(), "Extra");
  EXPECT_NEAR(hit->distance, 4.7f, 1e-4f);
  EXPECT_TRUE(Physics().InGroup(*extra->Get<Collider>()));
  // Moved out from under the root, it leaves the group and follows its object.
  extra->SetParent(nullptr);
  extra->SetPosition(root->Position() + Vec3(0, 0, 20));
  moveOn();
  hit = Physics().RayCast(extra->Position() - Vec3(5, 0, 0), {1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->Name(), "Extra");
  EXPECT_FALSE(Physics().InGroup(*extra->Get<Collider>()));
  world.Destroy(extra);
  // The whole hierarchy destroyed: nothing is left to meet.
  const Vec3 at = box->Position();
  world.Destroy(root);
  moveOn();
  EXPECT_EQ(Physics().ColliderCount(), 0u);
  EXPECT_FALSE(Physics().RayCast(at - Vec3(5, 0, 0), {1, 0, 0}, 10));
}

}  // namespace
}  // namespace physics_test
