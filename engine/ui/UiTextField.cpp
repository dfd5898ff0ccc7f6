#include "engine/ui/UiTextField.h"

#include "engine/core/World.h"

namespace eng {
namespace {

// The length of the UTF-8 character at `at`, or 0 for a broken sequence
// (a bad lead or continuation byte, overlong, a surrogate, past the end).
size_t CharAt(std::string_view s, size_t at, char32_t& c) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  const size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
  if (length == 0 || at + length > s.size()) return 0;
  c = length == 1 ? lead : lead & (0x7f >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3f);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  return length;
}

size_t CountChars(std::string_view s) {
  size_t n = 0;
  for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xc0) != 0x80;
  return n;
}

}  // namespace

size_t UiTextField::Length() const { return CountChars(text); }

bool UiTextField::Type(std::string_view typed) {
  size_t chars = Length();
  bool changed = false;
  for (size_t at = 0; at < typed.size();) {
    char32_t c = 0;
    const size_t length = CharAt(typed, at, c);
    if (length == 0) {
      ++at;
      continue;
    }
    if (chars < maxChars && (!accepts || accepts(c))) {
      text.append(typed.substr(at, length));
      ++chars;
      changed = true;
    }
    at += length;
  }
  if (changed) {
    Show();
    onChanged.Raise();
  }
  return changed;
}

bool UiTextField::Backspace() {
  if (text.empty()) return false;
  size_t cut = text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;  // a whole character
  text.resize(cut);
  Show();
  onChanged.Raise();
  return true;
}

void UiTextField::SetText(const std::string& value) {
  text.clear();
  const size_t keep = maxChars;
  size_t chars = 0;
  for (size_t at = 0; at < value.size() && chars < keep;) {
    char32_t c = 0;
    const size_t length = CharAt(value, at, c);
    if (length == 0) {
      ++at;
      continue;
    }
    if (!accepts || accepts(c)) {
      text.append(value, at, length);
      ++chars;
    }
    at += length;
  }
  Show();
}

bool UiTextField::HandleInput(const InputEvent& event) {
  if (!focused_) return false;
  if (event.kind == InputEventKind::Text) {
    Type(event.text);
    return true;
  }
  if (event.kind == InputEventKind::KeyUp) return true;  // the keys pressed while typing stay the field's
  if (event.kind != InputEventKind::KeyDown) return false;
  switch (event.key) {
    case Key::Backspace: Backspace(); break;
    case Key::Enter:
    case Key::KeypadEnter:
      if (!event.repeat) onSubmit.Raise();
      break;
    case Key::Escape: Blur(); break;
    default: break;  // letters and the like arrive as Text
  }
  return true;
}

void UiTextField::Focus() {
  if (focused_) return;
  World& world = GetWorld();
  if (UiTextField* other = FocusedIn(world)) other->Blur();
  focused_ = true;
  world.SetTextEntry(true);
  Show();
}

void UiTextField::Blur() {
  if (!focused_) return;
  focused_ = false;
  World& world = GetWorld();
  if (!FocusedIn(world)) world.SetTextEntry(false);
  Show();
}

bool UiTextField::Focused() const { return focused_; }

UiTextField* UiTextField::FocusedIn(World& world) {
  for (UiTextField* field : world.FindAll<UiTextField>())
    if (field->focused_ && field->Enabled()) return field;
  return nullptr;
}

void UiTextField::TouchEnded(const UiTouch&, bool usable, bool inside, bool cancelled) {
  if (usable && inside && !cancelled) Focus();
}

void UiTextField::Show() {
  if (UiLabel* l = label.Get()) l->text = focused_ ? text + "|" : text;
}

}  // namespace eng
