#include "engine/ui/UiWidget.h"

#include "engine/core/Object.h"
#include "engine/ui/UiGroup.h"

namespace eng {

UiRect* UiWidget::Box() const {
  // An object without a box of its own shows its widgets in its parent's.
  for (const Object* o = &Owner(); o; o = o->Parent())
    if (UiRect* r = o->Get<UiRect>()) return r;
  return nullptr;
}

bool UiWidget::Usable() const {
  if (!Interactable()) return false;
  for (const Object* o = &Owner(); o; o = o->Parent())
    if (const UiGroup* g = o->Get<UiGroup>(); g && !g->interactable) return false;
  return true;
}

}  // namespace eng
