// The bullet, the dust of a miss and the blood of a hit, with the
// behaviours that animate them.
#include <algorithm>
#include <cmath>

#include "content/art/EffectMotion.h"
#include "content/art/Look.h"
#include "content/art/Shapes.h"

namespace content {

using namespace content::art;
using eng::MeshBuilder;
using eng::Object;

namespace {

eng::MeshRenderer* RendererOf(Object* o) {
  auto* r = o->Get<eng::MeshRenderer>();
  return r ? r : o->Add<eng::MeshRenderer>();
}

// A direction inside a cone of `spread` (0 along +z, 1 a hemisphere) from a key.
Vec3 ConeDirection(uint64_t key, float spread) {
  float a = 6.2831853f * Hash01(key * 2 + 1);
  float r = spread * std::sqrt(Hash01(key * 2 + 2));
  return eng::SafeNormalize(Vec3(std::cos(a) * r, std::sin(a) * r, 1.0f));
}

MeshPtr BulletMesh() {
  // Oversized a little so the bullet camera has something to follow.
  MeshBuilder b("bullet");
  const Vec4 brass = Rgb(0.85f, 0.62f, 0.30f), copper = Rgb(0.80f, 0.42f, 0.22f);
  Tube(b,
       {{{0, -0.04f, 0}, 0.007f, 0.007f, brass}, {{0, -0.036f, 0}, 0.0085f, 0.0085f, brass},
        {{0, 0.0f, 0}, 0.0085f, 0.0085f, copper}, {{0, 0.018f, 0}, 0.0072f, 0.0072f, copper},
        {{0, 0.032f, 0}, 0.0045f, 0.0045f, copper}, {{0, 0.04f, 0}, 0.0012f, 0.0012f, copper}},
       12, {.rotation = kAlongZ});
  return b.Build();
}

MeshPtr TracerMesh() {
  // A thin streak behind the bullet, fading to nothing at its tail (vertex alpha).
  MeshBuilder b("tracer");
  Tube(b,
       {{{0, -1.6f, 0}, 0.001f, 0.001f, Vec4(1.0f, 0.75f, 0.45f, 0.0f)},
        {{0, -0.6f, 0}, 0.004f, 0.004f, Vec4(1.0f, 0.8f, 0.5f, 0.25f)},
        {{0, -0.04f, 0}, 0.006f, 0.006f, Vec4(1.0f, 0.9f, 0.7f, 0.6f)}},
       8, {.rotation = kAlongZ});
  return b.Build();
}

MeshPtr DustMesh() {
  MeshBuilder b("impact dust");
  // Billows thrown mostly along +z (the surface normal or the bullet's way), with grit.
  for (uint64_t i = 0; i < 9; ++i) {
    Vec3 d = ConeDirection(i + 3, 1.1f);
    float dist = 0.08f + 0.22f * Hash01(i * 7 + 1);
    float r = 0.07f + 0.07f * Hash01(i * 11 + 2);
    float shade = 0.85f + 0.25f * Hash01(i * 13 + 3);
    b.Sphere(r, Vec4(shade, shade * 0.97f, shade * 0.92f, 1), {.position = d * dist}, 10, 6);
  }
  for (uint64_t i = 0; i < 10; ++i) {
    Vec3 d = ConeDirection(i + 40, 0.9f);
    b.Box(Vec3(0.018f + 0.02f * Hash01(i + 90)), Rgb(0.45f, 0.38f, 0.3f),
          {.position = d * (0.25f + 0.35f * Hash01(i + 70)),
           .rotation = eng::AngleAxis(360 * Hash01(i + 80), Vec3(1, 1, 0))});
  }
  return b.Build();
}

MeshPtr BloodMesh() {
  MeshBuilder b("blood splash");
  // A burst at the wound and drops flung forward, stretched along their flight.
  b.Sphere(0.06f, Rgb(1, 0.9f, 0.9f), {.scale = {1, 1, 0.6f}}, 10, 6);
  for (uint64_t i = 0; i < 16; ++i) {
    Vec3 d = ConeDirection(i + 7, 0.75f);
    float dist = 0.1f + 0.5f * Hash01(i * 3 + 5);
    float r = 0.012f + 0.022f * Hash01(i * 5 + 9);
    float shade = 0.75f + 0.35f * Hash01(i * 17 + 1);
    b.Sphere(r, Rgb(shade, shade, shade),
             {.position = d * dist, .rotation = eng::LookRotation(d), .scale = {1, 1, 1.8f}}, 8, 5);
  }
  return b.Build();
}

}  // namespace

void ImpactPuff::OnBegin() {
  if (auto* r = Owner().Get<eng::MeshRenderer>()) color_ = r->color;
  scale_ = Owner().LocalScale();
  Owner().SetLocalScale(scale_ * startScale);
}

void ImpactPuff::OnFrame() {
  age_ += GetWorld().GetClock().deltaTime;
  float t = duration > 0 ? std::clamp(age_ / duration, 0.0f, 1.0f) : 1.0f;
  float grow = 1 - (1 - t) * (1 - t) * (1 - t);
  Owner().SetLocalScale(scale_ * eng::Lerp(startScale, endScale, grow));
  if (auto* r = Owner().Get<eng::MeshRenderer>()) {
    // Always a little see-through, so the puff blends from the first frame.
    float alpha = std::min(color_.a, 0.95f) * std::pow(1 - t, fadePower);
    r->color = eng::Vec4(Vec3(color_), alpha);
    if (t >= 1) r->visible = false;
  }
}

void TracerStreak::OnFrame() {
  Object* parent = Owner().Parent();
  auto* mine = Owner().Get<eng::MeshRenderer>();
  auto* theirs = parent ? parent->Get<eng::MeshRenderer>() : nullptr;
  if (mine) mine->visible = theirs && theirs->visible;
}

void DressBullet(Object* bullet) {
  if (!bullet) return;
  static const MeshPtr mesh = BulletMesh(), tracer = TracerMesh();
  RendererOf(bullet)->mesh = mesh;
  if (bullet->FindChild("Tracer")) return;
  Object* streak = bullet->GetWorld().CreateObject("Tracer");
  streak->SetParent(bullet, false);
  streak->SetLayer(bullet->Layer());
  auto* r = streak->Add<eng::MeshRenderer>();
  r->mesh = tracer;
  r->color = eng::Vec4(1, 1, 1, 0.99f);  // below 1: drawn blended, so the vertex alpha fades the tail
  r->visible = false;
  streak->Add<TracerStreak>();
}

void DressImpactDust(Object* dust) {
  if (!dust) return;
  static const MeshPtr mesh = DustMesh();
  RendererOf(dust)->mesh = mesh;
  if (!dust->Get<ImpactPuff>()) {
    auto* puff = dust->Add<ImpactPuff>();
    puff->startScale = 0.35f;
    puff->endScale = 2.2f;
  }
}

void DressBloodSplash(Object* splash) {
  if (!splash) return;
  static const MeshPtr mesh = BloodMesh();
  eng::MeshRenderer* r = RendererOf(splash);
  r->mesh = mesh;
  // Bright enough to read as blood against the dusk, lit from behind.
  r->color = eng::Vec4(0.62f, 0.05f, 0.04f, 0.92f);
  if (!splash->Get<ImpactPuff>()) {
    auto* puff = splash->Add<ImpactPuff>();
    puff->startScale = 0.25f;
    puff->endScale = 1.6f;
    puff->fadePower = 2.2f;
  }
}

}  // namespace content
