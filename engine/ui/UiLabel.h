#pragma once
// A text label: one or more lines (broken at '\n') drawn in its box with an
// alignment, a size and a colour, and an optional outline or drop shadow that
// keeps it legible over a busy scene. Glyphs are rendered for the screen's
// pixel size (engine/ui/Text.h), so they stay sharp at every window size.
#include <memory>
#include <optional>
#include <string>

#include "engine/ui/UiWidget.h"

namespace eng {

class UiLabel : public Component<UiLabel, UiWidget> {
 public:
  enum class Align { Start, Centre, End };  ///< left / bottom, centre, right / top
  enum class Effect { None, Outline, Shadow };

  std::string text;
  float fontSize = 32;     ///< em size, canvas units
  bool bold = false;
  Vec4 color{1, 1, 1, 1};
  Align horizontal = Align::Centre;
  Align vertical = Align::Centre;
  Effect effect = Effect::None;
  Vec4 effectColor{0, 0, 0, 0.75f};
  float effectSize = 2;    ///< outline width or shadow offset, canvas units

  /// Queues the text (and its outline or shadow). Interface system only.
  void Paint(UiPainter& painter) override;
  /// Has its text rendered for its canvas on a helper thread meanwhile, so
  /// the first frame that shows it need not.
  void OnEnabled() override { Prefetch(); }
  /// The same, at any time (a scene built ahead has its texts made before
  /// it starts). Nothing off a canvas. Main thread.
  void Prefetch() const;
  /// Where the text's picture lands in its box (box coordinates, canvas
  /// units) at `unitsPerPixel`, as Paint places it (outline and shadow left
  /// out); nothing for an empty text or no box. Main thread.
  std::optional<Rect> TextArea(float unitsPerPixel) const;

 private:
  std::shared_ptr<const Picture> Rendered(float unitsPerPixel) const;

  // The outline, made again when the text's picture, the width or the opacity changes.
  struct Rim {
    std::shared_ptr<const Picture> source;
    float widthPixels = 0, opacity = 0;
    std::shared_ptr<const Picture> picture;
  };
  Rim rim_;
};

}  // namespace eng
