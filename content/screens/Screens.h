#pragma once
// Full-screen pictures drawn in the picture pass: the sniper scope's view
// (the menu and game screens are on their canvases, MenuCanvas.h and
// GameCanvas.h). Each is a behaviour to put
// on any object of its scene; they only draw (input stays with the
// desktop controls and the touch driver) and read the screen size from the
// world each frame, so resizing just works.
#include <memory>

#include "platform/engine.h"
#include "platform/render.h"

namespace holdout {
class GameLogic;
class GunHandle;
}  // namespace holdout

namespace content {

/// Scene 2: while the current rifle of the object tagged "Player" is zoomed
/// in and the game runs (the player alive, no bullet camera showing), covers
/// the screen with the scope's view: black around a round lens with a fine
/// mil-dot reticle. The picture is made once per screen size.
class ScopeOverlay : public eng::Component<ScopeOverlay> {
 public:
  /// While the scope shows, the player's cameras draw only its square (their
  /// visible area), as the bars beside it cover the rest; otherwise the whole
  /// screen. The scope owns those cameras' visible areas. Engine only.
  void OnAfterFrame() override;
  void OnDisabled() override;
  /// Queues the scope picture and the black bars beside it. Engine only.
  void OnDrawPictures() override;

 private:
  bool Showing();
  void ClipPlayerCameras(eng::Rect area);
  eng::Ref<holdout::GunHandle> handle_;
  eng::Ref<holdout::GameLogic> logic_;
};

}  // namespace content
