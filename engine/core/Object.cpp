/*
 * Stores local poses and derives world values by walking the parent_ chain at each read, with
 * nothing cached. The world setters convert into the parent's frame and store through the local
 * setters, which also raise the shared pose revision. A change of activity, parent or behaviours
 * is handed to the world last, once the object's own links and flags are up to date.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/World.h"

namespace eng {

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {
  handle_ = HandleTable::Allocate(this);
}

Object::~Object() { HandleTable::Release(handle_); }

bool Object::ActiveInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

bool Object::IsTemplate() const {
  for (const Object* o = this; o; o = o->parent_)
    if (o->template_) return true;
  return false;
}

void Object::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  world_->RefreshTree(*this);
}

Object* Object::Root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

void Object::SetParent(Object* parent, bool keepWorldPose) {
  if (parent == parent_ || parent == this) return;
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Read through the old parent before the links change; SetPose later turns these into local
  // values under the new one. Scale is not compensated.
  Vec3 pos = Position();
  Quat rot = Rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  ++poseRevision_;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) SetPose(pos, rot);
  world_->RefreshTree(*this);
}

Object* Object::FindChild(std::string_view name) const {
  for (Object* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

Object* Object::FindDescendant(std::string_view name) const {
  for (Object* c : children_) {
    if (c->name_ == name) return c;
    if (Object* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

void Object::SetLocalPosition(Vec3 p) {
  if (IsFinite(p)) localPosition_ = p;
  ++poseRevision_;
}

Quat Object::Rotation() const {
  Quat q = localRotation_;
  // The parent goes on the left because the child's own turn is applied first.
  for (const Object* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

Vec3 Object::Scale() const {
  Vec3 s = localScale_;
  for (const Object* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

Vec3 Object::Position() const {
  if (!parent_) return localPosition_;
  return parent_->TransformPoint(localPosition_);
}

Vec3 Object::TransformPoint(Vec3 local) const {
  Vec3 p = local;
  // Each level scales, then rotates, then translates: with scale 2, no turn and position (1, 0,
  // 0), local (3, 0, 0) becomes (7, 0, 0), which is then the input for the parent.
  for (const Object* o = this; o; o = o->parent_) p = o->localPosition_ + o->localRotation_ * (o->localScale_ * p);
  return p;
}

Vec3 Object::InverseTransformPoint(Vec3 world) const {
  Vec3 rel = glm::inverse(Rotation()) * (world - Position());
  Vec3 s = Scale();
  // An axis scaled to zero cannot be undone, so it yields 0 instead of dividing by zero.
  return {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0};
}

void Object::SetPosition(Vec3 p) {
  if (!IsFinite(p)) return;
  ++poseRevision_;
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Object::SetRotation(Quat q) {
  if (!IsFinite(q)) return;
  if (!parent_) return SetLocalRotation(q);
  // The world rotation is parent * local, so the parent's inverse on the left leaves the local
  // part.
  SetLocalRotation(glm::inverse(parent_->Rotation()) * q);
}

void Object::SetPose(Vec3 position, Quat rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

void Object::SetForward(Vec3 forward) {
  if (SafeNormalize(forward) == Vec3(0)) return;
  SetRotation(LookRotation(forward, kUp));
}

void Object::LookAt(Vec3 point, Vec3 up) {
  Vec3 d = point - Position();
  if (SafeNormalize(d) == Vec3(0)) return;
  SetRotation(LookRotation(d, up));
}

void Object::TranslateLocal(Vec3 delta) {
  if (!IsFinite(delta)) return;
  SetPosition(Position() + Rotation() * delta);
}

Mat4 Object::WorldMatrix() const {
  Mat4 m(1.0f);
  for (const Object* o = this; o; o = o->parent_) {
    Mat4 local = glm::translate(Mat4(1.0f), o->localPosition_) * glm::mat4_cast(o->localRotation_) *
                 glm::scale(Mat4(1.0f), o->localScale_);
    // Going upwards, each ancestor multiplies from the left, so the root's matrix ends up
    // leftmost.
    m = local * m;
  }
  return m;
}

void Object::Attach(std::unique_ptr<Behaviour> b) {
  b->owner_ = this;
  // Taken before the move, which leaves b null; the behaviour itself stays put when the vector
  // grows.
  Behaviour& ref = *b;
  behaviours_.push_back(std::move(b));
  world_->Refresh(ref);
}

}  // namespace eng
