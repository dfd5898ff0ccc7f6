/*
 * Plays keyframe clips on an object's descendants and blends those that overlap. The play calls
 * only edit the list of running states; the pose moves when AnimationStep calls Advance, which
 * retires finished states, moves time and weights on, and ends in Apply. States hold plain
 * pointers to clips, so a clip must stay alive while it runs.
 */
#include "engine/animation/PoseAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"

namespace eng {

const PoseClip* PoseAnimation::Find(const std::string& name) const {
  for (auto& c : clips)
    if (c && c->name == name) return c.get();
  return nullptr;
}

PoseAnimation::State* PoseAnimation::StateOf(const std::string& name) {
  for (auto& s : states_)
    if (s.clip->name == name) return &s;
  return nullptr;
}
const PoseAnimation::State* PoseAnimation::StateOf(const std::string& name) const {
  for (auto& s : states_)
    if (s.clip->name == name) return &s;
  return nullptr;
}

void PoseAnimation::Play() {
  if (defaultClip.empty() || IsPlaying(defaultClip)) return;
  PlayFromStart(defaultClip);
}

void PoseAnimation::PlayFromStart(const std::string& name) {
  const PoseClip* clip = Find(name);
  if (!clip) return;
  states_.clear();
  states_.push_back(State{clip, 0, 1, 1, 0, false});
}

void PoseAnimation::CrossFade(const std::string& name, float fadeSeconds, bool stopOthers) {
  const PoseClip* clip = Find(name);
  if (!clip) return;
  // Weight per second: a 0.25 s fade gives 4, so a 0.05 s step moves the weight by 0.2. A zero or
  // tiny fade gets a rate that any ordinary step completes.
  float rate = fadeSeconds > 1e-6f ? 1.0f / fadeSeconds : 1e6f;
  State* s = StateOf(name);
  if (!s) {
    states_.push_back(State{clip, 0, 0, 1, rate, false});
    s = &states_.back();
  } else {
    s->targetWeight = 1;
    s->fadeRate = rate;
    s->ended = false;
  }
  if (stopOthers)
    for (auto& o : states_)
      if (o.clip != clip) {
        o.targetWeight = 0;
        o.fadeRate = rate;
      }
}

void PoseAnimation::Stop() { states_.clear(); }

bool PoseAnimation::IsPlaying(const std::string& name) const { return StateOf(name) != nullptr; }

float PoseAnimation::NormalizedTime(const std::string& name) const {
  const State* s = StateOf(name);
  if (!s || s->clip->length <= 0) return 0;
  return s->time / s->clip->length;
}

void PoseAnimation::Advance(float dt) {
  // A clip that reached its end last frame has been seen at 1: it stops now.
  std::erase_if(states_, [](const State& s) { return s.ended || (s.targetWeight == 0 && s.weight <= 0); });
  for (auto& s : states_) {
    s.time += dt;
    if (s.clip->loop) {
      // Keeps the overshoot: with length 2, time 1.9 plus a step of 0.3 gives 2.2, which wraps to
      // 0.2.
      if (s.clip->length > 0) s.time = std::fmod(s.time, s.clip->length);
    } else if (s.time >= s.clip->length) {
      s.time = s.clip->length;
      // Only marked here, so Apply still shows the last pose and NormalizedTime reads 1 until the
      // next Advance removes the state.
      s.ended = true;
    }
    if (s.weight < s.targetWeight) s.weight = std::min(s.targetWeight, s.weight + s.fadeRate * dt);
    if (s.weight > s.targetWeight) s.weight = std::max(s.targetWeight, s.weight - s.fadeRate * dt);
  }
  Apply();
}

void PoseAnimation::Apply() {
  // Blend every running clip by weight, per target (normalised weights).
  struct Acc {
    Vec3 pos{0};
    Quat rot{0, 0, 0, 0};
    float weight = 0;
  };
  std::map<std::string, Acc> acc;
  for (auto& s : states_) {
    if (s.weight <= 0) continue;
    for (auto& track : s.clip->tracks) {
      if (track.keys.empty()) continue;
      // Finds the first key later than the current time, which needs sorted keys. Before the first
      // key or past the last, a and b are the same key, so that key is held.
      auto it = std::upper_bound(track.keys.begin(), track.keys.end(), s.time,
                                 [](float t, const PoseKey& k) { return t < k.time; });
      PoseKey a = it == track.keys.begin() ? *it : *(it - 1);
      PoseKey b = it == track.keys.end() ? track.keys.back() : *it;
      float span = b.time - a.time;
      float t = span > 1e-6f ? (s.time - a.time) / span : 0;
      Acc& x = acc[track.target];
      Quat r = Nlerp(a.rotation, b.rotation, t);
      // A quaternion and its negative are the same rotation; flipping to the sum's side keeps
      // similar poses from cancelling out.
      if (x.weight > 0 && glm::dot(x.rot, r) < 0) r = -r;
      x.pos += Lerp(a.position, b.position, t) * s.weight;
      x.rot = Quat(x.rot.w + r.w * s.weight, x.rot.x + r.x * s.weight, x.rot.y + r.y * s.weight, x.rot.z + r.z * s.weight);
      x.weight += s.weight;
    }
  }
  for (auto& [name, x] : acc) {
    // The cached reference is searched for again once its object is gone; a name that is not found
    // is retried on each Apply.
    auto found = targets_.find(name);
    Object* target = found == targets_.end() ? nullptr : found->second.Get();
    if (!target) {
      target = Owner().FindDescendant(name);
      targets_[name] = target;
      if (!target) continue;
    }
    // Dividing by the sum makes weights relative: 0.25 and 0.5 count as one third and two thirds,
    // and a lone clip shows its full pose even while fading in.
    target->SetLocalPosition(x.pos / x.weight);
    target->SetLocalRotation(glm::normalize(x.rot));
  }
}

void PoseAnimation::OnEnabled() { AnimationSystem::Of(GetWorld()).Register(this); }
void PoseAnimation::OnDisabled() { AnimationSystem::Of(GetWorld()).Unregister(this); }

AnimationSystem& AnimationSystem::Of(World& world) {
  if (auto* m = world.GetModule<AnimationSystem>()) return *m;
  return world.AddModule(std::make_unique<AnimationSystem>());
}

void AnimationSystem::Register(PoseAnimation* a) { animations_.push_back(a); }
void AnimationSystem::Unregister(PoseAnimation* a) {
  std::erase_if(animations_, [a](const Ref<PoseAnimation>& r) { return !r || r.Get() == a; });
}

void AnimationSystem::AnimationStep(World&, float dt) {
  for (size_t i = 0; i < animations_.size(); ++i)
    if (PoseAnimation* a = animations_[i].Get()) a->Advance(dt);
}

}  // namespace eng
