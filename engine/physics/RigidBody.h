#pragma once
// A rigid body: makes its object's colliders move under forces, gravity and
// contacts (dynamic), or follow the object's transform and push others
// (kinematic). Its shape is every non-trigger collider on its own object;
// without one it still moves, as a small point mass that touches nothing.
// Settings are public fields read at every physics step. Velocities and
// momentum changes act at once; forces act over the next physics step only.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

class RigidBody : public Component<RigidBody> {
 public:
  float mass = 1;               ///< kg, > 0 (other values act as 1 kg, warned once)
  float drag = 0;               ///< linear damping per second: speed decays as exp(-drag * t); >= 0
  float angularDrag = 0.05f;    ///< the same for spin
  bool useGravity = true;
  bool isKinematic = false;     ///< follows its object's transform; forces and velocities set here are ignored
  bool freezeRotation = false;  ///< never turns from forces or contacts
  bool continuousCollision = false;  ///< sweeps fast motion so thin colliders are not tunnelled through

  /// Linear velocity, units/s. A kinematic body reports the motion of its last step.
  Vec3 Velocity() const;
  /// Sets the linear velocity now. Non-finite values are refused with a warning.
  void SetVelocity(Vec3 velocity);
  /// Angular velocity, radians/s about world axes.
  Vec3 AngularVelocity() const;
  /// Sets the angular velocity now. Non-finite values are refused with a warning.
  void SetAngularVelocity(Vec3 radiansPerSecond);

  /// A force in newtons at the centre of mass over the next physics step
  /// only: the velocity changes by force / mass * h. Ignored while not in
  /// physics. Non-finite input is refused with a warning.
  void AddForce(Vec3 force);
  /// An instant momentum change (N·s) at the centre of mass; while not in
  /// physics it changes the velocity handed over on entry. Non-finite input is refused with a warning.
  void AddImpulse(Vec3 impulse);
  /// A force at a world point over the next physics step only (it may also spin the body).
  void AddForceAtPosition(Vec3 force, Vec3 worldPoint);
  /// An instant momentum change applied at a world point.
  void AddImpulseAtPosition(Vec3 impulse, Vec3 worldPoint);

  /// World centre of mass (the object's position when not in physics).
  Vec3 CenterOfMass() const;
  /// True while the simulation has put the body to rest; any push wakes it.
  bool IsSleeping() const;
  /// Wakes a sleeping body. Nothing when not in physics.
  void WakeUp();
  /// True while the body is registered with the simulation.
  bool InPhysics() const { return entry_.get() != nullptr; }

  /// Enters the simulation (built at the next step or query, or at the first push). Called by the world.
  void OnEnabled() override;
  /// Leaves the simulation at once, keeping its velocity. Called by the world.
  void OnDisabled() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorld::Impl;
  physics_detail::Unshared<physics_detail::BodyEntry> entry_;
  Vec3 velocity_{0};  // kept while not in physics, handed over on entry
  Vec3 angularVelocity_{0};
};

}  // namespace eng
