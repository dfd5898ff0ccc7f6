#pragma once
// The immediate-mode picture pass: behaviours' OnDrawPictures hooks queue
// pictures in screen rectangles with a colour; the renderer draws the queue
// over the scene, and headless runs keep it for tests to read.
// Picture-pass coordinates are pixels with the origin top-left, y down.
#include <array>
#include <cstdint>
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
  /// Bumped by whoever changes the pixels of a picture already drawn (an
  /// atlas page), so the renderer uploads it again.
  uint32_t revision = 0;
  /// The rows [changedTop, changedBottom) hold every change made since
  /// revision `changedSince`; a renderer holding that revision uploads only
  /// them. Empty (top >= bottom) when nothing is known.
  uint32_t changedSince = 0;
  int changedTop = 0, changedBottom = 0;
};

struct PictureDraw {
  Rect rect;  ///< pixels, origin top-left
  std::shared_ptr<const Picture> picture;
  Vec4 color;
  /// Part of the picture drawn: texture coordinates, (0, 0) its top-left corner.
  Rect uv{0, 0, 1, 1};
  /// When set, the quad's corners (pixels, origin top-left) in the order
  /// top-left, top-right, bottom-right, bottom-left of the picture; `rect`
  /// is then their bounding box. Rotated interface elements use it.
  bool hasCorners = false;
  std::array<Vec2, 4> corners{};
};

class Pictures {
 public:
  /// Colour multiplied into the following draws (starts opaque white each frame).
  static void SetColor(Vec4 color);
  static Vec4 Color();
  /// Queues `picture` stretched over `rect`.
  static void Draw(Rect rect, std::shared_ptr<const Picture> picture);
  /// Queues the `uv` part of `picture` over the quad `corners` (pixels, origin
  /// top-left; top-left, top-right, bottom-right, bottom-left) in `color`,
  /// ignoring the current colour. A null picture draws plain colour.
  static void DrawQuad(const std::array<Vec2, 4>& corners, std::shared_ptr<const Picture> picture, Rect uv, Vec4 color);
  /// This frame's queue so far (the renderer and tests read it).
  static const std::vector<PictureDraw>& Queue();
  /// Removes the draws queued from position `first` on and returns them.
  static std::vector<PictureDraw> TakeFrom(size_t first);
  /// Starts a new frame's queue.
  static void BeginFrame();
};

/// A picture of `width` x `height` pixels from straight RGBA colours in [0, 1],
/// rows top to bottom (values outside are clamped; each rounds to the nearest
/// level). `pixels` holds width x height colours.
std::shared_ptr<Picture> PictureFromColors(std::string name, int width, int height, const std::vector<Vec4>& pixels);

/// Paints `draws`, in order and blended as the picture pass blends them, into
/// a picture of `width` x `height` pixels whose top-left corner sits at
/// `origin` (picture-pass pixels); nothing covers its other pixels, which stay
/// transparent. Drawn back at `origin`, texel for pixel, it shows what the
/// draws would have shown, within a level of rounding, in one call: for an
/// interface part that stays the same frame after frame. Pictures are sampled
/// as the renderer samples them (bilinear, edges clamped). A quad edge that
/// runs exactly through pixel centres may take the row or column on its other
/// side (rasterisers differ there). Null when a draw cannot be painted here:
/// a turned quad, or a picture without its pixels.
std::shared_ptr<Picture> BakePictures(const std::vector<PictureDraw>& draws, Vec2 origin, int width, int height,
                                      std::string name);

}  // namespace eng
