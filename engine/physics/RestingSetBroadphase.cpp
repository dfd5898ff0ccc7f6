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
// A moving static collider's leaf is re-filed (a walk through its tree) only
// when its bounds leave it; so the leaf is this much larger than the bounds
// all round, for a bone swinging within a stride,
constexpr btScalar kRestingMargin = 0.25f;
// and stretched ahead of the last step's motion by this many steps of it, at
// most kMaxStretch: a zombie walking in re-files its leaves about every 20 steps.
constexpr btScalar kStretchSteps = 20;
constexpr btScalar kMaxStretch = 1;
}  // namespace

RestingSetBroadphase::RestingSetBroadphase() { m_deferedcollide = true; }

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
  // Larger leaves only make more candidate pairs and ray candidates, which
  // the exact tests after the broad phase then drop.
  btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
  btDbvt& set = m_sets[FIXED_SET];
  if (proxy.leaf->volume.Contain(volume)) {  // most steps: still inside its leaf
    proxy.m_aabbMin = aabbMin;
    proxy.m_aabbMax = aabbMax;
    return;
  }
  if (Intersect(proxy.leaf->volume, volume)) {
    btVector3 stretch = (aabbMin - proxy.m_aabbMin) * kStretchSteps;
    for (int i = 0; i < 3; ++i) stretch[i] = btClamped(stretch[i], -kMaxStretch, kMaxStretch);
    if (set.update(proxy.leaf, volume, stretch, kRestingMargin)) m_needcleanup = true;
  } else {  // moved right out of its leaf (put somewhere else): no stretch
    set.update(proxy.leaf, volume);
    m_needcleanup = true;
  }
  proxy.m_aabbMin = aabbMin;
  proxy.m_aabbMax = aabbMax;
}

void StaticBounds::Adopt(const btCollisionObject& co) {
  kind_ = Kind::Other;
  proxy_ = nullptr;
  auto* proxy = static_cast<btDbvtProxy*>(const_cast<btBroadphaseProxy*>(co.getBroadphaseHandle()));
  const btCollisionShape* shape = co.getCollisionShape();
  if (!proxy || !shape || proxy->stage != btDbvtBroadphase::STAGECOUNT || !co.isStaticObject()) return;
  // The same sums, in the same order, as the shapes' own getAabb.
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(*shape);
      const btScalar m = box.getMargin();
      half_ = box.getHalfExtentsWithoutMargin() + btVector3(m, m, m);
      kind_ = Kind::Turned;
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(*shape);
      const btScalar r = capsule.getRadius();
      half_ = btVector3(r, r, r);
      half_[capsule.getUpAxis()] = r + capsule.getHalfHeight();
      kind_ = Kind::Turned;
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const btScalar m = shape->getMargin();
      half_ = btVector3(m, m, m);
      kind_ = Kind::Round;
      break;
    }
    default: return;
  }
  proxy_ = proxy;
  leaf_ = proxy->leaf->volume;
  min_ = proxy->m_aabbMin;
}

void StaticBounds::Compute(const btCollisionObject& co, btVector3& aabbMin, btVector3& aabbMax) const {
  const btTransform& t = co.getWorldTransform();
  if (kind_ == Kind::Other) {
    co.getCollisionShape()->getAabb(t, aabbMin, aabbMax);
  } else {
    btVector3 extent = half_;
    if (kind_ == Kind::Turned) {
      const btMatrix3x3 abs = t.getBasis().absolute();
      extent = half_.dot3(abs[0], abs[1], abs[2]);
    }
    aabbMin = t.getOrigin() - extent;
    aabbMax = t.getOrigin() + extent;
  }
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  aabbMin -= threshold;
  aabbMax += threshold;
}

void RestingSetBroadphase::Follow(StaticBounds& bounds, btCollisionObject& co, btDispatcher* dispatcher,
                                  btVector3& aabbMin, btVector3& aabbMax) {
  bounds.Compute(co, aabbMin, aabbMax);
  btDbvtProxy* proxy = bounds.proxy_;
  if (!proxy) {
    setAabb(co.getBroadphaseHandle(), aabbMin, aabbMax, dispatcher);
    return;
  }
  if (bounds.leaf_.Contain(btDbvtVolume::FromMM(aabbMin, aabbMax))) {  // setAabb would only note the bounds
    bounds.min_ = aabbMin;
    return;
  }
  proxy->m_aabbMin = bounds.min_;  // what setAabb stretches the leaf from
  RestingSetBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
  bounds.leaf_ = proxy->leaf->volume;
  bounds.min_ = aabbMin;
}

}  // namespace physics_detail
}  // namespace eng
