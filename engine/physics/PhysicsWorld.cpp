#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Terrain.h"

namespace eng {

using namespace physics_detail;

namespace physics_detail {

Pose WorldPose(const Object& o) {
  Pose p{o.LocalPosition(), o.LocalRotation(), o.LocalScale()};
  for (const Object* a = o.Parent(); a; a = a->Parent()) {
    const Quat r = a->LocalRotation();
    p.position = a->LocalPosition() + r * (a->LocalScale() * p.position);
    p.rotation = r * p.rotation;
    p.scale *= a->LocalScale();
  }
  return p;
}

namespace {
bool Uniform(Vec3 s) { return s.x == s.y && s.y == s.z; }
}  // namespace

const PoseCache::Slot& PoseCache::Lookup(const Object& o) {
  const HandleId id = o.Handle();
  Slot& slot = slots_[(id.index * 2654435761u) % std::size(slots_)];
  const uint64_t now = Object::PoseRevision();
  if (slot.object == id && slot.revision == now) return slot;
  Slot fresh;
  fresh.object = id;
  fresh.revision = now;
  const Object* parent = o.Parent();
  if (!parent) {
    fresh.pose = Pose{o.LocalPosition(), o.LocalRotation(), o.LocalScale()};
    fresh.uniform = Uniform(o.LocalScale());
  } else {
    const Slot& up = Lookup(*parent);  // may reuse this slot: copy what is needed first
    if (up.uniform) {
      const Pose& a = up.pose;
      fresh.pose.position = a.position + a.rotation * (a.scale * o.LocalPosition());
      fresh.pose.rotation = a.rotation * o.LocalRotation();
      fresh.pose.scale = a.scale * o.LocalScale();
      fresh.uniform = Uniform(o.LocalScale());
    } else {
      fresh.pose = WorldPose(o);
      fresh.uniform = false;
    }
  }
  slot = fresh;
  return slot;
}

Pose PoseCache::Of(const Object& o) { return Lookup(o).pose; }

}  // namespace physics_detail

namespace {

constexpr float kFriction = 0.8f;
constexpr float kMinSize = 0.001f;
constexpr float kShapelessRadius = 0.1f;  // inertia of a body without colliders

float Size(float v) { return std::isfinite(v) && v > kMinSize ? v : kMinSize; }
Vec3 Finite(Vec3 v) { return IsFinite(v) ? v : Vec3(0); }
// A sum is finite only when every term is (huge values overflowing count as faults too).
bool PoseFinite(const Pose& p) {
  const Vec3 a = p.position + p.scale;
  const Quat& q = p.rotation;
  return std::isfinite(a.x + a.y + a.z + q.x + q.y + q.z + q.w);
}
bool Finite(const btTransform& t) {
  const btVector3& o = t.getOrigin();
  const btQuaternion q = t.getRotation();
  return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) && std::isfinite(q.x()) &&
         std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w());
}
bool Finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

double Volume(const ColliderEntry& ce) {
  switch (ce.desc.kind) {
    case ColliderShapeDesc::Kind::Box: return 8.0 * ce.half.x * ce.half.y * ce.half.z;
    case ColliderShapeDesc::Kind::Sphere: return 4.18879 * ce.radius * ce.radius * ce.radius;
    case ColliderShapeDesc::Kind::Capsule:
      return 3.14159 * ce.radius * ce.radius * (2.0 * ce.halfSegment) + 4.18879 * ce.radius * ce.radius * ce.radius;
    case ColliderShapeDesc::Kind::HeightField: return 0;
  }
  return 0;
}

// The shape's frame relative to its object: only ever moved, never turned.
btTransform ShapeFrame(const ColliderEntry& ce) { return btTransform(btQuaternion::getIdentity(), ce.offset); }

// Builds the Bullet shape and its offset from the object, in world units.
bool BuildShape(ColliderEntry& ce, const Pose& pose) {
  const ColliderShapeDesc& d = ce.desc;
  const Vec3 s = glm::abs(pose.scale);
  ce.offset = ToBt(Finite(d.center * s));
  switch (d.kind) {
    case ColliderShapeDesc::Kind::Box: {
      ce.half = Vec3(Size(d.size.x * s.x), Size(d.size.y * s.y), Size(d.size.z * s.z)) * 0.5f;
      auto box = std::make_unique<btBoxShape>(ToBt(ce.half));
      // The default margin rounds corners by 4 cm; keep it well inside small boxes.
      box->setMargin(std::min(0.04f, 0.2f * std::min({ce.half.x, ce.half.y, ce.half.z})));
      ce.shape = std::move(box);
      return true;
    }
    case ColliderShapeDesc::Kind::Sphere:
      ce.radius = Size(d.radius * std::max({s.x, s.y, s.z}));
      ce.shape = std::make_unique<btSphereShape>(ce.radius);
      return true;
    case ColliderShapeDesc::Kind::Capsule: {
      ce.radius = Size(d.radius * std::max(s.x, s.z));
      const float length = std::max(Size(d.height * s.y), 2 * ce.radius);
      ce.halfSegment = 0.5f * (length - 2 * ce.radius);
      ce.shape = std::make_unique<btCapsuleShape>(ce.radius, 2 * ce.halfSegment);
      return true;
    }
    case ColliderShapeDesc::Kind::HeightField: {
      const Terrain* t = d.terrain;
      if (!t || !t->Valid()) return false;
      const int sx = t->samplesX, sz = t->samplesZ;
      ce.heights.resize(static_cast<size_t>(sx) * sz);
      float lo = 1e30f, hi = -1e30f;
      for (int z = 0; z < sz; ++z)
        for (int x = 0; x < sx; ++x) {
          const float h = t->Sample(x, z);
          ce.heights[static_cast<size_t>(z) * sx + x] = h;
          lo = std::min(lo, h);
          hi = std::max(hi, h);
        }
      if (hi - lo < 0.01f) lo -= 0.005f, hi += 0.005f;  // a flat grid still needs a height range
      auto field = std::make_unique<btHeightfieldTerrainShape>(sx, sz, ce.heights.data(), lo, hi, 1, false);
      field->setLocalScaling(btVector3(t->cellSize, 1, t->cellSize));
      field->buildAccelerator();
      ce.shape = std::move(field);
      // Bullet centres the grid on its bounds; sample (0, 0) must land on the terrain origin.
      const Vec3 mid = Finite(t->origin) + Vec3(0.5f * t->SizeX(), 0.5f * (lo + hi), 0.5f * t->SizeZ());
      ce.offset = ToBt(mid);
      return true;
    }
  }
  return false;
}

