// The player: eyes 1.6 units above the origin, the rifle held in front.
#include "app/Manager.h"
#include "content/art/Pictures.h"
#include "content/art/Look.h"
#include "content/prefabs/Prefabs.h"
#include "content/sounds/Sounds.h"
#include "platform/render.h"
#include "player/CharacterMotor.h"
#include "player/Crosshair.h"
#include "player/FPSController.h"
#include "player/FPSInputController.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace content {

using namespace holdout;

namespace {

// Positions are absolute in the parent's space, so tracks for the bolt and magazine must add their
// rest constants. Angles are in degrees; leaving them out means no rotation.
eng::PoseKey Key(float t, Vec3 p, Vec3 euler = Vec3(0)) { return {t, p, eng::FromEuler(euler)}; }

// Rest poses of the rifle's moving parts, in the rifle's local space.
const Vec3 kBoltRest(0.06f, 0.05f, -0.05f);
// BuildRifle places the part here and the clips start and end here, so one constant keeps them
// from jumping apart.
const Vec3 kMagazineRest(0, -0.09f, 0.12f);

// Tracks find their parts by name: "Body", "BoltHandle" and "Magazine" must match the objects
// BuildRifle creates.
std::vector<std::shared_ptr<const eng::PoseClip>> RifleClips() {
  auto idle = std::make_shared<eng::PoseClip>();
  idle->name = "Idle";
  idle->length = 2.0f;
  idle->loop = true;
  // First and last keys are equal, so the loop closes without a jump. The single-key tracks hold
  // the bolt and magazine at rest.
  idle->tracks = {{"Body", {Key(0, Vec3(0)), Key(1, Vec3(0, 0.003f, 0)), Key(2, Vec3(0))}},
                  {"BoltHandle", {Key(0, kBoltRest)}},
                  {"Magazine", {Key(0, kMagazineRest)}}};
  // The kick: back and up, then settle.
  auto shoot = std::make_shared<eng::PoseClip>();
  shoot->name = "Shoot";
  shoot->length = 0.35f;
  // The kick peaks at 0.04 s, 0.09 units back and pitched 9 degrees, then takes the remaining 0.31
  // s to settle.
  shoot->tracks = {{"Body",
                    {Key(0, Vec3(0)), Key(0.04f, Vec3(0, 0.02f, -0.09f), Vec3(-9, 0, 0)),
                     Key(0.35f, Vec3(0), Vec3(0))}}};
  // Bolt: lift the handle, draw it back (the shell leaves), push it home, lower it.
  auto bolt = std::make_shared<eng::PoseClip>();
  bolt->name = "Bolt";
  bolt->length = 0.9f;
  // The handle stays turned by 70 degrees from 0.15 to 0.6 s, so it slides only while lifted. It
  // is down again at 0.75 s, and the body's roll ends with the clip at 0.9 s.
  bolt->tracks = {{"BoltHandle",
                   {Key(0, kBoltRest), Key(0.15f, kBoltRest, Vec3(0, 0, 70)),
                    Key(0.35f, kBoltRest + Vec3(0, 0, -0.14f), Vec3(0, 0, 70)),
                    Key(0.6f, kBoltRest, Vec3(0, 0, 70)), Key(0.75f, kBoltRest), Key(0.9f, kBoltRest)}},
                  {"Body", {Key(0, Vec3(0)), Key(0.3f, Vec3(0.01f, -0.02f, 0), Vec3(0, 0, 8)), Key(0.9f, Vec3(0))}}};
  // Reload: tilt the rifle, drop the magazine, seat a new one.
  auto reload = std::make_shared<eng::PoseClip>();
  reload->name = "Reload";
  reload->length = 2.0f;
  // The body holds its tilt from 0.3 to 1.7 s, which encloses the magazine's whole move from 0.5
  // to 1.4 s. One object plays both magazines: it drops 0.5 units, then rises back to its rest
  // pose.
  reload->tracks = {{"Body",
                     {Key(0, Vec3(0)), Key(0.3f, Vec3(-0.02f, -0.06f, 0), Vec3(10, 0, 25)),
                      Key(1.7f, Vec3(-0.02f, -0.06f, 0), Vec3(10, 0, 25)), Key(2.0f, Vec3(0))}},
                    {"Magazine",
                     {Key(0, kMagazineRest), Key(0.5f, kMagazineRest), Key(0.8f, kMagazineRest + Vec3(0, -0.5f, 0)),
                      Key(1.1f, kMagazineRest + Vec3(0, -0.25f, 0)), Key(1.4f, kMagazineRest),
                      Key(2.0f, kMagazineRest)}}};
  return {idle, shoot, bolt, reload};
}

// The rifle hangs from the player, not from the eyes; the eyes object is only handed to the gun as
// NormalCamera.
Object* BuildRifle(eng::World& world, Object* player, Object* viewCamera, Object* bulletTemplate) {
  Object* rifle = world.CreateObject("Rifle", player);
  rifle->SetLocalPosition(Vec3(0.2f, 1.7f, 0.42f));
  Object* body = world.CreateObject("Body", rifle);
  world.CreateObject("BoltHandle", body)->SetLocalPosition(kBoltRest);
  world.CreateObject("Magazine", body)->SetLocalPosition(kMagazineRest);
  // The two views divide the scene by layer, so a part missing here would show up in the main view
  // instead of the rifle's.
  for (Object* o : {rifle, body, body->FindChild("BoltHandle"), body->FindChild("Magazine")})
    o->SetLayer(kLayerRifle);
  DressRifle(rifle, kLayerRifle);

  PoseAnimation* poses = rifle->Add<PoseAnimation>();
  poses->clips = RifleClips();
  poses->defaultClip = "Idle";
  poses->Play();

  rifle->Add<eng::AudioSource>()->spatial = false;
  Gun* gun = rifle->Add<Gun>();
  const GameSounds& s = Sounds();
  gun->Bullets = bulletTemplate;
  gun->NormalCamera = viewCamera;
  gun->ShellSounds = s.shellDrops;
  gun->SoundGunFire = s.shot;
  gun->SoundBoltStart = s.boltOpen;
  gun->SoundBoltEnd = s.boltClose;
  gun->SoundReloadStart = s.reloadStart;
  gun->SoundReloadEnd = s.reloadEnd;
  // Fields of view in degrees, each narrower than the 60 of the normal view.
  gun->ZoomFOVLists = {30, 15, 5};
  gun->InfinityAmmo = true;
  gun->Clip = 5;
  gun->ClipSize = 5;
  return rifle;
}

}  // namespace

