#pragma once
// Drawing helpers shared by the services' overlays, in the game's dusk
// palette. Picture-pass pixels, origin top-left. Main thread, picture pass.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Pictures.h"
#include "engine/ui/UiElement.h"

namespace sdk::art {

inline const eng::Vec4 kNight{0.075f, 0.06f, 0.115f, 0.97f};   // card backgrounds
inline const eng::Vec4 kDusk{0.23f, 0.14f, 0.27f, 1.0f};       // raised panels, rows
inline const eng::Vec4 kAmber{1.0f, 0.62f, 0.24f, 1.0f};       // accents, buttons
inline const eng::Vec4 kEmber{0.92f, 0.2f, 0.1f, 1.0f};        // titles
inline const eng::Vec4 kCream{1.0f, 0.93f, 0.82f, 1.0f};       // text
inline const eng::Vec4 kMuted{0.72f, 0.64f, 0.7f, 1.0f};       // secondary text

/// While one is set (ServiceHost::Elements does), the texts, buttons and
/// close controls drawn below are also noted there as layout elements of
/// `panel`. Main thread.
struct Recording {
  std::string panel;
  std::vector<eng::UiElement> elements;
};
void SetRecording(Recording* recording);
/// Notes one element of the current overlay, when recording.
void Record(const std::string& name, const char* kind, eng::Rect r, const std::string& text = "",
            bool interactive = false);

/// A solid rectangle.
void Fill(eng::Rect r, eng::Vec4 color);
/// A frame `thickness` pixels wide just inside `r`.
void Frame(eng::Rect r, float thickness, eng::Vec4 color);
/// The largest text size up to `size` at which `text` fits in `maxWidth` pixels.
int FitSize(const std::string& text, int size, bool bold, float maxWidth);
/// Text with its left edge at x (or right edge when `right`), centred on cy; returns its width.
float Text(const std::string& text, int size, bool bold, float x, float cy, eng::Vec4 color, bool right = false);
/// Text centred on (cx, cy) with a soft shadow.
void Centred(const std::string& text, int size, bool bold, float cx, float cy, eng::Vec4 color);
/// A button: a filled box with a lighter top edge and centred dark text.
void Button(eng::Rect r, const std::string& label, int size, eng::Vec4 fill, eng::Vec4 text);
/// The close control: a box with an X, dimmed with `countdown` shown instead when not active.
void CloseButton(eng::Rect r, bool active, const std::string& countdown);
/// A small "AD" tag at the top-left of `card`.
void AdTag(eng::Rect card, float size);
/// True when (x, y) (picture-pass pixels) is inside r.
inline bool Inside(eng::Rect r, float x, float y) { return x >= r.x && y >= r.y && x <= r.x + r.width && y <= r.y + r.height; }
/// A mouse event's position in picture-pass pixels (the events count y up from the bottom).
inline eng::Vec2 EventPoint(eng::Vec2 p, float height) { return {p.x, height - p.y}; }
/// A zombie silhouette, 48 x 96 (tint it), built once.
std::shared_ptr<const eng::Picture> Walker();

}  // namespace sdk::art
