/*
 * One test and one square serve both frame hooks: Showing decides whether the scope is up, and
 * ScopeSquare gives the area used for the cameras and for the picture, so the two line up.
 * OnAfterFrame writes that area, or an empty one, to the player's cameras; OnDrawPictures queues
 * the bars and the lens. The zoom state is asked for afresh each time, and only the two lookups
 * are kept.
 */
#include <algorithm>

#include "actioncamera/AS_ActionCamera.h"
#include "app/Manager.h"
#include "content/art/Pictures.h"
#include "content/screens/Screens.h"
#include "gameplay/GameLogic.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace content {
namespace {

// The scope's square, centred on the screen (picture-pass pixels).
eng::Rect ScopeSquare(const eng::Screen& screen) {
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  // At 1280 x 720, d is 720 and the square starts at x 280, y 0.
  const float d = std::min(w, h);
  return {(w - d) * 0.5f, (h - d) * 0.5f, d, d};
}

}  // namespace

bool ScopeOverlay::Showing() {
  eng::World& world = GetWorld();
  // Searched again while the reference is empty, so a player that appears later is still found.
  if (!handle_) {
    eng::Object* player = world.FindByTag(holdout::Manager::TAG_PLAYER);
    handle_ = player ? player->Get<holdout::GunHandle>() : nullptr;
  }
  holdout::GunHandle* handle = handle_.Get();
  holdout::Gun* gun = handle ? handle->CurrentGun.Get() : nullptr;
  if (!gun || !gun->Zooming) return false;
  if (!logic_) logic_ = world.FindFirst<holdout::GameLogic>();
  // With no GameLogic in the world, the scope can still show.
  if (holdout::GameLogic* logic = logic_.Get(); logic && !logic->isAlive) return false;
  // The bullet camera shows the shot from outside: no scope then.
  for (holdout::AS_ActionCamera* cam : world.FindAll<holdout::AS_ActionCamera>())
    if (cam->InAction) return false;
  return true;
}

void ScopeOverlay::ClipPlayerCameras(eng::Rect area) {
  if (eng::Object* player = GetWorld().FindByTag(holdout::Manager::TAG_PLAYER))
    for (eng::Camera* camera : player->GetAllInDescendants<eng::Camera>(true)) camera->visibleArea = area;
}

void ScopeOverlay::OnAfterFrame() { ClipPlayerCameras(Showing() ? ScopeSquare(GetWorld().GetScreen()) : eng::Rect{}); }

// The screen hides the scope's object while the rifle is lowered; its hooks
// stop with it, so the cameras get the whole screen back here.
void ScopeOverlay::OnDisabled() { ClipPlayerCameras(eng::Rect{}); }

void ScopeOverlay::OnDrawPictures() {
  if (!Showing()) return;
  const eng::Screen& screen = GetWorld().GetScreen();
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const eng::Rect square = ScopeSquare(screen);
  const float d = square.width, x = square.x, y = square.y;
  eng::Pictures::SetColor(eng::Vec4(0, 0, 0, 1));
  // At most one of x and y is above zero. Bars overlap the square by a pixel to leave no seam:
  // with x 280 and d 720, the right one spans 999 to 1280.
  if (x > 0) {
    eng::Pictures::Draw(eng::Rect{0, 0, x + 1, h}, nullptr);
    eng::Pictures::Draw(eng::Rect{x + d - 1, 0, w - x - d + 1, h}, nullptr);
  }
  if (y > 0) {
    eng::Pictures::Draw(eng::Rect{0, 0, w, y + 1}, nullptr);
    eng::Pictures::Draw(eng::Rect{0, y + d - 1, w, h - y - d + 1}, nullptr);
  }
  eng::Pictures::SetColor(eng::Vec4(1));
  eng::Pictures::Draw(eng::Rect{x, y, d, d}, ScopePicture(static_cast<int>(d)));
}

}  // namespace content