btTransform StandaloneTransform(const ColliderEntry& ce, const Pose& pose) {
  if (ce.desc.kind == ColliderShapeDesc::Kind::HeightField)
    return btTransform(btQuaternion::getIdentity(), ToBt(pose.position)) * ShapeFrame(ce);
  // The shape frame is only offset (BuildShape): the object's basis times an
  // identity basis is the object's basis, so only the offset is carried.
  const btTransform object = ToBt(pose.position, pose.rotation);
  return btTransform(object.getBasis(), object(ce.offset));
}

// ---- ray tests against the primitive shapes, in double precision so long
// rays far from the origin stay exact to well under a millimetre.

using D3 = glm::dvec3;

bool RaySphere(const D3& o, const D3& d, double r, double& t, D3& n) {
  const double t0 = -glm::dot(o, d);
  const D3 closest = o + d * t0;
  const double miss = glm::dot(closest, closest);
  if (glm::dot(o, o) <= r * r || miss > r * r) return false;  // inside, or passes by
  t = t0 - std::sqrt(r * r - miss);
  if (t < 0) return false;
  n = (o + d * t) / r;
  return true;
}

bool RayBox(const D3& o, const D3& d, const D3& h, double& t, D3& n) {
  double tmin = -1e300, tmax = 1e300;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12) {
      if (std::abs(o[i]) > h[i]) return false;
      continue;
    }
    double a = (-h[i] - o[i]) / d[i], b = (h[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    if (a > tmin) tmin = a, axis = i;
    tmax = std::min(tmax, b);
  }
  if (axis < 0 || tmin > tmax || tmin < 0) return false;  // tmin < 0: the origin is inside
  t = tmin;
  n = D3(0);
  n[axis] = d[axis] > 0 ? -1 : 1;
  return true;
}

bool RayCapsule(const D3& o, const D3& d, double r, double a, double& t, D3& n) {
  const D3 nearest(0, std::clamp(o.y, -a, a), 0);
  if (glm::dot(o - nearest, o - nearest) <= r * r) return false;  // inside
  bool hit = false;
  // Side of the cylinder between the caps.
  const double A = d.x * d.x + d.z * d.z;
  if (A > 1e-12) {
    const double B = o.x * d.x + o.z * d.z, C = o.x * o.x + o.z * o.z - r * r;
    const double disc = B * B - A * C;
    if (disc >= 0) {
      const double s = (-B - std::sqrt(disc)) / A;
      const double y = o.y + d.y * s;
      if (s >= 0 && y >= -a && y <= a) {
        t = s, hit = true;
        n = D3(o.x + d.x * s, 0, o.z + d.z * s) / r;
      }
    }
  }
  // The end caps: the first entry into the union is the nearest of the parts'.
  for (double cy : {-a, a}) {
    double s;
    D3 cn;
    if (RaySphere(o - D3(0, cy, 0), d, r, s, cn) && (!hit || s < t)) t = s, n = cn, hit = true;
  }
  return hit;
}

struct CandidateRay : btBroadphaseRayCallback {
  explicit CandidateRay(std::vector<const btCollisionObject*>& out) : out(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::vector<const btCollisionObject*>& out;
};

// Collects colliders overlapping a query object, resolving compound children.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  OverlapCollector(const PhysicsWorld::Impl& m, const btCollisionObject* self, uint32_t mask,
                   std::vector<ColliderEntry*>& out)
      : m(m), self(self), mask(mask), out(out) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* co = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (co == self) return false;
    auto* r = static_cast<const Record*>(co->getUserPointer());
    if (!r || !r->home) return false;
    if (r->kind == Record::kBody && static_cast<const BodyEntry*>(r)->children.empty()) return false;
    if (r->kind == Record::kCollider && !PhysicsWorld::Impl::Current(*static_cast<const ColliderEntry*>(r))) return false;
    return (mask >> r->home->object->Layer()) & 1u;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                           const btCollisionObjectWrapper* w1, int, int i1) override {
    if (cp.getDistance() > 0) return 0;
    const bool firstIsSelf = w0->getCollisionObject() == self;
    const btCollisionObjectWrapper* w = firstIsSelf ? w1 : w0;
    int index = firstIsSelf ? i1 : i0;
    if (index < 0) index = w->m_index;
    if (ColliderEntry* ce = m.Resolve(w->getCollisionObject(), index)) out.push_back(ce);
    return 0;
  }
  const PhysicsWorld::Impl& m;
  const btCollisionObject* self;
  uint32_t mask;
  std::vector<ColliderEntry*>& out;
};

}  // namespace

// ---- the module ------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  // Pairs are found once per step over the trees instead of per moved proxy,
  // and walking static colliders stay out of the moving tree (see the class).
  broadphase = std::make_unique<RestingSetBroadphase>();
  // Bounds are stretched ahead of motion so a steady walk rarely re-inserts its tree leaf.
  broadphase->m_prediction = 1;
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  dynamics->setGravity(gravity);
  // Static colliders are updated one by one when their objects move.
  dynamics->setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  for (auto& j : joints) Disconnect(*j);
  std::vector<ObjectEntry*> all(built.begin(), built.end());
  for (ObjectEntry* oe : all) Teardown(*oe);
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(World& world) {
  if (PhysicsWorld* p = world.GetModule<PhysicsWorld>()) return *p;
  return world.AddModule(std::make_unique<PhysicsWorld>());
}

Vec3 PhysicsWorld::Gravity() const { return FromBt(impl_->gravity); }

void PhysicsWorld::SetGravity(Vec3 g) {
  if (!IsFinite(g)) {
    impl_->WarnOnce("gravity", "PhysicsWorld: non-finite gravity refused");
    return;
  }
  Impl& m = *impl_;
  m.gravity = ToBt(g);
  m.dynamics->setGravity(m.gravity);
  // Bullet only updates awake bodies; sleeping ones must not keep the old pull.
  for (ObjectEntry* oe : m.built)
    if (BodyEntry* be = oe->body.get(); be && be->inWorld && be->applied.useGravity && !be->applied.kinematic)
      be->rb->setGravity(m.gravity);
}

size_t PhysicsWorld::ColliderCount() const { return impl_->colliderCount; }
size_t PhysicsWorld::BodyCount() const { return impl_->bodyCount; }
size_t PhysicsWorld::JointCount() const { return impl_->connectedJoints; }

void PhysicsWorld::Impl::WarnOnce(const std::string& key, const std::string& text) {
  if (warned.insert(key).second) Log::Warning(text);
}

// ---- membership --------------------------------------------------------------

PhysicsWorld::Impl::ObjectEntry& PhysicsWorld::Impl::EntryFor(Object& o) {
  auto [it, fresh] = objects.try_emplace(&o);
  if (fresh) {
    it->second = std::make_unique<ObjectEntry>();
    it->second->object = &o;
  }
  return *it->second;
}

