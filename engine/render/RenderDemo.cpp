/*
 * Fills a world with a repeatable scene of ground, trees and walking figures. One height function
 * shapes the ground mesh, places the trees and puts the figures back on the surface each frame, so
 * a change to it moves all three together. Each figure is a parent object that carries the walker,
 * and its body parts are children, which the walker tells apart by name.
 */
#include "engine/render/RenderDemo.h"

#include <cmath>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace eng {
namespace {

float Hills(float x, float z) { return 0.8f * std::sin(x * 0.07f) * std::cos(z * 0.05f) + 0.3f * std::sin(z * 0.21f + x * 0.13f); }

// Moves its figure towards -z and swings the limbs, so every part's matrix changes each frame.
class DemoWalker : public Component<DemoWalker> {
 public:
  float speed = 1.2f;
  float phase = 0;
  void OnFrame() override {
    Object& o = Owner();
    float dt = GetWorld().GetClock().deltaTime;
    Vec3 p = o.Position() + Vec3(0, 0, -speed * dt);
    // Adding 90 instead of setting a fixed z keeps the overshoot, so the spacing between figures
    // survives: 1.99 becomes 91.99. The height must be taken after this jump.
    if (p.z < 2) p.z += 90;
    p.y = Hills(p.x, p.z);
    o.SetPosition(p);
    phase += dt * speed * 3;
    float swing = 30 * std::sin(phase);
    for (Object* c : o.Children()) {
      const std::string& n = c->Name();
      // The left arm swings with the right leg, against the other pair. Any child not named in the
      // test below swings too, so a new rigid part must be added there.
      float sign = (n == "armL" || n == "legR") ? 1.0f : -1.0f;
      if (n != "torso" && n != "head" && n != "pelvis" && n != "neck") c->SetLocalEuler(Vec3(swing * sign, 0, 0));
    }
  }
};

}  // namespace

void BuildRenderDemo(World& world) {
  Object* eye = world.CreateObject("demoCamera");
  eye->SetPosition(Vec3(0, 7, -12));
  eye->LookAt(Vec3(0, 1, 30));
  eye->Add<Camera>()->farClip = 400;

  Object* ground = world.CreateObject("ground");
  ground->Add<MeshRenderer>()->mesh =
      MeshBuilder("ground").HeightField(Vec2(240, 240), 96, 96, Hills, Vec4(0.30f, 0.33f, 0.20f, 1)).ColorNoise(0.12f, 3).Build();

  auto tree = MeshBuilder("tree")
                  .Cylinder(0.2f, 2, Vec4(0.35f, 0.24f, 0.16f, 1), {.position = {0, 1, 0}}, 8)
                  .Cone(1.4f, 3.5f, Vec4(0.16f, 0.30f, 0.18f, 1), {.position = {0, 3.6f, 0}}, 10)
                  .ColorNoise(0.15f, 5)
                  .Build();
  for (int i = 0; i < 30; ++i) {
    // Even trees stand on the left and odd ones on the right, 14 to 43 m out, clear of the
    // figures, which stay within about 11.1 m of the middle. Tree 1 lands at x = 21, z = 61.
    float x = (i % 2 ? 1.0f : -1.0f) * (14.0f + static_cast<float>((i * 37) % 30));
    float z = 8.0f + static_cast<float>((i * 53) % 90);
    Object* t = world.CreateObject("tree");
    t->SetPosition(Vec3(x, Hills(x, z), z));
    t->Add<MeshRenderer>()->mesh = tree;
  }

  Vec4 skin(0.45f, 0.55f, 0.40f, 1), cloth(0.30f, 0.25f, 0.35f, 1), trousers(0.22f, 0.22f, 0.28f, 1);
  // Limbs pivot at the top, so their boxes hang below their object's origin.
  auto torso = MeshBuilder("torso").Box(Vec3(0.5f, 0.6f, 0.28f), cloth).Build();
  auto pelvis = MeshBuilder("pelvis").Box(Vec3(0.45f, 0.2f, 0.25f), trousers).Build();
  auto head = MeshBuilder("head").Box(Vec3(0.26f, 0.28f, 0.26f), skin).Build();
  auto neck = MeshBuilder("neck").Box(Vec3(0.1f, 0.1f, 0.1f), skin).Build();
  auto arm = MeshBuilder("arm").Box(Vec3(0.13f, 0.6f, 0.13f), skin, {.position = {0, -0.3f, 0}}).Build();
  auto leg = MeshBuilder("leg").Box(Vec3(0.17f, 0.8f, 0.17f), trousers, {.position = {0, -0.4f, 0}}).Build();
  struct Part {
    const char* name;
    std::shared_ptr<const Mesh> mesh;
    Vec3 at;
  };
  // A leg hangs 0.8 m from a hip at 0.8, so its foot rests at the figure's origin, the point kept
  // on the ground.
  const Part parts[] = {{"torso", torso, {0, 1.25f, 0}}, {"pelvis", pelvis, {0, 0.85f, 0}},
                        {"neck", neck, {0, 1.6f, 0}},     {"head", head, {0, 1.78f, 0}},
                        {"armL", arm, {-0.33f, 1.5f, 0}}, {"armR", arm, {0.33f, 1.5f, 0}},
                        {"legL", leg, {-0.12f, 0.8f, 0}}, {"legR", leg, {0.12f, 0.8f, 0}}};
  for (int i = 0; i < 100; ++i) {
    Object* z = world.CreateObject("figure");
    float x = static_cast<float>(i % 10) * 2.4f - 10.8f + 0.3f * std::sin(static_cast<float>(i));
    // The integer division gives the row: figure 23 is in column 3, row 2, at x = -3.6, z = 22
    // before the small offsets.
    float d = 6.0f + static_cast<float>(i / 10) * 8.0f + 1.5f * std::cos(static_cast<float>(i) * 1.7f);
    z->SetPosition(Vec3(x, Hills(x, d), d));
    z->SetRotation(AngleAxis(180, kUp));
    DemoWalker* w = z->Add<DemoWalker>();
    w->speed = 0.8f + 0.05f * static_cast<float>(i % 9);
    w->phase = static_cast<float>(i);
    for (const Part& p : parts) {
      Object* o = world.CreateObject(p.name, z);
      o->SetLocalPosition(p.at);
      MeshRenderer* r = o->Add<MeshRenderer>();
      r->mesh = p.mesh;
      // Red varies from 0.7 to 1 per renderer, so the figures differ while still sharing meshes
      // for instancing.
      r->color = Vec4(0.85f + 0.15f * std::sin(static_cast<float>(i) * 2.3f), 1, 1, 1);
    }
  }
}

}  // namespace eng
