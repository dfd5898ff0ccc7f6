// Ray casts and overlap queries: layer masks, every-hit casts, triggers,
// refused input, shapes and colliders that move with their objects.
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/Log.h"
#include "tests/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

// Builds small scenes and checks ray casts and sphere overlaps against distances worked out by
// hand from each shape's size and place. Each test starts with a new fixture and so an empty
// world. Many queries come straight after a scene is built, moved or switched off, with no step
// between, so they also require the physics world to catch up with its objects before it answers.
// Queries go through the fixture's Physics(), except in the frame hook test, where a component
// reaches the same physics world from inside OnFrame.
class Rays : public PhysicsFixture {};

// A set makes the comparison independent of the order of the hits. It also folds two hits on
// equally named objects into one, so a test that cares about duplicates must check the size of the
// hit list as well.
std::set<std::string> Names(const std::vector<RayHit>& hits) {
  std::set<std::string> out;
  for (const RayHit& h : hits) out.insert(h.object->Name());
  return out;
}

// All three boxes lie on one ray, so the mask alone decides which is nearest: without bit 0 the
// ray passes through L0 and L3 becomes the first hit.
TEST_F(Rays, LayerMaskPicksWhichCollidersAreHit) {
  // Boxes on layers 0, 3 and 31 in a row along +z.
  Box("L0", {0, 0, 5}, Vec3(1), 0);
  Box("L3", {0, 0, 10}, Vec3(1), 3);
  Box("L31", {0, 0, 15}, Vec3(1), 31);
  struct Case {
    uint32_t mask;
    const char* nearest;  // null: no hit
    std::set<std::string> all;
  };
  // The shifted ones are unsigned so that layer 31, the top bit of the mask, never passes through
  // a negative int. Layer 7 holds no box and a mask of 0 selects no layer, so both expect nothing.
  const Case cases[] = {
      {kAllLayers, "L0", {"L0", "L3", "L31"}},
      {1u << 0, "L0", {"L0"}},
      {1u << 3, "L3", {"L3"}},
      {1u << 31, "L31", {"L31"}},
      {(1u << 3) | (1u << 31), "L3", {"L3", "L31"}},
      {~(1u << 0), "L3", {"L3", "L31"}},
      {1u << 7, nullptr, {}},
      {0, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    auto hit = Physics().RayCast({0, 0, 0}, {0, 0, 1}, 100, c.mask);
    // Stops the test on a mismatch, so that a hit below implies a non-null name to compare with.
    ASSERT_EQ(hit.has_value(), c.nearest != nullptr);
    if (hit) {
      EXPECT_EQ(hit->object->Name(), c.nearest);
    }
    EXPECT_EQ(Names(Physics().RayCastAll({0, 0, 0}, {0, 0, 1}, 100, c.mask)), c.all);
  }
}

TEST_F(Rays, AllHitsThroughTwoBoxesReportsBothWithTheirDistances) {
  Box("Near", {0, 1, 4}, Vec3(2));
  Box("Far", {0, 1, 9}, Vec3(2));
  std::vector<RayHit> hits = Physics().RayCastAll({0, 1, 0}, {0, 0, 1}, 50);
  // The count is checked on the list itself, since a box reported twice would vanish in the set
  // that Names builds.
  ASSERT_EQ(hits.size(), 2u);
  for (const RayHit& h : hits) {
    // The boxes are 2 deep, so their front faces are at 4 - 1 = 3 and 9 - 1 = 8. The ray starts at
    // z = 0, which makes the hit point's z equal to the distance.
    const float expected = h.object->Name() == "Near" ? 3.0f : 8.0f;
    EXPECT_NEAR(h.distance, expected, 1e-4f);
    EXPECT_NEAR(h.point.z, expected, 1e-4f);
    EXPECT_NEAR(h.normal.z, -1.0f, 1e-5f);
    EXPECT_EQ(h.collider->Owner().Name(), h.object->Name());
    EXPECT_FALSE(h.body);
  }
  EXPECT_EQ(Names(hits), (std::set<std::string>{"Near", "Far"}));
  // A segment ending between them meets only the first.
  EXPECT_EQ(Names(Physics().RayCastAll({0, 1, 0}, {0, 0, 1}, 6)), (std::set<std::string>{"Near"}));
}

// The trigger spans z 2 to 4, in front of the wall's face at 7, so it would be the nearest hit if
// rays met triggers. Overlap queries differ: they do return triggers.
TEST_F(Rays, TriggersAreNotHit) {
  Box("Trigger", {0, 0, 3}, Vec3(2), 0, true);
  Box("Wall", {0, 0, 8}, Vec3(2));
  auto hit = Physics().RayCast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->Name(), "Wall");
  EXPECT_EQ(Names(Physics().RayCastAll({0, 0, 0}, {0, 0, 1}, 20)), (std::set<std::string>{"Wall"}));
}

