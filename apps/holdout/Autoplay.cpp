#include "Autoplay.h"

#include <cmath>

#include "gameplay/GameLogic.h"
#include "gameplay/Spawner.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "player/FPSController.h"
#include "player/FPSInputController.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace app {

using namespace holdout;

namespace {
constexpr int kFinger = 7;

// Signed yaw and pitch in degrees that turn `from` onto `to`.
eng::Vec2 AngleError(eng::Vec3 from, eng::Vec3 to) {
  float yawFrom = std::atan2(from.x, from.z), yawTo = std::atan2(to.x, to.z);
  float dyaw = glm::degrees(yawTo - yawFrom);
  while (dyaw > 180) dyaw -= 360;
  while (dyaw < -180) dyaw += 360;
  float pitchFrom = std::asin(glm::clamp(from.y, -1.0f, 1.0f)), pitchTo = std::asin(glm::clamp(to.y, -1.0f, 1.0f));
  return {dyaw, glm::degrees(pitchTo - pitchFrom)};
}
}  // namespace

void Autoplayer::Lift(eng::World& world) {
  if (fingerDown_) world.GetInput().PointerUp(kFinger, finger_);
  fingerDown_ = false;
}

void Autoplayer::BeforeFrame(eng::World& world) {
  GameLogic* logic = world.FindFirst<GameLogic>();
  Object* player = world.FindByTag("Player");
  FPSController* aim = player ? player->Get<FPSController>() : nullptr;
  FPSInputController* touch = player ? player->Get<FPSInputController>() : nullptr;
  GunHandle* handle = player ? player->Get<GunHandle>() : nullptr;
  Gun* gun = handle ? handle->CurrentGun.Get() : nullptr;
  Spawner* spawner = logic ? logic->zombieSpawner.Get() : nullptr;
  if (!logic || !aim || !touch || !gun || !spawner || !logic->isAlive || !aim->FPSCamera) {
    Lift(world);
    return;
  }
  eng::Camera& cam = *aim->FPSCamera;
  const eng::Screen& screen = world.GetScreen();

  // Choose the zombie nearest the player; keep it until it falls.
  auto* current = static_cast<Object*>(eng::HandleTable::Resolve(target_));
  if (!current) {
    float best = 1e9f;
    for (auto& z : spawner->zombies)
      if (Object* o = z.Get(); o && glm::length(o->Position()) < best) {
        best = glm::length(o->Position());
        current = o;
      }
    target_ = current ? current->Handle() : eng::HandleId{};
    aimHead_ = std::uniform_real_distribution<float>(0, 1)(rng_) < 0.45f;
    settle_ = 0;
  }
  if (!current) {
    if (gun->Zooming) logic->Scope();
    Lift(world);
    return;
  }
  Object* part = current->FindDescendant(aimHead_ ? "Head" : "Spine");
  // Aim at the middle of the part, as a player aims at the chest or the face.
  eng::Vec3 aimPoint = current->Position() + eng::Vec3(0, 1.3f, 0);
  if (part) aimPoint = part->Get<eng::Collider>() ? part->TransformPoint(part->Get<eng::Collider>()->center) : part->Position();
  // Lead a walking zombie a little: it covers ~3 units a second.
  float distance = glm::distance(cam.Owner().Position(), aimPoint);
  aimPoint += current->Forward() * (distance / 600.0f * 3.0f);
  // The rifle fires along the crosshair's line, so put the crosshair on the point.
  eng::Vec3 want = eng::SafeNormalize(aimPoint - cam.Owner().Position());
  eng::Vec2 err = AngleError(cam.Owner().Forward(), want);

  // Zoom by distance through the rifle's zoom control, as the HUD slider does.
  if (!gun->Zooming && std::fabs(err.x) < 4 && std::fabs(err.y) < 4 && gun->gunState != 4) logic->Scope();
  if (gun->Zooming) gun->SetZoom(glm::clamp((distance - 15.0f) / 70.0f, 0.0f, 1.0f));
  handle->HoldBreath(gun->Zooming ? 0 : 1);

  // Turn by dragging: each pixel the finger moves turns the view by
  // sensitivity x multiplier x kDragDegreesPerPixel x time scale degrees,
  // partly gliding out over the next frames. Move the finger by a share of
  // what is left to turn once the pending glide is done.
  const float scale = world.GetClock().timeScale;
  const float perPixelX = aim->sensitivityX * aim->sensitivityXMult * look::kDragDegreesPerPixel * scale;
  const float perPixelY = aim->sensitivityY * aim->sensitivityYMult * look::kDragDegreesPerPixel * scale;
  const eng::Vec2 pending = aim->PendingDrag();  // GUI pixels, y down
  const float gain = 0.35f;
  eng::Vec2 drag(perPixelX > 0 ? gain * (err.x / perPixelX - pending.x) : 0,
                 perPixelY > 0 ? gain * (-err.y / perPixelY - pending.y) : 0);
  const float halfWidth = static_cast<float>(screen.width / 2);
  const float height = static_cast<float>(screen.height);
  drag = glm::clamp(drag, eng::Vec2(-halfWidth * 0.2f), eng::Vec2(halfWidth * 0.2f));
  if (liftFrames_ > 0) {
    --liftFrames_;
  } else if (!fingerDown_) {
    finger_ = {halfWidth * 0.5f, height * 0.5f};
    world.GetInput().PointerDown(kFinger, finger_);
    fingerDown_ = true;
  } else {
    eng::Vec2 next = finger_ + eng::Vec2(drag.x, -drag.y);  // touch coordinates grow upwards
    if (next.x < 10 || next.x > halfWidth - 10 || next.y < 10 || next.y > height - 10) {
      Lift(world);  // out of room: lift and put the finger down again
      liftFrames_ = 1;
    } else {
      finger_ = next;
      world.GetInput().PointerMove(kFinger, finger_);
    }
  }

  // Fire when steady on target with a round chambered.
  float tolerance = glm::degrees(std::atan2(aimHead_ ? 0.1f : 0.16f, distance));
  bool onTarget = std::fabs(err.x) < tolerance && std::fabs(err.y) < tolerance;
  settle_ = onTarget ? settle_ + 1 : 0;
  if (gun->Zooming && settle_ >= 2 && gun->gunState == 0 && gun->AmmoIn >= 1) {
    logic->Shot();
    ++shots_;
    settle_ = 0;
  }
}

}  // namespace app
