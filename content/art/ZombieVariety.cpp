#include "content/art/ZombieVariety.h"

#include <glm/gtx/norm.hpp>

#include "content/art/Shapes.h"
#include "platform/render.h"

namespace content {

namespace {

// Multipliers on the walker's red-brown shirt and blue jeans (instance
// colours may exceed 1; the vertex colours keep the grime and stains).
constexpr eng::Vec4 kShirts[] = {{1, 1, 1, 1},          {0.72f, 1.48f, 2.1f, 1}, {0.8f, 1.45f, 1.25f, 1},
                                 {1.2f, 2.0f, 2.3f, 1},  {0.45f, 0.75f, 0.95f, 1}, {1.15f, 1.65f, 1.0f, 1}};
constexpr eng::Vec4 kTrousers[] = {{1, 1, 1, 1},           {1.7f, 1.3f, 0.75f, 1}, {0.62f, 0.55f, 0.45f, 1},
                                   {1.35f, 1.2f, 0.92f, 1}, {1.3f, 0.85f, 0.48f, 1}};
constexpr int kShirtCount = static_cast<int>(std::size(kShirts));
constexpr int kTrouserCount = static_cast<int>(std::size(kTrousers));

void Tint(eng::Object& root, const char* bone, eng::Vec4 color) {
  if (eng::Object* o = root.FindDescendant(bone))
    if (auto* r = o->Get<eng::MeshRenderer>()) r->color = color;
}

}  // namespace

void ZombieVariety::OnCreate() {
  eng::Object& self = Owner();
  if (inherit) {
    // The zombie this body replaces is still in the scene while the body is made.
    float best = 0.25f;
    for (ZombieVariety* v : GetWorld().FindAll<ZombieVariety>()) {
      if (v == this || v->inherit || v->outfit_ < 0) continue;
      float d = glm::distance2(v->Owner().Position(), self.Position());
      if (d < best) {
        best = d;
        outfit_ = v->outfit_;
      }
    }
  }
  if (outfit_ < 0) outfit_ = static_cast<int>(art::Hash01(self.Handle().index * 7919ull + 13) * kShirtCount * kTrouserCount);
  Apply();
}

void ZombieVariety::Apply() {
  if (!tinted) return;
  eng::Object& self = Owner();
  eng::Vec4 shirt = kShirts[outfit_ % kShirtCount], trousers = kTrousers[(outfit_ / kShirtCount) % kTrouserCount];
  Tint(self, "Spine", shirt);
  for (const char* bone : {"Root", "LegL", "LegR"}) Tint(self, bone, trousers);
}

}  // namespace content
