#pragma once
// Behaviours: the game's components. The world calls their hooks in the
// order of one frame (see World.h). Derive from Component<T> (or
// Component<T, Base>) so the world can copy them when a template is spawned.
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/Scheduler.h"

namespace eng {

class Object;
class World;
class Collider;

class Behaviour {
 public:
  Behaviour();
  /// A copy belongs to no object yet and has run no hook.
  Behaviour(const Behaviour& other);
  Behaviour& operator=(const Behaviour&) = delete;
  virtual ~Behaviour();

  /// The object this behaviour is on. Never null once added.
  Object& Owner() const { return *owner_; }
  HandleId Handle() const { return handle_; }
  bool Enabled() const { return enabled_; }
  /// Enables or disables the behaviour; hooks run as the frame order says.
  void SetEnabled(bool enabled);
  /// True while enabled on an object active in the live scene.
  bool IsActiveAndEnabled() const { return running_; }
  bool Started() const { return started_; }
  /// True once destroyed (it is deleted with its object at the end of the frame).
  bool Destroyed() const { return destroyed_; }

  // Lifecycle hooks, in the order the world calls them. The per-frame hooks'
  // default bodies tell the world they are not overridden, so it stops
  // calling them; an override need not (and should not) call the base.
  virtual void OnCreate() {}         ///< once, when first on an active live object
  virtual void OnEnabled() {}        ///< each time it becomes active and enabled
  virtual void OnBegin() {}          ///< once, before its first per-frame update
  virtual void OnPhysicsStep() { hooks_ &= ~kPhysicsHook; }    ///< every physics step while enabled and begun
  virtual void OnFrame() { hooks_ &= ~kFrameHook; }            ///< every frame while enabled and begun
  virtual void OnAfterFrame() { hooks_ &= ~kAfterFrameHook; }  ///< every frame, after pose animation
  virtual void OnDrawPictures() { hooks_ &= ~kPicturesHook; }  ///< every frame, in the picture pass
  virtual void OnTriggerEntered(Collider& other) { (void)other; }  ///< a collider entered this object's trigger
  virtual void OnApplicationPause(bool paused) { (void)paused; }  ///< the application went to the background or came back
  virtual void OnDisabled() {}       ///< each time it stops being active and enabled
  virtual void OnDestroyed() {}      ///< once, before it is deleted

  /// A copy of this behaviour for a spawned template (Component<T> provides it).
  virtual std::unique_ptr<Behaviour> Clone() const = 0;
  /// The class name without namespace, for log lines.
  virtual std::string TypeName() const;

  // Timed calls of an operation of this behaviour, on game time. They stop
  // when the behaviour is destroyed.
  template <class T>
  void CallAfter(void (T::*op)(), float delay) {
    ScheduleCall(KeyOf(op), [this, op] { (static_cast<T*>(this)->*op)(); }, delay, false, 0);
  }
  template <class T>
  void CallRepeating(void (T::*op)(), float firstDelay, float period) {
    ScheduleCall(KeyOf(op), [this, op] { (static_cast<T*>(this)->*op)(); }, firstDelay, true, period);
  }
  template <class T>
  void CancelCalls(void (T::*op)()) {
    CancelCall(KeyOf(op));
  }
  template <class T>
  bool IsCallPending(void (T::*op)()) const {
    return CallPending(KeyOf(op));
  }
  /// Starts a routine: it runs now up to its first wait. It stops when the
  /// behaviour is destroyed or its object is deactivated.
  void StartRoutine(Routine routine);
  void StopRoutines();

 protected:
  World& GetWorld() const;

 private:
  friend class World;
  friend class Object;
  template <class M>
  static CallKey KeyOf(M op) {
    static_assert(sizeof(M) <= sizeof(CallKey));
    CallKey k{};
    std::memcpy(k.data(), &op, sizeof(M));
    return k;
  }
  void ScheduleCall(CallKey key, std::function<void()> fn, float delay, bool repeating, float period);
  void CancelCall(CallKey key);
  bool CallPending(CallKey key) const;

  enum : uint8_t { kPhysicsHook = 1, kFrameHook = 2, kAfterFrameHook = 4, kPicturesHook = 8 };
  Object* owner_ = nullptr;
  HandleId handle_;
  uint8_t hooks_ = 0xF;  // per-frame hooks still worth calling
  bool enabled_ = true;
  bool created_ = false;
  bool running_ = false;  // OnEnabled called without a matching OnDisabled
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
  int listIndex_ = -1;  // position in the world's update list while running
};

/// Base to derive behaviours from: provides Clone through T's copy constructor.
template <class T, class Base = Behaviour>
class Component : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Behaviour> Clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

/// Class name of T without namespace, for log lines.
std::string DemangledName(const char* mangled);
template <class T>
std::string TypeNameOf() {
  return DemangledName(typeid(T).name());
}

}  // namespace eng
