#pragma once
// A slider: a value between minValue and maxValue set by dragging along its
// box (left to right, or bottom to top when vertical). The fill box
// stretches from the start to the value and the handle box sits at the
// value; both are laid out anew whenever the value changes. onValueChanged
// is raised only when the value really changes.
#include "engine/core/Handle.h"
#include "engine/core/Notification.h"
#include "engine/ui/UiWidget.h"

namespace eng {

class UiSlider : public Component<UiSlider, UiWidget> {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;  ///< values are rounded to whole numbers
  bool vertical = false;      ///< drags bottom (minValue) to top instead of left to right
  bool interactable = true;
  /// Boxes moved with the value (either may be empty): the fill spans the
  /// start to the value along the slider, the handle is centred on the value.
  Ref<UiRect> fill;
  Ref<UiRect> handle;
  /// Raised with the new value whenever it changes (by a drag or SetValue). Main thread.
  Notification<float> onValueChanged;

  float Value() const { return value_; }
  /// Sets the value, clamped to the range (and rounded with wholeNumbers);
  /// raises onValueChanged when that changes it. A non-finite value is ignored.
  void SetValue(float value);
  /// The same without raising onValueChanged.
  void SetValueQuietly(float value);
  /// The value as a fraction of the range, 0 to 1.
  float Fraction() const;

  bool TakesTouches() const override { return true; }
  bool Interactable() const override { return interactable; }
  void TouchBegan(const UiTouch& touch, bool usable) override;
  void TouchMoved(const UiTouch& touch, bool usable, bool inside) override;
  /// Places the fill and handle. Engine only.
  void OnBegin() override { PlaceParts(); }

 private:
  float Clamped(float value) const;
  void DragTo(Vec2 canvasPoint);
  void PlaceParts();
  float value_ = 0;
};

}  // namespace eng
