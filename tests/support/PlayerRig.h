#pragma once
// The player object as the game scene builds it, without a rifle: tagged
// "Player", the character motor and the aim controller, the first-person
// camera 1.6 m up and the rifle's view camera under it. Shared by the player
// and rifle fixtures; call inside World::BuildNow.
#include <functional>

#include "platform/render.h"
#include "player/CharacterMotor.h"
#include "player/FPSController.h"

namespace testing_support {

struct PlayerRig {
  eng::Object* player = nullptr;
  holdout::CharacterMotor* motor = nullptr;
  holdout::FPSController* aim = nullptr;
  eng::Camera* view = nullptr;     // the first-person camera
  eng::Camera* gunView = nullptr;  // the rifle's view camera
};

/// `first` runs on the new player object before the motor and aim controller
/// are added (a touch driver added there runs ahead of the aim controller).
/// `linkView` false leaves the aim controller without its camera.
inline PlayerRig BuildPlayerRig(eng::World& world, const std::function<void(eng::Object&)>& first = {},
                                bool linkView = true) {
  PlayerRig r;
  r.player = world.CreateObject("Player");
  r.player->SetTag("Player");
  if (first) first(*r.player);
  r.motor = r.player->Add<holdout::CharacterMotor>();
  r.aim = r.player->Add<holdout::FPSController>();
  eng::Object* eyes = world.CreateObject("FPSCamera", r.player);
  eyes->SetLocalPosition(eng::Vec3(0, 1.6f, 0));
  r.view = eyes->Add<eng::Camera>();
  r.gunView = world.CreateObject("GunView", eyes)->Add<eng::Camera>();
  if (linkView) r.aim->FPSCamera = r.view;
  r.aim->GunView = r.gunView;
  return r;
}

}  // namespace testing_support
