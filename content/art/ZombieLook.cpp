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

// Levels of detail: zombies farther than these (metres, at a 60-degree view)
// draw their far parts, then their distant ones: a few dozen pixels tall,
// then under forty, they need only the silhouette and the colours.
constexpr float kFarPartsDistance = 22.0f;
constexpr float kDistantPartsDistance = 32.0f;
// Past this a zombie is under 30 pixels tall in the fog, its limbs two or
// three wide: each part is a tapered prism between its end rings.
constexpr float kFarawayPartsDistance = 44.0f;
enum Detail { kNear, kFar, kDistant, kFaraway };

// A far or distant part keeps only the rings listed for its level; a faraway
// one fewer still (see below).
std::vector<Ring> Keep(const std::vector<Ring>& rings, Detail level, std::initializer_list<size_t> far,
                       std::initializer_list<size_t> distant) {
  if (level == kNear) return rings;
  std::vector<size_t> keep(level == kFar ? far : distant);
  // Faraway: the distant rings' ends, and the one below the top of a long part (the torso's shoulders).
  if (level == kFaraway && keep.size() > 2)
    keep = keep.size() >= 4 ? std::vector<size_t>{keep.front(), keep[keep.size() - 2], keep.back()}
                            : std::vector<size_t>{keep.front(), keep.back()};
  std::vector<Ring> out;
  for (size_t i : keep)
    if (i < rings.size()) out.push_back(rings[i]);
  return out;
}

int Segments(Detail level, int near, int far, int distant) { return level == kNear ? near : level == kFar ? far : distant; }

MeshPtr Finish(MeshBuilder& b, uint64_t seed, float grime = 0.35f) {
  Grime(b.Current(), 0, grime, seed);
  b.ColorNoise(0.07f, seed * 31 + 7);
  return b.Build();
}

// A near part that hands over to `far` beyond kFarPartsDistance, to
// `distant` beyond kDistantPartsDistance and to `faraway` beyond
// kFarawayPartsDistance.
MeshPtr WithFar(MeshPtr near, MeshPtr far, MeshPtr distant, MeshPtr faraway) {
  auto d = std::make_shared<eng::Mesh>(*distant);
  d->lod = std::move(faraway);
  d->lodDistance = kFarawayPartsDistance;
  auto f = std::make_shared<eng::Mesh>(*far);
  f->lod = std::move(d);
  f->lodDistance = kDistantPartsDistance;
  auto m = std::make_shared<eng::Mesh>(*near);
  m->lod = std::move(f);
  m->lodDistance = kFarPartsDistance;
  return m;
}

MeshPtr Hips(const Palette& c, const Skeleton& s, float bulk, Detail level) {
  MeshBuilder b("zombie hips");
  float w = 0.17f * bulk, d = 0.11f * bulk;
  float top = s.hipToSpine + 0.02f;
  Tube(b,
       Keep({{{0, -0.17f, 0}, w * 0.8f, d * 0.85f, c.trousers},
             {{0, -0.05f, 0.003f}, w * 1.01f, d * 1.01f, c.trousers},
             {{0, top - 0.03f, 0}, w * 0.98f, d, c.belt, 0.2f},
             {{0, top, 0}, w * 0.95f, d * 0.95f, c.belt, 0.2f}},
            level, {0, 1, 3}, {0, 3}),
       Segments(level, 8, 6, 4));
  return Finish(b, 11);
}

