#include "gameplay/StatusZombie.h"

#include "actioncamera/AS_ActionCamera.h"
#include "platform/physics.h"

namespace holdout {

void StatusZombie::ApplyDamage(int damage, Vec3 velosity) { Damage(damage, velosity, 0, true); }
void StatusZombie::ApplyDamage(int damage, Vec3 velosity, int deadIndex) { Damage(damage, velosity, deadIndex, false); }

void StatusZombie::Damage(int damage, Vec3 velosity, int deadIndex, bool randomIndex) {
  if (hp <= 0) return;
  hp -= damage;
  velositydamage = velosity;
  if (hp <= 0) Dead(randomIndex ? Rng().Range(0, static_cast<int>(deadbody.size())) : deadIndex);
}

void StatusZombie::Dead(int index) {
  if (index < 0 || deadbody.empty() || index >= static_cast<int>(deadbody.size())) return;
  Object* tmpl = deadbody[index].Get();
  if (!tmpl) return;
  Object& zombie = Owner();
  Object* body = Engine().Spawn(*tmpl, zombie.Position(), zombie.Rotation());
  actioncam = Engine().FindFirst<AS_ActionCamera>();
  if (AS_ActionCamera* cam = actioncam.Get()) cam->ObjectTarget = body;
  CopyTransformsRecurse(zombie, *body);
  Engine().Destroy(body, 5.0f);
  OnZombieDispose.Raise(&zombie);
  Engine().Destroy(&zombie);
}

void StatusZombie::CopyTransformsRecurse(Object& source, Object& destination) {
  destination.SetPose(source.Position(), source.Rotation());
  eng::RigidBody* destinationBody = destination.Get<eng::RigidBody>();
  if (eng::RigidBody* sourceBody = source.Get<eng::RigidBody>(); destinationBody && sourceBody)
    destinationBody->SetVelocity(sourceBody->Velocity());
  AS_ActionCamera* cam = actioncam.Get();
  if (cam && cam->ObjectTargetRoot.Get() == &Owner() && destination.Name() == deadbodyRootName)
    cam->ObjectTarget = &destination;
  if (destination.Name() == deadbodyRootName && destinationBody) destinationBody->AddImpulse(velositydamage);
  for (Object* child : destination.Children()) {
    if (Object* namesake = source.FindChild(child->Name())) CopyTransformsRecurse(*namesake, *child);
  }
}

}  // namespace holdout
