#include "engine/backend/PageKeys.h"

#include <map>

namespace eng {

Key PageKey(std::string_view code, std::string_view key) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code[5] - '0'));
  if (code.size() >= 2 && code[0] == 'F' && code.size() <= 3) {
    int n = 0;
    for (char c : code.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : -100;
    if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int>(Key::F1) + (n - 1));
  }
  static const std::map<std::string_view, Key> others = {
      {"Space", Key::Space},           {"Enter", Key::Enter},             {"Escape", Key::Escape},
      {"Tab", Key::Tab},               {"Backspace", Key::Backspace},     {"Delete", Key::Delete},
      {"Insert", Key::Insert},         {"Home", Key::Home},               {"End", Key::End},
      {"PageUp", Key::PageUp},         {"PageDown", Key::PageDown},       {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right},      {"ArrowUp", Key::Up},              {"ArrowDown", Key::Down},
      {"ShiftLeft", Key::LeftShift},   {"ShiftRight", Key::RightShift},   {"ControlLeft", Key::LeftCtrl},
      {"ControlRight", Key::RightCtrl}, {"AltLeft", Key::LeftAlt},        {"AltRight", Key::RightAlt},
      {"Minus", Key::Minus},           {"Equal", Key::Equals},            {"BracketLeft", Key::LeftBracket},
      {"BracketRight", Key::RightBracket}, {"Semicolon", Key::Semicolon}, {"Quote", Key::Apostrophe},
      {"Comma", Key::Comma},           {"Period", Key::Period},           {"Slash", Key::Slash},
      {"Backslash", Key::Backslash},   {"Backquote", Key::Grave},         {"NumpadEnter", Key::KeypadEnter},
      {"NumpadAdd", Key::KeypadPlus},  {"NumpadSubtract", Key::KeypadMinus}};
  if (!code.empty()) {
    auto it = others.find(code);
    return it == others.end() ? Key::Unknown : it->second;
  }
  static const std::map<std::string_view, Key> typing = {
      {"Backspace", Key::Backspace}, {"Enter", Key::Enter}, {"Escape", Key::Escape}, {"Tab", Key::Tab}};
  auto it = typing.find(key);
  return it == typing.end() ? Key::Unknown : it->second;
}

bool ReachesPageInput(Key key) {
  switch (key) {
    case Key::Enter:
    case Key::KeypadEnter:
    case Key::Escape:
    case Key::Tab:
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Delete:
    case Key::Insert: return false;
    default: return true;
  }
}

bool ComposingKey(unsigned long keyCode, std::string_view key) { return keyCode == 229 || key == "Process"; }

void AppendUtf8(std::string& out, char32_t c) {
  auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xc0 | (c >> 6)), put(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    put(0xe0 | (c >> 12)), put(0x80 | ((c >> 6) & 0x3f)), put(0x80 | (c & 0x3f));
  } else if (c <= 0x10ffff) {
    put(0xf0 | (c >> 18)), put(0x80 | ((c >> 12) & 0x3f)), put(0x80 | ((c >> 6) & 0x3f)), put(0x80 | (c & 0x3f));
  } else {
    put(0xff);  // no UTF-8 lead byte: dropped as broken
  }
}

}  // namespace eng
