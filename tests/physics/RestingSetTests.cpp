// The broad phase's fast path for moving static colliders: the bounds it
// computes and the resting tree it keeps must be exactly what Bullet's own
// per-object update would have made, or rays and contacts could come out in
// another order and games would no longer replay the same.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/physics/RestingSetBroadphase.h"

namespace {

using eng::physics_detail::RestingSetBroadphase;
using eng::physics_detail::StaticBounds;

// Each float the same, bit for bit (no NaNs here).
void ExpectSame(const btVector3& a, const btVector3& b, const char* what) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(a[i], b[i]) << what << " axis " << i;
}

btTransform RandomPose(std::mt19937& rng, float reach) {
  std::uniform_real_distribution<float> unit(-1, 1);
  btQuaternion q(unit(rng), unit(rng), unit(rng), unit(rng));
  if (q.length2() < 1e-6f) q = btQuaternion::getIdentity();
  q.normalize();
  return btTransform(q, btVector3(unit(rng), unit(rng), unit(rng)) * reach);
}

// A collision world over the resting-set broad phase, holding static
// colliders set up as the physics world sets up a bone's.
struct RestingWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  RestingSetBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<StaticBounds> bounds;

  RestingWorld() { world.setForceUpdateAllAabbs(false); }
  ~RestingWorld() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
  void Add(std::unique_ptr<btCollisionShape> shape, const btTransform& at) {
    auto co = std::make_unique<btCollisionObject>();
    co->setCollisionShape(shape.get());
    co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    co->setWorldTransform(at);
    co->setActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(co.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    bounds.emplace_back().Adopt(*co);
    shapes.push_back(std::move(shape));
    objects.push_back(std::move(co));
  }
};

std::unique_ptr<btCollisionShape> Shape(int kind, float size) {
  switch (kind % 4) {
    case 0: {
      auto box = std::make_unique<btBoxShape>(btVector3(size, 0.5f * size, 0.3f * size));
      box->setMargin(0.2f * 0.3f * size);  // a bone's box keeps its margin inside small boxes
      return box;
    }
    case 1: return std::make_unique<btSphereShape>(size);
    case 2: return std::make_unique<btCapsuleShape>(0.4f * size, 2 * size);
    default: return std::make_unique<btCylinderShape>(btVector3(size, size, size));  // takes Bullet's own path
  }
}

TEST(StaticBounds, AreTheShapesOwnBoundsGrownByTheContactThresholdBitForBit) {
  RestingWorld w;
  for (int kind = 0; kind < 4; ++kind) w.Add(Shape(kind, 0.05f + 0.1f * kind), btTransform::getIdentity());
  std::mt19937 rng(7);
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  for (int i = 0; i < 4000; ++i) {
    const size_t k = i % w.objects.size();
    btCollisionObject& co = *w.objects[k];
    co.setWorldTransform(RandomPose(rng, i < 2000 ? 3.0f : 900.0f));
    btVector3 wantMin, wantMax, gotMin, gotMax;
    co.getCollisionShape()->getAabb(co.getWorldTransform(), wantMin, wantMax);
    wantMin -= threshold;
    wantMax += threshold;
    w.bounds[k].Compute(co, gotMin, gotMax);
    SCOPED_TRACE(co.getCollisionShape()->getName());
    ExpectSame(gotMin, wantMin, "min");
    ExpectSame(gotMax, wantMax, "max");
  }
}

// The tree as a sequence: each node's kind and volume, depth first, leaves
// named by their object's index.
std::vector<float> Layout(const btDbvtNode* n, const std::vector<std::unique_ptr<btCollisionObject>>& objects) {
  std::vector<float> out;
  std::vector<const btDbvtNode*> stack;
  if (n) stack.push_back(n);
  while (!stack.empty()) {
    const btDbvtNode* at = stack.back();
    stack.pop_back();
    float id = -1;
    if (at->isleaf()) {
      auto* proxy = static_cast<btBroadphaseProxy*>(at->data);
      for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == proxy->m_clientObject) id = static_cast<float>(i);
    } else {
      stack.push_back(at->childs[1]);
      stack.push_back(at->childs[0]);
    }
    out.push_back(id);
    for (int i = 0; i < 3; ++i) out.push_back(at->volume.Mins()[i]), out.push_back(at->volume.Maxs()[i]);
  }
  return out;
}

TEST(RestingSetBroadphase, FollowBuildsTheSameTreeAsBulletsOwnUpdate) {
  // Two worlds with the same colliders; one moves them through Bullet's
  // per-object update, the other through Follow. Walks, turns, small sways
  // that stay in their leaves, jumps right out of them and back.
  RestingWorld bullet, follow;
  std::mt19937 place(3);
  std::vector<btTransform> pose;
  for (int i = 0; i < 48; ++i) {
    pose.push_back(RandomPose(place, 20));
    bullet.Add(Shape(i, 0.1f + 0.01f * i), pose.back());
    follow.Add(Shape(i, 0.1f + 0.01f * i), pose.back());
  }
  const std::vector<float> start = Layout(bullet.broadphase.m_sets[1].m_root, bullet.objects);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int step = 0; step < 600; ++step) {
    for (size_t i = 0; i < pose.size(); ++i) {
      btTransform& p = pose[i];
      if (step % 97 == static_cast<int>(i % 97) && i % 5 == 0) {
        p = RandomPose(rng, 60);  // out of its leaf altogether
      } else if (i % 5 == 1) {  // sways in place, then goes there and back again, to the leaf it had before
        if (step % 40 == 0) p.setOrigin(-p.getOrigin());
        p.setRotation(p.getRotation() * btQuaternion(btVector3(1, 0, 0), 0.01f * unit(rng)));
      } else {
        const btVector3 walk(0.02f * static_cast<float>(i % 7), 0, 0.03f);
        p.setOrigin(p.getOrigin() + walk + btVector3(unit(rng), unit(rng), unit(rng)) * 0.02f);
        p.setRotation(p.getRotation() * btQuaternion(btVector3(0, 1, 0), 0.05f * unit(rng)));
      }
      bullet.objects[i]->setWorldTransform(p);
      bullet.world.updateSingleAabb(bullet.objects[i].get());
      follow.objects[i]->setWorldTransform(p);
      follow.broadphase.Follow(follow.bounds[i], *follow.objects[i], &follow.dispatcher);
    }
    if (step % 25 == 24) {
      bullet.world.performDiscreteCollisionDetection();  // Bullet's own pass over the trees, as in a step
      follow.world.performDiscreteCollisionDetection();
    }
    ASSERT_EQ(Layout(follow.broadphase.m_sets[1].m_root, follow.objects),
              Layout(bullet.broadphase.m_sets[1].m_root, bullet.objects))
        << "after step " << step;
  }
  // The trees really changed on the way (leaves re-filed, not only noted).
  EXPECT_NE(Layout(bullet.broadphase.m_sets[1].m_root, bullet.objects), start);
}

}  // namespace
