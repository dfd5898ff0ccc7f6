#include "ui/game/BreathMeter.h"

#include "weapons/GunHandle.h"

namespace holdout {

void BreathMeter::OnBegin() {
  if (Object* bar = meter.Get()) bar->SetActive(false);
}

void BreathMeter::OnFrame() {
  GunHandle* handle = gunHandle.Get();
  const bool held = handle && handle->BreathHeld();
  if (Object* bar = meter.Get(); bar && bar->ActiveSelf() != held) bar->SetActive(held);
  if (UiRect* box = fill.Get(); box && handle) box->anchorMax.x = handle->BreathLeft();
}

}  // namespace holdout
