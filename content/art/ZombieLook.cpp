// Zombie part meshes. Each part hangs from its bone's origin the way the
// bone layout puts it: legs and arms down -y, the torso up +y from the
// spine, the head above the head bone; the face looks along +z.
#include <cmath>
#include <map>
#include <tuple>

#include "content/art/Look.h"
#include "content/art/Shapes.h"
#include "content/art/ZombieGait.h"
#include "content/art/ZombieVariety.h"
#include "platform/render.h"

namespace content {

using namespace content::art;
using eng::MeshBuilder;
using eng::Object;
using eng::ShapePose;

namespace {

using MeshPtr = std::shared_ptr<const eng::Mesh>;

// Where the bones sit, read from the skeleton so parts meet whatever the
// layout's exact numbers are (the defaults are the layout's at scale 1).
struct Skeleton {
  float legLength = 0.9f;   // hip joint to the sole
  float shoulderY = 0.42f;  // arm joints above the spine bone
  float shoulderX = 0.25f;  // arm joints out from the middle
  float neckY = 0.5f;       // head bone above the spine bone
  float hipToSpine = 0.12f; // spine bone above the hips
  auto Key() const {
    auto q = [](float v) { return static_cast<int>(std::lround(v * 1000)); };
    return std::make_tuple(q(legLength), q(shoulderY), q(shoulderX), q(neckY), q(hipToSpine));
  }
};

Skeleton Measure(Object* root) {
  Skeleton s;
  Object* hips = root->FindDescendant("Root");
  Object* spine = root->FindDescendant("Spine");
  Object* head = root->FindDescendant("Head");
  Object* arm = root->FindDescendant("ArmR");
  Object* leg = root->FindDescendant("LegR");
  auto sane = [](float v, float lo, float hi, float fallback) { return std::isfinite(v) && v > lo && v < hi ? v : fallback; };
  if (hips && leg) s.legLength = sane(hips->LocalPosition().y + leg->LocalPosition().y, 0.3f, 2.0f, s.legLength);
  if (arm) {
    s.shoulderY = sane(arm->LocalPosition().y, 0.1f, 1.0f, s.shoulderY);
    s.shoulderX = sane(std::fabs(arm->LocalPosition().x), 0.1f, 0.6f, s.shoulderX);
  }
  if (head) s.neckY = sane(head->LocalPosition().y, 0.2f, 1.2f, s.neckY);
  if (spine) s.hipToSpine = sane(spine->LocalPosition().y, -0.2f, 0.5f, s.hipToSpine);
  return s;
}

struct Palette {
  Vec4 skin, skinDark, shirt, trousers, belt, shoes, hair, blood, mouth, eye;
};

const Palette kWalker{Rgb(0.55f, 0.60f, 0.45f), Rgb(0.38f, 0.34f, 0.36f), Rgb(0.50f, 0.27f, 0.21f),
                      Rgb(0.26f, 0.30f, 0.40f), Rgb(0.22f, 0.15f, 0.10f), Rgb(0.16f, 0.12f, 0.10f),
                      Rgb(0.12f, 0.09f, 0.08f), Rgb(0.36f, 0.04f, 0.03f), Rgb(0.10f, 0.02f, 0.02f),
                      Rgb(0.92f, 0.86f, 0.58f)};
// The brute: darker skin, a black vest over a bare bloated chest, dark work trousers.
const Palette kBrute{Rgb(0.36f, 0.40f, 0.32f), Rgb(0.24f, 0.20f, 0.22f), Rgb(0.22f, 0.16f, 0.12f),
                     Rgb(0.20f, 0.20f, 0.16f), Rgb(0.10f, 0.07f, 0.05f), Rgb(0.09f, 0.08f, 0.07f),
                     Rgb(0.06f, 0.05f, 0.05f), Rgb(0.30f, 0.03f, 0.02f), Rgb(0.08f, 0.01f, 0.01f),
                     Rgb(0.95f, 0.55f, 0.25f)};

// Blotchy grime: darkens and lightens areas a hand's width across.
void Grime(eng::Mesh& m, size_t first, float amount, uint64_t seed) {
  for (size_t i = first; i < m.positions.size(); ++i) {
    Vec3 p = m.positions[i];
    float n = Fbm(p.x * 0.7f + p.z * 1.3f, p.y, 9.0f, 3, seed);
    Vec4& c = m.colors[i];
    c = Vec4(glm::clamp(Vec3(c) * (1 + amount * (n * 2 - 1)), Vec3(0), Vec3(1)), c.a);
  }
}

MeshPtr Finish(MeshBuilder& b, uint64_t seed, float grime = 0.35f) {
  Grime(b.Current(), 0, grime, seed);
  b.ColorNoise(0.07f, seed * 31 + 7);
  return b.Build();
}

MeshPtr Hips(const Palette& c, const Skeleton& s, float bulk) {
  MeshBuilder b("zombie hips");
  float w = 0.17f * bulk, d = 0.11f * bulk;
  float top = s.hipToSpine + 0.02f;
  Tube(b,
       {{{0, -0.17f, 0}, w * 0.8f, d * 0.85f, c.trousers},
        {{0, -0.1f, 0.005f}, w, d, c.trousers},
        {{0, 0.0f, 0}, w * 1.02f, d * 1.02f, c.trousers},
        {{0, top - 0.04f, 0}, w * 0.98f, d, c.belt, 0.2f},
        {{0, top, 0}, w * 0.95f, d * 0.95f, c.belt, 0.2f}},
       14);
  return Finish(b, 11);
}

MeshPtr Torso(const Palette& c, const Skeleton& s, bool brute) {
  MeshBuilder b(brute ? "brute torso" : "zombie torso");
  const float k = s.neckY / 0.5f;  // rings are laid out for a 0.5 m spine
  const float bulk = brute ? 1.22f : 1.0f;
  const float sy = s.shoulderY;
  const float sx = s.shoulderX - 0.015f;
  // The brute's vest is open at the front: bare skin shows down the middle.
  Vec4 front = brute ? c.skin : c.shirt;
  Vec4 body = c.shirt;
  std::vector<Ring> rings = {
      {{0, -0.10f, 0}, 0.16f * bulk, 0.105f * bulk, c.trousers},
      {{0, -0.04f, 0}, 0.165f * bulk, 0.11f * bulk, c.belt},
      {{0, -0.01f, 0.003f}, 0.172f * bulk, 0.118f * bulk, body, 0.1f, 0.035f},
      {{0, 0.10f * k, 0.012f}, 0.168f * bulk, (brute ? 0.14f : 0.117f) * bulk, body},
      {{0, 0.22f * k, 0.008f}, 0.178f * bulk, 0.122f * bulk, body},
      {{0, sy - 0.09f, -0.004f}, (sx - 0.02f) * (brute ? 1.1f : 0.93f), 0.125f * bulk, body, 0.3f},
      {{0, sy - 0.02f, -0.018f}, (sx + 0.02f) * (brute ? 1.08f : 1.0f), 0.115f * bulk, body, 0.35f},
      {{0, sy + 0.035f, -0.026f}, sx * 0.74f * (brute ? 1.1f : 1.0f), 0.1f * bulk, body, 0.25f},
      // The collar; the neck belongs to the head, whose tube reaches down into it.
      {{0, s.neckY - 0.035f, -0.012f}, 0.09f * bulk, 0.08f * bulk, body},
      {{0, s.neckY - 0.005f, -0.005f}, 0.062f * bulk, 0.058f * bulk, body},
  };
  Tube(b, rings, 18, {}, brute ? 23 : 17);
  eng::Mesh& m = b.Current();
  // Front of the shirt: torn, dark with dirt and with blood run down from the mouth.
  // (No skin shows here: the shirt is tinted per zombie.)
  if (brute) {
    for (size_t i = 0; i < m.positions.size(); ++i) {
      Vec3 p = m.positions[i];
      if (p.z > 0.03f && std::fabs(p.x) < 0.09f * bulk && p.y > 0.0f && p.y < s.neckY - 0.03f)
        m.colors[i] = front;
    }
  }
  Stain(m, 0, Vec3(0.09f, 0.12f * k, 0.12f), 0.07f, Shade(body, 0.4f), 0.85f);
  Stain(m, 0, Vec3(-0.06f, 0.28f * k, 0.12f), 0.05f, Shade(body, 0.5f), 0.8f);
  Stain(m, 0, Vec3(0.0f, sy - 0.05f, 0.13f), 0.13f, c.blood, brute ? 0.35f : 0.75f);
  Stain(m, 0, Vec3(0.05f, 0.15f * k, 0.12f), 0.09f, c.blood, 0.6f);
  Stain(m, 0, Vec3(-0.12f, 0.05f, -0.1f), 0.1f, Shade(c.shirt, 0.45f), 0.7f);
  return Finish(b, brute ? 29 : 19);
}

MeshPtr Head(const Palette& c, bool brute) {
  MeshBuilder b(brute ? "brute head" : "zombie head");
  const float w = brute ? 1.12f : 1.0f;
  // Skull from the neck up, the face forward (+z), a little slack at the brow.
  Tube(b,
       {{{0, -0.09f, -0.005f}, 0.058f * w, 0.055f * w, c.skin},
        {{0, -0.03f, 0.0f}, 0.05f * w, 0.05f * w, c.skin},
        {{0, 0.035f, 0.02f}, 0.065f * w, 0.075f * w, c.skin},
        {{0, 0.075f, 0.02f}, 0.082f * w, 0.094f * w, c.skin},
        {{0, 0.115f, 0.012f}, 0.094f * w, 0.104f * w, c.skin},
        {{0, 0.16f, 0.0f}, 0.093f * w, 0.104f * w, brute ? c.skin : c.hair},
        {{0, 0.195f, -0.008f}, 0.078f * w, 0.09f * w, brute ? c.skin : c.hair},
        {{0, 0.222f, -0.012f}, 0.048f * w, 0.058f * w, brute ? c.skin : c.hair},
        {{0, 0.232f, -0.014f}, 0.012f, 0.014f, brute ? c.skin : c.hair}},
       16, {}, brute ? 41 : 37);
  eng::Mesh& m = b.Current();
  // Bald patches and a bruised cheek.
  Stain(m, 0, Vec3(0.06f, 0.2f, 0.03f), 0.05f, c.skin, brute ? 0 : 0.9f);
  Stain(m, 0, Vec3(0, 0.15f, 0.1f), 0.06f, c.skin, brute ? 0 : 1.0f);  // the hairline sits back
  Stain(m, 0, Vec3(-0.07f, 0.09f, 0.07f), 0.05f, c.skinDark, 0.8f);
  Stain(m, 0, Vec3(0.0f, 0.03f, 0.09f), 0.06f, c.blood, 0.6f);
  // The jaw hangs open.
  b.Sphere(0.05f, c.skin, {.position = {0, 0.028f, 0.055f}, .rotation = eng::AngleAxis(22, eng::kRight),
                           .scale = {1.28f * w, 0.5f, 1.05f * w}}, 12, 6);
  b.Sphere(0.03f, c.mouth, {.position = {0, 0.058f, 0.083f}, .scale = {1.45f * w, 0.75f, 0.6f}}, 10, 5);
  // Teeth along the upper lip.
  for (int i = -2; i <= 2; ++i)
    b.Box(Vec3(0.011f, 0.014f, 0.008f), Rgb(0.78f, 0.72f, 0.55f),
          {.position = {0.015f * static_cast<float>(i) * w, 0.067f, 0.098f - 0.004f * std::abs(i)}});
  // Sunken eye sockets with pale eyes, a rotted nose, ears.
  for (float side : {-1.0f, 1.0f}) {
    b.Sphere(0.019f, c.mouth, {.position = {side * 0.036f * w, 0.12f, 0.088f}, .scale = {1.15f, 0.7f, 0.6f}}, 8, 5);
    b.Sphere(0.0075f * (brute ? 0.8f : 1.0f), c.eye, {.position = {side * 0.035f * w, 0.119f, 0.097f}}, 8, 4);
    b.Sphere(0.02f, c.skin, {.position = {side * 0.097f * w, 0.11f, -0.005f}, .scale = {0.45f, 1.2f, 0.8f}}, 8, 4);
  }
  b.Sphere(0.016f, c.skinDark, {.position = {0, 0.098f, 0.108f}, .scale = {1, 1.3f, 0.7f}}, 8, 4);
  // A brow ridge shading the eyes, heavy on the brute.
  b.Capsule(brute ? 0.016f : 0.013f, 0.12f * w, Shade(c.skin, 0.9f),
            {.position = {0, 0.142f, brute ? 0.09f : 0.088f}, .rotation = eng::AngleAxis(90, eng::kForward)}, 8, 3);
  return Finish(b, brute ? 43 : 47, 0.3f);
}

// `side` is -1 for the left arm, +1 for the right: the arm hangs a little
// inside its joint so it meets the shoulder rather than standing off it.
MeshPtr Arm(const Palette& c, bool brute, float side) {
  MeshBuilder b(brute ? "brute arm" : "zombie arm");
  const float t = brute ? 1.3f : 1.0f;  // thickness
  // Bare, bruised arms: sleeves torn away (and the shirt's colour varies per zombie).
  const Vec4 upper = c.skin;
  Tube(b,
       {{{0, 0.04f, 0}, 0.04f * t, 0.04f * t, upper},
        {{0, -0.01f, 0}, 0.058f * t, 0.056f * t, upper},
        {{0, -0.13f, 0}, 0.058f * t, 0.055f * t, upper},
        {{0, -0.225f, 0.004f}, 0.052f * t, 0.05f * t, upper},
        {{0, -0.245f, 0.004f}, 0.046f * t, 0.046f * t, c.skin},
        {{0, -0.31f, 0.0f}, 0.042f * t, 0.041f * t, c.skin},
        {{0, -0.40f, 0.008f}, 0.044f * t, 0.046f * t, c.skin},
        {{0, -0.5f, 0.006f}, 0.031f * t, 0.029f * t, c.skinDark},
        // The hand: flat across z (palms face the body), long clawed fingers.
        {{0, -0.535f, 0.01f}, 0.022f * t, 0.046f * t, c.skin},
        {{0, -0.6f, 0.018f}, 0.018f * t, 0.042f * t, c.skin},
        {{0, -0.665f, 0.03f}, 0.008f * t, 0.022f * t, c.skinDark}},
       12, {.position = {-side * 0.03f, 0, 0}}, brute ? 53 : 59);
  // The shoulder ball, so the joint stays closed however the arm turns.
  b.Sphere(0.056f * t, upper, {.position = {-side * 0.02f, -0.02f, 0}, .scale = {1, 1.25f, 1}}, 12, 7);
  eng::Mesh& m = b.Current();
  Stain(m, 0, Vec3(-side * 0.03f, -0.6f, 0.03f), 0.09f, c.blood, 0.7f);
  Stain(m, 0, Vec3(0.01f, -0.36f, 0.03f), 0.05f, c.skinDark, 0.8f);
  return Finish(b, brute ? 61 : 67);
}

MeshPtr Leg(const Palette& c, const Skeleton& s, bool brute) {
  MeshBuilder b(brute ? "brute leg" : "zombie leg");
  const float t = brute ? 1.22f : 1.0f;
  const float k = s.legLength / 0.9f;  // rings are laid out for a 0.9 m leg
  Tube(b,
       {{{0, 0.06f, 0}, 0.07f * t, 0.07f * t, c.trousers},
        {{0, -0.05f * k, 0.005f}, 0.088f * t, 0.092f * t, c.trousers},
        {{0, -0.25f * k, 0.01f}, 0.08f * t, 0.084f * t, c.trousers},
        {{0, -0.43f * k, 0.018f}, 0.06f * t, 0.064f * t, c.trousers},
        {{0, -0.55f * k, 0.0f}, 0.064f * t, 0.072f * t, c.trousers},
        {{0, -0.69f * k, 0.0f}, 0.062f * t, 0.066f * t, c.trousers, 0, brute ? 0.0f : 0.035f},
        {{0, -0.71f * k, 0.0f}, 0.044f * t, 0.044f * t, brute ? c.trousers : c.skinDark},
        {{0, -0.81f * k, 0.0f}, 0.041f * t, 0.041f * t, brute ? c.shoes : c.skin}},
       12, {}, brute ? 71 : 73);
  // A worn shoe (the brute's boot) along +z, its sole on the ground.
  const float soleY = -s.legLength;
  Tube(b,
       {{{0, -0.07f, 0}, 0.042f * t, 0.038f, c.shoes, 0.4f},
        {{0, -0.02f, 0}, 0.049f * t, 0.046f, c.shoes, 0.5f},
        {{0, 0.08f, 0}, 0.052f * t, 0.036f, c.shoes, 0.5f},
        {{0, 0.16f, 0}, 0.042f * t, 0.026f, c.shoes, 0.4f},
        {{0, 0.185f, 0}, 0.02f * t, 0.014f, c.shoes}},
       10, {.position = {0, soleY + 0.046f, 0}, .rotation = eng::AngleAxis(90, eng::kRight)}, 79);
  Stain(b.Current(), 0, Vec3(0, -0.3f * k, 0.09f), 0.1f, Shade(c.trousers, 0.5f), 0.8f);
  Stain(b.Current(), 0, Vec3(0, soleY + 0.12f, 0), 0.16f, Rgb(0.22f, 0.17f, 0.12f), 0.6f);  // mud
  return Finish(b, brute ? 83 : 89);
}

struct Parts {
  MeshPtr hips, torso, head, armL, armR, leg;
};

const Parts& PartsFor(bool brute, const Skeleton& s) {
  static std::map<std::tuple<bool, int, int, int, int, int>, Parts> cache;
  auto key = std::tuple_cat(std::make_tuple(brute), s.Key());
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const Palette& c = brute ? kBrute : kWalker;
  Parts p{Hips(c, s, brute ? 1.2f : 1.0f), Torso(c, s, brute), Head(c, brute), Arm(c, brute, -1), Arm(c, brute, 1),
          Leg(c, s, brute)};
  return cache.emplace(key, std::move(p)).first->second;
}

void Put(Object* root, const char* bone, const MeshPtr& mesh) {
  Object* o = root->FindDescendant(bone);
  if (!o || o->Get<eng::MeshRenderer>()) return;
  o->Add<eng::MeshRenderer>()->mesh = mesh;
}

}  // namespace

void DressZombie(Object* root, bool brute, bool deadBody) {
  if (!root) return;
  const Parts& p = PartsFor(brute, Measure(root));
  Put(root, "Root", p.hips);
  Put(root, "Spine", p.torso);
  Put(root, "Head", p.head);
  Put(root, "ArmL", p.armL);
  Put(root, "ArmR", p.armR);
  Put(root, "LegL", p.leg);
  Put(root, "LegR", p.leg);
  if (!root->Get<ZombieVariety>()) {
    auto* variety = root->Add<ZombieVariety>();
    variety->inherit = deadBody;
    variety->tinted = !brute;
  }
  if (!deadBody) AddZombieGait(root);
}

void AddZombieGait(Object* root) {
  if (root && !root->Get<ZombieGait>()) root->Add<ZombieGait>();
}

}  // namespace content
