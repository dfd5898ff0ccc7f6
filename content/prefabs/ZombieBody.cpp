#include "content/prefabs/ZombieBody.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

namespace content {

namespace {

using eng::Vec3;

enum class Shape { Box, Sphere, Capsule };

struct BoneSpec {
  const char* name;
  const char* parent;  // null: the owner
  Vec3 localPosition;  // the joint with the parent bone sits at the bone's origin
  Shape shape;
  Vec3 size;      // box edges; sphere: x = radius; capsule: x = radius, y = tip-to-tip length
  Vec3 center;    // shape centre from the bone's origin
  float mass;     // kg, 70 in all
  float swing1;   // ragdoll limits in degrees: sideways, forwards-backwards, twist
  float swing2;
  float twist;
};

// Shapes leave small gaps between neighbours that are not jointed (arms and
// hips, arms and legs, the two legs), so a ragdoll starts without overlaps.
constexpr BoneSpec kBones[] = {
    {"Root", nullptr, {0, 1.0f, 0}, Shape::Box, {0.32f, 0.2f, 0.2f}, {0, 0, 0}, 12, 0, 0, 0},
    {"Spine", "Root", {0, 0.12f, 0}, Shape::Box, {0.36f, 0.42f, 0.2f}, {0, 0.23f, 0}, 22, 20, 35, 20},
    {"Head", "Spine", {0, 0.5f, 0}, Shape::Sphere, {0.11f, 0, 0}, {0, 0.1f, 0}, 6, 30, 40, 45},
    {"ArmL", "Spine", {-0.25f, 0.42f, 0}, Shape::Capsule, {0.055f, 0.68f, 0}, {0, -0.3f, 0}, 5, 80, 80, 30},
    {"ArmR", "Spine", {0.25f, 0.42f, 0}, Shape::Capsule, {0.055f, 0.68f, 0}, {0, -0.3f, 0}, 5, 80, 80, 30},
    {"LegL", "Root", {-0.1f, -0.1f, 0}, Shape::Capsule, {0.075f, 0.9f, 0}, {0, -0.45f, 0}, 10, 30, 60, 10},
    {"LegR", "Root", {0.1f, -0.1f, 0}, Shape::Capsule, {0.075f, 0.9f, 0}, {0, -0.45f, 0}, 10, 30, 60, 10},
};

eng::Collider* AddShape(eng::Object* bone, const BoneSpec& b) {
  eng::Collider* c = nullptr;
  switch (b.shape) {
    case Shape::Box: {
      auto* box = bone->Add<eng::BoxCollider>();
      box->size = b.size;
      c = box;
      break;
    }
    case Shape::Sphere: {
      auto* sphere = bone->Add<eng::SphereCollider>();
      sphere->radius = b.size.x;
      c = sphere;
      break;
    }
    case Shape::Capsule: {
      auto* capsule = bone->Add<eng::CapsuleCollider>();
      capsule->radius = b.size.x;
      capsule->height = b.size.y;
      c = capsule;
      break;
    }
  }
  c->center = b.center;
  return c;
}

}  // namespace

void BuildZombieBones(eng::World& world, eng::Object* owner) {
  if (!owner) return;
  for (const BoneSpec& b : kBones) {
    eng::Object* parent = b.parent ? owner->FindDescendant(b.parent) : owner;
    eng::Object* bone = world.CreateObject(b.name);
    bone->SetParent(parent, false);
    bone->SetLocalPosition(b.localPosition);
  }
}

void AddZombieColliders(eng::Object* owner) {
  if (!owner) return;
  for (const BoneSpec& b : kBones) {
    eng::Object* bone = owner->FindDescendant(b.name);
    if (!bone) continue;
    AddShape(bone, b);
    bone->SetTag("Enemy");
  }
}

eng::Object* MakeRagdollTemplate(eng::World& world, const std::string& name) {
  eng::Object* root = world.CreateTemplate(name);
  BuildZombieBones(world, root);
  for (const BoneSpec& b : kBones) {
    eng::Object* bone = root->FindDescendant(b.name);
    AddShape(bone, b);
    auto* body = bone->Add<eng::RigidBody>();
    body->mass = b.mass;
    // Limp but not floaty: spin dies out quickly, falling barely slows.
    body->drag = 0.05f;
    body->angularDrag = 2.0f;
  }
  for (const BoneSpec& b : kBones) {
    if (!b.parent) continue;
    eng::Object* bone = root->FindDescendant(b.name);
    auto* joint = bone->Add<eng::Joint>();
    joint->connectedBody = root->FindDescendant(b.parent)->Get<eng::RigidBody>();
    joint->anchor = Vec3(0);
    joint->swing1 = b.swing1;
    joint->swing2 = b.swing2;
    joint->twist = b.twist;
  }
  return root;
}

}  // namespace content
