#include "content/screens/SettingsCanvas.h"

#include "ui/settings/PlayerNamePrompt.h"
#include "ui/settings/SettingsPanel.h"

namespace content {

using namespace holdout;
using eng::Vec4;
using Align = UiLabel::Align;

namespace {

constexpr Vec4 kCard(0.13f, 0.07f, 0.12f, 1.0f);
constexpr float kColumn = 400;   // each column's width, units
constexpr float kRow = 56;       // a row's height
constexpr float kControl = 170;  // a row's control (a slider, a toggle)

// A row of a column: its caption on the left, its box returned for the control on the right.
Object* Row(CanvasBuilder& b, Object* card, const std::string& name, float column, float y, const std::string& caption) {
  Object* row = &b.Box(card, name, Vec2(0.5f, 1), Vec2(column, y), Vec2(kColumn, kRow))->Owner();
  if (!caption.empty())
    b.Label(&b.Box(row, "Caption", Vec2(0, 0.5f), Vec2(0), Vec2(kColumn - kControl - 8, kRow))->Owner(), "Text",
            caption, 18, kCaption, true, Align::Start);
  return row;
}

// A button on the right of a row whose label shows the setting's value; returns that label.
UiLabel* Toggle(CanvasBuilder& b, Object* row, SettingsPanel* panel, void (SettingsPanel::*click)()) {
  UiButton* button = b.Button(row, "Toggle", Vec2(1, 0.5f), Vec2(0), Vec2(kControl, 48), kGlass, false, nullptr, "OFF");
  button->onClick.Add(panel, click);
  return button->Owner().FindChild("Text")->Get<UiLabel>();
}

// A text field: a dark glass box whose label shows the text from the left.
UiTextField* NameField(CanvasBuilder& b, Object* parent, eng::Vec2 anchor, eng::Vec2 at, eng::Vec2 size) {
  UiRect* box = b.Box(parent, "NameField", anchor, at, size);
  b.Panel(box, Vec4(0.03f, 0.01f, 0.04f, 0.85f), 10);
  UiTextField* field = box->Owner().Add<UiTextField>();
  UiRect* inset = b.Box(&box->Owner(), "Inset", Vec2(0, 0.5f), Vec2(14, 0), Vec2(size.x - 28, size.y));
  UiLabel* label = b.Label(&inset->Owner(), "Text", "", 22, kCream, false, Align::Start);
  label->effect = UiLabel::Effect::None;
  field->label = label;
  return field;
}

UiSlider* RowSlider(CanvasBuilder& b, Object* row) {
  return b.Slider(row, "Slider", Vec2(1, 0.5f), Vec2(0), Vec2(kControl, 40), false);
}

}  // namespace

SettingsPanel* BuildSettingsPanel(CanvasBuilder& b, Object* canvas) {
  SettingsPanel* panel = b.world.CreateObject("SettingsInterface")->Add<SettingsPanel>();

  Object* settings = &b.Panel(canvas, "Settings")->Owner();
  b.Image(b.Fill(settings, "Dim"), nullptr, Vec4(0.05f, 0.02f, 0.06f, 0.62f))->catchesTouches = true;
  UiRect* cardBox = b.Box(settings, "Card", Vec2(0.5f), Vec2(0), Vec2(900, 560));
  b.Panel(cardBox, kCard, 24);
  Object* card = &cardBox->Owner();
  b.Label(&b.Box(card, "Title", Vec2(0.5f, 1), Vec2(0, -24), Vec2(600, 70))->Owner(), "Text", "SETTINGS", 50, kCream);

  const float left = -(kColumn / 2 + 25), right = kColumn / 2 + 25;
  auto y = [](int i) { return -110.0f - 72.0f * static_cast<float>(i); };
  panel->volumeSlider = RowSlider(b, Row(b, card, "Volume", left, y(0), "VOLUME"));
  panel->lbMuted = Toggle(b, Row(b, card, "Mute", left, y(1), "MUTE"), panel, &SettingsPanel::ToggleMute);
  panel->sensitivitySlider = RowSlider(b, Row(b, card, "Sensitivity", left, y(2), "LOOK SENSITIVITY"));
  panel->lbInvertY = Toggle(b, Row(b, card, "InvertY", left, y(3), "INVERT LOOK"), panel, &SettingsPanel::ToggleInvertY);

  panel->lbBulletCamera =
      Toggle(b, Row(b, card, "BulletCamera", right, y(0), "BULLET CAMERA"), panel, &SettingsPanel::ToggleBulletCamera);
  panel->lbQuality = Toggle(b, Row(b, card, "Quality", right, y(1), "GRAPHICS"), panel, &SettingsPanel::NextQuality);
  b.Button(Row(b, card, "Withdraw", right, y(2), ""), "Button", Vec2(0.5f), Vec2(0), Vec2(kColumn, 50), kGlass, false,
           nullptr, "WITHDRAW CONSENT")
      ->onClick.Add(panel, &SettingsPanel::AskWithdrawConsent);
  b.Button(Row(b, card, "Delete", right, y(3), ""), "Button", Vec2(0.5f), Vec2(0), Vec2(kColumn, 50),
           Vec4(kBlood.r, kBlood.g, kBlood.b, 0.6f), false, nullptr, "DELETE MY DATA")
      ->onClick.Add(panel, &SettingsPanel::AskDeleteData);

  // The leaderboard name across both columns, above DONE.
  Object* nameRow = &b.Box(card, "Name", Vec2(0.5f, 1), Vec2(0, y(4) + 8), Vec2(2 * kColumn + 50, kRow))->Owner();
  constexpr float kNameCaption = 280;
  b.Label(&b.Box(nameRow, "Caption", Vec2(0, 0.5f), Vec2(0), Vec2(kNameCaption, kRow))->Owner(), "Text",
          "LEADERBOARD NAME", 18, kCaption, true, Align::Start);
  panel->nameField = NameField(b, nameRow, Vec2(1, 0.5f), Vec2(0), Vec2(2 * kColumn + 50 - kNameCaption - 10, 48));

  b.Button(card, "Done", Vec2(0.5f, 0), Vec2(0, 24), Vec2(300, 64), kEmber, false, nullptr, "DONE")
      ->onClick.Add(panel, &SettingsPanel::Close);
  settings->SetActive(false);
  panel->pnSettings = settings;

  // The confirmation of a privacy action, in place of the card.
  Object* confirm = &b.Panel(canvas, "SettingsConfirm")->Owner();
  b.Image(b.Fill(confirm, "Dim"), nullptr, Vec4(0.05f, 0.02f, 0.06f, 0.62f))->catchesTouches = true;
  UiRect* askBox = b.Box(confirm, "Card", Vec2(0.5f), Vec2(0), Vec2(640, 340));
  b.Panel(askBox, kCard, 24);
  Object* ask = &askBox->Owner();
  panel->lbConfirmTitle = b.Label(&b.Box(ask, "Title", Vec2(0.5f, 1), Vec2(0, -30), Vec2(600, 70))->Owner(), "Text",
                                  "DELETE MY DATA?", 44, kCream);
  UiLabel* body = b.Label(&b.Box(ask, "Body", Vec2(0.5f, 1), Vec2(0, -110), Vec2(580, 80))->Owner(), "Text", "", 21,
                          kCaption, false);
  body->effect = UiLabel::Effect::None;
  panel->lbConfirmBody = body;
  b.Button(ask, "Yes", Vec2(0.5f, 0), Vec2(-135, 50), Vec2(240, 70), kBlood, false, nullptr, "YES")
      ->onClick.Add(panel, &SettingsPanel::Confirm);
  b.Button(ask, "No", Vec2(0.5f, 0), Vec2(135, 50), Vec2(240, 70), kGlass, false, nullptr, "CANCEL")
      ->onClick.Add(panel, &SettingsPanel::CancelConfirm);
  confirm->SetActive(false);
  panel->pnConfirm = confirm;
  return panel;
}

PlayerNamePrompt* BuildPlayerNamePrompt(CanvasBuilder& b, Object* canvas) {
  PlayerNamePrompt* prompt = b.world.CreateObject("NamePromptInterface")->Add<PlayerNamePrompt>();
  Object* panel = &b.Panel(canvas, "NamePrompt")->Owner();
  b.Image(b.Fill(panel, "Dim"), nullptr, Vec4(0.05f, 0.02f, 0.06f, 0.62f))->catchesTouches = true;
  UiRect* cardBox = b.Box(panel, "Card", Vec2(0.5f), Vec2(0), Vec2(640, 360));
  b.Panel(cardBox, kCard, 24);
  Object* card = &cardBox->Owner();
  b.Label(&b.Box(card, "Title", Vec2(0.5f, 1), Vec2(0, -28), Vec2(600, 64))->Owner(), "Text", "YOUR NAME", 44, kCream);
  UiLabel* body = b.Label(&b.Box(card, "Body", Vec2(0.5f, 1), Vec2(0, -92), Vec2(580, 40))->Owner(), "Text",
                          "The leaderboard shows your score under this name.", 20, kCaption, false);
  body->effect = UiLabel::Effect::None;
  prompt->nameField = NameField(b, card, Vec2(0.5f, 1), Vec2(0, -152), Vec2(520, 56));
  UiLabel* hint = b.Label(&b.Box(card, "Hint", Vec2(0.5f, 1), Vec2(0, -204), Vec2(580, 30))->Owner(), "Text", "", 18,
                          kEmber, false);
  hint->effect = UiLabel::Effect::None;
  prompt->lbHint = hint;
  b.Button(card, "Ok", Vec2(0.5f, 0), Vec2(-135, 40), Vec2(240, 70), kEmber, false, nullptr, "OK")
      ->onClick.Add(prompt, &PlayerNamePrompt::Accept);
  b.Button(card, "Skip", Vec2(0.5f, 0), Vec2(135, 40), Vec2(240, 70), kGlass, false, nullptr, "SKIP")
      ->onClick.Add(prompt, &PlayerNamePrompt::Dismiss);
  panel->SetActive(false);
  prompt->pnPrompt = panel;
  return prompt;
}

}  // namespace content
