#pragma once
// Packs many small pictures (label texts, icons) into one page so the
// renderer draws a whole interface from one texture in one call. Pictures are
// copied in on first use and keep their place while they live; a full page
// is cleared and filled again. The page is an ordinary picture whose
// revision changes with its pixels. Main thread.
#include <map>
#include <memory>
#include <optional>

#include "engine/ui/Pictures.h"

namespace eng {

class PictureAtlas {
 public:
  /// A page of `size` x `size` pixels (at least 16).
  explicit PictureAtlas(int size = 1024);

  /// The part of the page holding `picture` (texture coordinates), copying it
  /// in if needed; nullopt when it is too big for a page or the page is full.
  std::optional<Rect> Place(const std::shared_ptr<const Picture>& picture);
  /// Texture coordinates of a block of white pixels (plain colour quads).
  Rect White() const { return white_; }
  /// Empties the page (keeping the white block).
  void Clear();
  /// Starts a new record of the rows changed, so a renderer that uploaded the
  /// page as it is now uploads only the rows changed after this. Once a frame,
  /// before placing its pictures.
  void BeginFrame();
  std::shared_ptr<const Picture> Page() const { return page_; }
  /// Largest side (pixels) a picture may have to go on the page.
  int MaxSide() const { return size_ / 4; }

 private:
  struct Entry {
    std::weak_ptr<const Picture> source;
    Rect uv;
  };
  int size_;
  std::shared_ptr<Picture> page_;
  std::map<const Picture*, Entry> entries_;
  Rect white_;
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;  // the shelf being filled, pixels
  void Changed(int top, int bottom);
};

}  // namespace eng
