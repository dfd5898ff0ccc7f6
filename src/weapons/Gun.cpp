#include "weapons/Gun.h"

#include <algorithm>
#include <cmath>

#include "player/CharacterMotor.h"
#include "player/FPSController.h"
#include "weapons/GunHandle.h"

namespace holdout {

namespace {
PoseAnimation* Poses(Object& o) { return o.Get<PoseAnimation>(); }
}  // namespace

eng::Camera* Gun::ViewCamera() const {
  Object* o = NormalCamera.Get();
  return o ? o->Get<eng::Camera>() : nullptr;
}

void Gun::PlayOnce(const eng::ClipRef& clip) {
  if (clip && audiosource) audiosource->PlayOneShot(clip);
}

void Gun::OnCreate() {
  if (!Owner().Get<eng::AudioSource>()) Owner().Add<eng::AudioSource>();
  rotationTemp = Owner().LocalRotation();
  positionTemp = Owner().LocalPosition();
  // The rest position is saved first; starting one unit lower lets OnPhysicsStep ease the rifle up
  // into place.
  Owner().SetLocalPosition(positionTemp - Vec3(0, 1, 0));
}

void Gun::OnBegin() {
  if (PoseAnimation* poses = Poses(Owner())) poses->animateOffscreen = true;
  if (Object* parent = Owner().Parent()) FPSmotor = parent->Get<FPSController>();
  if (eng::Camera* cam = ViewCamera()) fovTemp = cam->fieldOfView;
  Zooming = false;
  audiosource = Owner().Get<eng::AudioSource>();
  if (AmmoIn >= 2) AmmoIn = 1;
}

void Gun::SetActive(bool active) {
  Active = active;
  Owner().SetActive(active);
  // gunState is left alone, so a rifle put away in mid-reload resumes there when taken out again.
  IndexZoom = 0;
  Zooming = false;
  Owner().SetLocalPosition(positionTemp - Vec3(0, 1, 0));
}

void Gun::Reload() {
  if (gunState == 0) gunState = 3;
}

void Gun::SetZoom(float zoomLevel) {
  // A smaller angle magnifies more: level 0 gives 30, 0.5 gives 17.5 and 1 gives 5.
  if (Active) zoom = 30.0f - 25.0f * zoomLevel;
}

void Gun::ZoomDelta(int plus) {
  if (!Active) return;
  if (plus >= 1 && IndexZoom < static_cast<int>(ZoomFOVLists.size()) - 1) ++IndexZoom;
  else if (plus < 1 && IndexZoom >= 1) --IndexZoom;
}

void Gun::PlayRandomShellSound() {
  if (!audiosource || ShellSounds.empty()) return;
  audiosource->PlayOneShot(ShellSounds[Rng().Range(0, static_cast<int>(ShellSounds.size()))]);
}

void Gun::Shoot() {
  const float now = static_cast<float>(GameTime());
  if (!Active || !(timefire + FireRate < now) || gunState != 0 || AmmoIn < 1) return;
  if (FPSController* motor = FPSmotor.Get()) motor->Stun(KickPower);
  if (SoundGunFire) PlayOnce(SoundGunFire);
  for (int i = 0; i < BulletNum; ++i) {
    Object* tmpl = Bullets.Get();
    eng::Camera* cam = ViewCamera();
    if (!tmpl || !cam) continue;
    // The centre of the view at the near plane, where the crosshair is drawn,
    // so the bullet leaves along the line the crosshair shows.
    const eng::Screen& screen = ScreenInfo();
    Vec3 origin = cam->ScreenToWorld(Vec3(screen.width * 0.5f, screen.height * 0.5f, cam->nearClip));
    Object* bullet = Engine().Spawn(*tmpl, origin, NormalCamera->Rotation());
    bullet->SetForward(NormalCamera->Forward());
    Engine().Destroy(bullet, LifeTimeBullet);
  }
  boltout = false;
  if (PoseAnimation* poses = Poses(Owner())) {
    poses->Stop();
    poses->PlayFromStart(ShootPose);
  }
  timefire = now;
  cooldowntime = now;
  ++shotsFired;
  if (SemiAuto) {
    CallAfter(&Gun::PlayRandomShellSound, 1.5f);
    if (Clip >= 1) {
      --Clip;
      AmmoIn = 1;
    } else {
      gunState = 3;
    }
  } else {
    gunState = 1;
    --AmmoIn;
  }
}

void Gun::OnFrame() {
  FPSController* motor = FPSmotor.Get();
  eng::Camera* cam = ViewCamera();
  // 1. Hide the held rifle while scoped (left alone while the view camera is off).
  if (HideGunWhileZooming && motor && cam && cam->Enabled()) motor->HideGun(!Zooming);
  // 2. Without poses, or put away, the rifle stands still.
  PoseAnimation* poses = Poses(Owner());
  if (!poses || !Active) return;
  const float now = static_cast<float>(GameTime());
  // 3. One state step per frame.
  switch (gunState) {
    case 0:
      if (AmmoIn > 0) break;
      if (Clip < 1) {
        gunState = 3;
        break;
      }
      poses->defaultClip = BoltPose;
      poses->CrossFade(BoltPose, 0.5f, true);
      gunState = 2;
      if (motor && Zooming) {
        motor->CameraForceRotation(Vec3(0, 0, 20));
        motor->Stun(0.2f);
      }
      if (SoundBoltStart) PlayOnce(SoundBoltStart);
      // The round leaves the magazine here but reaches AmmoIn only near the end of the cycle: Clip
      // 5 becomes 4 now, and AmmoIn turns 1 later.
      --Clip;
      break;
    case 1:
      if (now >= cooldowntime + CooldownTime) gunState = 0;
      break;
    case 2:
      poses->Play();
      // boltout allows one ejection per cycle. BoltTime has to lie below 0.9, or the cycle can end
      // before the shell is out.
      if (poses->NormalizedTime(BoltPose) > BoltTime && !boltout) {
        CallAfter(&Gun::PlayRandomShellSound, 1.5f);
        boltout = true;
        if (motor && Zooming) {
          motor->CameraForceRotation(Vec3(0, 0, -5));
          motor->Stun(0.1f);
        }
      }
      if (poses->NormalizedTime(BoltPose) > 0.9f) {
        AmmoIn = 1;
        gunState = 0;
        poses->CrossFade(IdlePose);
        if (SoundBoltEnd) PlayOnce(SoundBoltEnd);
      }
      break;
    case 3:
      // With no reserve the rifle waits here, unable to fire, and goes on once AmmoPack is at
      // least 1.
      if (poses->HasClip(ReloadPose) && AmmoPack >= 1) {
        poses->defaultClip = ReloadPose;
        poses->CrossFade(ReloadPose, 0.5f, true);
        Zooming = false;
        gunState = 4;
        if (SoundReloadStart) PlayOnce(SoundReloadStart);
      }
      break;
    case 4:
      if (poses->HasClip(ReloadPose) && poses->NormalizedTime(ReloadPose) > 0.9f) {
        gunState = 0;
        // The magazine is replaced, not topped up. With ClipSize 5, a reserve of 12 becomes 7 and
        // Clip 5, while a reserve of 3 becomes 0 and Clip 3. InfinityAmmo spends nothing, though
        // state 3 still asks for a reserve of at least 1.
        if (InfinityAmmo) {
          Clip = ClipSize;
        } else if (AmmoPack < ClipSize) {
          Clip = AmmoPack;
          AmmoPack = 0;
        } else {
          AmmoPack -= ClipSize;
          Clip = ClipSize;
        }
        if (Clip >= 1) {
          poses->CrossFade(IdlePose);
          if (SoundReloadEnd) PlayOnce(SoundReloadEnd);
        }
      }
      break;
    default:
      break;
  }
  // 4. Aim settings: a new scoped multiplier reaches the controller next frame.
  if (motor) {
    motor->sensitivityXMult = Zooming ? MouseSensitiveZoom : MouseSensitive;
    motor->sensitivityYMult = Zooming ? MouseSensitiveZoom : MouseSensitive;
    motor->Noise = Zooming;
  }
  // 5. Scope: a tenth of the gap per frame.
  if (cam) {
    if (Zooming) {
      // Sensitivity shrinks with the angle: zoom 30 gives 0.48 of MouseSensitive, zoom 5 gives
      // 0.08.
      MouseSensitiveZoom = zoom * (MouseSensitive * 0.16f / 10.0f);
      cam->fieldOfView += (zoom - cam->fieldOfView) / 10.0f;
    } else {
      cam->fieldOfView += (fovTemp - cam->fieldOfView) / 10.0f;
    }
  }
  // 6. Pitch follows the time scale.
  if (eng::AudioSource* source = audiosource.Get()) source->pitch = ActionPitch();
}

void Gun::OnPhysicsStep() {
  FPSController* motor = FPSmotor.Get();
  if (!motor || !Active) return;
  const float h = PhysicsStep();
  const float T = static_cast<float>(PhysicsTime());
  float speed = 0;
  if (CharacterMotor* body = motor->motor.Get()) speed = glm::length(body->Velocity());
  float s = glm::clamp(speed * 0.5f, 0.0f, 10.0f);
  float F = 1.0f, A = 0.1f;
  // s is half the speed, so the wider, quicker sway starts above speed 10. Below 4, F is 0, the
  // sine stays 0 and the cosine 1, and the rifle rests at a fixed height offset of 0.015.
  if (s > 5) {
    F = 1.4f;
    A = 0.2f;
  } else if (s < 2) {
    F = 0.0f;
    A = 0.05f;
  }
  // The vertical swing runs at twice the sideways rate, so the rifle traces an arc, highest in the
  // middle and lowest at both ends.
  Vec3 o(A * 0.2f * std::sin(T * 5 * F), A * 0.3f * std::cos(T * 10 * F), 0);
  Owner().SetLocalPosition(eng::Lerp(Owner().LocalPosition(), positionTemp + o, h * 4));
  Vec3 e = eng::ToEuler(rotationTemp);
  Quat target = eng::FromEuler(
      Vec3(e.x + motor->rotationDif.x, e.y + motor->rotationDif.y, e.z + motor->direction.x * 7));
  Owner().SetLocalRotation(eng::Nlerp(Owner().LocalRotation(), target, h * 3));
}

// ---- handle -----------------------------------------------------------------

void GunHandle::OnBegin() {
  // A list set in the scene wins; otherwise the rifles below this object are collected.
  if (Guns.empty())
    for (Gun* g : Owner().GetAllInDescendants<Gun>()) Guns.push_back(g);
  SwitchGun(0);
}

void GunHandle::SwitchGun(int index) {
  // All rifles are put away before one is taken out, so two are not active together. Unset entries
  // are skipped here, but the chosen one must be set.
  for (auto& g : Guns)
    if (g) g->SetActive(false);
  if (Guns.empty()) return;
  if (index < 0 || index >= static_cast<int>(Guns.size())) return;
  GunIndex = index;
  CurrentGun = Guns[index]->Owner().Get<Gun>();
  Guns[index]->SetActive(true);
}

// Wraps around: with three rifles the index goes 0, 1, 2, then 0.
void GunHandle::SwitchGun() { SwitchGun(GunIndex + 1 < static_cast<int>(Guns.size()) ? GunIndex + 1 : 0); }

void GunHandle::Shoot() {
  if (Gun* g = CurrentGun.Get()) g->Shoot();
}
void GunHandle::Zoom() {
  if (Gun* g = CurrentGun.Get()) g->Zooming = !g->Zooming;
}
void GunHandle::Reload() {
  if (Gun* g = CurrentGun.Get(); g && g->gunState == 0) g->gunState = 3;
}
void GunHandle::ZoomAdjust(int delta) {
  if (Gun* g = CurrentGun.Get()) g->ZoomDelta(delta);
}
void GunHandle::HoldBreath(int noiseMult) {
  if (!CurrentGun) return;
  holdAsked = noiseMult == 0;
  if (!holdAsked) outOfBreath = false;
  // Out of breath, a new hold does nothing until the last one was let go.
  if (!holdAsked || (!outOfBreath && breathLeft > 0)) SteadyAim(holdAsked);
  else outOfBreath = true;
}

void GunHandle::SteadyAim(bool steady) {
  if (Gun* g = CurrentGun.Get())
    if (FPSController* motor = g->FPSmotor.Get()) motor->Holdbreath(steady ? 0.0f : 1.0f);
}

void GunHandle::OnFrame() {
  const float dt = DeltaTime();
  if (BreathHeld()) {
    breathLeft -= breathHoldTime > 0 ? dt / breathHoldTime : 1.0f;
    if (breathLeft <= 0) {
      breathLeft = 0;
      outOfBreath = true;
      SteadyAim(false);
    }
  } else if (breathLeft < 1) {
    breathLeft = std::min(1.0f, breathLeft + (breathRecoverTime > 0 ? dt / breathRecoverTime : 1.0f));
  }
}

}  // namespace holdout
