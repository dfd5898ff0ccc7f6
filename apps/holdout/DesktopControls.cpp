#include "DesktopControls.h"

#include "ControlsHint.h"
#include "app/Manager.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTextField.h"
#include "sdk/host/ServiceHost.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"
#include "gameplay/GameLogic.h"
#include "player/FPSController.h"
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

bool Playing(eng::World& world) {
  GameLogic* logic = world.FindFirst<GameLogic>();
  Manager* manager = world.FindFirst<Manager>();
  return logic && logic->isAlive && !(manager && manager->isGamePaused);
}
}  // namespace

bool DesktopControls::WantsPointer(eng::World& world) const {
  return mouseAim_ && world.CurrentScene() == Manager::SCENE_GAME && Playing(world) &&
         !sdk::ServiceHost::Of(world).OverlayShowing();
}

void DesktopControls::BeforeFrame(eng::World& world) {
  GUIGameLogic* screen = world.FindFirst<GUIGameLogic>();
  if (!screen || screen->Owner().Handle() == hintScreen_) return;
  Object* hud = screen->pnHUD.Get();
  if (!hud) return;
  hintScreen_ = screen->Owner().Handle();
  if (mouseAim_) {
    // The phone's blinking "drag here to aim" zone means nothing with the mouse captured.
    if (Object* zone = screen->spAimZone.Get()) zone->SetActive(false);
    screen->spAimZone = {};
  }
  if (mouseAim_)
    ControlsHint::ShowOnce(*hud, "Mouse aims   Click fires   Right click scopes",
                           "Wheel zooms   Shift holds breath   Esc pauses");
  else
    ControlsHint::ShowOnce(*hud, "Drag on the left half to aim",
                           "Tap the red button to fire   Esc pauses");
}

void DesktopControls::Handle(eng::World& world, const eng::InputEvent& e) {
  // An advert or the leaderboard on screen takes every key and click.
  if (sdk::ServiceHost::Of(world).TakeInput(e)) return;
  // A text field with the focus (the name prompt, the settings' name) takes the keyboard.
  if (eng::UiTextField* field = eng::UiTextField::FocusedIn(world); field && field->HandleInput(e)) return;

  GameLogic* logic = world.FindFirst<GameLogic>();
  const bool pressed = e.kind == InputEventKind::KeyDown && !e.repeat;
  const bool enter = pressed && (e.key == Key::Enter || e.key == Key::KeypadEnter);
  const bool leftDown = e.kind == InputEventKind::MouseDown && e.button == eng::MouseButton::Left;
  // At game over the keys answer once the game-over panel shows (after its advert).
  GUIGameLogic* screen = world.FindFirst<GUIGameLogic>();
  Object* gameOverPanel = screen ? screen->pnGameOver.Get() : nullptr;
  const bool gameOver = logic && !logic->isAlive && (!screen || (gameOverPanel && gameOverPanel->ActiveInHierarchy()));
  Manager* manager = world.FindFirst<Manager>();

  // Game over: Enter is retry (a click presses the panel's buttons); L the leaderboard.
  if (gameOver) {
    if (enter && screen) screen->Retry();
    if (enter && !screen) {
      SetTimeScale(1);
      world.LoadScene(Manager::SCENE_GAME);
    }
    if (pressed && e.key == Key::L)
      if (ManagerServices* services = manager ? manager->managerServices.Get() : nullptr) services->ShowLeaderboard();
    return;
  }
  // The menu: Enter or Space plays from the main panel (never past the consent panel or a prompt).
  if (world.CurrentScene() == Manager::SCENE_MENU) {
    GUIMenuLogic* menu = world.FindFirst<GUIMenuLogic>();
    if ((enter || (pressed && e.key == Key::Space)) && menu && MainPanelOnly(*menu) && !world.FindFirst<CoppaPanel>())
      menu->GoToGame();
    return;
  }
  if (!Playing(world)) return;

  // The captured pointer: its motion aims as a drag does, pixel for pixel, at any frame rate.
  if (e.kind == InputEventKind::MouseMove && e.captured) {
    Object* player = world.FindByTag(Manager::TAG_PLAYER);
    if (FPSController* aim = player ? player->Get<FPSController>() : nullptr) aim->Drag(e.motion * kMouseDragScale);
    return;
  }
  // Fire and scope are the HUD buttons' operations. A free pointer's left click is a finger's
  // tap, the interface's alone.
  if ((pressed && e.key == Key::Space) || (leftDown && e.captured)) screen ? screen->Shot() : logic->Shot();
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