void PhysicsWorld::Impl::EraseIfEmpty(ObjectEntry& oe) {
  if (oe.body || !oe.colliders.empty()) return;
  Teardown(oe);
  std::erase(dirty, &oe);
  objects.erase(oe.object);
}

void PhysicsWorld::Impl::MarkDirty(ObjectEntry& oe) {
  if (oe.dirty) return;
  oe.dirty = true;
  dirty.push_back(&oe);
}

void PhysicsWorld::Impl::BuildDirty() {
  while (!dirty.empty()) {
    std::vector<ObjectEntry*> list;
    list.swap(dirty);
    for (ObjectEntry* oe : list)
      if (oe->dirty) Build(*oe);
  }
}

void PhysicsWorld::Impl::EnsureBuilt(BodyEntry& be) {
  // Settings changed since the last step count at once for pushes made now.
  if (be.home->dirty || !be.home->built || !(ReadSettings(be) == be.applied)) Build(*be.home);
}

void PhysicsWorld::Impl::Build(ObjectEntry& oe) {
  Teardown(oe);
  oe.dirty = false;
  Pose pose = PoseOf(*oe.object);
  if (!PoseFinite(pose)) {
    WarnOnce("pose", "PhysicsWorld: object '" + oe.object->Name() + "' has a non-finite pose; placed at the origin");
    pose = Pose{};
  }
  oe.pose = pose;
  std::vector<ColliderEntry*> parts;
  for (auto& up : oe.colliders) {
    ColliderEntry& ce = *up;
    ce.desc = ce.collider->Describe();
    const bool field = ce.desc.kind == ColliderShapeDesc::Kind::HeightField;
    const bool trigger = ce.desc.trigger && !field;
    if (!trigger && !ce.inside.empty()) {  // no longer a trigger: nothing is inside it
      ce.inside.clear();
      std::erase(watchers, &ce);
    }
    if (!BuildShape(ce, pose)) {
      WarnOnce("terrain:" + oe.object->Name(),
               "HeightFieldCollider on '" + oe.object->Name() + "' has no valid Terrain; it stops nothing");
      continue;
    }
    if (oe.body && !trigger && !field) {
      parts.push_back(&ce);
      continue;
    }
    ce.object = std::make_unique<btCollisionObject>();
    btCollisionObject& co = *ce.object;
    co.setCollisionShape(ce.shape.get());
    co.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    co.setUserPointer(static_cast<Record*>(&ce));
    co.setFriction(kFriction);
    co.setWorldTransform(StandaloneTransform(ce, pose));
    // Asleep like Bullet's own static bodies, so the per-step bounds update skips them.
    co.setActivationState(ISLAND_SLEEPING);
    if (trigger) {
      // Triggers only query (contact tests), so they make no broad-phase pairs at all.
      dynamics->addCollisionObject(&co, btBroadphaseProxy::SensorTrigger, 0);
      triggers.push_back(&ce);
      ce.listedTrigger = true;
    } else {
      dynamics->addCollisionObject(&co, btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    ce.bounds.Adopt(co);
  }
  if (oe.body) BuildBody(oe, parts);
  oe.built = true;
  oe.builtIndex = built.size();
  built.push_back(&oe);
  JoinGroup(oe);
}

BodySettings PhysicsWorld::Impl::ReadSettings(BodyEntry& be) {
  const RigidBody& b = *be.body;
  BodySettings s;
  s.mass = b.mass;
  if (!std::isfinite(s.mass) || s.mass <= 0) {
    if (!be.warnedMass) Log::Warning("RigidBody on '" + b.Owner().Name() + "': mass must be > 0; using 1 kg");
    be.warnedMass = true;
    s.mass = 1;
  }
  s.drag = std::isfinite(b.drag) && b.drag > 0 ? b.drag : 0;
  s.angularDrag = std::isfinite(b.angularDrag) && b.angularDrag > 0 ? b.angularDrag : 0;
  s.useGravity = b.useGravity;
  s.kinematic = b.isKinematic;
  s.freezeRotation = b.freezeRotation;
  s.continuous = b.continuousCollision;
  return s;
}

void PhysicsWorld::Impl::BuildBody(ObjectEntry& oe, std::vector<ColliderEntry*>& parts) {
  BodyEntry& be = *oe.body;
  const BodySettings s = ReadSettings(be);
  be.applied = s;
  // Mass is shared by volume; the centre of mass is where the parts' masses balance.
  const size_t n = parts.size();
  std::vector<double> share(n, n ? 1.0 / n : 0);
  double total = 0;
  for (ColliderEntry* ce : parts) total += Volume(*ce);
  if (total > 0)
    for (size_t i = 0; i < n; ++i) share[i] = Volume(*parts[i]) / total;
  btVector3 com(0, 0, 0);
  for (size_t i = 0; i < n; ++i) com += parts[i]->offset * btScalar(share[i]);
  btVector3 inertia(0, 0, 0);
  btCollisionShape* shape = nullptr;
  if (n) {
    be.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) {
      btTransform t = ShapeFrame(*parts[i]);
      t.setOrigin(t.getOrigin() - com);
      be.compound->addChildShape(t, parts[i]->shape.get());
      parts[i]->body = &be;
      parts[i]->child = static_cast<int>(i);
      // Each part's own inertia plus the parallel-axis term for its offset.
      const btScalar m = btScalar(s.mass * share[i]);
      btVector3 own;
      parts[i]->shape->calculateLocalInertia(m, own);
      const btVector3 d = t.getOrigin();
      inertia += own + m * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                                     d.x() * d.x() + d.y() * d.y());
    }
    shape = be.compound.get();
  } else {
    be.empty = std::make_unique<btEmptyShape>();
    inertia = btVector3(1, 1, 1) * (0.4f * s.mass * kShapelessRadius * kShapelessRadius);
    shape = be.empty.get();
  }
  be.children = parts;
  be.com = FromBt(com);
  if (s.freezeRotation) inertia.setZero();

  if (!be.rb) {
    btRigidBody::btRigidBodyConstructionInfo info(s.kinematic ? 0 : s.mass, nullptr, shape, inertia);
    info.m_friction = kFriction;
    be.rb = std::make_unique<btRigidBody>(info);
    be.rb->setUserPointer(static_cast<Record*>(&be));
    be.rb->setLinearVelocity(ToBt(be.body->velocity_));
    be.rb->setAngularVelocity(ToBt(be.body->angularVelocity_));
  } else {
    be.rb->setCollisionShape(shape);
  }
  btRigidBody& rb = *be.rb;
  rb.setMassProps(s.kinematic ? 0 : s.mass, s.kinematic ? btVector3(0, 0, 0) : inertia);
  // setMassProps marks massless bodies static; a kinematic body must stay
  // "moving" so Bullet derives its velocity from its motion each step.
  int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (s.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (!n) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  rb.setCollisionFlags(flags);
  rb.setAngularFactor(s.freezeRotation ? 0.0f : 1.0f);
  if (s.freezeRotation) rb.setAngularVelocity(btVector3(0, 0, 0));
  // Bullet scales velocity by (1 - d)^h per step; this d makes it exp(-drag * h).
  rb.setDamping(1 - std::exp(-s.drag), 1 - std::exp(-s.angularDrag));
  float smallest = kShapelessRadius;
  for (ColliderEntry* ce : parts) {
    const float r = ce->desc.kind == ColliderShapeDesc::Kind::Box ? std::min({ce->half.x, ce->half.y, ce->half.z})
                                                                   : ce->radius;
    smallest = std::min(smallest, r);
  }
  rb.setCcdMotionThreshold(s.continuous ? smallest : 0);
  rb.setCcdSweptSphereRadius(s.continuous ? 0.9f * smallest : 0);
  const bool gravityOn = s.useGravity && !s.kinematic;
  rb.setFlags(gravityOn ? rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.setCenterOfMassTransform(ToBt(oe.pose.position, oe.pose.rotation) * btTransform(btQuaternion::getIdentity(), com));
  if (s.kinematic) {
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0);
  }
  dynamics->addRigidBody(&rb);
  rb.setGravity(gravityOn ? gravity : btVector3(0, 0, 0));
  rb.updateInertiaTensor();
  be.inWorld = true;
  dynamicBodiesChanged = true;
}

void PhysicsWorld::Impl::Disconnect(JointEntry& je) {
  if (je.constraint) {
    dynamics->removeConstraint(je.constraint.get());
    je.constraint.reset();
    --connectedJoints;
  }
  if (je.a) std::erase(je.a->joints, &je);
  if (je.b) std::erase(je.b->joints, &je);
  je.a = je.b = nullptr;
}

void PhysicsWorld::Impl::Teardown(ObjectEntry& oe) {
  if (!oe.built) return;
  LeaveGroup(oe);
  if (BodyEntry* be = oe.body.get()) {
    while (!be->joints.empty()) Disconnect(*be->joints.back());
    if (be->inWorld) dynamics->removeRigidBody(be->rb.get());
    be->inWorld = false;
    if (be->rb) be->rb->setCollisionShape(nullptr);
    be->compound.reset();
    be->empty.reset();
    be->children.clear();
    dynamicBodiesChanged = true;
  }
  for (auto& ce : oe.colliders) {
    if (ce->object) dynamics->removeCollisionObject(ce->object.get());
    ce->object.reset();
    ce->bounds = {};
    if (ce->listedTrigger) std::erase(triggers, ce.get());
    ce->listedTrigger = false;
    ce->shape.reset();
    ce->heights.clear();
    ce->body = nullptr;
    ce->child = -1;
  }
  ObjectEntry* last = built.back();
  built[oe.builtIndex] = last;
  last->builtIndex = oe.builtIndex;
  built.pop_back();
  oe.built = false;
}

void PhysicsWorld::Impl::ForgetOverlaps(ColliderEntry& gone) {
  std::erase(watchers, &gone);
  for (ColliderEntry* w : watchers) std::erase(w->inside, &gone);
}

void PhysicsWorld::Add(Collider& c) {
  if (c.entry_.get()) return;
  Impl& m = *impl_;
  ObjectEntry& oe = m.EntryFor(c.Owner());
  auto ce = std::make_unique<ColliderEntry>();
  ce->collider = &c;
  ce->home = &oe;
  c.entry_.set(ce.get());
  oe.colliders.push_back(std::move(ce));
  ++m.colliderCount;
  m.MarkDirty(oe);
}

void PhysicsWorld::Remove(Collider& c) {
  ColliderEntry* ce = c.entry_.get();
  if (!ce) return;
  Impl& m = *impl_;
  c.entry_.set(nullptr);
  ObjectEntry& oe = *ce->home;
  m.Teardown(oe);  // the rest of the object is rebuilt at the next step or query
  m.ForgetOverlaps(*ce);
  std::erase_if(oe.colliders, [ce](const std::unique_ptr<ColliderEntry>& p) { return p.get() == ce; });
  --m.colliderCount;
  m.MarkDirty(oe);
  m.EraseIfEmpty(oe);
}

void PhysicsWorld::Add(RigidBody& b) {
  if (b.entry_.get()) return;
  Impl& m = *impl_;
  ObjectEntry& oe = m.EntryFor(b.Owner());
  if (oe.body) {
    m.WarnOnce("twobodies:" + b.Owner().Name(), "object '" + b.Owner().Name() + "' has two rigid bodies; the second is ignored");
    return;
  }
  m.Teardown(oe);
  oe.body = std::make_unique<BodyEntry>();
  oe.body->body = &b;
  oe.body->home = &oe;
  b.entry_.set(oe.body.get());
  ++m.bodyCount;
  m.MarkDirty(oe);
}

void PhysicsWorld::Remove(RigidBody& b) {
  BodyEntry* be = b.entry_.get();
  if (!be) return;
  Impl& m = *impl_;
  ObjectEntry& oe = *be->home;
  m.Teardown(oe);
  if (be->rb) {
    b.velocity_ = FromBt(be->rb->getLinearVelocity());
    b.angularVelocity_ = FromBt(be->rb->getAngularVelocity());
  }
  b.entry_.set(nullptr);
  oe.body.reset();
  --m.bodyCount;
  m.MarkDirty(oe);
  m.EraseIfEmpty(oe);
}

void PhysicsWorld::Add(Joint& j) {
  if (j.entry_.get()) return;
  Impl& m = *impl_;
  auto je = std::make_unique<JointEntry>();
  je->joint = &j;
  je->index = m.joints.size();
  if (RigidBody* parent = j.connectedBody.Get()) {
    // Copies are enabled with their template's layout, before code poses them.
    const Pose own = m.PoseOf(j.Owner()), other = m.PoseOf(parent->Owner());
    je->restParent = &parent->Owner();
    je->rest = ToBt(other.position, other.rotation).inverse() * ToBt(own.position, own.rotation);
  }
  j.entry_.set(je.get());
  m.joints.push_back(std::move(je));
}

void PhysicsWorld::Remove(Joint& j) {
  JointEntry* je = j.entry_.get();
  if (!je) return;
  Impl& m = *impl_;
  j.entry_.set(nullptr);
  m.Disconnect(*je);
  const size_t i = je->index;
  std::swap(m.joints[i], m.joints.back());
  m.joints[i]->index = i;
  m.joints.pop_back();
}

// ---- sync points ---------------------------------------------------------------

void PhysicsWorld::Impl::PrepareQuery() {
  BuildDirty();
  CheckMembership();
  SyncPoses(false);
}

void PhysicsWorld::Impl::SyncEdits() {
  // One pass over the objects for both: an edited object is rebuilt (from its
  // current pose) after it, every other one takes its current pose now.
  const bool moved = Object::PoseRevision() != syncedRevision;
  for (ObjectEntry* oe : built) {
    if (Lazy(*oe)) continue;  // edits and poses are taken when its group is synced
    if (Edited(*oe))
      MarkDirty(*oe);
    else if (moved)
      SyncObject(*oe);
  }
  BuildDirty();
  syncedRevision = Object::PoseRevision();
}

bool PhysicsWorld::Impl::Edited(ObjectEntry& oe) {
  for (auto& ce : oe.colliders)
    if (!(ce->collider->Describe() == ce->desc)) return true;
  return oe.body && !(ReadSettings(*oe.body) == oe.body->applied);
}

void PhysicsWorld::Impl::SyncPoses(bool force) {
  if (!force && Object::PoseRevision() == syncedRevision) return;
  for (ObjectEntry* oe : built)
    if (!Lazy(*oe)) SyncObject(*oe);
  BuildDirty();  // objects whose scale changed
  syncedRevision = Object::PoseRevision();
}

void PhysicsWorld::Impl::PlaceBody(BodyEntry& be, const Pose& pose, bool teleport) {
  btRigidBody& rb = *be.rb;
  const btTransform xf = ToBt(pose.position, pose.rotation) * btTransform(btQuaternion::getIdentity(), ToBt(be.com));
  if (be.applied.kinematic && !teleport) {
    rb.setWorldTransform(xf);  // Bullet derives the velocity from the last step's transform
  } else {
    rb.setCenterOfMassTransform(xf);
    rb.setInterpolationWorldTransform(xf);
    rb.activate(true);
  }
  dynamics->updateSingleAabb(&rb);
}

namespace {
bool Inside(const btVector3& lo, const btVector3& hi, const GroupEntry& g) {
  return lo.x() >= g.lo.x() && lo.y() >= g.lo.y() && lo.z() >= g.lo.z() && hi.x() <= g.hi.x() &&
         hi.y() <= g.hi.y() && hi.z() <= g.hi.z();
}
}  // namespace

bool PhysicsWorld::Impl::SyncObject(ObjectEntry& oe, const GroupEntry* within) {
  const Pose p = PoseOf(*oe.object);
  bool inside = true;
  if (p == oe.pose) {
    if (within)  // in place, but its group's root may have moved
      for (auto& ce : oe.colliders) {
        btVector3 lo, hi;
        ce->bounds.Compute(*ce->object, lo, hi);
        inside = inside && Inside(lo, hi, *within);
      }
    return inside;
  }
  if (!PoseFinite(p)) {
    WarnOnce("pose", "PhysicsWorld: object '" + oe.object->Name() + "' has a non-finite pose; physics keeps the last one");
    return true;
  }
  if (p.scale != oe.pose.scale) {
    MarkDirty(oe);  // shapes are rebuilt at the new size
    return true;
  }
  oe.pose = p;
  if (oe.body && oe.body->inWorld) PlaceBody(*oe.body, p, false);
  for (auto& ce : oe.colliders)
    if (ce->object) {
      ce->object->setWorldTransform(StandaloneTransform(*ce, p));
      btVector3 lo, hi;
      broadphase->Follow(ce->bounds, *ce->object, dispatcher.get(), lo, hi);
      if (within) inside = inside && Inside(lo, hi, *within);
    }
  return inside;
}

// ---- collider groups -----------------------------------------------------------
//
// A crowd's bone colliders move every frame, but most frames nothing can meet
// them: no ray or overlap comes near, no trigger volume reaches them and every
// body sleeps. A group's members are then left as they were (their Bullet
// objects and broad-phase leaves included) until a query, a trigger or an
// awake body could touch the box round the root; until then queries and
// trigger tests skip them (Current), which is exact, since they are inside a
// box that the query does not reach.

bool PhysicsWorld::Impl::Current(const ColliderEntry& ce) {
  const GroupEntry* g = ce.home ? ce.home->group : nullptr;
  return !g || !g->trusted || g->syncedRevision == Object::PoseRevision();
}

namespace {
// Only stand-alone solid colliders are grouped: a body or a trigger is synced every step.
bool Groupable(const ObjectEntry& oe) {
  if (oe.body || oe.colliders.empty()) return false;
  for (const auto& ce : oe.colliders)
    if (!ce->object || ce->listedTrigger || ce->desc.kind == ColliderShapeDesc::Kind::HeightField) return false;
  return true;
}
}  // namespace

void PhysicsWorld::Impl::JoinGroup(ObjectEntry& oe, GroupEntry* group) {
  if (oe.group || !oe.built || !Groupable(oe)) return;
  for (const Object* o = oe.object; o && !group; o = o->Parent())
    if (auto it = groupByRoot.find(o->Handle().Key()); it != groupByRoot.end()) group = it->second;
  if (!group || !group->trusted) return;
  // Its Bullet state is as of its last build or sync, which a group synced at
  // the current revision is too (entries are built from the current pose).
  oe.group = group;
  group->members.push_back(&oe);
}

void PhysicsWorld::Impl::LeaveGroup(ObjectEntry& oe) {
  if (!oe.group) return;
  std::erase(oe.group->members, &oe);
  oe.group = nullptr;
}

void PhysicsWorld::Impl::Untrust(GroupEntry& g, const std::string& why) {
  if (!g.trusted) return;
  g.trusted = false;
  WarnOnce("group:" + std::to_string(g.root.Key()), "PhysicsWorld: collider group " + why +
                                                       "; its colliders are synced at every step from now on");
  CatchUp(g.members);  // from here on they are synced like any other
}

void PhysicsWorld::Impl::CatchUp(const std::vector<ObjectEntry*>& entries) {
  for (ObjectEntry* m : entries) {
    if (Edited(*m))
      MarkDirty(*m);
    else
      SyncObject(*m);
  }
  BuildDirty();
}

void PhysicsWorld::Impl::CheckMembership() {
  // Only a change of the world's structure (a re-parenting among others) can
  // take a member out from under its root; it then leaves for the every-step sync.
  if (groups.empty() || !groupWorld || groupWorld->StructureVersion() == checkedStructure) return;
  checkedStructure = groupWorld->StructureVersion();
  std::vector<ObjectEntry*> left;
  for (auto& g : groups) {
    auto* root = static_cast<const Object*>(HandleTable::Resolve(g->root));
    for (ObjectEntry* m : g->members) {
      const Object* o = m->object;
      while (o && o != root) o = o->Parent();
      if (!o) left.push_back(m);
    }
  }
  for (ObjectEntry* m : left) LeaveGroup(*m);
  CatchUp(left);
}

void PhysicsWorld::Impl::CheckGroups() {
  CheckMembership();
  for (size_t i = 0; i < groups.size();) {
    GroupEntry& g = *groups[i];
    if (HandleTable::Resolve(g.root)) {
      ++i;
      continue;
    }
    if (!g.members.empty()) {
      Untrust(g, "lost its root while colliders below it stayed");
      ++i;
      continue;
    }
    groupByRoot.erase(g.root.Key());
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool PhysicsWorld::Impl::GroupBox(GroupEntry& g) {
  const uint64_t now = Object::PoseRevision();
  if (g.boxRevision == now) return true;
  auto* root = static_cast<const Object*>(HandleTable::Resolve(g.root));
  if (!root) return false;
  const Pose p = PoseOf(*root);
  const Vec3 s = glm::abs(p.scale);
  const float r = g.radius * std::max({s.x, s.y, s.z});
  if (!PoseFinite(p) || !std::isfinite(r)) return false;
  g.lo = ToBt(p.position - Vec3(r));
  g.hi = ToBt(p.position + Vec3(r));
  g.boxRevision = now;
  return true;
}

void PhysicsWorld::Impl::SyncGroup(GroupEntry& g) {
  const uint64_t now = Object::PoseRevision();
  if (!g.trusted || g.syncedRevision == now) return;
  if (!GroupBox(g)) {
    Untrust(g, "has a root without a usable pose");
    return;
  }
  g.syncedRevision = now;
  for (ObjectEntry* m : g.members) {
    if (Edited(*m)) {
      MarkDirty(*m);  // rebuilt from its current pose before anything reads it
      continue;
    }
    if (!SyncObject(*m, &g)) {
      Untrust(g, "on '" + m->object->Name() + "' reaches beyond its radius of " + std::to_string(g.radius));
      return;  // Untrust synced the rest
    }
  }
}

void PhysicsWorld::Impl::SyncAllGroups() {
  for (auto& g : groups) SyncGroup(*g);
  BuildDirty();
}

void PhysicsWorld::Impl::SyncGroupsNear(const btVector3& lo, const btVector3& hi) {
  for (auto& up : groups) {
    GroupEntry& g = *up;
    if (!g.trusted || g.members.empty() || g.syncedRevision == Object::PoseRevision()) continue;
    if (GroupBox(g) && (g.hi.x() < lo.x() || g.lo.x() > hi.x() || g.hi.y() < lo.y() || g.lo.y() > hi.y() ||
                        g.hi.z() < lo.z() || g.lo.z() > hi.z()))
      continue;  // apart
    SyncGroup(g);
  }
  BuildDirty();
}

void PhysicsWorld::Impl::SyncGroupsOnRay(Vec3 origin, Vec3 dir, float length) {
  for (auto& up : groups) {
    GroupEntry& g = *up;
    if (!g.trusted || g.members.empty() || g.syncedRevision == Object::PoseRevision()) continue;
    if (GroupBox(g)) {
      // The slab test, in double precision, padded a little against rounding.
      double t0 = 0, t1 = length;
      for (int i = 0; i < 3 && t0 <= t1; ++i) {
        const double o = origin[i], d = dir[i], a = g.lo[i] - 1e-3, b = g.hi[i] + 1e-3;
        if (std::abs(d) < 1e-12) {
          if (o < a || o > b) t0 = 1, t1 = 0;
          continue;
        }
        double u = (a - o) / d, v = (b - o) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
      }
      if (t0 > t1) continue;  // the ray passes by
    }
    SyncGroup(g);
  }
  BuildDirty();
}

bool PhysicsWorld::Impl::AnyBodyAwake() {
  RefreshDynamicBodies();
  // A body without a solid collider (a bullet: a trigger riding a body) has
  // an empty shape and meets nothing; its trigger is tested on its own.
  for (const BodyEntry* be : dynamicBodies)
    if (be->rb->isActive() && !be->children.empty()) return true;
  return false;
}

void PhysicsWorld::GroupColliders(Object& root, float radius) {
  Impl& m = *impl_;
  if (!std::isfinite(radius) || !(radius > 0)) {
    m.WarnOnce("groupradius", "PhysicsWorld: collider group on '" + root.Name() + "' refused: the radius must be finite and > 0");
    return;
  }
  m.groupWorld = &root.GetWorld();
  GroupEntry*& slot = m.groupByRoot[root.Handle().Key()];
  if (!slot) {
    m.groups.push_back(std::make_unique<GroupEntry>());
    slot = m.groups.back().get();
    slot->root = root.Handle();
  }
  GroupEntry& g = *slot;
  g.radius = radius;
  g.boxRevision = g.syncedRevision = ~uint64_t{0};
  // Colliders below that are already built join now; later ones when built.
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (auto it = m.objects.find(o); it != m.objects.end()) m.JoinGroup(*it->second, &g);
    stack.insert(stack.end(), o->Children().begin(), o->Children().end());
  }
}

bool PhysicsWorld::InGroup(const Collider& collider) const {
  const ColliderEntry* ce = collider.entry_.get();
  return ce && ce->home && Impl::Lazy(*ce->home);
}

void PhysicsWorld::Impl::ConnectJoints() {
  if (connectedJoints == joints.size()) return;
  for (auto& up : joints) {
    JointEntry& je = *up;
    if (je.constraint) continue;
    Joint& j = *je.joint;
    RigidBody* own = j.Owner().Get<RigidBody>();
    RigidBody* other = j.connectedBody.Get();
    BodyEntry* b = own ? own->entry_.get() : nullptr;
    BodyEntry* a = other ? other->entry_.get() : nullptr;
    if (!a || !b || a == b || !a->inWorld || !b->inWorld) continue;
    // Frame on the joint's own body: the anchor, with x along the twist axis.
    Vec3 x = SafeNormalize(j.axis);
    if (x == Vec3(0)) x = kUp;
    const Vec3 ref = std::abs(x.x) < 0.9f ? kRight : kForward;
    const Vec3 y = glm::normalize(ref - x * glm::dot(x, ref));
    const Vec3 z = glm::cross(x, y);
    const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    const Vec3 anchor = Finite(j.anchor * b->home->pose.scale) - b->com;
    const btTransform frameB(basis, ToBt(anchor));
    // The other frame is the same place seen from the parent in the rest
    // pose: the layout when the joint became active, else the pose now.
    const btTransform com = btTransform(btQuaternion::getIdentity(), ToBt(b->com));
    const btTransform frameA =
        je.restParent == a->home->object
            ? btTransform(btQuaternion::getIdentity(), ToBt(-a->com)) * je.rest * com * frameB
            : a->rb->getWorldTransform().inverse() * b->rb->getWorldTransform() * frameB;
    je.constraint = std::make_unique<btConeTwistConstraint>(*a->rb, *b->rb, frameA, frameB);
    auto limit = [](float degrees) { return glm::radians(std::isfinite(degrees) ? std::clamp(degrees, 0.0f, 170.0f) : 0.0f); };
    je.constraint->setLimit(limit(j.swing1), limit(j.swing2), limit(j.twist), 0.9f, 0.3f, 1.0f);
    dynamics->addConstraint(je.constraint.get(), true);
    je.a = a;
    je.b = b;
    a->joints.push_back(&je);
    b->joints.push_back(&je);
    a->rb->activate(true);
    b->rb->activate(true);
    ++connectedJoints;
  }
}

void PhysicsWorld::Impl::ApplyForces() {
  // Every entry is built by now, so with no force added since the last step
  // there is none to apply or clear: the walk over a crowd's entries is skipped.
  if (!forcesPending) return;
  forcesPending = false;
  for (ObjectEntry* oe : built) {
    BodyEntry* be = oe->body.get();
    if (!be || (be->force == Vec3(0) && be->forcesAt.empty())) continue;
    if (be->inWorld && !be->applied.kinematic) {
      btRigidBody& rb = *be->rb;
      rb.activate(true);
      rb.applyCentralForce(ToBt(be->force));
      for (auto& [f, at] : be->forcesAt) rb.applyForce(ToBt(f), ToBt(at) - rb.getCenterOfMassPosition());
    }
    be->force = Vec3(0);
    be->forcesAt.clear();
  }
}

void PhysicsWorld::Impl::RefreshDynamicBodies() {
  if (!dynamicBodiesChanged) return;
  dynamicBodies.clear();
  for (ObjectEntry* oe : built)
    if (BodyEntry* be = oe->body.get(); be && be->inWorld && !be->applied.kinematic) dynamicBodies.push_back(be);
  dynamicBodiesChanged = false;
}

void PhysicsWorld::Impl::WriteBack() {
  RefreshDynamicBodies();
  // Parents first: writing a parent moves its children's objects.
  for (BodyEntry* be : dynamicBodies) {
    be->depth = 0;
    for (const Object* p = be->home->object->Parent(); p; p = p->Parent()) ++be->depth;
  }
  auto byDepth = [](const BodyEntry* l, const BodyEntry* r) { return l->depth < r->depth; };
  if (!std::is_sorted(dynamicBodies.begin(), dynamicBodies.end(), byDepth))
    std::stable_sort(dynamicBodies.begin(), dynamicBodies.end(), byDepth);

  std::vector<BodyEntry*> written;
  written.reserve(dynamicBodies.size());
  for (BodyEntry* be : dynamicBodies) {
    btRigidBody& rb = *be->rb;
    if (!rb.isActive()) continue;
    const btTransform& t = rb.getWorldTransform();
    if (!Finite(t) || !Finite(rb.getLinearVelocity()) || !Finite(rb.getAngularVelocity())) {
      Log::Error("PhysicsWorld: body on '" + be->home->object->Name() + "' blew up; reset to its last pose at rest");
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
      PlaceBody(*be, be->home->pose, true);
      continue;
    }
    const btVector3 origin = t.getOrigin() - t.getBasis() * ToBt(be->com);
    be->home->object->SetPose(FromBt(origin), FromBt(t.getRotation()));
    written.push_back(be);
  }
  for (BodyEntry* be : written) {
    ObjectEntry& oe = *be->home;
    oe.pose = PoseOf(*oe.object);
    for (auto& ce : oe.colliders)
      if (ce->object) {
        ce->object->setWorldTransform(StandaloneTransform(*ce, oe.pose));
        broadphase->Follow(ce->bounds, *ce->object, dispatcher.get());
      }
    // Bullet refreshes bounds before its next step; queries before then need the new ones.
    dynamics->updateSingleAabb(be->rb.get());
  }
}

void PhysicsWorld::Impl::RunTriggers() {
  struct Entered {
    Ref<Collider> trigger, other;
  };
  std::vector<Entered> events;
  std::vector<ColliderEntry*> found;
  for (size_t i = 0; i < triggers.size(); ++i) {  // by index: a rebuilt group member may become a trigger
    ColliderEntry* t = triggers[i];
    SyncObject(*t->home);
    if (!groups.empty()) {
      btVector3 lo, hi;
      t->object->getCollisionShape()->getAabb(t->object->getWorldTransform(), lo, hi);
      SyncGroupsNear(lo, hi);
    }
    found.clear();
    OverlapCollector collect(*this, t->object.get(), kAllLayers, found);
    dynamics->contactTest(t->object.get(), collect);
    std::erase_if(found, [t](const ColliderEntry* c) { return c->home == t->home; });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (ColliderEntry* c : found)
      if (!std::binary_search(t->inside.begin(), t->inside.end(), c)) events.push_back({t->collider, c->collider});
    if (t->inside.empty() && !found.empty()) watchers.push_back(t);
    t->inside = found;
  }
  std::erase_if(watchers, [](const ColliderEntry* w) { return w->inside.empty(); });
  // Hooks run after the sets are settled: they may move, disable or add anything.
  for (const Entered& e : events) {
    Collider* tc = e.trigger.Get();
    if (!tc || !tc->IsActiveAndEnabled() || tc->Owner().DestroyRequested()) continue;
    Object& o = tc->Owner();
    for (size_t i = 0; i < o.Behaviours().size(); ++i) {
      Collider* oc = e.other.Get();
      if (!oc || oc->Owner().DestroyRequested() || !e.trigger.Get()) break;
      Behaviour* b = o.Behaviours()[i].get();
      if (b->IsActiveAndEnabled()) b->OnTriggerEntered(*oc);
    }
  }
}

void PhysicsWorld::PhysicsStep(World&, float h) {
  if (!(h > 0) || !std::isfinite(h)) return;
  Impl& m = *impl_;
  m.BuildDirty();
  m.CheckGroups();
  m.SyncEdits();
  m.ConnectJoints();
  m.ApplyForces();
  // An awake solid body may meet any collider; with every such body asleep
  // no contact with a group member is worked out, so the groups can wait.
  if (!m.groups.empty() && m.AnyBodyAwake()) m.SyncAllGroups();
  // One step of exactly h: the world's clock already cuts time into steps.
  m.dynamics->stepSimulation(h, 0, h);
  m.WriteBack();
  m.RunTriggers();
}

// ---- queries -------------------------------------------------------------------

PhysicsWorld::Impl::ColliderEntry* PhysicsWorld::Impl::Resolve(const btCollisionObject* co, int childIndex) const {
  auto* r = static_cast<Record*>(co->getUserPointer());
  if (!r) return nullptr;
  if (r->kind == Record::kCollider) return static_cast<ColliderEntry*>(r);
  auto* be = static_cast<BodyEntry*>(r);
  if (be->children.empty()) return nullptr;
  if (childIndex < 0 || childIndex >= static_cast<int>(be->children.size())) childIndex = 0;
  return be->children[childIndex];
}

bool PhysicsWorld::Impl::RayHitEntry(const ColliderEntry& ce, const btTransform& xf, Vec3 origin, Vec3 dir,
                                     float length, float& t, Vec3& normal) const {
  if (ce.desc.kind == ColliderShapeDesc::Kind::HeightField) {
    // Clip the ray to the terrain's bounds first: Bullet's ray walk is then short and exact.
    btVector3 lo, hi;
    ce.shape->getAabb(xf, lo, hi);
    double t0 = 0, t1 = length;
    for (int i = 0; i < 3; ++i) {
      const double o = origin[i], d = dir[i], a = lo[i] - 0.01, b = hi[i] + 0.01;
      if (std::abs(d) < 1e-12) {
        if (o < a || o > b) return false;
        continue;
      }
      double u = (a - o) / d, v = (b - o) / d;
      if (u > v) std::swap(u, v);
      t0 = std::max(t0, u);
      t1 = std::min(t1, v);
    }
    if (t0 > t1) return false;
    const btVector3 from = ToBt(origin + dir * float(t0)), to = ToBt(origin + dir * float(t1));
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), ce.object.get(), ce.shape.get(), xf, cb);
    if (!cb.hasHit()) return false;
    t = float(t0 + cb.m_closestHitFraction * (t1 - t0));
    normal = SafeNormalize(FromBt(cb.m_hitNormalWorld));
    return true;
  }
  const btQuaternion bq = xf.getRotation();
  const glm::dquat r(bq.w(), bq.x(), bq.y(), bq.z());
  const glm::dquat inv = glm::conjugate(r);
  const D3 p(xf.getOrigin().x(), xf.getOrigin().y(), xf.getOrigin().z());
  const D3 o = inv * (D3(origin) - p);
  const D3 d = inv * D3(dir);
  double s = 0;
  D3 n(0);
  bool hit = false;
  switch (ce.desc.kind) {
    case ColliderShapeDesc::Kind::Box: hit = RayBox(o, d, D3(ce.half), s, n); break;
    case ColliderShapeDesc::Kind::Sphere: hit = RaySphere(o, d, ce.radius, s, n); break;
    case ColliderShapeDesc::Kind::Capsule: hit = RayCapsule(o, d, ce.radius, ce.halfSegment, s, n); break;
    case ColliderShapeDesc::Kind::HeightField: break;
  }
  if (!hit || s > length) return false;
  t = float(s);
  normal = Vec3(r * n);
  return true;
}

