#pragma once
// One thing on screen as a layout check or a layout dump sees it: a button,
// slider, label or image of a canvas, or a part of an overlay drawn over
// the game (an advert, the leaderboard). Screen pixels, origin top-left.
#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace eng {

class Object;

struct UiElement {
  std::string panel;  ///< the canvas's panel it belongs to (as VisiblePanels names them), or the overlay's name
  std::string name;   ///< its object's name (an overlay's own name for the part)
  std::string path;   ///< the names from the panel down to it, '/' between
  std::string kind;   ///< "button", "slider", "label" or "image"
  std::string text;   ///< a label's text, or the text of a button's label
  Rect rect;          ///< its box, screen pixels, origin top-left
  /// Where the glyphs of a label (or of a button's label) land, same pixels.
  std::optional<Rect> textRect;
  bool interactive = false;  ///< a tap on it now reaches it (not covered, not suspended)
  /// The element's object; null for an overlay's part. Valid until the world's objects next change.
  Object* object = nullptr;
};

}  // namespace eng
