#pragma once
// The simulation state behind PhysicsWorld. Engine-internal: only the
// physics sources include it (it brings in Bullet).
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RestingSetBroadphase.h"
#include "engine/physics/RigidBody.h"

namespace eng {
namespace physics_detail {

/// A world pose as the physics reads it (position, rotation, scale).
struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1};
  bool operator==(const Pose&) const = default;
};
/// The object's world pose in one walk up its parents.
Pose WorldPose(const Object& o);

/// World poses shared down hierarchies: an object's pose is its parent's
/// (remembered until any pose anywhere changes) composed with its own local
/// one, so a crowd's bones do not each walk up through their zombie again.
/// Under a non-uniform scale it falls back to the walk. Physics only.
class PoseCache {
 public:
  /// The same answer for the same poses, whether remembered or not.
  Pose Of(const Object& o);

 private:
  struct Slot {
    HandleId object;
    uint64_t revision = 0;
    bool uniform = false;  // every scale from here up is the same on all axes
    Pose pose;
  };
  const Slot& Lookup(const Object& o);
  Slot slots_[512];
};

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

struct ObjectEntry;
struct BodyEntry;
struct GroupEntry;

/// What a Bullet collision object's user pointer names.
struct Record {
  enum Kind : uint8_t { kCollider, kBody };
  explicit Record(Kind k) : kind(k) {}
  Kind kind;
  ObjectEntry* home = nullptr;
};

struct alignas(64) ColliderEntry : Record {
  ColliderEntry() : Record(kCollider) {}
  // What every step reads (the edit check, then the pose sync) first, in
  // three cache lines: a crowd's bone colliders are all read every step.
  Collider* collider = nullptr;
  std::unique_ptr<btCollisionObject> object;    // set when the collider stands alone (no body)
  StaticBounds bounds;                          // the stand-alone object's, as the broad phase last took them
  btVector3 offset{0, 0, 0};  // the shape's centre in its object's frame, world units (shapes are never turned)
  ColliderShapeDesc desc;                       // what the shape was built from
  std::unique_ptr<btCollisionShape> shape;      // null when the collider cannot be built
  std::vector<float> heights;                   // height samples the height-field shape reads
  BodyEntry* body = nullptr;                    // set when part of a body's compound
  int child = -1;                               // index in that compound
  // Shape sizes in world units, for the ray tests.
  Vec3 half{0};
  float radius = 0;
  float halfSegment = 0;
  bool listedTrigger = false;
  std::vector<ColliderEntry*> inside;  // trigger only: colliders overlapping after the last step, sorted
};

/// Body settings as last applied to the simulation.
struct BodySettings {
  float mass = 1, drag = 0, angularDrag = 0;
  bool useGravity = true, kinematic = false, freezeRotation = false, continuous = false;
  bool operator==(const BodySettings&) const = default;
};

struct JointEntry {
  Joint* joint = nullptr;
  std::unique_ptr<btConeTwistConstraint> constraint;
  BodyEntry* a = nullptr;  // connected (parent) body
  BodyEntry* b = nullptr;  // the joint's own body
  size_t index = 0;        // position in Impl::joints
  // The bone's pose relative to its parent bone's object when the joint
  // became active (a template's layout), used as the rest pose.
  const Object* restParent = nullptr;
  btTransform rest = btTransform::getIdentity();
};

struct BodyEntry : Record {
  BodyEntry() : Record(kBody) {}
  RigidBody* body = nullptr;
  std::unique_ptr<btRigidBody> rb;  // kept across rebuilds so velocity survives
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<ColliderEntry*> children;  // compound order
  Vec3 com{0};                           // centre of mass in the object's frame (world units)
  BodySettings applied;
  bool inWorld = false;
  bool warnedMass = false;
  Vec3 force{0};                                 // to act over the next step
  std::vector<std::pair<Vec3, Vec3>> forcesAt;   // (force, world point) for the next step
  std::vector<JointEntry*> joints;               // constraints touching this body
  int depth = 0;                                 // hierarchy depth, for parent-first write-back
};

struct ObjectEntry {
  Object* object = nullptr;
  std::unique_ptr<BodyEntry> body;
  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  Pose pose;  // the pose the simulation last took from (or wrote to) the object
  GroupEntry* group = nullptr;  // set while the entry is synced on demand with its group (GroupColliders)
  bool built = false;
  bool dirty = false;
  size_t builtIndex = 0;
};

