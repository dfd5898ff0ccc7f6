#pragma once
// The interface system, a frame module: every enabled UiCanvas in the world.
//  - Step 2 (input): routes the frame's touches (laying the canvases out
//    first when a touch begins).
//    A touch that begins on a widget that takes touches (front to back:
//    highest canvas order first, then the last drawn widget first) is
//    claimed in the input (Input::Claim), so look and aim drivers never see
//    it, and belongs to that widget until it ends.
//  - Step 8 (after the picture hooks): lays the canvases out again and
//    queues every widget's quads, lowest canvas order first and in hierarchy
//    order (a parent before its children, siblings in order). Pictures small
//    enough share one atlas page, so a whole canvas costs the renderer about
//    one draw call.
// Layout and touch routing need no GPU, so headless runs and tests press
// buttons by screen position. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "engine/ui/PictureAtlas.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiWidget.h"

namespace eng {

class UiSystem : public FrameModule {
 public:
  /// The world's interface system, added on first use.
  static UiSystem& Of(World& world);
  UiSystem();
  ~UiSystem() override;

  void InputStep(World& world) override;
  void DrawInterface(World& world) override;

  /// Canvases register while enabled. UiCanvas only.
  void Register(UiCanvas* canvas);
  void Unregister(UiCanvas* canvas);

  /// Names of the panels showing now: the direct children of a canvas that
  /// carry a UiGroup (screens group their panels so they can fade them), are
  /// active and have an alpha above 0. Lowest canvas first.
  std::vector<std::string> VisiblePanels() const;
  /// Every visible button, slider, label and image on the canvases, in draw
  /// order, with the boxes laid out as they are now (see UiElement). A button
  /// or slider is interactive when a touch beginning at its centre would be
  /// taken by it and the input is not suspended.
  std::vector<UiElement> Elements();
  /// The box of the text field that has the focus (UiTextField::FocusedIn),
  /// laid out as it is now, in screen pixels with the origin top-left (as
  /// UiElement's); none when no field has it or it is on no showing canvas.
  /// Where the platform's own text entry goes (the page's input element).
  std::optional<Rect> TextEntryArea();
  /// True when a touch beginning at `pixels` (origin bottom-left) would be
  /// taken by a widget, with the boxes laid out as they are now.
  bool TakesTouchAt(Vec2 pixels);
  /// Canvas units per pixel of the front canvas; for no canvas, that of a
  /// canvas with the default reference size.
  float UnitsPerPixel() const;
  /// Quads queued by the latest draw pass; the atlas page they share.
  size_t QuadsLastFrame() const { return quads_; }
  const PictureAtlas& Atlas() const { return atlas_; }

 private:
  struct Target {
    Ref<UiWidget> widget;
    Ref<UiCanvas> canvas;
  };
  /// One canvas's objects in walk order (see the source).
  struct Tree;
  std::vector<UiCanvas*> Ordered() const;
  /// The canvas's tree, made afresh when the world's structure changed since.
  Tree& TreeOf(UiCanvas& canvas);
  /// Lays out every canvas and lists the widgets that take touches, back to front.
  void Layout();
  UiWidget* HitTest(Vec2 pixels, UiCanvas** canvas);

  World* world_ = nullptr;
  std::vector<Ref<UiCanvas>> canvases_;
  std::vector<Target> takers_;  // back to front, from the latest layout
  std::map<int, Target> owners_;  // touch id -> the widget it belongs to
  PictureAtlas atlas_;
  size_t quads_ = 0;
  std::map<const UiCanvas*, std::unique_ptr<Tree>> trees_;
  uint64_t treesVersion_ = 0;  // the world's structure version the trees were made at
};

}  // namespace eng