TEST_F(Rays, RefusedInputGivesNoHitsAndWarnsOnce) {
  Box("Wall", {0, 0, 5}, Vec3(2));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Vec3 origin, direction;
    float length;
  };
  const Case refused[] = {
      {{0, 0, 0}, {0, 0, 0}, 10},   {{0, 0, 0}, {0, nan, 1}, 10}, {{0, 0, 0}, {0, 0, inf}, 10},
      {{nan, 0, 0}, {0, 0, 1}, 10}, {{0, inf, 0}, {0, 0, 1}, 10}, {{0, 0, 0}, {0, 0, 1}, nan},
  };
  LogCapture log;
  for (const Case& c : refused) {
    EXPECT_FALSE(Physics().RayCast(c.origin, c.direction, c.length));
    EXPECT_TRUE(Physics().RayCastAll(c.origin, c.direction, c.length).empty());
  }
  // Six bad rays, each refused by both kinds of cast, make twelve refusals but a single warning.
  EXPECT_EQ(log.Count("ray with a zero or non-finite"), 1);
  // Empty segments are not faults: no hits, no warning.
  log.Clear();
  // Minus infinity counts as an empty segment here, while a NaN length is among the refused cases
  // above.
  for (float length : {0.0f, -1.0f, -inf}) EXPECT_FALSE(Physics().RayCast({0, 0, 0}, {0, 0, 1}, length));
  EXPECT_TRUE(log.Lines().empty());
  // An endless ray is cut to a finite one and still hits.
  auto hit = Physics().RayCast({0, 0, 0}, {0, 0, 3}, inf);
  ASSERT_TRUE(hit);
  // The direction has length 3, yet the distance is in world units: the wall's face is at 5 - 1 =
  // 4.
  EXPECT_NEAR(hit->distance, 4.0f, 1e-4f);
  Step(3);  // and the simulation carries on
  EXPECT_TRUE(Physics().RayCast({0, 0, 0}, {0, 0, 1}, 10));
}

