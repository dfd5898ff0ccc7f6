/*
 * Ties one run's input script, recording and desktop controls together. Open creates the parts the
 * options ask for, and BeforeFrame then drives them once a frame. Raw events from the window and
 * from the script both go through Raw, so a replayed key is recorded and handled just like a real
 * one.
 */
#include "InputSession.h"

#include "engine/ui/UiSystem.h"

namespace app {
namespace {
float UnitsPerPixel(eng::World& world) { return eng::UiSystem::Of(world).UnitsPerPixel(); }
}  // namespace

std::unique_ptr<InputSession> InputSession::Open(const Options& o, std::string& error) {
  auto session = std::make_unique<InputSession>();
  session->controls_ = DesktopControls(o.mouseAim && !o.autoplay);  // the autoplayer plays by touch
  if (!o.inputScript.empty()) {
    std::string why;
    auto script = eng::InputScript::Load(o.inputScript, why);
    if (!script) {
      error = "input script " + o.inputScript + ": " + why;
      return nullptr;
    }
    // The callback holds a plain pointer to the session, which stays good because the session
    // lives on the heap and only its unique_ptr moves. Until the first BeforeFrame sets world_,
    // events are dropped.
    InputSession* s = session.get();
    session->player_.emplace(std::move(*script), [s](const eng::InputEvent& e) {
      if (s->world_) s->Raw(*s->world_, e);
    });
  }
  if (!o.recordInput.empty()) {
    session->recordFile_.open(o.recordInput, std::ios::trunc);
    if (!session->recordFile_) {
      error = "cannot write the input recording " + o.recordInput;
      return nullptr;
    }
    session->recordFile_ << "# holdout input recording: seconds since the start, canvas units, origin bottom-left\n";
    // recordFile_ is declared before recorder_, so the stream is destroyed after the recorder that
    // was given it.
    session->recorder_.emplace(session->recordFile_);
  }
  return session;
}

void InputSession::BeforeFrame(eng::World& world) {
  // Must be set before the player runs, since its callback reads world_.
  world_ = &world;
  if (recorder_) recorder_->BeforeFrame(world, UnitsPerPixel(world));
  if (player_) player_->BeforeFrame(world, UnitsPerPixel(world));
  controls_.BeforeFrame(world);
}

void InputSession::Raw(eng::World& world, const eng::InputEvent& event) {
  if (recorder_) recorder_->RawEvent(world, event);
  controls_.Handle(world, event);
}

void InputSession::Finish(eng::World& world) {
  if (recorder_) recorder_->Finish(world, UnitsPerPixel(world));
}

}  // namespace app
