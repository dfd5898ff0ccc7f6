#include "content/screens/CanvasBuilder.h"

#include <algorithm>
#include <cmath>

#include "content/art/HudPictures.h"

namespace content {

using namespace holdout;
using eng::Vec4;

UiRect* CanvasBuilder::Box(Object* parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size) {
  Object* o = world.CreateObject(name, parent);
  UiRect* r = o->Add<UiRect>();
  r->Place(anchor, at, size);
  return r;
}

UiRect* CanvasBuilder::Fill(Object* parent, const std::string& name, float inset) {
  Object* o = world.CreateObject(name, parent);
  UiRect* r = o->Add<UiRect>();
  r->Fill(inset);
  return r;
}

UiImage* CanvasBuilder::Image(UiRect* box, std::shared_ptr<const eng::Picture> picture, Vec4 color) {
  UiImage* image = box->Owner().Add<UiImage>();
  image->picture = std::move(picture);
  image->color = color;
  return image;
}

UiImage* CanvasBuilder::Panel(UiRect* box, Vec4 color, float corner) {
  UiImage* image = Image(box, PanelPicture(), color);
  image->slicePixels = kPanelBorder;
  // At the default corner of 16 the drawn border is kPanelBorder units wide; a corner of 24 makes
  // it one and a half times that.
  image->sliceUnits = corner * kPanelBorder / 16.0f;
  return image;
}

UiLabel* CanvasBuilder::Label(Object* parent, const std::string& name, const std::string& text, float size, Vec4 color,
                              bool bold, Align h, Align v) {
  // The label gets a child object of its own, so a caller can hide or move the text and leave the
  // parent's box alone. The shadow grows with the text: size 36 gives 2 units.
  UiLabel* label = Fill(parent, name)->Owner().Add<UiLabel>();
  label->text = text;
  label->fontSize = size;
  label->color = color;
  label->bold = bold;
  label->horizontal = h;
  label->vertical = v;
  label->effect = UiLabel::Effect::Shadow;
  label->effectColor = kShade;
  label->effectSize = size / 18;
  return label;
}

// The value label sits one level below the chip: callers get to the chip with Owner().Parent() and
// from there to the caption by its child name.
UiLabel* CanvasBuilder::Stat(Object* parent, const std::string& name, Vec2 anchor, Vec2 at, const std::string& caption,
                             const std::string& value) {
  UiRect* chip = Box(parent, name, anchor, at, Vec2(170, 66));
  Panel(chip, kGlass);
  UiLabel* top = Label(&chip->Owner(), "Caption", caption, 15, kCaption, true, Align::Centre, Align::End);
  top->Box()->position.y = -7;
  top->effect = UiLabel::Effect::None;
  UiLabel* v = Label(&chip->Owner(), "Value", value, 31, kCream, true, Align::Centre, Align::Start);
  v->Box()->position.y = 3;
  return v;
}

UiButton* CanvasBuilder::Button(Object* parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size, Vec4 face,
                                bool round, std::shared_ptr<const eng::Picture> icon, const std::string& text) {
  UiRect* box = Box(parent, name, anchor, at, size);
  const int side = static_cast<int>(std::lround(std::min(size.x, size.y)));  // round pictures drawn texel for pixel
  if (round) Image(box, DiscPicture(side), face);
  else Panel(box, face);
  UiButton* button = box->Owner().Add<UiButton>();
  button->pressedColor = Vec4(0.75f, 0.7f, 0.7f, 1);
  if (round) Image(Fill(&box->Owner(), "Ring"), RingPicture(side), Vec4(kCream.r, kCream.g, kCream.b, 0.55f));
  if (icon) {
    float side = std::min(size.x, size.y) * (text.empty() ? 0.62f : 0.5f);
    UiRect* mark = Box(&box->Owner(), "Icon", Vec2(text.empty() ? 0.5f : 0.0f, 0.5f), Vec2(0), Vec2(side));
    if (!text.empty()) mark->pivot = Vec2(0, 0.5f), mark->position.x = size.y * 0.28f;
    Image(mark, std::move(icon), kCream);
  }
  if (!text.empty()) {
    UiLabel* label = Label(&box->Owner(), "Text", text, size.y * 0.42f, kCream);
    if (icon) {
      // The text centres in what the icon leaves, so a narrow button's text never runs over it.
      const float inset = size.y * (0.28f + 0.5f + 0.06f);
      label->Box()->position.x = inset * 0.5f;
      label->Box()->size.x = -inset;
    }
  }
  return button;
}

UiGroup* CanvasBuilder::Panel(Object* parent, const std::string& name) {
  UiRect* box = Fill(parent, name);
  return box->Owner().Add<UiGroup>();
}

UiSlider* CanvasBuilder::Slider(Object* parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size,
                                bool vertical) {
  UiRect* box = Box(parent, name, anchor, at, size);
  // The side across the direction of travel sets the other measures. A vertical 46 x 280 slider
  // has its track inset by 13.8, which leaves a bar 18.4 wide with corners of 9.2, so its ends are
  // fully round, and a handle 50.6 across.
  float thick = vertical ? size.x : size.y;
  UiRect* track = Fill(&box->Owner(), "Track", thick * 0.3f);
  Panel(track, Vec4(kCream.r, kCream.g, kCream.b, 0.25f), thick * 0.2f);  // reads over the scope's black too
  UiRect* fill = Fill(&track->Owner(), "Fill");
  Panel(fill, kEmber, thick * 0.2f);
  UiRect* handle = Box(&box->Owner(), "Handle", Vec2(0.5f), Vec2(0), Vec2(thick * 1.1f));
  Image(handle, DiscPicture(), kCream);
  UiSlider* slider = box->Owner().Add<UiSlider>();
  slider->vertical = vertical;
  slider->fill = fill;
  slider->handle = handle;
  return slider;
}

}  // namespace content