TEST_F(Rays, ShapesAreHitWhereTheirSurfacesAre) {
  struct Case {
    const char* what;
    std::function<void(Object*)> make;
    Vec3 position, euler, scale;
    Vec3 origin, direction;
    float distance;
    Vec3 normal;
  };
  // Each distance follows from the surface nearest the origin. The 2 x 4 x 6 box at z = 10 is met
  // at 10 - 3 = 7, but turned 90 degrees about y its half width of 1 faces the ray, giving 9. The
  // sphere of radius 0.5 scaled by 3 is met at 50 - 1.5 = 48.5. The capsule leaves its height at
  // the default, and the cap met at 10 - 9 = 1 above its centre shows that the height of 2
  // includes the caps.
  const Case cases[] = {
      {"box", [](Object* o) { o->Add<BoxCollider>()->size = {2, 4, 6}; }, {0, 0, 10}, {0, 0, 0}, {1, 1, 1},
       {0, 0, 0}, {0, 0, 1}, 7, {0, 0, -1}},
      {"box turned 90 about y", [](Object* o) { o->Add<BoxCollider>()->size = {2, 4, 6}; }, {0, 0, 10}, {0, 90, 0},
       {1, 1, 1}, {0, 0, 0}, {0, 0, 1}, 9, {0, 0, -1}},
      {"box from the side", [](Object* o) { o->Add<BoxCollider>()->size = {2, 4, 6}; }, {0, 0, 10}, {0, 0, 0},
       {1, 1, 1}, {-10, 1, 11}, {1, 0, 0}, 9, {-1, 0, 0}},
      {"sphere", [](Object* o) { o->Add<SphereCollider>()->radius = 0.5f; }, {0, 2, 50}, {0, 0, 0}, {1, 1, 1},
       {0, 2, 0}, {0, 0, 1}, 49.5f, {0, 0, -1}},
      {"scaled sphere", [](Object* o) { o->Add<SphereCollider>()->radius = 0.5f; }, {0, 2, 50}, {0, 0, 0},
       {3, 3, 3}, {0, 2, 0}, {0, 0, 1}, 48.5f, {0, 0, -1}},
      {"capsule side", [](Object* o) { o->Add<CapsuleCollider>()->radius = 0.25f; }, {0, 0, 20}, {0, 0, 0},
       {1, 1, 1}, {0, 0.5f, 0}, {0, 0, 1}, 19.75f, {0, 0, -1}},
      {"capsule cap from above", [](Object* o) { o->Add<CapsuleCollider>()->radius = 0.25f; }, {0, 0, 20},
       {0, 0, 0}, {1, 1, 1}, {0, 10, 20}, {0, -1, 0}, 9, {0, 1, 0}},
      {"capsule lying along x", [](Object* o) { o->Add<CapsuleCollider>()->radius = 0.25f; }, {0, 0, 20},
       {0, 0, 90}, {1, 1, 1}, {-10, 0, 20}, {1, 0, 0}, 9, {-1, 0, 0}},
      {"centre offset", [](Object* o) {
         auto* b = o->Add<BoxCollider>();
         b->size = Vec3(1);
         b->center = {0, 0, 2};
       },
       {0, 0, 10}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 1}, 11.5f, {0, 0, -1}},
      {"far away", [](Object* o) { o->Add<SphereCollider>()->radius = 0.11f; }, {300, 1.7f, 900}, {0, 0, 0},
       {1, 1, 1}, {300, 1.7f, 0}, {0, 0, 1}, 899.89f, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object* o = world.CreateObject(c.what);
    o->SetPosition(c.position);
    o->SetLocalEuler(c.euler);
    o->SetLocalScale(c.scale);
    c.make(o);
    auto hit = Physics().RayCast(c.origin, c.direction, 2000);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.Get(), o);
    // Floats near 900 are about 6e-5 apart, so the far case needs a looser tolerance than the 1e-4
    // used for close hits.
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0, 1e-3f);
    // Cases share paths along z, so a shape left behind would block later ones: the box at z = 10
    // would stop the ray meant for the capsule at 20.
    world.Destroy(o);
    Step();
  }
}

// The ray starts at the sphere's centre and leaves through its surface at z = 2, and neither the
// start nor the exit counts as a hit.
TEST_F(Rays, RayFromInsideAColliderDoesNotReportIt) {
  Sphere("Around", {0, 0, 0}, 2);
  Box("Ahead", {0, 0, 10}, Vec3(1));
  EXPECT_EQ(Names(Physics().RayCastAll({0, 0, 0}, {0, 0, 1}, 50)), (std::set<std::string>{"Ahead"}));
}

TEST_F(Rays, CollidersAreHitAtTheirCurrentPose) {
  Object* root = world.CreateObject("Zombie");
  Object* part = world.CreateObject("Part", root);
  part->SetLocalPosition({0, 1, 0});
  part->Add<BoxCollider>()->size = Vec3(1);
  root->SetPosition({0, 0, 10});
  Step();
  ASSERT_TRUE(Physics().RayCast({0, 1, 0}, {0, 0, 1}, 50));
  // Moved by code between frames, through its parent.
  root->SetPosition({5, 0, 10});
  // No step has run since the move, so a query reading the pose of the last step would still find
  // the part at its old place.
  EXPECT_FALSE(Physics().RayCast({0, 1, 0}, {0, 0, 1}, 50));
  auto hit = Physics().RayCast({5, 1, 0}, {0, 0, 1}, 50);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-4f);
  // Turned and scaled by its parent.
  root->SetLocalScale(Vec3(2));
  // The parent's scale doubles the part's offset as well as its size: its centre rises from y = 1
  // to 2, and its front face comes to 10 - 1 = 9.
  hit = Physics().RayCast({5, 2, 0}, {0, 0, 1}, 50);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 9.0f, 1e-4f);
}

