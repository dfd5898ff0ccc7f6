#pragma once
// Scene objects: a name, tag, layer, active flag, a place in the hierarchy,
// a transform and the behaviours they own. The world owns objects.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/BehaviourCast.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace eng {

class World;

class alignas(64) Object {
 public:
  Object(World& world, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HandleId Handle() const { return handle_; }
  World& GetWorld() const { return *world_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// Physics layer, 0 to 31; other values are clamped.
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer); }

  bool ActiveSelf() const { return active_; }
  /// Active itself and every ancestor active.
  bool ActiveInHierarchy() const;
  /// Activates or deactivates; behaviours below get their enable hooks.
  void SetActive(bool active);
  /// True for templates (and their children): never live, never found by look-ups.
  bool IsTemplate() const;
  /// True once destruction was requested; the object goes at the end of the frame.
  bool DestroyRequested() const { return destroyRequested_; }

  // Hierarchy.
  Object* Parent() const { return parent_; }
  const std::vector<Object*>& Children() const { return children_; }
  /// Re-parents; with keepWorldPose the world position and rotation stay.
  void SetParent(Object* parent, bool keepWorldPose = true);
  /// First direct child with this name, or null.
  Object* FindChild(std::string_view name) const;
  /// First descendant (depth first) with this name, or null.
  Object* FindDescendant(std::string_view name) const;
  Object* Root();

  // Transform. Local values are relative to the parent.
  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  /// Normalised; a non-finite rotation is ignored. Inline: a crowd's bones are turned every frame.
  void SetLocalRotation(Quat q) {
    if (!IsFinite(q)) return;
    float len = glm::length(q);
    if (len > 1e-9f) localRotation_ = q / len;
    ++poseRevision_;
  }
  void SetLocalScale(Vec3 s) {
    localScale_ = s;
    ++poseRevision_;
  }
  Vec3 LocalEuler() const { return ToEuler(localRotation_); }
  void SetLocalEuler(Vec3 degrees) { SetLocalRotation(FromEuler(degrees)); }
  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 Scale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  Vec3 Euler() const { return ToEuler(Rotation()); }
  void SetPose(Vec3 position, Quat rotation);
  Vec3 Forward() const { return Rotation() * kForward; }
  Vec3 Right() const { return Rotation() * kRight; }
  Vec3 Up() const { return Rotation() * kUp; }
  /// Turns the object so its forward axis is `forward` (world up as up).
  void SetForward(Vec3 forward);
  /// Turns the object to face `point` with `up`; nothing if the point is here.
  void LookAt(Vec3 point, Vec3 up = kUp);
  /// Moves by `delta` given in the object's own axes.
  void TranslateLocal(Vec3 delta);
  Mat4 WorldMatrix() const;
  /// Process-wide count of changes to any object's local transform or parent.
  /// Equal readings mean no pose moved in between; modules use it to skip re-reading poses.
  static uint64_t PoseRevision() { return poseRevision_; }
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Behaviours.
  /// Adds a behaviour of type T; on a live active object its create and
  /// enable hooks run at once (during a scene build, when the build ends).
  template <class T, class... A>
  T* Add(A&&... args) {
    auto b = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = b.get();
    Attach(std::move(b));
    return raw;
  }
  /// First behaviour of type T on this object, or null.
  template <class T>
  T* Get() const {
    for (auto& b : behaviours_)
      if (!b->destroyed_)
        if (auto* t = BehaviourCast<T>(b.get())) return t;
    return nullptr;
  }
  /// First T on this object or its descendants (depth first), skipping
  /// inactive descendants unless includeInactive.
  template <class T>
  T* GetInDescendants(bool includeInactive = false) const {
    if (T* t = Get<T>()) return t;
    for (Object* c : children_)
      if (includeInactive || c->active_)
        if (T* t = c->GetInDescendants<T>(includeInactive)) return t;
    return nullptr;
  }
  /// Every T on this object and its descendants, depth first.
  template <class T>
  std::vector<T*> GetAllInDescendants(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectAll<T>(out, includeInactive);
    return out;
  }
  /// First T on this object or its ancestors.
  template <class T>
  T* GetInAncestors() const {
    for (const Object* o = this; o; o = o->parent_)
      if (T* t = o->Get<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Behaviour>>& Behaviours() const { return behaviours_; }

 private:
  friend class World;
  friend class Behaviour;
  void Attach(std::unique_ptr<Behaviour> b);
  template <class T>
  void CollectAll(std::vector<T*>& out, bool includeInactive) const {
    for (auto& b : behaviours_)
      if (!b->destroyed_)
        if (auto* t = BehaviourCast<T>(b.get())) out.push_back(t);
    for (Object* c : children_)
      if (includeInactive || c->active_) c->CollectAll<T>(out, includeInactive);
  }

  // What walks up the hierarchy and pose reads and writes touch, together in
  // the object's first cache line (a crowd's bones are posed every frame).
  Object* parent_ = nullptr;
  HandleId handle_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  int layer_ = 0;
  bool active_ = true;
  bool template_ = false;
  bool destroyRequested_ = false;
  bool dead_ = false;  // destroyed; waiting for the world to free it
  // The rest.
  World* world_;
  bool survivesLoad_ = false;
  bool held_ = false;  // part of a scene built ahead of its load (World::PrepareScene)
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
  std::string name_;
  std::string tag_ = "Untagged";
  inline static uint64_t poseRevision_ = 0;
};

}  // namespace eng