MeshPtr Torso(const Palette& c, const Skeleton& s, bool brute, Detail level) {
  MeshBuilder b(brute ? "brute torso" : "zombie torso");
  const float k = s.neckY / 0.5f;  // rings are laid out for a 0.5 m spine
  const float bulk = brute ? 1.22f : 1.0f;
  const float sy = s.shoulderY;
  const float sx = s.shoulderX - 0.015f;
  // The brute's vest is open at the front: bare skin shows down the middle.
  Vec4 front = brute ? c.skin : c.shirt;
  Vec4 body = c.shirt;
  // Eight rings: a zombie is rarely more than a few dozen pixels tall, and its
  // triangles are most of a crowded frame's vertex work.
  std::vector<Ring> rings = {
      {{0, -0.10f, 0}, 0.16f * bulk, 0.105f * bulk, c.trousers},
      {{0, -0.03f, 0}, 0.168f * bulk, 0.112f * bulk, c.belt},
      {{0, 0.02f, 0.005f}, 0.172f * bulk, 0.118f * bulk, body, 0.1f, 0.035f},
      {{0, 0.16f * k, 0.01f}, 0.173f * bulk, (brute ? 0.135f : 0.12f) * bulk, body},
      {{0, sy - 0.08f, -0.004f}, (sx - 0.02f) * (brute ? 1.1f : 0.93f), 0.125f * bulk, body, 0.3f},
      {{0, sy - 0.01f, -0.018f}, (sx + 0.02f) * (brute ? 1.08f : 1.0f), 0.115f * bulk, body, 0.35f},
      {{0, sy + 0.035f, -0.026f}, sx * 0.74f * (brute ? 1.1f : 1.0f), 0.1f * bulk, body, 0.25f},
      // The collar; the neck belongs to the head, whose tube reaches down into it.
      {{0, s.neckY - 0.015f, -0.008f}, 0.07f * bulk, 0.066f * bulk, body},
  };
  Tube(b, Keep(rings, level, {0, 2, 3, 5, 7}, {0, 3, 5, 7}), Segments(level, 8, 6, 4), {}, brute ? 23 : 17);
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

MeshPtr Head(const Palette& c, bool brute, Detail level) {
  MeshBuilder b(brute ? "brute head" : "zombie head");
  const float w = brute ? 1.12f : 1.0f;
  // Skull from the neck up, the face forward (+z), a little slack at the brow.
  Tube(b,
       Keep({{{0, -0.09f, -0.005f}, 0.058f * w, 0.055f * w, c.skin},
             {{0, -0.02f, 0.0f}, 0.05f * w, 0.05f * w, c.skin},
             {{0, 0.05f, 0.02f}, 0.074f * w, 0.085f * w, c.skin},
             {{0, 0.12f, 0.012f}, 0.095f * w, 0.105f * w, c.skin},
             {{0, 0.18f, -0.004f}, 0.087f * w, 0.098f * w, brute ? c.skin : c.hair},
             {{0, 0.228f, -0.013f}, 0.036f * w, 0.044f * w, brute ? c.skin : c.hair}},
            level, {0, 2, 3, 4, 5}, {0, 3, 5}),
       Segments(level, 8, 6, 4), {}, brute ? 41 : 37);
  eng::Mesh& m = b.Current();
  // Bald patches, a bruised cheek and a rotted nose, painted rather than modelled:
  // at the distances zombies are seen, those are a pixel or two.
  Stain(m, 0, Vec3(0.06f, 0.2f, 0.03f), 0.05f, c.skin, brute ? 0 : 0.9f);
  Stain(m, 0, Vec3(0, 0.15f, 0.1f), 0.06f, c.skin, brute ? 0 : 1.0f);  // the hairline sits back
  Stain(m, 0, Vec3(-0.07f, 0.09f, 0.07f), 0.05f, c.skinDark, 0.8f);
  Stain(m, 0, Vec3(0.0f, 0.03f, 0.09f), 0.06f, c.blood, 0.6f);
  if (level != kNear) return Finish(b, brute ? 43 : 47, 0.3f);
  // The jaw hangs open, dark inside, a row of teeth along the upper lip.
  b.Sphere(0.05f, c.skin, {.position = {0, 0.028f, 0.055f}, .rotation = eng::AngleAxis(22, eng::kRight),
                           .scale = {1.28f * w, 0.5f, 1.05f * w}}, 6, 2);
  b.Sphere(0.03f, c.mouth, {.position = {0, 0.058f, 0.083f}, .scale = {1.45f * w, 0.75f, 0.6f}}, 4, 2);
  b.Box(Vec3(0.07f * w, 0.012f, 0.008f), Rgb(0.78f, 0.72f, 0.55f), {.position = {0, 0.068f, 0.094f}});
  // Pale eyes under a brow ridge, heavy on the brute.
  for (float side : {-1.0f, 1.0f})
    b.Sphere(0.0085f * (brute ? 0.8f : 1.0f), c.eye, {.position = {side * 0.035f * w, 0.119f, 0.097f}}, 3, 2);
  b.Box(Vec3(0.12f * w, brute ? 0.03f : 0.024f, 0.026f), Shade(c.skin, 0.9f),
        {.position = {0, 0.142f, brute ? 0.09f : 0.088f}});
  return Finish(b, brute ? 43 : 47, 0.3f);
}

// `side` is -1 for the left arm, +1 for the right: the arm hangs a little
// inside its joint so it meets the shoulder rather than standing off it.
MeshPtr Arm(const Palette& c, bool brute, float side, Detail level) {
  MeshBuilder b(brute ? "brute arm" : "zombie arm");
  const float t = brute ? 1.3f : 1.0f;  // thickness
  // Bare, bruised arms: sleeves torn away (and the shirt's colour varies per zombie).
  const Vec4 upper = c.skin;
  Tube(b,
       Keep({{{0, 0.04f, 0}, 0.04f * t, 0.04f * t, upper},
        {{0, -0.03f, 0}, 0.058f * t, 0.056f * t, upper},
        {{0, -0.235f, 0.004f}, 0.05f * t, 0.048f * t, upper},
        {{0, -0.40f, 0.008f}, 0.044f * t, 0.046f * t, c.skin},
        {{0, -0.5f, 0.006f}, 0.031f * t, 0.029f * t, c.skinDark},
        // The hand: flat across z (palms face the body), long clawed fingers.
        {{0, -0.56f, 0.014f}, 0.02f * t, 0.046f * t, c.skin},
        {{0, -0.665f, 0.03f}, 0.008f * t, 0.022f * t, c.skinDark}},
            level, {0, 1, 2, 4, 6}, {0, 2, 6}),
       Segments(level, 6, 4, 3), {.position = {-side * 0.03f, 0, 0}}, brute ? 53 : 59);
  // The shoulder ball, so the joint stays closed however the arm turns.
  if (level == kNear)
    b.Sphere(0.056f * t, upper, {.position = {-side * 0.02f, -0.02f, 0}, .scale = {1, 1.25f, 1}}, 6, 3);
  eng::Mesh& m = b.Current();
  Stain(m, 0, Vec3(-side * 0.03f, -0.6f, 0.03f), 0.09f, c.blood, 0.7f);
  Stain(m, 0, Vec3(0.01f, -0.36f, 0.03f), 0.05f, c.skinDark, 0.8f);
  return Finish(b, brute ? 61 : 67);
}

MeshPtr Leg(const Palette& c, const Skeleton& s, bool brute, Detail level) {
  MeshBuilder b(brute ? "brute leg" : "zombie leg");
  const float t = brute ? 1.22f : 1.0f;
  const float k = s.legLength / 0.9f;  // rings are laid out for a 0.9 m leg
  Tube(b,
       Keep({{{0, 0.06f, 0}, 0.07f * t, 0.07f * t, c.trousers},
        {{0, -0.08f * k, 0.006f}, 0.088f * t, 0.092f * t, c.trousers},
        {{0, -0.43f * k, 0.018f}, 0.062f * t, 0.066f * t, c.trousers},
        {{0, -0.69f * k, 0.0f}, 0.062f * t, 0.066f * t, c.trousers, 0, brute ? 0.0f : 0.035f},
        {{0, -0.71f * k, 0.0f}, 0.044f * t, 0.044f * t, brute ? c.trousers : c.skinDark},
        {{0, -0.81f * k, 0.0f}, 0.041f * t, 0.041f * t, brute ? c.shoes : c.skin}},
            level, {0, 1, 2, 3, 5}, {0, 2, 5}),
       Segments(level, 6, 4, 3), {}, brute ? 71 : 73);
  // A worn shoe (the brute's boot) along +z, its sole on the ground (too small to see faraway).
  const float soleY = -s.legLength;
  if (level != kFaraway)
    Tube(b,
       Keep({{{0, -0.07f, 0}, 0.042f * t, 0.038f, c.shoes, 0.4f},
        {{0, 0.0f, 0}, 0.05f * t, 0.044f, c.shoes, 0.5f},
        {{0, 0.14f, 0}, 0.046f * t, 0.03f, c.shoes, 0.45f},
        {{0, 0.185f, 0}, 0.02f * t, 0.014f, c.shoes}},
            level, {0, 1, 3}, {0, 3}),
       Segments(level, 6, 4, 3), {.position = {0, soleY + 0.046f, 0}, .rotation = eng::AngleAxis(90, eng::kRight)}, 79);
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
  const float bulk = brute ? 1.2f : 1.0f;
  auto all = [&](auto make) { return WithFar(make(kNear), make(kFar), make(kDistant), make(kFaraway)); };
  Parts p{all([&](Detail d) { return Hips(c, s, bulk, d); }), all([&](Detail d) { return Torso(c, s, brute, d); }),
          all([&](Detail d) { return Head(c, brute, d); }), all([&](Detail d) { return Arm(c, brute, -1, d); }),
          all([&](Detail d) { return Arm(c, brute, 1, d); }), all([&](Detail d) { return Leg(c, s, brute, d); })};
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
