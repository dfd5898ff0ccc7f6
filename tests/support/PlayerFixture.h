#pragma once
// A player with the aim controller, motor, a view camera and one rifle with
// the four poses, for rifle and bullet tests. Frames of 1/8 s keep game time
// exact, so thresholds can be hit on the dot.
#include "platform/audio.h"
#include "support/GameFixture.h"
#include "support/PlayerRig.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace testing_support {

inline std::shared_ptr<const eng::PoseClip> TestClip(const std::string& name, float length, bool loop = false) {
  auto c = std::make_shared<eng::PoseClip>();
  c->name = name;
  c->length = length;
  c->loop = loop;
  c->tracks = {{"Part", {{0, eng::Vec3(0), eng::Identity()}, {length, eng::Vec3(0, 0, 1), eng::Identity()}}}};
  return c;
}

class PlayerFixture : public GameFixture {
 protected:
  static constexpr float kDt = 0.125f;

  /// Builds the player; `configure` may set rifle fields before the rifle begins.
  void BuildPlayer(const std::function<void(holdout::Gun&)>& configure = {}, bool withReload = true) {
    world.GetClock().physicsStep = 0;
    world.BuildNow([&] {
      PlayerRig rig = BuildPlayerRig(world);
      player = rig.player;
      motor = rig.motor;
      aim = rig.aim;
      view = rig.view;
      eng::Object* eyes = &view->Owner();
      eng::Object* rifle = world.CreateObject("Rifle", player);
      world.CreateObject("Part", rifle);
      auto* poses = rifle->Add<eng::PoseAnimation>();
      poses->clips = {TestClip("Idle", 1, true), TestClip("Shoot", 0.25f), TestClip("Bolt", 1.0f)};
      if (withReload) poses->clips.push_back(TestClip("Reload", 1.0f));
      gun = rifle->Add<holdout::Gun>();
      gun->NormalCamera = eyes;
      if (configure) configure(*gun);
      handle = player->Add<holdout::GunHandle>();
    });
  }
  /// Steps until game time reaches `t` exactly (multiples of kDt).
  void StepTo(double t) {
    while (world.GetClock().time < t - 1e-9) Step(1, kDt);
  }

  eng::Object* player = nullptr;
  holdout::CharacterMotor* motor = nullptr;
  holdout::FPSController* aim = nullptr;
  eng::Camera* view = nullptr;
  holdout::Gun* gun = nullptr;
  holdout::GunHandle* handle = nullptr;
};

}  // namespace testing_support
