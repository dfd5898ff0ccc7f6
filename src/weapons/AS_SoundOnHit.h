#pragma once
// Short-lived sound objects: an impact sound at a point, and the sound and
// dust of a spent shell. Both play at the action pitch (the time scale,
// never below 0.5) and remove themselves on timers of game time.
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

namespace holdout {

class AS_SoundOnHit : public Component<AS_SoundOnHit> {
 public:
  std::vector<eng::ClipRef> Sounds;
  /// Removes the sound object.
  void Destroy() { Engine().Destroy(&Owner()); }
  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;

 private:
  Ref<eng::AudioSource> audiosource;
};

class ShellDrop : public Component<ShellDrop> {
 public:
  Ref<Object> ParticleHit;
  std::vector<eng::ClipRef> Sounds;
  /// Plays the shell sound and spawns the effect.
  void PlaySound();
  void OnCreate() override;
  void OnBegin() override;
  void OnAfterFrame() override;

 private:
  Ref<eng::AudioSource> audiosource;
};

}  // namespace holdout
