#include "DesktopControls.h"

#include "app/Manager.h"
#include "engine/ui/UiSystem.h"
#include "sdk/host/ServiceHost.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"
#include "gameplay/GameLogic.h"
#include "ui/game/GUIGameLogic.h"
#include "ui/menu/CoppaPanel.h"
#include "ui/menu/GUIMenuLogic.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace app {

using namespace holdout;
using eng::InputEventKind;
using eng::Key;

namespace {
bool Showing(const Ref<Object>& panel) { return panel && panel->ActiveInHierarchy(); }

// The menu's main panel shows, with no prompt, exit or loading panel over it.
bool MainPanelOnly(const GUIMenuLogic& menu) {
  return Showing(menu.pnMenu) && !Showing(menu.pnRate) && !Showing(menu.pnExit) && !Showing(menu.pnLoading);
}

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
  // A click on the interface (a button, a slider, a panel) is the interface's alone.
  const bool click = e.kind == InputEventKind::MouseDown && e.button == eng::MouseButton::Left &&
                     !eng::UiSystem::Of(world).TakesTouchAt(e.position);
  // At game over the keys answer once the game-over panel shows (after its advert).
  GUIGameLogic* screen = world.FindFirst<GUIGameLogic>();
  Object* gameOverPanel = screen ? screen->pnGameOver.Get() : nullptr;
  const bool gameOver = logic && !logic->isAlive && (!screen || (gameOverPanel && gameOverPanel->ActiveInHierarchy()));
  Manager* manager = world.FindFirst<Manager>();

  const bool enter = pressed && (e.key == Key::Enter || e.key == Key::KeypadEnter || e.key == Key::Space);
  // The menu: Enter plays from the main panel (never past the consent panel or a prompt).
  if (world.CurrentScene() == Manager::SCENE_MENU) {
    GUIMenuLogic* menu = world.FindFirst<GUIMenuLogic>();
    if (enter && menu && MainPanelOnly(*menu) && !world.FindFirst<CoppaPanel>()) menu->GoToGame();
    return;
  }
  // The game-over prompt: Enter or a click starts a new game.
  if (enter || click) {
    if (gameOver && screen) {
      screen->Retry();
      return;
    }
    if (gameOver) {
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
  if (!playing || (manager && manager->isGamePaused)) return;

  const float halfWidth = static_cast<float>(world.GetScreen().width / 2);
  if ((pressed && e.key == Key::Space) || (click && e.position.x > halfWidth)) logic->Shot();
  if ((pressed && e.key == Key::Z) || (e.kind == InputEventKind::MouseDown && e.button == eng::MouseButton::Right))
    screen ? screen->Scope() : logic->Scope();  // the screen also shows the zoom slider
  if (e.kind == InputEventKind::Wheel) {
    // The wheel moves the scope's magnification, through the zoom slider when there is one.
    UiSlider* slider = screen ? screen->slZoom.Get() : nullptr;
    if (slider) zoomLevel_ = slider->Value();
    zoomLevel_ = glm::clamp(zoomLevel_ + 0.15f * e.wheel, 0.0f, 1.0f);
    if (slider) slider->SetValue(zoomLevel_);
    else if (GunHandle* handle = PlayerGuns(world))
      if (Gun* gun = handle->CurrentGun.Get()) gun->SetZoom(zoomLevel_);
  }
  if ((e.key == Key::LeftShift || e.key == Key::RightShift) &&
      (e.kind == InputEventKind::KeyDown || e.kind == InputEventKind::KeyUp) && !e.repeat) {
    if (GunHandle* handle = PlayerGuns(world)) handle->HoldBreath(e.kind == InputEventKind::KeyDown ? 0 : 1);
  }
}

}  // namespace app
