/*
 * Plays one random clip from an object's own audio source and keeps the pitch in step with the
 * action pitch on later frames. The impact sound starts in OnBegin, the shell's half a second
 * later; OnCreate makes sure a source exists before either looks for it.
 */
#include "weapons/AS_SoundOnHit.h"

namespace holdout {

namespace {
eng::AudioSource* EnsureSource(Object& o) {
  eng::AudioSource* s = o.Get<eng::AudioSource>();
  return s ? s : o.Add<eng::AudioSource>();
}
const eng::ClipRef& PickOne(const std::vector<eng::ClipRef>& clips) {
  // The list must not be empty; the callers test that first.
  return clips[Rng().Range(0, static_cast<int>(clips.size()))];
}
}  // namespace

void AS_SoundOnHit::OnCreate() { EnsureSource(Owner()); }

void AS_SoundOnHit::OnBegin() {
  // Armed before the early return, so an object without sounds is removed as well.
  CallAfter(&AS_SoundOnHit::Destroy, 3.0f);
  eng::AudioSource* source = Owner().Get<eng::AudioSource>();
  if (!source || Sounds.empty()) return;
  audiosource = source;
  source->pitch = ActionPitch();
  source->PlayOneShot(PickOne(Sounds));
}

void AS_SoundOnHit::OnFrame() {
  if (audiosource && !Sounds.empty()) audiosource->pitch = ActionPitch();
}

void ShellDrop::OnCreate() { EnsureSource(Owner()); }

void ShellDrop::OnBegin() {
  eng::AudioSource* source = Owner().Get<eng::AudioSource>();
  if (source && !Sounds.empty()) audiosource = source;
  CallAfter(&ShellDrop::PlaySound, 0.5f);
}

void ShellDrop::OnAfterFrame() {
  if (audiosource && !Sounds.empty()) audiosource->pitch = ActionPitch();
}

void ShellDrop::PlaySound() {
  if (audiosource && !Sounds.empty()) audiosource->PlayOneShot(PickOne(Sounds));
  // The effect appears even when no sound is set.
  if (Object* effect = ParticleHit.Get()) {
    Object* copy = Engine().Spawn(*effect, Owner().Position(), Owner().Rotation());
    Engine().Destroy(copy, 3.0f);
  }
}

}  // namespace holdout
