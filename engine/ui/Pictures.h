#pragma once
// The immediate-mode picture pass: behaviours' OnDrawPictures hooks queue
// pictures in screen rectangles with a colour; the renderer draws the queue
// over the scene, and headless runs keep it for tests to read.
// Picture-pass coordinates are pixels with the origin top-left, y down.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

/// A picture: pixels (RGBA8, rows top to bottom) and its size.
struct Picture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

struct PictureDraw {
  Rect rect;  ///< pixels, origin top-left
  std::shared_ptr<const Picture> picture;
  Vec4 color;
};

class Pictures {
 public:
  /// Colour multiplied into the following draws (starts opaque white each frame).
  static void SetColor(Vec4 color);
  static Vec4 Color();
  /// Queues `picture` stretched over `rect`.
  static void Draw(Rect rect, std::shared_ptr<const Picture> picture);
  /// This frame's queue so far (the renderer and tests read it).
  static const std::vector<PictureDraw>& Queue();
  /// Starts a new frame's queue.
  static void BeginFrame();
};

}  // namespace eng
