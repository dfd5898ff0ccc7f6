// The text field: what typing and Backspace leave in it (a table), and how
// it takes the focus, the keyboard and the platform's text entry.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/UiTextField.h"
#include "ui/UiFixture.h"

namespace {

using eng::InputEvent;
using eng::InputEventKind;
using eng::Key;
using eng::UiTextField;

struct Edit {
  enum Kind { Type, Back } kind;
  std::string text;
};
Edit T(std::string s) { return {Edit::Type, std::move(s)}; }
const Edit kBack{Edit::Back, ""};

// No control characters and no right-to-left override, as a name field asks.
bool NoControls(char32_t c) { return c >= 0x20 && c != 0x7f && c != 0x202e; }

struct EditCase {
  const char* name;
  size_t maxChars;
  bool filtered;
  std::vector<Edit> edits;
  std::string expected;
};

class TextFieldEditing : public testing_support::UiFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(TextFieldEditing, LeavesTheExpectedText) {
  const EditCase& c = GetParam();
  UiTextField* field = nullptr;
  world.BuildNow([&] { field = Box("Field", eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(400, 60))->Owner().Add<UiTextField>(); });
  field->maxChars = c.maxChars;
  if (c.filtered) field->accepts = NoControls;
  for (const Edit& e : c.edits) (e.kind == Edit::Type ? field->Type(e.text) : field->Backspace());
  EXPECT_EQ(field->text, c.expected);
  EXPECT_LE(field->Length(), c.maxChars);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldEditing,
    ::testing::Values(
        EditCase{"Typing", 32, true, {T("Ann"), T(" "), T("B")}, "Ann B"},
        EditCase{"BackspaceTakesTheLastCharacter", 32, true, {T("Anna"), kBack}, "Ann"},
        EditCase{"BackspaceOnEmptyDoesNothing", 32, true, {kBack, kBack, T("x")}, "x"},
        EditCase{"BackspaceTakesAWholeMultiByteCharacter", 32, true, {T("Zo\xc3\xab"), kBack}, "Zo"},
        EditCase{"BackspaceTakesAFourByteCharacter", 32, true, {T("a\xf0\x9f\x98\x80"), kBack}, "a"},
        EditCase{"TheLimitCountsCharactersNotBytes", 3, true, {T("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9")}, "\xc3\xa9\xc3\xa9\xc3\xa9"},
        EditCase{"PastTheLimitNothingGoesIn", 4, true, {T("abcd"), T("e"), kBack, T("xy")}, "abcx"},
        EditCase{"ControlCharactersAreRefused", 32, true, {T("a\tb\nc\x7f" "d")}, "abcd"},
        EditCase{"AnOverrideIsRefused", 32, true, {T("ab\xe2\x80\xae" "cd")}, "abcd"},
        EditCase{"BrokenUtf8IsDropped", 32, true, {T("a\xff" "b\xc3"), T("c\xc0\xaf" "d")}, "abcd"},
        EditCase{"ASurrogateIsDropped", 32, true, {T("a\xed\xa0\x80" "b")}, "ab"},
        EditCase{"UnfilteredTakesControls", 32, false, {T("a\tb")}, "a\tb"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

class TextFieldFocus : public testing_support::UiFixture {
 protected:
  TextFieldFocus() {
    world.BuildNow([&] {
      eng::UiRect* box = Box("Field", eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(400, 60));
      field = box->Owner().Add<UiTextField>();
      field->label = world.CreateObject("Text", &box->Owner())->Add<eng::UiLabel>();
      other = Box("Other", eng::Vec2(0.5f, 0), eng::Vec2(0, 40), eng::Vec2(400, 60))->Owner().Add<UiTextField>();
    });
    field->onSubmit.Add([this] { ++submits; });
  }
  static InputEvent KeyDown(Key k) {
    InputEvent e;
    e.kind = InputEventKind::KeyDown;
    e.key = k;
    return e;
  }
  static InputEvent Text(std::string s) {
    InputEvent e;
    e.kind = InputEventKind::Text;
    e.text = std::move(s);
    return e;
  }
  UiTextField* field = nullptr;
  UiTextField* other = nullptr;
  int submits = 0;
};

TEST_F(TextFieldFocus, ATapFocusesItAndTheKeyboardThenTypesIntoIt) {
  EXPECT_FALSE(field->HandleInput(Text("a"))) << "unfocused, the keyboard is not the field's";
  EXPECT_FALSE(world.TextEntry());
  Tap(eng::Vec2(640, 360));
  ASSERT_TRUE(field->Focused());
  EXPECT_TRUE(world.TextEntry()) << "the platform's text entry is asked for";
  EXPECT_EQ(UiTextField::FocusedIn(world), field);
  EXPECT_TRUE(field->HandleInput(Text("Ann")));
  EXPECT_TRUE(field->HandleInput(KeyDown(Key::Space))) << "a key that types stays the field's (no shot)";
  EXPECT_TRUE(field->HandleInput(KeyDown(Key::Backspace)));
  EXPECT_EQ(field->text, "An");
  EXPECT_EQ(field->label.Get()->text, "An|") << "the caret shows while focused";
  EXPECT_TRUE(field->HandleInput(KeyDown(Key::Enter)));
  EXPECT_EQ(submits, 1);
  EXPECT_TRUE(field->HandleInput(KeyDown(Key::Escape)));
  EXPECT_FALSE(field->Focused());
  EXPECT_FALSE(world.TextEntry());
  EXPECT_EQ(field->label.Get()->text, "An");
}

TEST_F(TextFieldFocus, OneFieldHasTheFocusAndHidingItGivesTheFocusUp) {
  field->Focus();
  other->Focus();
  EXPECT_FALSE(field->Focused());
  EXPECT_EQ(UiTextField::FocusedIn(world), other);
  EXPECT_TRUE(world.TextEntry());
  other->Owner().SetActive(false);
  EXPECT_FALSE(other->Focused());
  EXPECT_EQ(UiTextField::FocusedIn(world), nullptr);
  EXPECT_FALSE(world.TextEntry());
}

// Where the platform's text entry goes (the browser's input element): over
// the focused field's box, screen pixels from the top-left.
TEST_F(TextFieldFocus, TheTextEntryAreaIsTheFocusedFieldsBox) {
  Step();
  EXPECT_FALSE(eng::UiSystem::Of(world).TextEntryArea()) << "no field has the focus";
  struct Case {
    const char* name;
    UiTextField* focus;
    eng::Rect expected;
  };
  for (const Case& c : {Case{"the centred field", field, {440, 330, 400, 60}},
                        Case{"the field 40 px above the bottom", other, {440, 620, 400, 60}}}) {
    c.focus->Focus();
    Step();
    const auto area = eng::UiSystem::Of(world).TextEntryArea();
    ASSERT_TRUE(area) << c.name;
    EXPECT_NEAR(area->x, c.expected.x, 0.5f) << c.name;
    EXPECT_NEAR(area->y, c.expected.y, 0.5f) << c.name;
    EXPECT_NEAR(area->width, c.expected.width, 0.5f) << c.name;
    EXPECT_NEAR(area->height, c.expected.height, 0.5f) << c.name;
  }
  other->Blur();
  EXPECT_FALSE(eng::UiSystem::Of(world).TextEntryArea()) << "the focus given up";
  field->Focus();
  canvas->Owner().SetActive(false);
  EXPECT_FALSE(eng::UiSystem::Of(world).TextEntryArea()) << "the field's canvas hidden";
}

}  // namespace
