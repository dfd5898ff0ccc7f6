#include "DesktopControls.h"

#include "app/Manager.h"
#include "content/screens/Screens.h"
#include "sdk/host/ServiceHost.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"
#include "gameplay/GameLogic.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace app {

using namespace holdout;
using eng::InputEventKind;
using eng::Key;

namespace {
GunHandle* PlayerGuns(eng::World& world) {
  Object* player = world.FindByTag(Manager::TAG_PLAYER);
  return player ? player->Get<GunHandle>() : nullptr;
}
}  // namespace

void DesktopControls::Handle(eng::World& world, const eng::InputEvent& e) {
  // An advert or the leaderboard on screen takes every key and click.
  if (sdk::ServiceHost::Of(world).TakeInput(e)) return;

  GameLogic* logic = world.FindFirst<GameLogic>();
  const bool playing = logic && logic->isAlive;
  const bool pressed = e.kind == InputEventKind::KeyDown && !e.repeat;
  const bool click = e.kind == InputEventKind::MouseDown && e.button == eng::MouseButton::Left;
  // At game over the prompt answers once the game-over advert is done with.
  auto* prompt = world.FindFirst<content::GameOverPrompt>();
  const bool gameOver = logic && !logic->isAlive && (!prompt || prompt->Shown());
  Manager* manager = world.FindFirst<Manager>();

  // The title and game-over prompts: Enter or a click starts a new game.
  if ((pressed && (e.key == Key::Enter || e.key == Key::KeypadEnter || e.key == Key::Space)) || click) {
    if (world.CurrentScene() == Manager::SCENE_MENU || gameOver) {
      if (AnalyticsManager* analytics = manager ? manager->analyticsManager.Get() : nullptr) analytics->SendGameStart();
      SetTimeScale(1);
      world.LoadScene(Manager::SCENE_GAME);
      return;
    }
  }
  if (gameOver && pressed && e.key == Key::L) {
    if (ManagerServices* services = manager ? manager->managerServices.Get() : nullptr) services->ShowLeaderboard();
    return;
  }
  if (!playing) return;

  const float halfWidth = static_cast<float>(world.GetScreen().width / 2);
  if ((pressed && e.key == Key::Space) || (click && e.position.x > halfWidth)) logic->Shot();
  if ((pressed && e.key == Key::Z) || (e.kind == InputEventKind::MouseDown && e.button == eng::MouseButton::Right))
    logic->Scope();
  if (e.kind == InputEventKind::Wheel) {
    // The wheel moves the scope's magnification the way the zoom slider does.
    zoomLevel_ = glm::clamp(zoomLevel_ + 0.15f * e.wheel, 0.0f, 1.0f);
    if (GunHandle* handle = PlayerGuns(world))
      if (Gun* gun = handle->CurrentGun.Get()) gun->SetZoom(zoomLevel_);
  }
  if ((e.key == Key::LeftShift || e.key == Key::RightShift) &&
      (e.kind == InputEventKind::KeyDown || e.kind == InputEventKind::KeyUp) && !e.repeat) {
    if (GunHandle* handle = PlayerGuns(world)) handle->HoldBreath(e.kind == InputEventKind::KeyDown ? 0 : 1);
  }
}

}  // namespace app
