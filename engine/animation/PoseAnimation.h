#pragma once
// Pose animation: named clips of keyframes that move child objects of the
// animated object (a rifle's bolt, magazine and recoil). Clips play, stop and
// cross-fade; the module advances them in step 7 of the frame on game time.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace eng {

struct PoseKey {
  float time = 0;  ///< seconds from the clip's start
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
};

/// Keys for one descendant, found by name below the animated object.
struct PoseTrack {
  std::string target;
  std::vector<PoseKey> keys;  ///< sorted by time
};

struct PoseClip {
  std::string name;
  float length = 1;  ///< seconds
  bool loop = false;
  std::vector<PoseTrack> tracks;
};

class PoseAnimation : public Component<PoseAnimation> {
 public:
  std::vector<std::shared_ptr<const PoseClip>> clips;
  /// Clip that Play() with no name plays.
  std::string defaultClip;
  /// Keep animating while not drawn (we always do; kept as the game's setting).
  bool animateOffscreen = false;

  bool HasClip(const std::string& name) const { return Find(name) != nullptr; }
  /// Plays the default clip unless it is already running (it is not rewound).
  void Play();
  /// Plays `name` from its start at full weight, stopping every other clip.
  void PlayFromStart(const std::string& name);
  /// Fades `name` in over `fadeSeconds` (others fade out when stopOthers);
  /// a clip already running keeps its time.
  void CrossFade(const std::string& name, float fadeSeconds = 0.3f, bool stopOthers = true);
  /// Stops every clip.
  void Stop();
  bool IsPlaying(const std::string& name) const;
  /// Time of a running clip over its length: 0 at its start, 1 at its end
  /// (a clip that ends reports at least one frame at 1 before it stops);
  /// 0 for a clip that is not running.
  float NormalizedTime(const std::string& name) const;

  /// Advances running clips by `dt` game seconds and applies the pose.
  void Advance(float dt);

  void OnEnabled() override;
  void OnDisabled() override;

 private:
  struct State {
    const PoseClip* clip = nullptr;
    float time = 0;
    float weight = 0;
    float targetWeight = 0;
    float fadeRate = 0;  // weight per second
    bool ended = false;  // reached its end last frame: stops this frame
  };
  const PoseClip* Find(const std::string& name) const;
  State* StateOf(const std::string& name);
  const State* StateOf(const std::string& name) const;
  void Apply();
  std::vector<State> states_;
  std::map<std::string, Ref<Object>> targets_;  // track target by name
};

/// Advances every enabled pose animation in step 7.
class AnimationSystem : public FrameModule {
 public:
  static AnimationSystem& Of(World& world);
  void AnimationStep(World& world, float dt) override;
  void Register(PoseAnimation* a);
  void Unregister(PoseAnimation* a);

 private:
  std::vector<Ref<PoseAnimation>> animations_;
};

}  // namespace eng
