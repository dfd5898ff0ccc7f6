#pragma once
// Draws a crosshair picture in the centre of the screen in every picture pass.
#include <memory>

#include "platform/render.h"

namespace holdout {

class Crosshair : public Component<Crosshair> {
 public:
  /// The crosshair, drawn at its own pixel size; scene-set. Empty: nothing is drawn.
  std::shared_ptr<const eng::Picture> CrosshairImg;

  /// Queues the picture centred at 0.8 opacity, then restores opaque white. Engine only.
  void OnDrawPictures() override;
};

}  // namespace holdout
