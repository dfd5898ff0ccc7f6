#include "engine/physics/RestingSetBroadphase.h"

namespace eng {
namespace physics_detail {

namespace {
// Bullet's stage lists are doubly linked through the proxies' links.
void Unlink(btDbvtProxy& item, btDbvtProxy*& list) {
  if (item.links[0])
    item.links[0]->links[1] = item.links[1];
  else
    list = item.links[1];
  if (item.links[1]) item.links[1]->links[0] = item.links[0];
}
void Link(btDbvtProxy& item, btDbvtProxy*& list) {
  item.links[0] = nullptr;
  item.links[1] = list;
  if (list) list->links[0] = &item;
  list = &item;
}
// Leaves of moving static colliders are this much larger than their bounds,
// so a bone swinging within a stride re-files its leaf only every few steps.
constexpr btScalar kRestingMargin = 0.25f;
}  // namespace

RestingSetBroadphase::RestingSetBroadphase() { m_deferedcollide = true; m_sets[FIXED_SET].m_lkhd = 3; }

// A static object that never pairs with other static objects and is asleep
// (so a pair with a resting body, which is asleep too, would never be
// processed): leaving it out of the moving tree loses no pair that counts.
bool RestingSetBroadphase::Rests(const btBroadphaseProxy& proxy) {
  auto* co = static_cast<const btCollisionObject*>(proxy.m_clientObject);
  return co && co->isStaticObject() && !co->isKinematicObject() && !co->isActive() &&
         !(proxy.m_collisionFilterMask & btBroadphaseProxy::StaticFilter);
}

void RestingSetBroadphase::MoveToRestingSet(btDbvtProxy& proxy) {
  const btDbvtVolume volume = proxy.leaf->volume;
  m_sets[DYNAMIC_SET].remove(proxy.leaf);
  Unlink(proxy, m_stageRoots[proxy.stage]);
  proxy.leaf = m_sets[FIXED_SET].insert(volume, &proxy);
  proxy.stage = STAGECOUNT;
  Link(proxy, m_stageRoots[STAGECOUNT]);
  m_needcleanup = true;
}

btBroadphaseProxy* RestingSetBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                     void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                     btDispatcher* dispatcher) {
  btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                                           collisionFilterMask, dispatcher);
  if (Rests(*proxy)) MoveToRestingSet(*static_cast<btDbvtProxy*>(proxy));
  return proxy;
}

void RestingSetBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                   btDispatcher* dispatcher) {
  auto& proxy = *static_cast<btDbvtProxy*>(absproxy);
  if (!Rests(proxy)) {
    btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    return;
  }
  if (proxy.stage != STAGECOUNT) MoveToRestingSet(proxy);
  // The same leaf bounds the moving tree would give it (stretched ahead of
  // the motion by the prediction factor), so pairs with dynamic bodies begin
  // and end on the same steps as they would there.
  btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
  btDbvt& set = m_sets[FIXED_SET];
  if (Intersect(proxy.leaf->volume, volume)) {
    const btVector3 delta = aabbMin - proxy.m_aabbMin;
    btVector3 velocity(((proxy.m_aabbMax - proxy.m_aabbMin) / 2) * m_prediction);
    for (int i = 0; i < 3; ++i)
      if (delta[i] < 0) velocity[i] = -velocity[i];
    if (set.update(proxy.leaf, volume, velocity, kRestingMargin)) m_needcleanup = true;
  } else {
    set.update(proxy.leaf, volume);
    m_needcleanup = true;
  }
  proxy.m_aabbMin = aabbMin;
  proxy.m_aabbMax = aabbMax;
}

}  // namespace physics_detail
}  // namespace eng