// Moves its object in the frame hook; a later hook in the same frame casts.
struct Walker : Component<Walker> {
  Vec3 step{0};
  void OnFrame() override { Owner().SetPosition(Owner().Position() + step); }
};
struct Caster : Component<Caster> {
  std::vector<float> distances;
  void OnFrame() override {
    auto hit = PhysicsWorld::Of(GetWorld()).RayCast({0, 0, 0}, {0, 0, 1}, 100);
    // A miss is stored as -1, which no hit distance can be, so there is one entry per frame and
    // the index tells which frame it was.
    distances.push_back(hit ? hit->distance : -1);
  }
};

TEST_F(Rays, MovesMadeInFrameHooksAreSeenByLaterRaysInTheSameFrame) {
  Caster* caster = nullptr;
  world.BuildNow([&] {
    Object* z = Box("Walking", {0, 0, 20}, Vec3(1));
    z->Add<Walker>()->step = {0, 0, -1};
    // Created after the walker, because the test needs the walker's hook to run first in each
    // frame.
    caster = world.CreateObject("Caster")->Add<Caster>();
  });
  Step(3);
  ASSERT_EQ(caster->distances.size(), 3u);
  // 20 - 1 - 0.5 = 18.5 already includes this frame's move; a ray seeing the pose from before the
  // hook would give 19.5. After three moves the face is at 16.5.
  EXPECT_NEAR(caster->distances[0], 18.5f, 1e-4f);
  EXPECT_NEAR(caster->distances[2], 16.5f, 1e-4f);
}

TEST_F(Rays, DisabledCollidersAndTemplatesAreNotHit) {
  Object* wall = Box("Wall", {0, 0, 5}, Vec3(2));
  Object* tmpl = world.CreateTemplate("Crate");
  tmpl->Add<BoxCollider>()->size = Vec3(1);
  EXPECT_TRUE(Physics().RayCast({0, 0, 0}, {0, 0, 1}, 50));
  // Each switch is followed by a cast with no step between, so it must take effect by the next
  // query.
  wall->Get<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(Physics().RayCast({0, 0, 0}, {0, 0, 1}, 50));
  wall->Get<BoxCollider>()->SetEnabled(true);
  EXPECT_TRUE(Physics().RayCast({0, 0, 0}, {0, 0, 1}, 50));
  // The collider itself stays enabled here; switching off its object is enough to hide it.
  wall->SetActive(false);
  EXPECT_FALSE(Physics().RayCast({0, 0, 0}, {0, 0, 1}, 50));
  // Copies get their own colliders where they are put; the template stays out.
  Object* a = world.Spawn(*tmpl, {3, 0, 10}, Identity());
  Object* b = world.Spawn(*tmpl, {-3, 0, 10}, Identity());
  auto hitA = Physics().RayCast({3, 0, 0}, {0, 0, 1}, 50);
  auto hitB = Physics().RayCast({-3, 0, 0}, {0, 0, 1}, 50);
  ASSERT_TRUE(hitA && hitB);
  EXPECT_EQ(hitA->object.Get(), a);
  EXPECT_EQ(hitB->object.Get(), b);
  // The wall is still inactive and the copies stand 3 units to either side, so the middle is
  // clear.
  EXPECT_FALSE(Physics().RayCast({0, 0, 0}, {0, 0, 1}, 50));
  world.Destroy(a);
  Step();
  EXPECT_FALSE(Physics().RayCast({3, 0, 0}, {0, 0, 1}, 50));
  EXPECT_FALSE(hitA->collider);  // references to destroyed colliders read empty
  EXPECT_TRUE(Physics().RayCast({-3, 0, 0}, {0, 0, 1}, 50));
}

