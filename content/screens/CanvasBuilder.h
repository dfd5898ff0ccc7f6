#pragma once
// Builds interface widgets in the game's dusk palette (cream and rust over
// dark plum glass): boxes, panels, labels, stat chips, buttons and sliders.
// The game and menu canvases share it. Call while a scene is being built.
#include <memory>
#include <string>

#include "platform/ui.h"

namespace content {

// The dusk palette.
inline constexpr eng::Vec4 kGlass(0.11f, 0.06f, 0.11f, 0.62f);
inline constexpr eng::Vec4 kCream(1.0f, 0.93f, 0.80f, 1.0f);
inline constexpr eng::Vec4 kCaption(1.0f, 0.78f, 0.60f, 0.9f);
inline constexpr eng::Vec4 kEmber(0.97f, 0.52f, 0.20f, 1.0f);
inline constexpr eng::Vec4 kBlood(0.88f, 0.18f, 0.10f, 1.0f);
inline constexpr eng::Vec4 kShade(0.16f, 0.03f, 0.03f, 0.85f);

struct CanvasBuilder {
  using Align = holdout::UiLabel::Align;
  eng::World& world;

  /// A box at `at` from `anchor` (both anchors and the pivot there) of `size` units.
  holdout::UiRect* Box(holdout::Object* parent, const std::string& name, eng::Vec2 anchor, eng::Vec2 at, eng::Vec2 size);
  /// A box filling its parent, inset by `inset` units.
  holdout::UiRect* Fill(holdout::Object* parent, const std::string& name, float inset = 0);
  holdout::UiImage* Image(holdout::UiRect* box, std::shared_ptr<const eng::Picture> picture, eng::Vec4 color);
  /// A rounded glass panel with corners of `corner` units.
  holdout::UiImage* Panel(holdout::UiRect* box, eng::Vec4 color, float corner = 16);
  /// A label filling a new box under `parent`, with a soft shadow.
  holdout::UiLabel* Label(holdout::Object* parent, const std::string& name, const std::string& text, float size,
                          eng::Vec4 color, bool bold = true, Align h = Align::Centre, Align v = Align::Centre);
  /// A glass chip with a small caption over a big value; returns the value label.
  holdout::UiLabel* Stat(holdout::Object* parent, const std::string& name, eng::Vec2 anchor, eng::Vec2 at,
                         const std::string& caption, const std::string& value);
  /// A button: a face (disc or panel) with an icon and/or a text.
  holdout::UiButton* Button(holdout::Object* parent, const std::string& name, eng::Vec2 anchor, eng::Vec2 at,
                            eng::Vec2 size, eng::Vec4 face, bool round, std::shared_ptr<const eng::Picture> icon,
                            const std::string& text = "");
  /// A full-size panel with a group (the headless summary lists such panels by name).
  holdout::UiGroup* Panel(holdout::Object* parent, const std::string& name);
  /// A slider with a track, a fill and a round handle.
  holdout::UiSlider* Slider(holdout::Object* parent, const std::string& name, eng::Vec2 anchor, eng::Vec2 at,
                            eng::Vec2 size, bool vertical);
};

}  // namespace content
