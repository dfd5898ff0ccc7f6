#pragma once
// A player object as the game scene carries it: the aim controller, the
// character motor, a first-person camera and the rifle's view camera on
// children, and optionally the touch driver. The screen is 800 x 480.
// Frames use exact binary deltas so per-frame easings land on round values.
#include <cmath>

#include "player/FPSInputController.h"
#include "support/PlayerRig.h"
#include "support/WorldFixture.h"

namespace player_tests {

/// Degrees of yaw of a forward vector (positive to the right).
inline float YawOf(eng::Vec3 f) { return glm::degrees(std::atan2(f.x, f.z)); }
/// Degrees of elevation of a forward vector (positive up).
inline float PitchOf(eng::Vec3 f) { return glm::degrees(std::asin(glm::clamp(f.y, -1.0f, 1.0f))); }

class PlayerFixture : public testing_support::WorldFixture {
 protected:
  PlayerFixture() {
    world.GetScreen().width = 800;
    world.GetScreen().height = 480;
  }

  /// Builds the player; `withInput` adds the touch driver ahead of the aim controller.
  void BuildPlayer(bool withInput = false, bool setCamera = true, eng::Vec3 startEuler = eng::Vec3(0)) {
    world.BuildNow([&] {
      auto rig = testing_support::BuildPlayerRig(
          world,
          [&](eng::Object& o) {
            o.SetLocalEuler(startEuler);
            if (withInput) input = o.Add<holdout::FPSInputController>();
          },
          setCamera);
      player = rig.player;
      motor = rig.motor;
      aim = rig.aim;
      camera = rig.view;
      gunView = rig.gunView;
    });
  }

  /// Look frames: 0.25 s each; with sensitivityX 16 a look rate of 2.5 turns 10 degrees per frame.
  void LookFrames(int frames) { Step(frames, 0.25f); }

  eng::Object* player = nullptr;
  holdout::FPSInputController* input = nullptr;
  holdout::CharacterMotor* motor = nullptr;
  holdout::FPSController* aim = nullptr;
  eng::Camera* camera = nullptr;
  eng::Camera* gunView = nullptr;
};

}  // namespace player_tests