/// A hierarchy declared with PhysicsWorld::GroupColliders: its members (the
/// built entries below the root whose colliders all stand alone) are synced
/// together, and only when something could meet them.
struct GroupEntry {
  HandleId root;
  float radius = 0;                   // in the root's units: world units times its largest scale axis
  std::vector<ObjectEntry*> members;  // in the order they joined
  uint64_t syncedRevision = ~uint64_t{0};  // the pose revision the members were last synced at
  uint64_t boxRevision = ~uint64_t{0};     // the pose revision `lo` and `hi` were worked out at
  btVector3 lo{0, 0, 0}, hi{0, 0, 0};      // the box the members' bounds keep inside, world axes
  // False once a member was found outside the box, or the root went while
  // members stayed: the members are then synced at every step like any other.
  bool trusted = true;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  using ObjectEntry = physics_detail::ObjectEntry;
  using ColliderEntry = physics_detail::ColliderEntry;
  using BodyEntry = physics_detail::BodyEntry;
  using JointEntry = physics_detail::JointEntry;
  using GroupEntry = physics_detail::GroupEntry;

  Impl();
  ~Impl();

  // Membership.
  ObjectEntry& EntryFor(Object& o);
  void EraseIfEmpty(ObjectEntry& oe);
  void MarkDirty(ObjectEntry& oe);
  void Build(ObjectEntry& oe);
  void BuildBody(ObjectEntry& oe, std::vector<ColliderEntry*>& parts);
  void Teardown(ObjectEntry& oe);
  void BuildDirty();
  void EnsureBuilt(BodyEntry& be);
  void Disconnect(JointEntry& je);
  void ForgetOverlaps(ColliderEntry& ce);

  // Sync points.
  void PrepareQuery();
  void SyncEdits();  // and poses, for a step
  void SyncPoses(bool force);
  /// Takes the object's current pose. Given a group, false when some collider's
  /// bounds are outside the group's box (the pose is taken all the same).
  bool SyncObject(ObjectEntry& oe, const GroupEntry* within = nullptr);
  bool Edited(ObjectEntry& oe);

  // Collider groups: members are synced only where something could meet them.
  static bool Lazy(const ObjectEntry& oe) { return oe.group && oe.group->trusted; }
  /// False for a member of a group not synced at the current pose revision:
  /// its simulation state is out of date, and it lies outside whatever the
  /// caller asked about (groups that could touch that were synced first).
  static bool Current(const ColliderEntry& ce);
  void JoinGroup(ObjectEntry& oe, GroupEntry* group = nullptr);
  void LeaveGroup(ObjectEntry& oe);
  void Untrust(GroupEntry& g, const std::string& why);
  /// Brings entries left behind by their group up to date now (edited ones are rebuilt).
  void CatchUp(const std::vector<ObjectEntry*>& entries);
  void CheckGroups();
  void CheckMembership();
  bool GroupBox(GroupEntry& g);
  void SyncGroup(GroupEntry& g);
  void SyncAllGroups();
  void SyncGroupsNear(const btVector3& lo, const btVector3& hi);
  void SyncGroupsOnRay(Vec3 origin, Vec3 dir, float length);
  bool AnyBodyAwake();
  void RefreshDynamicBodies();
  void PlaceBody(BodyEntry& be, const physics_detail::Pose& pose, bool teleport);
  void ConnectJoints();
  void ApplyForces();
  void WriteBack();
  void RunTriggers();

  // Queries.
  bool RayHitEntry(const ColliderEntry& ce, const btTransform& xf, Vec3 origin, Vec3 dir, float length, float& t,
                   Vec3& normal) const;
  void RayCollect(Vec3 origin, Vec3 dir, float length, uint32_t mask, std::vector<RayHit>& out) const;
  ColliderEntry* Resolve(const btCollisionObject* co, int childIndex) const;

  physics_detail::BodySettings ReadSettings(BodyEntry& be);
  physics_detail::Pose PoseOf(const Object& o) { return poses.Of(o); }
  void WarnOnce(const std::string& key, const std::string& text);

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<physics_detail::RestingSetBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
  btVector3 gravity{0, -9.81f, 0};

  std::unordered_map<const Object*, std::unique_ptr<ObjectEntry>> objects;
  std::vector<ObjectEntry*> dirty;
  std::vector<ObjectEntry*> built;
  std::vector<std::unique_ptr<JointEntry>> joints;
  std::vector<ColliderEntry*> triggers;
  std::vector<ColliderEntry*> watchers;   // colliders whose `inside` set is not empty
  std::vector<BodyEntry*> dynamicBodies;  // in the world and not kinematic, parents first
  bool dynamicBodiesChanged = false;
  bool forcesPending = false;  // a body was given a force since the last step
  bool jointsPending = false;
  size_t colliderCount = 0, bodyCount = 0, connectedJoints = 0;
  uint64_t syncedRevision = ~uint64_t{0};
  std::unordered_set<std::string> warned;
  physics_detail::PoseCache poses;
  std::vector<std::unique_ptr<GroupEntry>> groups;  // in the order they were declared
  std::unordered_map<uint64_t, GroupEntry*> groupByRoot;  // by the root's handle key
  World* groupWorld = nullptr;       // the world the groups' objects live in
  uint64_t checkedStructure = 0;     // its structure version when membership was last checked
};

}  // namespace eng
