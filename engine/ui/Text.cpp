#include "engine/ui/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/Log.h"

namespace eng {
namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr size_t kCacheLimit = 384;

struct Cached {
  std::shared_ptr<const Picture> picture;
  uint64_t lastUse;
};

struct TextCache {
  std::mutex mutex;  // SDL_ttf is not thread-safe
  bool initialised = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
  std::map<std::tuple<std::string, int, bool>, Cached> pictures;
  std::set<std::string> warned;
  uint64_t clock = 0;
  std::shared_ptr<const Picture> empty = std::make_shared<Picture>();

  void Warn(const std::string& text) {
    if (warned.insert(text).second) Log::Warning("text: " + text);
  }
  TTF_Font* Font(int size, bool bold) {
    auto key = std::make_pair(size, bold);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    if (!initialised) {
      if (TTF_Init() != 0) {
        Warn(std::string("SDL_ttf does not start: ") + TTF_GetError());
        return nullptr;
      }
      initialised = true;
    }
    TTF_Font* f = TTF_OpenFont(bold ? kBold : kRegular, size);
    if (!f) Warn(std::string("font ") + (bold ? kBold : kRegular) + " does not open: " + TTF_GetError());
    else fonts[key] = f;
    return f;
  }
  void Clear() {
    pictures.clear();
    for (auto& [key, f] : fonts) TTF_CloseFont(f);
    fonts.clear();
  }
  // Keeps the cache bounded: when full, the least recently used half goes.
  void Trim() {
    if (pictures.size() < kCacheLimit) return;
    std::vector<uint64_t> uses;
    for (auto& [k, c] : pictures) uses.push_back(c.lastUse);
    std::nth_element(uses.begin(), uses.begin() + static_cast<long>(uses.size() / 2), uses.end());
    uint64_t cut = uses[uses.size() / 2];
    std::erase_if(pictures, [cut](const auto& kv) { return kv.second.lastUse < cut; });
  }
};

TextCache& Cache() {
  static TextCache* cache = new TextCache;  // never destroyed: fonts may outlive static teardown order
  return *cache;
}

}  // namespace

std::shared_ptr<const Picture> RenderText(const std::string& text, int pixelSize, bool bold) {
  TextCache& c = Cache();
  std::lock_guard lock(c.mutex);
  if (text.empty()) return c.empty;
  pixelSize = std::clamp(pixelSize, 4, 512);
  auto key = std::make_tuple(text, pixelSize, bold);
  if (auto it = c.pictures.find(key); it != c.pictures.end()) {
    it->second.lastUse = ++c.clock;
    return it->second.picture;
  }
  TTF_Font* font = c.Font(pixelSize, bold);
  if (!font) return c.empty;
  // Wrapped rendering with width 0 breaks lines only at newlines.
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* raw = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, 0);
  if (!raw) {
    c.Warn(std::string("a label does not render: ") + TTF_GetError());
    return c.empty;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!rgba) {
    c.Warn(std::string("a label does not convert: ") + SDL_GetError());
    return c.empty;
  }
  auto pic = std::make_shared<Picture>();
  pic->name = "text:" + text.substr(0, 32);
  pic->width = rgba->w;
  pic->height = rgba->h;
  pic->rgba.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    const auto* src = static_cast<const unsigned char*>(rgba->pixels) + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch);
    unsigned char* dst = pic->rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4;
    for (int x = 0; x < rgba->w; ++x) {
      // White everywhere so filtering at glyph edges never pulls in dark fringes.
      dst[x * 4 + 0] = dst[x * 4 + 1] = dst[x * 4 + 2] = 255;
      dst[x * 4 + 3] = src[x * 4 + 3];
    }
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  c.Trim();
  c.pictures[key] = {pic, ++c.clock};
  return pic;
}

std::shared_ptr<const Picture> RenderTextRim(const Picture& text, float widthPixels, float opacity) {
  if (text.width <= 0 || text.height <= 0 || text.rgba.size() < static_cast<size_t>(text.width) * static_cast<size_t>(text.height) * 4)
    return nullptr;
  const float w = std::isfinite(widthPixels) ? std::clamp(widthPixels, 0.0f, 64.0f) : 0.0f;
  const float o = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
  const int pad = static_cast<int>(std::ceil(w));
  auto rim = std::make_shared<Picture>();
  rim->name = "rim:" + text.name;
  rim->width = text.width + 2 * pad;
  rim->height = text.height + 2 * pad;
  rim->rgba.assign(static_cast<size_t>(rim->width) * static_cast<size_t>(rim->height) * 4, 255);
  // Coverage at a point between texel centres, filtered as the GPU filters a
  // shifted copy (bilinear, nothing outside the picture).
  auto alphaAt = [&](int x, int y) -> float {
    if (x < 0 || y < 0 || x >= text.width || y >= text.height) return 0;
    return text.rgba[(static_cast<size_t>(y) * static_cast<size_t>(text.width) + static_cast<size_t>(x)) * 4 + 3] / 255.0f;
  };
  auto filtered = [&](float x, float y) {
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    float top = alphaAt(x0, y0) * (1 - tx) + alphaAt(x0 + 1, y0) * tx;
    float bottom = alphaAt(x0, y0 + 1) * (1 - tx) + alphaAt(x0 + 1, y0 + 1) * tx;
    return top * (1 - ty) + bottom * ty;
  };
  // The eight shifts, in picture pixels (rows run downwards).
  const float d = w * 0.7f;
  const float shifts[8][2] = {{-w, 0}, {w, 0}, {0, -w}, {0, w}, {-d, -d}, {d, -d}, {-d, d}, {d, d}};
  for (int y = 0; y < rim->height; ++y)
    for (int x = 0; x < rim->width; ++x) {
      float clear = 1;  // how much of what lies below shows through all eight copies
      for (const auto& s : shifts) clear *= 1 - o * filtered(static_cast<float>(x - pad) - s[0], static_cast<float>(y - pad) - s[1]);
      rim->rgba[(static_cast<size_t>(y) * static_cast<size_t>(rim->width) + static_cast<size_t>(x)) * 4 + 3] =
          static_cast<unsigned char>(std::lround((1 - clear) * 255));
    }
  return rim;
}

void ClearTextCache() {
  TextCache& c = Cache();
  std::lock_guard lock(c.mutex);
  c.Clear();
}

}  // namespace eng
