#pragma once
// A world with a 1280 x 720 screen and one canvas (reference 1280 x 720),
// helpers to add boxes with widgets under it and to press the screen the
// way a finger does: down, optional moves, up, a frame for each.
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiSystem.h"
#include "support/WorldFixture.h"

namespace testing_support {

class UiFixture : public WorldFixture {
 protected:
  UiFixture() {
    world.GetScreen().width = 1280;
    world.GetScreen().height = 720;
    world.BuildNow([&] { canvas = world.CreateObject("Canvas")->Add<eng::UiCanvas>(); });
  }
  /// A box under `parent` (the canvas when null): anchored at `anchor` (pivot there too).
  eng::UiRect* Box(const std::string& name, eng::Vec2 anchor, eng::Vec2 position, eng::Vec2 size,
                   eng::Object* parent = nullptr) {
    eng::Object* o = world.CreateObject(name, parent ? parent : &canvas->Owner());
    auto* r = o->Add<eng::UiRect>();
    r->Place(anchor, position, size);
    return r;
  }
  /// A button with an image, counting its clicks into `clicks`.
  eng::UiButton* Button(const std::string& name, eng::Vec2 anchor, eng::Vec2 position, eng::Vec2 size, int& clicks,
                        eng::Object* parent = nullptr) {
    eng::UiRect* r = Box(name, anchor, position, size, parent);
    r->Owner().Add<eng::UiImage>();
    auto* b = r->Owner().Add<eng::UiButton>();
    b->onClick.Add([&clicks] { ++clicks; });
    return b;
  }
  /// Finger `id` goes down at `pixels` (origin bottom-left) and a frame runs.
  void Down(eng::Vec2 pixels, int id = 1) {
    world.GetInput().PointerDown(id, pixels);
    Step();
  }
  void Move(eng::Vec2 pixels, int id = 1) {
    world.GetInput().PointerMove(id, pixels);
    Step();
  }
  void Up(eng::Vec2 pixels, int id = 1) {
    world.GetInput().PointerUp(id, pixels);
    Step();
  }
  void Tap(eng::Vec2 pixels, int id = 1) {
    Down(pixels, id);
    Up(pixels, id);
  }
  /// The interface's queued quads this frame (the picture pass after the canvas drew).
  const std::vector<eng::PictureDraw>& Queue() const { return eng::Pictures::Queue(); }

  eng::UiCanvas* canvas = nullptr;
};

}  // namespace testing_support
