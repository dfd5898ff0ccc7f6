#pragma once
// The base of everything the interface draws or hands touches to (labels,
// images, buttons, sliders). A widget sits on an object with a UiRect below
// a UiCanvas; the interface system lays the boxes out, draws the widgets in
// hierarchy order and routes touches front to back.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/Pictures.h"
#include "engine/ui/UiRect.h"

namespace eng {

/// What a widget draws with: quads in its own box's coordinates.
class UiPainter {
 public:
  virtual ~UiPainter() = default;
  /// Queues the `part` of `picture` (texture coordinates, (0, 0) its top-left
  /// corner; plain colour when null) over `local` (box coordinates, origin
  /// bottom-left, canvas units) of `box`, in `color` times the enclosing
  /// groups' alpha.
  virtual void QuadPart(const UiRect& box, Rect local, const std::shared_ptr<const Picture>& picture, Rect part,
                        Vec4 color) = 0;
  /// The whole picture over `local`.
  void Quad(const UiRect& box, Rect local, const std::shared_ptr<const Picture>& picture, Vec4 color) {
    QuadPart(box, local, picture, Rect{0, 0, 1, 1}, color);
  }
  /// Canvas units per screen pixel on the canvas being drawn.
  virtual float UnitsPerPixel() const = 0;
};

/// A touch as a widget sees it: canvas units, y up.
struct UiTouch {
  int id = 0;
  Vec2 position{0};
};

class UiWidget : public Behaviour {
 public:
  /// Queues this widget's quads. The interface system calls it in the draw pass.
  virtual void Paint(UiPainter& painter) { (void)painter; }
  /// True when a touch beginning on this widget's box should belong to it.
  virtual bool TakesTouches() const { return false; }
  /// Touch life of a touch this widget took. `usable` is false when the
  /// widget or an enclosing group is not interactable; `inside` says whether
  /// the touch is over the box now. The interface system calls these.
  virtual void TouchBegan(const UiTouch& touch, bool usable) { (void)touch, (void)usable; }
  virtual void TouchMoved(const UiTouch& touch, bool usable, bool inside) { (void)touch, (void)usable, (void)inside; }
  /// `cancelled` when the touch was cancelled, or the widget left the screen.
  virtual void TouchEnded(const UiTouch& touch, bool usable, bool inside, bool cancelled) {
    (void)touch, (void)usable, (void)inside, (void)cancelled;
  }
  /// Colour this widget lends the other widgets on its object (a button's
  /// state look); white by default.
  virtual Vec4 Tint() const { return Vec4(1); }

  /// The widget's own interactable flag (buttons and sliders have one).
  virtual bool Interactable() const { return true; }
  /// Interactable itself and under no group that is not.
  bool Usable() const;

  /// The box of this widget's object, or null when it has none.
  UiRect* Box() const;
};

}  // namespace eng