void PhysicsWorld::Impl::RayCollect(Vec3 origin, Vec3 dir, float length, uint32_t mask,
                                    std::vector<RayHit>& out) const {
  std::vector<const btCollisionObject*> candidates;
  CandidateRay cb(candidates);
  for (int i = 0; i < 3; ++i) {
    cb.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
    cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0;
  }
  cb.m_lambda_max = length;
  broadphase->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
  for (const btCollisionObject* co : candidates) {
    if (co->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) continue;  // triggers, shapeless bodies
    auto* r = static_cast<const Record*>(co->getUserPointer());
    if (!r || !r->home || !((mask >> r->home->object->Layer()) & 1u)) continue;
    if (r->kind == Record::kCollider && !Current(*static_cast<const ColliderEntry*>(r))) continue;
    auto report = [&](const ColliderEntry& ce, const btTransform& xf, RigidBody* body) {
      float t;
      Vec3 n;
      if (!RayHitEntry(ce, xf, origin, dir, length, t, n)) return;
      RayHit h;
      h.point = origin + dir * t;
      h.normal = n;
      h.distance = t;
      h.collider = ce.collider;
      h.object = r->home->object;
      h.body = body;
      out.push_back(h);
    };
    if (r->kind == Record::kCollider) {
      report(*static_cast<const ColliderEntry*>(r), co->getWorldTransform(), nullptr);
    } else {
      auto* be = static_cast<const BodyEntry*>(r);
      for (size_t i = 0; i < be->children.size(); ++i)
        report(*be->children[i], co->getWorldTransform() * be->compound->getChildTransform(static_cast<int>(i)),
               be->body);
    }
  }
}

