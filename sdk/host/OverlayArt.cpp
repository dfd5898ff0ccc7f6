#include "sdk/host/OverlayArt.h"

#include <algorithm>

#include "content/art/Canvas.h"
#include "content/screens/TextLayout.h"
#include "engine/ui/Text.h"

namespace sdk::art {
namespace {

Recording* recording = nullptr;

// The box the text's picture fills, centred on (cx, cy).
eng::Rect TextBox(const std::string& text, int size, bool bold, float cx, float cy) {
  auto picture = eng::RenderText(text, size, bold);
  if (!picture || picture->width == 0) return {cx, cy, 0, 0};
  const float pw = static_cast<float>(picture->width), ph = static_cast<float>(picture->height);
  return {cx - pw * 0.5f, cy - ph * 0.5f, pw, ph};
}

// A button noted with its label's glyphs.
void RecordButton(const std::string& name, eng::Rect r, const std::string& label, int size, bool bold) {
  if (!recording) return;
  Record(name, "button", r, label, true);
  recording->elements.back().textRect = TextBox(label, size, bold, r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

}  // namespace

void SetRecording(Recording* r) { recording = r; }

void Record(const std::string& name, const char* kind, eng::Rect r, const std::string& text, bool interactive) {
  if (!recording) return;
  eng::UiElement e;
  e.panel = recording->panel;
  e.name = name;
  e.path = recording->panel + "/" + name;
  e.kind = kind;
  e.text = text;
  e.rect = r;
  e.interactive = interactive;
  if (e.kind == "label") e.textRect = r;
  recording->elements.push_back(std::move(e));
}

// Leaves its colour set, so a caller that draws a picture next must set its own first.
void Fill(eng::Rect r, eng::Vec4 color) {
  eng::Pictures::SetColor(color);
  eng::Pictures::Draw(r, nullptr);
}

void Frame(eng::Rect r, float t, eng::Vec4 color) {
  Fill({r.x, r.y, r.width, t}, color);
  Fill({r.x, r.y + r.height - t, r.width, t}, color);
  // The side bars stop short of the top and bottom ones; overlapping corners would show as denser
  // spots in a translucent frame.
  Fill({r.x, r.y + t, t, r.height - 2 * t}, color);
  Fill({r.x + r.width - t, r.y + t, t, r.height - 2 * t}, color);
}

// Scales the size by the ratio of widths: 40 that renders 500 wide where 400 is allowed becomes
// 32. The result is not measured again, and the floor of 4 means very long text can still be too
// wide.
int FitSize(const std::string& text, int size, bool bold, float maxWidth) {
  auto picture = eng::RenderText(text, size, bold);
  if (!picture || picture->width == 0 || static_cast<float>(picture->width) <= maxWidth) return size;
  return std::max(4, static_cast<int>(static_cast<float>(size) * maxWidth / static_cast<float>(picture->width)));
}

float Text(const std::string& text, int size, bool bold, float x, float cy, eng::Vec4 color, bool right) {
  auto picture = eng::RenderText(text, size, bold);
  if (!picture || picture->width == 0) return 0;
  const float pw = static_cast<float>(picture->width), ph = static_cast<float>(picture->height);
  eng::Pictures::SetColor(color);
  eng::Pictures::Draw({right ? x - pw : x, cy - ph * 0.5f, pw, ph}, picture);
  Record("Text", "label", {right ? x - pw : x, cy - ph * 0.5f, pw, ph}, text);
  return pw;
}

void Centred(const std::string& text, int size, bool bold, float cx, float cy, eng::Vec4 color) {
  Record("Text", "label", TextBox(text, size, bold, cx, cy), text);
  content::DrawTextCentred(text, size, bold, cx, cy, color, eng::Vec4(0, 0, 0, 0.65f * color.a),
                           std::max(1.0f, static_cast<float>(size) * 0.06f));
}

void Button(eng::Rect r, const std::string& label, int size, eng::Vec4 fill, eng::Vec4 text) {
  RecordButton("Button", r, label, size, true);
  Fill(r, fill);
  Fill({r.x, r.y, r.width, std::max(2.0f, r.height * 0.08f)}, glm::mix(fill, eng::Vec4(1), 0.35f));
  Fill({r.x, r.y + r.height - std::max(2.0f, r.height * 0.08f), r.width, std::max(2.0f, r.height * 0.08f)},
       glm::mix(fill, eng::Vec4(0, 0, 0, 1), 0.3f));
  content::DrawTextCentred(label, size, true, r.x + r.width * 0.5f, r.y + r.height * 0.5f, text,
                           eng::Vec4(0), 0);
}

void CloseButton(eng::Rect r, bool active, const std::string& countdown) {
  Fill(r, active ? eng::Vec4(0.05f, 0.04f, 0.08f, 0.9f) : eng::Vec4(0.05f, 0.04f, 0.08f, 0.55f));
  Frame(r, std::max(1.5f, r.width * 0.05f), active ? kCream : eng::Vec4(kMuted.r, kMuted.g, kMuted.b, 0.5f));
  const int size = static_cast<int>(r.height * 0.62f);
  if (active) RecordButton("Close", r, "X", size, true);
  else RecordButton("Close", r, countdown, static_cast<int>(r.height * 0.5f), false);
  if (active)
    content::DrawTextCentred("X", size, true, r.x + r.width * 0.5f, r.y + r.height * 0.5f, kCream, eng::Vec4(0), 0);
  else
    content::DrawTextCentred(countdown, static_cast<int>(r.height * 0.5f), false, r.x + r.width * 0.5f,
                             r.y + r.height * 0.5f, kMuted, eng::Vec4(0), 0);
}

void AdTag(eng::Rect card, float size) {
  eng::Rect tag{card.x + size * 0.5f, card.y + size * 0.5f, size * 2.1f, size * 1.25f};
  Fill(tag, kAmber);
  Record("AdTag", "image", tag);
  content::DrawTextCentred("AD", static_cast<int>(size * 0.85f), true, tag.x + tag.width * 0.5f,
                           tag.y + tag.height * 0.5f, eng::Vec4(0.1f, 0.05f, 0.05f, 1), eng::Vec4(0), 0);
}

// Painted on the first call and shared from then on. The ink is white so that the colour set by
// the caller tints it, and the 48 x 96 canvas matches the half-as-wide-as-high box it is drawn
// into.
std::shared_ptr<const eng::Picture> Walker() {
  static std::shared_ptr<const eng::Picture> cached = [] {
    content::art::Canvas c(48, 96);
    const eng::Vec4 ink(1, 1, 1, 1);
    c.Disc(26, 13, 8, ink);                // head, hung forward
    c.Stroke(24, 22, 21, 54, 11, ink);     // hunched torso
    c.Stroke(23, 28, 42, 36, 5, ink);      // arms reaching ahead
    c.Stroke(24, 30, 44, 42, 5, ink);
    c.Stroke(21, 54, 12, 92, 6, ink);      // dragging leg
    c.Stroke(21, 54, 30, 91, 6, ink);      // stepping leg
    return c.ToPicture("walker");
  }();
  return cached;
}

}  // namespace sdk::art
