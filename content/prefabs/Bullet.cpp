// The bullet template.
#include "content/art/Look.h"
#include "content/prefabs/Prefabs.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "weapons/AS_Bullet.h"

namespace content {

using namespace holdout;

Object* MakeBulletTemplate(eng::World& world) {
  Object* bullet = world.CreateTemplate("Bullet");
  bullet->SetTag("Bullet");
  bullet->SetLayer(kLayerBullets);
  auto* shape = bullet->Add<eng::SphereCollider>();
  shape->radius = 0.02f;
  shape->isTrigger = true;  // bullets find what they hit by rays, not contacts
  auto* body = bullet->Add<eng::RigidBody>();
  body->mass = 0.05f;  // ForceShoot over one 0.02 s step: 600 units/s
  body->drag = 0;
  // A bullet flies straight: over 90 units at 600 units/s it would drop a
  // tenth of a unit, and without gravity its heading (taken from its
  // velocity every frame) cannot tip over before the launch force acts.
  body->useGravity = false;
  body->continuousCollision = true;
  bullet->Add<eng::MeshRenderer>();
  DressBullet(bullet);
  auto* flight = bullet->Add<AS_Bullet>();
  flight->ParticleHit = MakeImpactDust(world);
  return bullet;
}

}  // namespace content
