#pragma once
// An image: its box filled with a colour, or with a picture (given directly,
// or loaded by resource path through Resources) tinted by that colour. A
// picture path that cannot be loaded draws nothing (Resources logs it once).
#include <memory>
#include <string>

#include "engine/ui/UiWidget.h"

namespace eng {

class UiImage : public Component<UiImage, UiWidget> {
 public:
  Vec4 color{1, 1, 1, 1};
  /// Resource path of the picture; used when `picture` is null. Empty: plain colour.
  std::string path;
  std::shared_ptr<const Picture> picture;
  /// Keep the picture's shape, centred in the box, instead of stretching it.
  bool preserveAspect = false;
  /// Sliced drawing: the picture's outer `slicePixels` pixels on each side
  /// keep their shape, shown `sliceUnits` canvas units wide, and only the
  /// middle stretches (rounded panels of any size). 0 stretches it whole.
  int slicePixels = 0;
  float sliceUnits = 0;
  /// A touch beginning on the image is taken (and goes nowhere), so what lies
  /// behind it (the view's look drag) never sees it. For panels and backdrops.
  bool catchesTouches = false;

  /// The picture drawn: `picture`, else the one at `path` (loaded on first
  /// use; null when it cannot be), else null for a plain colour. Main thread.
  const std::shared_ptr<const Picture>& Shown();
  /// Queues the image. Interface system only.
  void Paint(UiPainter& painter) override;
  bool TakesTouches() const override { return catchesTouches; }

 private:
  void PaintSliced(UiPainter& painter, const UiRect& box, Rect at, const std::shared_ptr<const Picture>& shown,
                   Vec4 color) const;
  std::string loadedPath_;  // the path `loaded_` came from
  std::shared_ptr<const Picture> loaded_;
};

}  // namespace eng
