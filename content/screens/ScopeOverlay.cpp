#include <algorithm>

#include "actioncamera/AS_ActionCamera.h"
#include "app/Manager.h"
#include "content/art/Pictures.h"
#include "content/screens/Screens.h"
#include "gameplay/GameLogic.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace content {

bool ScopeOverlay::Showing() {
  eng::World& world = GetWorld();
  if (!handle_) {
    eng::Object* player = world.FindByTag(holdout::Manager::TAG_PLAYER);
    handle_ = player ? player->Get<holdout::GunHandle>() : nullptr;
  }
  holdout::GunHandle* handle = handle_.Get();
  holdout::Gun* gun = handle ? handle->CurrentGun.Get() : nullptr;
  if (!gun || !gun->Zooming) return false;
  if (!logic_) logic_ = world.FindFirst<holdout::GameLogic>();
  if (holdout::GameLogic* logic = logic_.Get(); logic && !logic->isAlive) return false;
  // The bullet camera shows the shot from outside: no scope then.
  for (holdout::AS_ActionCamera* cam : world.FindAll<holdout::AS_ActionCamera>())
    if (cam->InAction) return false;
  return true;
}

void ScopeOverlay::OnDrawPictures() {
  if (!Showing()) return;
  const eng::Screen& screen = GetWorld().GetScreen();
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const float d = std::min(w, h);
  const float x = (w - d) * 0.5f, y = (h - d) * 0.5f;
  eng::Pictures::SetColor(eng::Vec4(0, 0, 0, 1));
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
