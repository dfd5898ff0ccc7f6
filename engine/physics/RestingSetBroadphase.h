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

#include <cstdint>

namespace eng {
namespace physics_detail {

/// A static collision object's bounds as the resting tree last took them,
/// kept with the caller's own per-collider data: a crowd's bone colliders all
/// move every step, and most steps each stays inside its leaf, which this
/// tells without reading the shape, the proxy or the leaf.
class StaticBounds {
 public:
  /// Takes `co`'s shape sizes and proxy; call once it is in the world, with
  /// the shape's size settled. Objects outside the resting tree, or with a
  /// shape other than a box, sphere or capsule, keep Bullet's own path.
  void Adopt(const btCollisionObject& co);
  /// The bounds Bullet's per-object update computes for `co` at its current
  /// transform (its shape's box grown by the contact threshold), bit for bit.
  void Compute(const btCollisionObject& co, btVector3& aabbMin, btVector3& aabbMax) const;

 private:
  friend class RestingSetBroadphase;
  enum class Kind : uint8_t { Other, Turned, Round };
  Kind kind_ = Kind::Other;
  btDbvtProxy* proxy_ = nullptr;  // set while the proxy rests in the resting tree
  btVector3 half_{0, 0, 0};       // box or capsule: the half extents the shape's box turns; sphere: its margin
  btDbvtVolume leaf_;             // the leaf's volume, as last re-filed
  btVector3 min_{0, 0, 0};        // the lower corner of the bounds last given, which setAabb stretches from
};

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
  /// What btCollisionWorld::updateSingleAabb does for a static collision
  /// object that moved: the same bounds, handed to setAabb only when they
  /// leave the object's leaf (the only case in which setAabb changes the
  /// tree), so the tree changes exactly as it would have. The proxy's own
  /// copy of the bounds (read only by getAabb) is then as of the last move
  /// out of a leaf.
  void Follow(StaticBounds& bounds, btCollisionObject& co, btDispatcher* dispatcher) {
    btVector3 aabbMin, aabbMax;
    Follow(bounds, co, dispatcher, aabbMin, aabbMax);
  }
  /// The same, handing back the bounds it worked out.
  void Follow(StaticBounds& bounds, btCollisionObject& co, btDispatcher* dispatcher, btVector3& aabbMin,
              btVector3& aabbMax);

 private:
  static bool Rests(const btBroadphaseProxy& proxy);
  void MoveToRestingSet(btDbvtProxy& proxy);
};

}  // namespace physics_detail
}  // namespace eng