Object* BuildPlayer(eng::World& world, Object* bulletTemplate) {
  Object* player = world.CreateObject("Player");
  player->SetTag(Manager::TAG_PLAYER);

  Object* eyes = world.CreateObject("FPSCamera", player);
  eyes->SetTag("MainCamera");
  eyes->SetLocalPosition(Vec3(0, 1.6f, 0));
  eng::Camera* view = eyes->Add<eng::Camera>();
  view->fieldOfView = 60;
  view->nearClip = 0.3f;
  view->farClip = 600;
  // Clears only the rifle's bit (bit 8), so this view draws every other layer.
  view->cullingMask = ~(1u << kLayerRifle);
  eyes->Add<eng::AudioListener>();

  Object* rifleView = world.CreateObject("GunCamera", eyes);
  eng::Camera* gunCam = rifleView->Add<eng::Camera>();
  gunCam->fieldOfView = 50;
  // The rifle sits about 0.4 units ahead, so this view needs a nearer clip plane than the main
  // view's 0.3, and 5 units of range are plenty.
  gunCam->nearClip = 0.05f;
  gunCam->farClip = 5;
  gunCam->depth = 1;
  // Keeps the colours already drawn but forgets their depth, so nearby scenery cannot cover the
  // rifle.
  gunCam->clear = eng::CameraClear::DepthOnly;
  gunCam->cullingMask = 1u << kLayerRifle;

  // The touch driver goes first, so its drag reaches the aim controller in the same frame.
  player->Add<FPSInputController>();
  player->Add<CharacterMotor>();
  FPSController* aim = player->Add<FPSController>();
  aim->FPSCamera = view;
  aim->GunView = gunCam;
  // The crosshair; the game canvas puts it on the HUD, which the bullet camera hides while it shows.
  world.CreateObject("MiniAim")->Add<Crosshair>()->CrosshairImg = CrosshairPicture();
  BuildRifle(world, player, eyes, bulletTemplate);
  player->Add<GunHandle>();
  return player;
}

}  // namespace content
