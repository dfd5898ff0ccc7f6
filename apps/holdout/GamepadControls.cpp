#include "GamepadControls.h"

#include <cmath>
#include <limits>

#include "app/Manager.h"
#include "content/art/HudPictures.h"
#include "engine/core/Handle.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/GameLogic.h"
#include "player/FPSController.h"
#include "sdk/host/ServiceHost.h"
#include "ui/game/GUIGameLogic.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace app {

using namespace holdout;
using eng::PadButton;
using eng::Vec2;

namespace {

Object* Resolve(eng::HandleId id) { return static_cast<Object*>(eng::HandleTable::Resolve(id)); }

Object* Player(eng::World& world) { return world.FindByTag(Manager::TAG_PLAYER); }

bool Playing(eng::World& world) {
  if (world.CurrentScene() != Manager::SCENE_GAME) return false;
  GameLogic* logic = world.FindFirst<GameLogic>();
  Manager* manager = world.FindFirst<Manager>();
  return logic && logic->isAlive && !(manager && manager->isGamePaused);
}

// A box's centre, screen pixels from the top-left.
Vec2 Centre(const eng::Rect& r) { return Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f); }

}  // namespace

Vec2 StickLook(Vec2 stick, float edgeSeconds, const StickResponse& r) {
  if (!std::isfinite(stick.x) || !std::isfinite(stick.y)) return Vec2(0);
  const float length = std::min(1.0f, glm::length(stick));
  if (length <= r.deadZone || r.deadZone >= 1) return Vec2(0);
  const float past = (length - r.deadZone) / (1 - r.deadZone);
  float rate = std::pow(past, r.exponent) * r.lookRate;
  if (r.edgeRampSeconds > 0 && edgeSeconds > 0)
    rate *= 1 + r.edgeBoost * std::min(1.0f, edgeSeconds / r.edgeRampSeconds);
  return stick / glm::length(stick) * rate;
}

Object* GamepadControls::Focused() const { return Resolve(focus_); }

void GamepadControls::Frame(eng::World& world, const eng::GamepadState& pad, float realDt) {
  if (!pad.connected) {
    if (playing_) LeavePlay(world);
    return;
  }
  sdk::ServiceHost& host = sdk::ServiceHost::Of(world);
  if (host.OverlayShowing()) {
    // An advert or the leaderboard: B closes it, as Escape does.
    if (playing_) LeavePlay(world);
    if (pad.Pressed(PadButton::B)) {
      eng::InputEvent escape;
      escape.key = eng::Key::Escape;
      host.TakeInput(escape);
    }
    return;
  }
  if (pad.Pressed(PadButton::B)) world.GetInput().PressBack();
  if (Playing(world)) {
    SetFocus(world, nullptr);
    Play(world, pad, realDt);
    return;
  }
  if (playing_) LeavePlay(world);
  GUIGameLogic* screen = world.FindFirst<GUIGameLogic>();
  Manager* manager = world.FindFirst<Manager>();
  if (pad.Pressed(PadButton::Start) && screen && manager && manager->isGamePaused) {
    screen->Resume();
    return;
  }
  Navigate(world, pad);
}

void GamepadControls::Play(eng::World& world, const eng::GamepadState& pad, float realDt) {
  playing_ = true;
  GameLogic* logic = world.FindFirst<GameLogic>();
  GUIGameLogic* screen = world.FindFirst<GUIGameLogic>();
  Object* player = Player(world);
  GunHandle* handle = player ? player->Get<GunHandle>() : nullptr;
  Gun* gun = handle ? handle->CurrentGun.Get() : nullptr;

  // Aim: a rate, held while the stick is.
  edgeSeconds_ = glm::length(pad.rightStick) >= stick.edge ? edgeSeconds_ + realDt : 0;
  if (FPSController* aim = player ? player->Get<FPSController>() : nullptr)
    aim->Aim(StickLook(pad.rightStick, edgeSeconds_, stick));

  // Fire on the right trigger's pull, one shot per pull.
  const bool fire = pad.rightTrigger >= (fireHeld_ ? kTriggerRelease : kTriggerPress);
  if (fire && !fireHeld_) screen ? screen->Shot() : logic->Shot();
  fireHeld_ = fire;

  // The scope is up while the left trigger is pulled.
  const bool scope = pad.leftTrigger >= (scopeHeld_ ? kTriggerRelease : kTriggerPress);
  const bool zooming = gun && gun->Zooming;
  if (scope != scopeHeld_ && (!gun || scope != zooming)) screen ? screen->Scope() : logic->Scope();
  scopeHeld_ = scope;

  // The bumpers step the magnification, through the zoom slider when there is one.
  const int steps = (pad.Pressed(PadButton::RightShoulder) ? 1 : 0) - (pad.Pressed(PadButton::LeftShoulder) ? 1 : 0);
  if (steps != 0) {
    UiSlider* slider = screen ? screen->slZoom.Get() : nullptr;
    float level = slider ? slider->Value() : 0;
    level = glm::clamp(level + kZoomStep * static_cast<float>(steps), 0.0f, 1.0f);
    if (slider) slider->SetValue(level);
    else if (gun) gun->SetZoom(level);
  }

  // A holds the breath.
  if (handle && pad.Pressed(PadButton::A)) handle->HoldBreath(0), breathHeld_ = true;
  if (handle && pad.Released(PadButton::A) && breathHeld_) handle->HoldBreath(1), breathHeld_ = false;

  if (pad.Pressed(PadButton::Start)) {
    if (screen) screen->Pause();
    else world.GetInput().PressBack();
  }
}

