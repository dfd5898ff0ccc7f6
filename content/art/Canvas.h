#pragma once
// A tiny software painter for pictures made in code: filled discs, thick
// round-ended strokes and rectangles with one pixel of soft edge, painted
// over each other with alpha, into an eng::Picture. Content build time.
#include <memory>
#include <string>
#include <vector>

#include "platform/render.h"

namespace content::art {

class Canvas {
 public:
  /// A transparent canvas of width x height pixels (sizes below 1 become 1).
  Canvas(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  /// Sets pixel (x, y) (origin top-left) to an RGBA colour in [0, 1]; outside: nothing.
  void Set(int x, int y, eng::Vec4 rgba);
  eng::Vec4 Get(int x, int y) const;
  /// Paints `rgba` over the pixels with `coverage` (0..1) times its alpha.
  void Blend(int x, int y, eng::Vec4 rgba, float coverage);
  /// A disc of `radius` pixels at (cx, cy).
  void Disc(float cx, float cy, float radius, eng::Vec4 rgba);
  /// A stroke `width` pixels thick from (ax, ay) to (bx, by) with round ends.
  void Stroke(float ax, float ay, float bx, float by, float width, eng::Vec4 rgba);
  /// An axis-aligned rectangle (x, y is the top-left corner).
  void Box(float x, float y, float w, float h, eng::Vec4 rgba);

  /// The pixels as a picture (RGBA8, rows top to bottom).
  std::shared_ptr<const eng::Picture> ToPicture(std::string name) const;

 private:
  int width_, height_;
  std::vector<eng::Vec4> pixels_;
};

}  // namespace content::art
