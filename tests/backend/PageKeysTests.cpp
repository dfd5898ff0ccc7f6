// The page's keyboard and text events as the engine's: keys by place, the
// on-screen keyboard's keys by meaning, which keys go on to the page's text
// input while typing, an input method's keys, and code points as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "engine/backend/PageKeys.h"

namespace {

using eng::Key;

TEST(PageKeys, KeysAreReadByPlaceAndWithoutOneByMeaning) {
  const struct {
    const char* code;
    const char* key;
    Key expected;
  } cases[] = {
      {"KeyA", "a", Key::A},
      {"KeyZ", "y", Key::Z},  // a German layout: the place counts
      {"Digit7", "7", Key::Num7},
      {"F1", "F1", Key::F1},
      {"F12", "F12", Key::F12},
      {"F13", "F13", Key::Unknown},
      {"Backspace", "Backspace", Key::Backspace},
      {"NumpadEnter", "Enter", Key::KeypadEnter},
      {"Escape", "Escape", Key::Escape},
      {"IntlBackslash", "<", Key::Unknown},
      {"KeyQ", "Backspace", Key::Q},  // a code wins over the key
      // A phone's on-screen keyboard: no code, the key's meaning.
      {"", "Backspace", Key::Backspace},
      {"", "Enter", Key::Enter},
      {"", "Escape", Key::Escape},
      {"", "Tab", Key::Tab},
      {"", "a", Key::Unknown},
      {"", "Unidentified", Key::Unknown},
      {"", "", Key::Unknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(eng::PageKey(c.code, c.key), c.expected) << "code \"" << c.code << "\", key \"" << c.key << "\"";
}

TEST(PageKeys, WhileTypingCharactersAndBackspaceReachTheInputAndTheFieldsOwnKeysDoNot) {
  const struct {
    Key key;
    bool reaches;
  } cases[] = {
      {Key::A, true},          {Key::Num1, true},         {Key::Space, true},      {Key::Minus, true},
      {Key::LeftShift, true},  {Key::Unknown, true},      {Key::Backspace, true},  {Key::Enter, false},
      {Key::KeypadEnter, false}, {Key::Escape, false},    {Key::Tab, false},       {Key::Left, false},
      {Key::Right, false},     {Key::Home, false},        {Key::End, false},       {Key::Delete, false},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::ReachesPageInput(c.key), c.reaches) << eng::KeyName(c.key);
}

TEST(PageKeys, AnInputMethodsKeysAreItsOwn) {
  const struct {
    unsigned long keyCode;
    const char* key;
    bool composing;
  } cases[] = {
      {229, "Process", true}, {229, "Enter", true}, {13, "Process", true},
      {13, "Enter", false},   {8, "Backspace", false}, {65, "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::ComposingKey(c.keyCode, c.key), c.composing) << c.keyCode << " " << c.key;
}

TEST(PageKeys, CodePointsBecomeUtf8AndBadOnesBytesATextFieldDrops) {
  const struct {
    char32_t c;
    std::string expected;
  } cases[] = {
      {U'a', "a"},
      {0xe9, "\xc3\xa9"},
      {0x20ac, "\xe2\x82\xac"},
      {0x1f600, "\xf0\x9f\x98\x80"},
      {0x10ffff, "\xf4\x8f\xbf\xbf"},
      {0xd800, "\xed\xa0\x80"},  // a lone surrogate: the pattern's bytes
      {0x110000, "\xff"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    eng::AppendUtf8(out, c.c);
    EXPECT_EQ(out, "x" + c.expected) << std::hex << static_cast<unsigned>(c.c);
  }
}

}  // namespace
