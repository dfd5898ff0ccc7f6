/*
 * Packs pictures into one square RGBA page so they can be drawn from a single texture. Place fills
 * shelves from left to right and top to bottom, remembers each picture by address, and returns its
 * rectangle as fractions of the page. Space comes back only through Clear, which makes earlier
 * rectangles stale. Each write widens the page's range of changed rows and raises its revision;
 * BeginFrame starts that range afresh.
 */
#include "engine/ui/PictureAtlas.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace {
constexpr int kGap = 2;    // transparent pixels around each picture: linear filtering never reaches a neighbour
constexpr int kWhite = 4;  // side of the white block
}  // namespace

PictureAtlas::PictureAtlas(int size) : size_(std::max(size, 16)), page_(std::make_shared<Picture>()) {
  page_->name = "interface atlas";
  page_->width = page_->height = size_;
  Clear();
}

void PictureAtlas::Clear() {
  entries_.clear();
  page_->rgba.assign(static_cast<size_t>(size_) * static_cast<size_t>(size_) * 4, 0);
  for (int y = 0; y < kWhite; ++y)
    std::memset(page_->rgba.data() + static_cast<size_t>(y) * size_ * 4, 255, kWhite * 4);
  float s = static_cast<float>(size_);
  // Spans pixel centres 1.5 to 2.5, so linear filtering reads only pixels 1 and 2 of the block's 0
  // to 3.
  white_ = Rect{1.5f / s, 1.5f / s, 1.0f / s, 1.0f / s};  // the middle of the block only
  shelfX_ = kWhite + kGap;
  shelfY_ = 0;
  shelfHeight_ = kWhite;
  Changed(0, size_);
}

void PictureAtlas::BeginFrame() {
  page_->changedSince = page_->revision;
  page_->changedTop = page_->changedBottom = 0;
}

void PictureAtlas::Changed(int top, int bottom) {
  Picture& p = *page_;
  // An empty range is replaced, not merged: after BeginFrame, a change to rows 40 to 56 would
  // otherwise grow to 0 to 56.
  if (p.changedTop >= p.changedBottom) p.changedTop = top, p.changedBottom = bottom;
  p.changedTop = std::min(p.changedTop, top);
  p.changedBottom = std::max(p.changedBottom, bottom);
  ++p.revision;
}

std::optional<Rect> PictureAtlas::Place(const std::shared_ptr<const Picture>& picture) {
  if (!picture || picture->width <= 0 || picture->height <= 0) return std::nullopt;
  const Picture* key = picture.get();
  if (auto it = entries_.find(key); it != entries_.end()) {
    if (it->second.source.lock() == picture) return it->second.uv;
    entries_.erase(it);  // a picture that died left its address to this one; its pixels stay until a clear
  }
  int w = picture->width, h = picture->height;
  // The size check keeps the row copies below from reading past a pixel buffer shorter than its
  // stated dimensions.
  if (w > MaxSide() || h > MaxSide() ||
      picture->rgba.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
    return std::nullopt;
  // With a 64-pixel page and shelfX_ at 50, a picture 20 wide would end at 70, so it starts a new
  // shelf below the tallest picture of this one.
  if (shelfX_ + w > size_) {  // next shelf
    shelfY_ += shelfHeight_ + kGap;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h > size_) return std::nullopt;
  for (int row = 0; row < h; ++row)
    std::memcpy(page_->rgba.data() + (static_cast<size_t>(shelfY_ + row) * size_ + shelfX_) * 4,
                picture->rgba.data() + static_cast<size_t>(row) * w * 4, static_cast<size_t>(w) * 4);
  float s = static_cast<float>(size_);
  Rect uv{shelfX_ / s, shelfY_ / s, w / s, h / s};
  entries_[key] = {picture, uv};
  shelfX_ += w + kGap;
  shelfHeight_ = std::max(shelfHeight_, h);
  Changed(shelfY_, shelfY_ + h);
  return uv;
}

}  // namespace eng
