#pragma once
// Bullet's two-tree broad phase, with static colliders kept in its resting
// tree even while code moves them. Engine-internal: physics sources only.
//
// Bullet pairs the moving tree with itself and with the resting tree once per
// step, but never the resting tree with itself. A static collider whose bounds
// change (a walking zombie's body-less bone colliders, every step) would
// normally be moved into the moving tree, where it is paired with every other
// moving leaf it overlaps: a crowd's parts with each other and with the
// ground, only for the filter to throw every such pair away (static colliders
// pair with dynamic bodies only). Kept in the resting tree, a static collider
// is still met by every dynamic body (the moving tree's pass over the resting
// tree), by rays and by overlap tests, at a cost that grows with the crowd,
// not with its square.
#include <btBulletDynamicsCommon.h>

namespace eng {
namespace physics_detail {

class RestingSetBroadphase : public btDbvtBroadphase {
 public:
  /// As Bullet's, with deferred pairing (the only mode this class supports).
  RestingSetBroadphase();

  /// Bullet's proxy; a static collision object's goes straight to the resting tree.
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  /// New bounds; a static collision object's leaf moves within the resting tree.
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;

 private:
  static bool Rests(const btBroadphaseProxy& proxy);
  void MoveToRestingSet(btDbvtProxy& proxy);
};

}  // namespace physics_detail
}  // namespace eng
