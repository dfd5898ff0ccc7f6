#pragma once
// Text as pictures: white glyphs on a transparent background, for the
// picture pass (tint them with Pictures::SetColor). Rendered with the
// DejaVu Sans fonts through SDL_ttf; lines break at '\n'.
#include <memory>
#include <string>

#include "engine/ui/Pictures.h"

namespace eng {

/// A picture of `text` (UTF-8) with glyphs about `pixelSize` pixels tall
/// (em size, clamped to [4, 512]), in the bold face when `bold`. The same
/// arguments return the same picture while it stays in the cache (the most
/// recent few hundred). Empty text, a missing font or a failed render log a
/// warning (once per cause) and return an empty 0 x 0 picture, which the
/// renderer skips. Any thread may call it.
std::shared_ptr<const Picture> RenderText(const std::string& text, int pixelSize, bool bold = false);

/// Starts rendering `text` as RenderText would, on a helper thread, so that a
/// later RenderText with the same arguments finds it made. Returns at once;
/// texts already made or queued are rendered once. Any thread may call it.
void PrefetchText(const std::string& text, int pixelSize, bool bold = false);

/// The outline of a text picture as one picture: white, its alpha what eight
/// copies of `text`, each of opacity `opacity` (0..1) and shifted by
/// `widthPixels` (0..64) to the sides and diagonals, leave when blended over
/// one another, padded by ceil(widthPixels) transparent pixels on every side.
/// Drawn once in place of the eight copies it looks the same, for an eighth of
/// the blending. Null for an empty picture. Any thread may call it.
std::shared_ptr<const Picture> RenderTextRim(const Picture& text, float widthPixels, float opacity);

/// Drops every cached picture and open font (tests, or before shutting SDL_ttf down).
void ClearTextCache();

}  // namespace eng
