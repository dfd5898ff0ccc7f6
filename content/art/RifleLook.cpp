// The sniper rifle: a walnut stock, blued receiver and barrel, a long scope,
// a bolt handle and a box magazine. Rifle axes: +z along the barrel, bore at
// y 0.05; the bolt handle and magazine are separate parts because the
// rifle's poses move them.
#include "content/art/Look.h"
#include "content/art/Shapes.h"
#include "platform/render.h"

namespace content {

using namespace content::art;
using eng::MeshBuilder;
using eng::Object;

namespace {

const Vec4 kWood = Rgb(0.22f, 0.13f, 0.08f);
const Vec4 kWoodDark = Rgb(0.14f, 0.08f, 0.05f);
const Vec4 kSteel = Rgb(0.16f, 0.16f, 0.18f);
const Vec4 kSteelLight = Rgb(0.30f, 0.30f, 0.32f);
const Vec4 kScope = Rgb(0.08f, 0.08f, 0.085f);
const Vec4 kRubber = Rgb(0.05f, 0.05f, 0.05f);
const Vec4 kGlass = Rgb(0.16f, 0.25f, 0.34f);
constexpr float kBore = 0.05f;


// A ring of a tube laid along the rifle: at rifle (0, y, z), half width w, half height h.
Ring Along(float z, float y, float w, float h, Vec4 color, float square = 0) {
  // kAlongZ maps the tube's (x, y, z) to the rifle's (x, -z, y).
  return Ring{{0, z, -y}, w, h, color, square};
}

// Wood grain: long streaks along z.
void Grain(eng::Mesh& m, size_t first) {
  for (size_t i = first; i < m.positions.size(); ++i) {
    Vec3 p = m.positions[i];
    float n = ValueNoise(p.z * 6.0f, (p.y + p.x * 0.5f) * 90.0f, 5);
    m.colors[i] = Vec4(Vec3(m.colors[i]) * (0.82f + 0.3f * n), 1);
  }
}

MeshPtr RifleBody() {
  MeshBuilder b("rifle");
  // Stock, butt to forend tip.
  size_t stock = b.Current().positions.size();
  Tube(b,
       {Along(-0.465f, -0.012f, 0.019f, 0.062f, kRubber, 0.7f), Along(-0.452f, -0.012f, 0.021f, 0.066f, kRubber, 0.7f),
        Along(-0.445f, -0.012f, 0.022f, 0.066f, kWood, 0.7f), Along(-0.32f, -0.006f, 0.022f, 0.058f, kWood, 0.65f),
        Along(-0.21f, 0.0f, 0.019f, 0.045f, kWood, 0.6f), Along(-0.14f, -0.004f, 0.016f, 0.032f, kWood, 0.5f),
        Along(-0.085f, 0.006f, 0.018f, 0.035f, kWood, 0.5f), Along(-0.02f, 0.022f, 0.022f, 0.03f, kWood, 0.6f),
        Along(0.16f, 0.024f, 0.021f, 0.026f, kWood, 0.6f), Along(0.44f, 0.03f, 0.018f, 0.02f, kWood, 0.6f),
        Along(0.465f, 0.031f, 0.013f, 0.013f, kWoodDark, 0.5f)},
       20, {.rotation = kAlongZ});
  // Pistol grip, its bottom swept back.
  Tube(b,
       {{{0, -0.05f, 0}, 0.015f, 0.02f, kWoodDark, 0.3f},
        {{0, -0.04f, 0}, 0.016f, 0.022f, kWood, 0.3f},
        {{0, 0.0f, 0.004f}, 0.016f, 0.021f, kWood, 0.3f},
        {{0, 0.04f, 0.01f}, 0.016f, 0.024f, kWood, 0.3f}},
       14, {.position = {0, -0.045f, -0.125f}, .rotation = eng::AngleAxis(22, eng::kRight)});
  Grain(b.Current(), stock);

  // Receiver, bolt shroud and barrel.
  Tube(b,
       {Along(-0.10f, kBore, 0.014f, 0.014f, kSteel), Along(-0.085f, kBore, 0.017f, 0.017f, kSteel),
        Along(0.17f, kBore, 0.017f, 0.017f, kSteel), Along(0.18f, kBore, 0.013f, 0.013f, kSteel),
        Along(0.19f, kBore, 0.0115f, 0.0115f, kSteel), Along(0.76f, kBore, 0.0085f, 0.0085f, kSteel)},
       18, {.rotation = kAlongZ});
  // Muzzle brake with dark ports.
  b.Cylinder(0.0125f, 0.055f, kSteel, {.position = {0, kBore, 0.785f}, .rotation = kAlongZ}, 16);
  for (float side : {-1.0f, 1.0f})
    for (float z : {0.772f, 0.792f})
      b.Box(Vec3(0.004f, 0.012f, 0.009f), kRubber, {.position = {side * 0.0115f, kBore, z}});
  // The ejection port on the right and the trigger with its guard.
  b.Box(Vec3(0.004f, 0.012f, 0.05f), kRubber, {.position = {0.0165f, kBore + 0.004f, 0.06f}});
  b.Box(Vec3(0.004f, 0.025f, 0.006f), kSteelLight, {.position = {0, -0.004f, -0.045f}, .rotation = eng::AngleAxis(-15, eng::kRight)});
  b.Box(Vec3(0.008f, 0.004f, 0.075f), kSteel, {.position = {0, -0.026f, -0.045f}});
  b.Box(Vec3(0.008f, 0.022f, 0.004f), kSteel, {.position = {0, -0.016f, -0.083f}});

  // The scope: eyepiece, tube, turrets, objective bell, two mounts.
  const float scopeY = kBore + 0.05f;
  Tube(b,
       {Along(-0.075f, scopeY, 0.013f, 0.013f, kRubber), Along(-0.068f, scopeY, 0.0165f, 0.0165f, kScope),
        Along(-0.03f, scopeY, 0.0165f, 0.0165f, kScope), Along(-0.01f, scopeY, 0.0112f, 0.0112f, kScope),
        Along(0.2f, scopeY, 0.0112f, 0.0112f, kScope), Along(0.255f, scopeY, 0.02f, 0.02f, kScope),
        Along(0.33f, scopeY, 0.021f, 0.021f, kScope), Along(0.338f, scopeY, 0.018f, 0.018f, kSteelLight)},
       24, {.rotation = kAlongZ});
  b.Cylinder(0.0125f, 0.002f, kGlass, {.position = {0, scopeY, -0.0755f}, .rotation = kAlongZ}, 20);
  b.Cylinder(0.018f, 0.002f, kGlass, {.position = {0, scopeY, 0.339f}, .rotation = kAlongZ}, 20);
  b.Cylinder(0.0085f, 0.02f, kScope, {.position = {0, scopeY + 0.016f, 0.09f}}, 14);
  b.Cylinder(0.0095f, 0.005f, kSteelLight, {.position = {0, scopeY + 0.027f, 0.09f}}, 14);
  b.Cylinder(0.0085f, 0.018f, kScope,
             {.position = {0.017f, scopeY, 0.09f}, .rotation = eng::AngleAxis(90, eng::kForward)}, 14);
  for (float z : {0.01f, 0.16f}) {
    b.Box(Vec3(0.026f, 0.01f, 0.018f), kSteel, {.position = {0, kBore + 0.019f, z}});
    b.Box(Vec3(0.012f, 0.022f, 0.014f), kSteel, {.position = {0, kBore + 0.032f, z}});
    b.Cylinder(0.013f, 0.014f, kSteel, {.position = {0, scopeY, z}, .rotation = kAlongZ}, 16);
  }
  b.ColorNoise(0.04f, 13);
  return b.Build();
}

MeshPtr BoltHandle() {
  // A stem from the receiver's side out to the right and down, a round knob.
  // (The rifle's poses turn it about the object's origin, out at the knob's end.)
  MeshBuilder b("rifle bolt");
  b.Capsule(0.0045f, 0.072f, kSteelLight,
            {.position = {-0.0125f, -0.011f, -0.005f}, .rotation = eng::AngleAxis(71, eng::kForward)}, 10);
  b.Sphere(0.0115f, kSteel, {.position = {0.022f, -0.024f, -0.006f}}, 14, 8);
  b.ColorNoise(0.04f, 17);
  return b.Build();
}

MeshPtr Magazine() {
  MeshBuilder b("rifle magazine");
  // A short detachable box: its top seats in the stock, a floorplate below.
  b.Box(Vec3(0.028f, 0.055f, 0.062f), kSteel, {.position = {0, 0.0675f, 0}});
  b.Box(Vec3(0.032f, 0.008f, 0.068f), kSteelLight, {.position = {0, 0.04f, 0}});
  b.ColorNoise(0.05f, 19);
  return b.Build();
}

void Dress(Object* part, const MeshPtr& mesh, int layer) {
  if (!part) return;
  part->SetLayer(layer);
  auto* r = part->Get<eng::MeshRenderer>();
  if (!r) r = part->Add<eng::MeshRenderer>();
  r->mesh = mesh;
}

}  // namespace

void DressRifle(Object* rifle, int layer) {
  if (!rifle) return;
  static const MeshPtr body = RifleBody(), bolt = BoltHandle(), magazine = Magazine();
  Object* bodyPart = rifle->FindDescendant("Body");
  Dress(bodyPart ? bodyPart : rifle, body, layer);
  Dress(rifle->FindDescendant("BoltHandle"), bolt, layer);
  Dress(rifle->FindDescendant("Magazine"), magazine, layer);
}

}  // namespace content
