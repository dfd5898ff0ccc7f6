// Input scripts: the text format, replay into the touch input and the raw
// key events on the unscaled clock, and recording that replays to itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/input/InputScript.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"

using namespace eng;

namespace {

using Kind = ScriptedInput::Kind;

// Checks the path of an input script from text to effect: Parse turns lines into timed actions,
// InputScriptPlayer feeds them to a world just before each frame, and InputRecorder writes what
// happened back as script text. The parser tests need no world. The replay tests advance in frames
// of 0.25 s, so the number of frames run tells which actions are due. Touches are read from the
// world's input, while mouse and key events are collected from the player's callback.
TEST(InputScriptText, GoodLinesBecomeActionsInTimeOrder) {
  std::string error;
  auto script = InputScript::Parse(
      "# a comment line\n"
      "3.00 key Escape   # the back key\n"
      "\n"
      "2.50 tap 1180 610\n"
      "4 drag 200 300 260 300 0.5 2\n"
      "5.5 wheel -1\n",
      error);
  ASSERT_TRUE(script) << error;
  const auto& a = script->actions;
  // The four action lines give 2 + 2 + 1 + 1 = 6: a tap becomes Down and Up, a key KeyDown and
  // KeyUp, and drag and wheel stay single actions.
  ASSERT_EQ(a.size(), 6u);  // tap and key are two actions each
  EXPECT_EQ(a[0].kind, Kind::Down);
  EXPECT_EQ(a[0].from, Vec2(1180, 610));
  EXPECT_EQ(a[0].line, 4);
  EXPECT_EQ(a[1].kind, Kind::Up);
  EXPECT_EQ(a[2].kind, Kind::KeyDown);
  EXPECT_EQ(a[2].key, Key::Escape);
  EXPECT_EQ(a[3].kind, Kind::KeyUp);
  EXPECT_EQ(a[4].kind, Kind::Drag);
  // The last number of the drag line is the optional touch id.
  EXPECT_EQ(a[4].id, 2);
  EXPECT_EQ(a[4].to, Vec2(260, 300));
  EXPECT_FLOAT_EQ(a[4].seconds, 0.5f);
  EXPECT_FLOAT_EQ(a[5].wheel, -1);
  // Formatting and parsing again gives the same actions.
  auto again = InputScript::Parse(script->Format(), error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->Format(), script->Format());
}

TEST(InputScriptText, ABadLineNamesItsNumberAndWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 tap 10 10\nsoon tap 1 2\n", "line 2: 'soon' is not a time"},
      {"-1 tap 1 2", "line 1: '-1' is not a time"},
      {"1.0", "line 1: no action after the time"},
      {"1 tapp 1 2", "line 1: unknown action 'tapp'"},
      {"1 tap 1", "line 1: tap takes X Y"},
      {"1 tap 1 2 3 4", "line 1: tap takes X Y"},
      {"1 tap 1 nan", "line 1: tap takes X Y"},
      {"1 drag 1 2 3 4", "line 1: drag takes X0 Y0 X1 Y1 SECONDS"},
      {"1 drag 1 2 3 4 -1", "line 1: drag takes"},
      {"# ok\n\n1 key Escap", "line 3: unknown key 'Escap'"},
      {"1 key", "line 1: key takes one key name"},
      {"1 down 1 2 1.5", "line 1: down takes X Y and an optional touch id"},
      {"1 wheel", "line 1: wheel takes a number"},
      // Finite in the text but past what a float holds: kept, they would be
      // written back as "inf", which no script may say.
      {"0 tap 1e39 0", "line 1: '1e39' is beyond the range"},
      {"0 tap 1 2\n1 drag 1 2 3 4 -4e38", "line 2: '-4e38' is beyond the range"},
      {"1 wheel 1e300", "line 1: '1e300' is beyond the range"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
  }
}

TEST(InputScriptText, WhatParsesIsWrittenAndReadBackExactly) {
  // Floats that need all nine digits, the largest float, and a tiny one.
  std::string error;
  auto script = InputScript::Parse(
      "0 tap 0.1234567 16777215\n"
      "0.5 drag 3.4028234e38 -1.17549435e-38 1 2 0.33333334 3\n"
      "1 wheel 0.7654321\n",
      error);
  ASSERT_TRUE(script) << error;
  auto again = InputScript::Parse(script->Format(), error);
  ASSERT_TRUE(again) << error << "\n" << script->Format();
  ASSERT_EQ(again->actions.size(), script->actions.size());
  for (size_t i = 0; i < script->actions.size(); ++i) {
    const ScriptedInput &a = script->actions[i], &b = again->actions[i];
    EXPECT_EQ(a.from, b.from) << i;
    EXPECT_EQ(a.to, b.to) << i;
    EXPECT_EQ(a.seconds, b.seconds) << i;
    EXPECT_EQ(a.wheel, b.wheel) << i;
  }
}

TEST(InputScriptText, OnlyARegularFileOfASaneSizeLoads) {
  testing_support::TempFolder folder("input-script");
  const std::filesystem::path big = folder.Path() / "big.txt";
  {
    std::ofstream out(big, std::ios::binary);
    out << "0 tap 1 2\n#";
    out << std::string(InputScript::kMaxFileBytes, 'x') << '\n';
  }
  struct Case {
    std::filesystem::path file;
    const char* error;
  } cases[] = {
      {"/nonexistent/script.txt", "cannot read the file"},
      {folder.Path(), "not a regular file"},  // once read as an empty script
      {"/dev/zero", "not a regular file"},  // once read until memory ran out
      {big, "larger than 16 MB"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(InputScript::Load(c.file, error)) << c.file;
    EXPECT_EQ(error, c.error) << c.file;
  }
  std::ofstream(folder.Path() / "ok.txt") << "0 tap 1 2\n";
  std::string error;
  auto ok = InputScript::Load(folder.Path() / "ok.txt", error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->actions.size(), 2u);
}

class InputReplay : public testing_support::WorldFixture {
 protected:
  std::vector<InputEvent> raw;
  std::unique_ptr<InputScriptPlayer> Player(const char* text) {
    std::string error;
    auto script = InputScript::Parse(text, error);
    EXPECT_TRUE(script) << error;
    return std::make_unique<InputScriptPlayer>(*script, [this](const InputEvent& e) { raw.push_back(e); });
  }
  // One frame of 0.25 s with the player feeding first, as the game loop does.
  void Frame(InputScriptPlayer& player, float unitsPerPixel = 1) {
    player.BeforeFrame(world, unitsPerPixel);
    world.Frame(0.25f);
  }
  // Null when no touch has this id. The tests look the touch up again after every frame instead of
  // keeping the pointer.
  const Touch* TouchOf(int id) {
    for (const Touch& t : world.GetInput().AllTouches())
      if (t.id == id) return &t;
    return nullptr;
  }
};

TEST_F(InputReplay, ActionsLandInTheFrameTheirTimeIsDueEvenWhilePaused) {
  auto player = Player("0.5 tap 100 200\n1.0 key Escape\n");
  world.SetTimeScale(0);  // paused: game time stands still, the script goes on
  // The first frame is time 0, so an action at time t lands in frame t / 0.25 + 1: the tap at 0.5
  // in the third, the key at 1.0 in the fifth.
  Frame(*player);  // starts at 0
  Frame(*player);  // 0.25
  EXPECT_EQ(TouchOf(0), nullptr);
  Frame(*player);  // 0.5: the tap goes down (and up, seen next frame)
  ASSERT_NE(TouchOf(0), nullptr);
  EXPECT_EQ(TouchOf(0)->phase, TouchPhase::Began);
  EXPECT_EQ(TouchOf(0)->position, Vec2(100, 200));
  // Both halves of the tap are due at 0.5, yet the release shows one frame later; if both showed
  // at once, no frame would see the touch begin.
  Frame(*player);
  EXPECT_EQ(TouchOf(0)->phase, TouchPhase::Ended);
  EXPECT_FALSE(world.GetInput().BackPressed());
  Frame(*player);  // 1.0
  EXPECT_TRUE(world.GetInput().BackPressed());
  EXPECT_TRUE(player->Finished());
  // Touch 0 is the mouse: its bindings heard the left button; the key went to them too.
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_EQ(raw[0].kind, InputEventKind::MouseDown);
  EXPECT_EQ(raw[1].kind, InputEventKind::MouseUp);
  EXPECT_EQ(raw[2].kind, InputEventKind::KeyDown);
  EXPECT_EQ(raw[2].key, Key::Escape);
  EXPECT_EQ(raw[3].kind, InputEventKind::KeyUp);
  EXPECT_EQ(world.GetClock().time, 0);
}

TEST_F(InputReplay, ADragMovesEvenlyInScreenPixels) {
  auto player = Player("0 drag 100 100 200 300 1.0 4\n");
  Frame(*player, 0.5f);  // two pixels per unit
  // Script units are divided by the units per pixel: (100, 100) / 0.5 = (200, 200), and the end
  // (200, 300) becomes (400, 600).
  EXPECT_EQ(TouchOf(4)->position, Vec2(200, 200));
  Frame(*player, 0.5f);
  EXPECT_EQ(TouchOf(4)->phase, TouchPhase::Moved);
  // A quarter of the second has passed, so the touch has gone a quarter of the way: 200 + 200 / 4
  // = 250 and 200 + 400 / 4 = 300.
  EXPECT_EQ(TouchOf(4)->position, Vec2(250, 300));
  Frame(*player, 0.5f);
  Frame(*player, 0.5f);
  EXPECT_EQ(TouchOf(4)->position, Vec2(350, 500));
  // The drag's only line began at time 0, but the player is not finished until the finger is
  // lifted.
  EXPECT_FALSE(player->Finished());
  Frame(*player, 0.5f);  // 1.0 s: at the end, lifted
  EXPECT_EQ(TouchOf(4)->phase, TouchPhase::Ended);
  EXPECT_EQ(TouchOf(4)->position, Vec2(400, 600));
  EXPECT_TRUE(player->Finished());
  EXPECT_TRUE(raw.empty());  // not the mouse's touch
}

TEST_F(InputReplay, ARecordingReplaysToTheSameRecording) {
  // The tap at 0.75 is written after the release at 1.0 and falls while touch 3 is still down, so
  // the script covers both sorting and overlapping touches.
  const char* text =
      "0.25 down 10 20 3\n0.5 move 15 25 3\n1.0 up 15 25 3\n0.75 tap 600 300\n1.5 drag 0 0 100 0 0.5\n2 key Space\n";
  // Both recordings go through this one loop with the same order of calls, so a difference in
  // their text can only come from the scripts. The last of the 14 frames starts at 3.25 s, well
  // after the final actions at 2 s.
  auto record = [&](World& w, InputScriptPlayer& player, std::ostringstream& out) {
    InputRecorder recorder(out);
    for (int i = 0; i < 14; ++i) {
      recorder.BeforeFrame(w, 1);
      player.BeforeFrame(w, 1);
      w.Frame(0.25f);
    }
    recorder.Finish(w, 1);
  };
  std::ostringstream first;
  auto p1 = Player(text);
  record(world, *p1, first);
  std::string error;
  auto recorded = InputScript::Parse(first.str(), error);
  ASSERT_TRUE(recorded) << error << "\n" << first.str();
  EXPECT_NE(first.str().find("0.250000 down 10 20 3"), std::string::npos) << first.str();
  EXPECT_NE(first.str().find("1.000000 up 15 25 3"), std::string::npos) << first.str();

  // A new world has its own clock at zero and no touches left from the first run.
  World second;
  std::ostringstream again;
  InputScriptPlayer p2(*recorded, {});
  record(second, p2, again);
  EXPECT_EQ(again.str(), first.str());
  // Makes the fixture's world the current one again before the second world is destroyed.
  world.MakeCurrent();
}

TEST_F(InputReplay, RawKeysAndWheelAreRecordedButRepeatsAndMouseAreNot) {
  std::ostringstream out;
  InputRecorder recorder(out);
  recorder.BeforeFrame(world, 1);
  // Moves the clock to 0.25, the time the recorded lines must carry.
  world.Frame(0.25f);
  InputEvent down;
  down.kind = InputEventKind::KeyDown;
  down.key = Key::Z;
  // Differs from the first press in the repeat flag alone, so that flag must be the reason it is
  // left out.
  InputEvent repeat = down;
  repeat.repeat = true;
  InputEvent wheel;
  wheel.kind = InputEventKind::Wheel;
  wheel.wheel = 2;
  InputEvent click;
  click.kind = InputEventKind::MouseDown;
  for (const InputEvent& e : {down, repeat, wheel, click}) recorder.RawEvent(world, e);
  recorder.BeforeFrame(world, 1);
  recorder.Finish(world, 1);
  EXPECT_EQ(out.str(), "0.250000 keydown Z\n0.250000 wheel 2\n");
}

}  // namespace