// The box spans y -1.5 to -0.5 and the sphere 0.5 to 1.5, so each ray can meet just one of them.
// Both belong to the same object, which is why the colliders are compared and not the names.
TEST_F(Rays, BodyCollidersReportTheirBodyAndTheirOwnCollider) {
  Object* o = world.CreateObject("Crate");
  o->SetPosition({0, 0, 10});
  auto* low = o->Add<BoxCollider>();
  low->center = {0, -1, 0};
  auto* high = o->Add<SphereCollider>();
  high->radius = 0.5f;
  high->center = {0, 1, 0};
  RigidBody* body = Body(o, 5, false);
  auto hitLow = Physics().RayCast({0, -1, 0}, {0, 0, 1}, 50);
  auto hitHigh = Physics().RayCast({0, 1, 0}, {0, 0, 1}, 50);
  ASSERT_TRUE(hitLow && hitHigh);
  EXPECT_EQ(hitLow->collider.Get(), low);
  EXPECT_EQ(hitHigh->collider.Get(), high);
  EXPECT_EQ(hitLow->body.Get(), body);
  EXPECT_NEAR(hitLow->distance, 9.5f, 1e-4f);
  EXPECT_NEAR(hitHigh->distance, 9.5f, 1e-4f);
}

TEST_F(Rays, HeightFieldIsHitOnTheSurfaceTerrainReports) {
  Object* ground = world.CreateObject("Ground");
  ground->SetPosition({-10, 2, -10});
  auto* t = ground->Add<Terrain>();
  t->samplesX = 11;
  t->samplesZ = 9;
  t->cellSize = 2;
  t->origin = {0, 0.5f, 0};
  // Heights are stored row by row with x running fastest, and the collider is added once all 11 x
  // 9 of them are in place.
  for (int z = 0; z < t->samplesZ; ++z)
    for (int x = 0; x < t->samplesX; ++x) t->heights.push_back(std::sin(x * 0.9f) * 2 + std::cos(z * 1.3f) * 1.5f);
  ground->Add<HeightFieldCollider>();
  // The grid covers x from -10 to 10 and z from -10 to 6, and the loops stay half a unit inside
  // it. The steps are not multiples of the cell size of 2, so the rays land at varied places
  // within the cells.
  for (float x = -9.5f; x < 9.5f; x += 1.37f)
    for (float z = -9.5f; z < 5.5f; z += 1.11f) {
      auto hit = Physics().RayCast({x, 50, z}, {0, -1, 0}, 100);
      ASSERT_TRUE(hit) << x << "," << z;
      // HeightAt takes world coordinates and returns a world height, including the object's 2 and
      // the origin's 0.5.
      EXPECT_NEAR(hit->point.y, t->HeightAt(x, z), 2e-3f) << x << "," << z;
      EXPECT_GT(hit->normal.y, 0);
      EXPECT_EQ(hit->object.Get(), ground);
    }
  // Outside the grid there is no ground to hit, but HeightAt takes the edge.
  EXPECT_FALSE(Physics().RayCast({30, 50, 0}, {0, -1, 0}, 100));
  // x = 30 is held to the grid's edge at x = 10.
  EXPECT_FLOAT_EQ(t->HeightAt(30, -10), t->HeightAt(10, -10));
}

// The near boxes are centred 1 away with their closest faces at 0.5. A radius of 1 therefore
// reaches them and 0.4 does not, while Far begins at 4.5. With radius 10 everything is in reach
// and only the mask narrows the result.
TEST_F(Rays, OverlapSphereFindsCollidersWithinReachOnMaskedLayers) {
  Box("Near", {1, 0, 0}, Vec3(1));
  Box("Far", {5, 0, 0}, Vec3(1));
  Box("NearOtherLayer", {-1, 0, 0}, Vec3(1), 4);
  Box("NearTrigger", {0, 0, 1}, Vec3(1), 0, true);
  auto names = [&](float radius, uint32_t mask) {
    std::set<std::string> out;
    for (Collider* c : Physics().OverlapSphere({0, 0, 0}, radius, mask)) out.insert(c->Owner().Name());
    return out;
  };
  EXPECT_EQ(names(1.0f, kAllLayers), (std::set<std::string>{"Near", "NearOtherLayer", "NearTrigger"}));
  EXPECT_EQ(names(1.0f, 1u << 0), (std::set<std::string>{"Near", "NearTrigger"}));
  EXPECT_EQ(names(0.4f, kAllLayers), (std::set<std::string>{}));
  EXPECT_EQ(names(10.0f, 1u << 4), (std::set<std::string>{"NearOtherLayer"}));
  // A NaN radius gives an empty result even with colliders close by.
  EXPECT_TRUE(Physics().OverlapSphere({0, 0, 0}, std::nanf(""), kAllLayers).empty());
}

}  // namespace
}  // namespace physics_test
