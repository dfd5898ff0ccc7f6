#include "ControlsHint.h"

#include "content/art/HudPictures.h"
#include "content/screens/GameCanvas.h"

namespace app {

using namespace holdout;
using eng::Vec4;

ControlsHint* ControlsHint::ShowOnce(Object& hud, const std::string& first, const std::string& second) {
  eng::World& world = hud.GetWorld();
  eng::KeyValueStore& store = world.Store();
  if (store.GetInt(KEY_SHOWN, 0) != 0) return nullptr;
  store.SetInt(KEY_SHOWN, 1);
  store.Commit();

  // Low in the middle, between the radar and the scope button, clear of the
  // crosshair and of the advert banner (in the HUD's bottom row when it has one).
  Object* row = hud.FindChild(content::kHudBottomRow);
  Object* o = world.CreateObject("ControlsHint", row ? row : &hud);
  o->Add<UiRect>()->Place(Vec2(0.5f, 0), Vec2(0, kLow), Vec2(kWidth, 110));
  UiGroup* group = o->Add<UiGroup>();
  group->alpha = 0;
  group->blocksTouches = false;
  UiImage* glass = o->Add<UiImage>();
  glass->picture = content::PanelPicture();
  glass->color = Vec4(0.11f, 0.06f, 0.11f, 0.62f);  // the HUD's glass
  glass->slicePixels = content::kPanelBorder;
  glass->sliceUnits = 14 * content::kPanelBorder / 16.0f;
  int line = 0;
  for (const std::string* text : {&first, &second}) {
    Object* row = world.CreateObject("Line", o);
    UiRect* box = row->Add<UiRect>();
    box->Place(Vec2(0.5f, line == 0 ? 0.71f : 0.27f), Vec2(0), Vec2(kWidth - 20, 38));
    UiLabel* label = row->Add<UiLabel>();
    label->text = *text;
    label->fontSize = line == 0 ? 22 : 19;
    label->bold = line == 0;
    label->color = line == 0 ? Vec4(1.0f, 0.93f, 0.80f, 1.0f) : Vec4(1.0f, 0.78f, 0.60f, 0.95f);
    ++line;
  }
  Log::Info("controls hint shown (first game on this data folder)");
  ControlsHint* hint = o->Add<ControlsHint>();
  hint->born_ = world.GetClock().realTime;
  return hint;
}

double ControlsHint::Age() const { return GetWorld().GetClock().realTime - born_; }

void ControlsHint::OnFrame() {
  const float age = static_cast<float>(Age());
  float alpha = 1;
  if (age < kFadeIn) alpha = age / kFadeIn;
  else if (age > kFadeIn + kHold) alpha = 1 - (age - kFadeIn - kHold) / kFadeOut;
  if (alpha <= 0) {
    GetWorld().Destroy(&Owner());
    return;
  }
  if (UiGroup* group = Owner().Get<UiGroup>()) group->alpha = alpha;
  // Between the radar and the scope button where they leave room (16:9 and
  // wider), else above them.
  const UiCanvas* canvas = Owner().GetInAncestors<UiCanvas>();
  if (UiRect* box = Owner().Get<UiRect>(); box && canvas) box->position.y = canvas->Size().x >= kRoomBeside ? kLow : kHigh;
}

}  // namespace app