void GamepadControls::LeavePlay(eng::World& world) {
  playing_ = false;
  fireHeld_ = scopeHeld_ = false;
  edgeSeconds_ = 0;
  Object* player = Player(world);
  if (FPSController* aim = player ? player->Get<FPSController>() : nullptr) aim->Aim(Vec2(0));
  if (breathHeld_)
    if (GunHandle* handle = player ? player->Get<GunHandle>() : nullptr) handle->HoldBreath(1);
  breathHeld_ = false;
}

void GamepadControls::Navigate(eng::World& world, const eng::GamepadState& pad) {
  std::vector<eng::UiElement> targets;
  for (eng::UiElement& e : eng::UiSystem::Of(world).Elements())
    if (e.interactive && e.object && (e.kind == "button" || e.kind == "slider") && e.object->Name() != kFocusFrame)
      targets.push_back(std::move(e));
  const eng::UiElement* current = nullptr;
  for (const eng::UiElement& e : targets)
    if (e.object == Focused()) current = &e;
  if (!current) {
    // The screen changed under the focus: the biggest button is the screen's main one.
    const eng::UiElement* best = nullptr;
    for (const eng::UiElement& e : targets)
      if (e.kind == "button" && (!best || e.rect.width * e.rect.height > best->rect.width * best->rect.height)) best = &e;
    if (!best && !targets.empty()) best = &targets.front();
    SetFocus(world, best ? best->object : nullptr);
    return;  // the first frame on a screen only shows where the focus is
  }

  UiSlider* slider = current->kind == "slider" ? current->object->Get<UiSlider>() : nullptr;
  Vec2 move(0);
  if (pad.Pressed(PadButton::DpadUp)) move = Vec2(0, -1);
  if (pad.Pressed(PadButton::DpadDown)) move = Vec2(0, 1);
  if (pad.Pressed(PadButton::DpadLeft)) move = Vec2(-1, 0);
  if (pad.Pressed(PadButton::DpadRight)) move = Vec2(1, 0);
  if (slider && move.x != 0 && !slider->vertical) {
    slider->SetValue(slider->Value() + move.x * 0.1f * (slider->maxValue - slider->minValue));
    return;
  }
  if (move != Vec2(0)) {
    // The nearest element in that direction, keeping close to the line the d-pad points along.
    const Vec2 from = Centre(current->rect);
    const eng::UiElement* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const eng::UiElement& e : targets) {
      if (&e == current) continue;
      const Vec2 d = Centre(e.rect) - from;
      const float along = glm::dot(d, move);
      if (along <= 1) continue;
      const float across = std::fabs(move.x != 0 ? d.y : d.x);
      const float score = along + across * 2;
      if (score < bestScore) bestScore = score, best = &e;
    }
    if (best) SetFocus(world, best->object);
    return;
  }
  if (pad.Pressed(PadButton::A))
    if (UiButton* button = current->object->Get<UiButton>()) button->Click();
}

void GamepadControls::SetFocus(eng::World& world, Object* target) {
  if (target == Focused() && (!target || Resolve(frame_))) return;
  if (Object* old = Resolve(frame_)) world.Destroy(old);
  frame_ = {};
  focus_ = target ? target->Handle() : eng::HandleId{};
  if (!target) return;
  // A frame around the focused box, drawn over it (its last child).
  Object* frame = world.CreateObject(kFocusFrame, target);
  frame->Add<UiRect>()->Fill(-8);
  UiImage* outline = frame->Add<UiImage>();
  outline->picture = content::PanelOutlinePicture();
  outline->slicePixels = content::kPanelBorder;
  outline->sliceUnits = 24;
  outline->color = eng::Vec4(1.0f, 0.86f, 0.36f, 1);
  frame_ = frame->Handle();
}

}  // namespace app