namespace {
// Checks a ray's input; false means no hits.
bool PrepareRay(PhysicsWorld::Impl& m, Vec3 origin, Vec3& dir, float& length) {
  Vec3 unit = SafeNormalize(dir);
  if (!IsFinite(origin) || !IsFinite(dir) || std::isnan(length) || unit == Vec3(0)) {
    m.WarnOnce("ray", "PhysicsWorld: ray with a zero or non-finite origin, direction or length refused");
    return false;
  }
  if (!(length > 0)) return false;
  dir = unit;
  length = std::min(length, kMaxRayLength);
  return true;
}
}  // namespace

std::optional<RayHit> PhysicsWorld::RayCast(Vec3 origin, Vec3 direction, float length, uint32_t layerMask) const {
  if (!PrepareRay(*impl_, origin, direction, length)) return std::nullopt;
  impl_->PrepareQuery();
  impl_->SyncGroupsOnRay(origin, direction, length);
  std::vector<RayHit> hits;
  impl_->RayCollect(origin, direction, length, layerMask, hits);
  if (hits.empty()) return std::nullopt;
  return *std::min_element(hits.begin(), hits.end(),
                           [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
}

std::vector<RayHit> PhysicsWorld::RayCastAll(Vec3 origin, Vec3 direction, float length, uint32_t layerMask) const {
  std::vector<RayHit> hits;
  if (!PrepareRay(*impl_, origin, direction, length)) return hits;
  impl_->PrepareQuery();
  impl_->SyncGroupsOnRay(origin, direction, length);
  impl_->RayCollect(origin, direction, length, layerMask, hits);
  return hits;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask) const {
  std::vector<Collider*> result;
  if (!IsFinite(center) || !std::isfinite(radius)) {
    impl_->WarnOnce("overlap", "PhysicsWorld: overlap sphere with a non-finite centre or radius refused");
    return result;
  }
  if (!(radius > 0)) return result;
  Impl& m = *impl_;
  m.PrepareQuery();
  radius = std::min(radius, kMaxRayLength);
  const btVector3 reach(radius, radius, radius);
  m.SyncGroupsNear(ToBt(center) - reach, ToBt(center) + reach);
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  std::vector<ColliderEntry*> found;
  OverlapCollector collect(m, &probe, layerMask, found);
  m.dynamics->contactTest(&probe, collect);
  for (ColliderEntry* ce : found)
    if (std::find(result.begin(), result.end(), ce->collider) == result.end()) result.push_back(ce->collider);
  return result;
}

}  // namespace eng
