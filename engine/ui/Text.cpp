#include "engine/ui/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <deque>
#include <map>
#include <thread>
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
  std::vector<unsigned char> faces[2];  // the regular and bold font files; the open fonts read them
  TTF_Font* open[2] = {nullptr, nullptr};  // the regular and bold faces
  int sizes[2] = {0, 0};                   // the size each is set to
  std::map<std::tuple<std::string, int, bool>, Cached> pictures;
  std::set<std::string> warned;
  uint64_t clock = 0;
  std::shared_ptr<const Picture> empty = std::make_shared<Picture>();

  void Warn(const std::string& text) {
    if (warned.insert(text).second) Log::Warning("text: " + text);
  }
  // One open font per face, set to each size as it is asked for: opening a
  // face parses its tables, a size change only rescales.
  TTF_Font* Font(int size, bool bold) {
    TTF_Font*& f = open[bold];
    if (f) {
      if (sizes[bold] != size) {
        if (TTF_SetFontSize(f, size) != 0) {
          Warn(std::string("a font size does not set: ") + TTF_GetError());
          return nullptr;
        }
        sizes[bold] = size;
      }
      return f;
    }
    if (!initialised) {
      if (TTF_Init() != 0) {
        Warn(std::string("SDL_ttf does not start: ") + TTF_GetError());
        return nullptr;
      }
      initialised = true;
    }
    // The face reads its glyphs from one copy of the file in memory, not
    // with seeks and reads on the file for each glyph.
    const char* path = bold ? kBold : kRegular;
    std::vector<unsigned char>& file = faces[bold];
    if (file.empty()) {
      std::ifstream in(path, std::ios::binary);
      file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    SDL_RWops* memory = file.empty() ? nullptr : SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    f = memory ? TTF_OpenFontRW(memory, 1, size) : nullptr;
    if (!f) Warn(std::string("font ") + path + " does not open: " + (file.empty() ? "cannot read the file" : TTF_GetError()));
    else sizes[bold] = size;
    return f;
  }
  void Clear() {
    pictures.clear();
    for (TTF_Font*& f : open)
      if (f) TTF_CloseFont(f), f = nullptr;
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
  // The text's coverage with a transparent border wide enough for the rim
  // and a shifted read from its edge, so every read below stays inside.
  const int border = 2 * pad + 1;
  const int cw = text.width + 2 * border, ch = text.height + 2 * border;
  std::vector<float> cover(static_cast<size_t>(cw) * static_cast<size_t>(ch), 0.0f);
  for (int y = 0; y < text.height; ++y)
    for (int x = 0; x < text.width; ++x)
      cover[static_cast<size_t>(y + border) * static_cast<size_t>(cw) + static_cast<size_t>(x + border)] =
          text.rgba[(static_cast<size_t>(y) * static_cast<size_t>(text.width) + static_cast<size_t>(x)) * 4 + 3] / 255.0f;
  // Each copy is the text shifted by a fixed amount, read with bilinear
  // filtering as the GPU reads a shifted quad: a whole-texel offset and the
  // same four weights everywhere. The eight shifts, in picture pixels (rows run downwards):
  const float d = w * 0.7f;
  const float shifts[8][2] = {{-w, 0}, {w, 0}, {0, -w}, {0, w}, {-d, -d}, {d, -d}, {-d, d}, {d, d}};
  struct Tap {
    ptrdiff_t offset;  // of the top-left texel, from the rim pixel's own place in `cover`
    float w00, w10, w01, w11;
  };
  Tap taps[8];
  for (int i = 0; i < 8; ++i) {
    // Rim pixel (x, y) reads the text at (x - pad - sx, y - pad - sy).
    float fx = -shifts[i][0], fy = -shifts[i][1];
    float ix = std::floor(fx), iy = std::floor(fy), tx = fx - ix, ty = fy - iy;
    taps[i] = {static_cast<ptrdiff_t>(iy) * cw + static_cast<ptrdiff_t>(ix), (1 - tx) * (1 - ty), tx * (1 - ty),
               (1 - tx) * ty, tx * ty};
  }
  for (int y = 0; y < rim->height; ++y) {
    unsigned char* out = rim->rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(rim->width) * 4 + 3;
    // The rim's (x, y) sits at (x + pad + 1, y + pad + 1) in `cover`.
    const float* at = cover.data() + static_cast<size_t>(y + pad + 1) * static_cast<size_t>(cw) + static_cast<size_t>(pad + 1);
    for (int x = 0; x < rim->width; ++x, out += 4, ++at) {
      float clear = 1;  // how much of what lies below shows through all eight copies
      for (const Tap& t : taps) {
        const float* p = at + t.offset;
        clear *= 1 - o * (p[0] * t.w00 + p[1] * t.w10 + p[cw] * t.w01 + p[cw + 1] * t.w11);
      }
      *out = static_cast<unsigned char>(std::lround((1 - clear) * 255));
    }
  }
  return rim;
}

namespace {

// Renders queued texts into the cache on a helper thread that runs while
// there is work. Made after the cache, so it stops before the cache goes.
struct Prefetcher {
  std::mutex mutex;
  std::deque<std::tuple<std::string, int, bool>> queue;
  std::thread worker;
  bool running = false;
  bool stopping = false;

  Prefetcher() { Cache(); }
  ~Prefetcher() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      queue.clear();
    }
    if (worker.joinable()) worker.join();
  }
  void Run() {
    while (true) {
      std::tuple<std::string, int, bool> next;
      {
        std::lock_guard lock(mutex);
        if (queue.empty() || stopping) {
          running = false;
          return;
        }
        next = std::move(queue.front());
        queue.pop_front();
      }
      RenderText(std::get<0>(next), std::get<1>(next), std::get<2>(next));
    }
  }
};

Prefetcher& Prefetch() {
  static Prefetcher p;
  return p;
}

}  // namespace

void PrefetchText(const std::string& text, int pixelSize, bool bold) {
#ifdef __EMSCRIPTEN__
  return;  // the page has one thread: labels render when first drawn
#endif
  if (text.empty()) return;
  Prefetcher& p = Prefetch();
  std::lock_guard lock(p.mutex);
  if (p.stopping) return;
  p.queue.emplace_back(text, pixelSize, bold);
  if (p.running) return;
  if (p.worker.joinable()) p.worker.join();  // it has left its loop
  p.running = true;
  p.worker = std::thread([&p] { p.Run(); });
}

void ClearTextCache() {
  TextCache& c = Cache();
  std::lock_guard lock(c.mutex);
  c.Clear();
}

}  // namespace eng
