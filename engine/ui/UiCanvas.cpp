/*
 * Derives scale and size from the world's current screen on each call, and registers with that
 * world's UiSystem while enabled.
 */
#include "engine/ui/UiCanvas.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace eng {

float UiCanvas::UnitsPerPixel() const {
  // At least 1, so the division holds; 720 units on 1440 pixels give 0.5.
  int h = std::max(Owner().GetWorld().GetScreen().height, 1);
  return referenceSize.y > 0 ? referenceSize.y / static_cast<float>(h) : 1.0f;
}

Vec2 UiCanvas::Size() const {
  const Screen& s = Owner().GetWorld().GetScreen();
  return Vec2(static_cast<float>(std::max(s.width, 1)), static_cast<float>(std::max(s.height, 1))) * UnitsPerPixel();
}

void UiCanvas::OnEnabled() { UiSystem::Of(Owner().GetWorld()).Register(this); }
void UiCanvas::OnDisabled() { UiSystem::Of(Owner().GetWorld()).Unregister(this); }

}  // namespace eng
