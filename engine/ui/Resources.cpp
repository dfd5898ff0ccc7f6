/*
 * Answers picture requests from one map that holds both registered pictures and decoded files, and
 * reads the disk only on a miss. A miss passes the text check, then the link check, then decoding,
 * and only a success is stored, so a failed path is tried again on each call while its warning is
 * logged once. The file-level state has no lock.
 */
#include "engine/ui/Resources.h"

#include <map>
#include <set>
#include <sstream>

#include "engine/core/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC  // keeps stb private should another part of the program compile it too
#include <stb/stb_image.h>

namespace eng {
namespace {

std::filesystem::path g_folder = "resources";
std::map<std::string, std::shared_ptr<const Picture>> g_pictures;  // registered and decoded
std::set<std::string> g_warned;

std::shared_ptr<const Picture> Decode(const std::filesystem::path& file, const std::string& name) {
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb_image return four channels whatever the file holds, which the size
  // copied below relies on.
  unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) return nullptr;
  auto picture = std::make_shared<Picture>();
  picture->name = name;
  picture->width = w;
  picture->height = h;
  picture->rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return picture;
}

}  // namespace

// Pictures already decoded from the earlier folder stay in the map and keep answering.
void Resources::SetFolder(std::filesystem::path folder) { g_folder = std::move(folder); }
const std::filesystem::path& Resources::Folder() { return g_folder; }

void Resources::AddPicture(const std::string& path, std::shared_ptr<const Picture> picture) {
  if (picture) g_pictures[path] = std::move(picture);
  else g_pictures.erase(path);
}

bool Resources::IsSafePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find(':') != std::string::npos || path.find('\0') != std::string::npos)
    return false;
  std::stringstream parts(path);
  // Whole parts are compared, so "a/../b" and "a//b" are refused while "a..b" passes.
  for (std::string part; std::getline(parts, part, '/');)
    if (part.empty() || part == "." || part == "..") return false;
  return true;
}

std::shared_ptr<const Picture> Resources::LoadPicture(const std::string& path) {
  if (auto it = g_pictures.find(path); it != g_pictures.end()) return it->second;
  auto warn = [&](const std::string& why) {
    if (g_warned.insert(path).second) Log::Warning("resources: picture '" + path + "' " + why + "; nothing drawn");
  };
  if (!IsSafePath(path)) {
    warn("is not a path inside the resource folder");
    return nullptr;
  }
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::weakly_canonical(g_folder, ec);
  // The exact name wins over the one with ".png" added; if it exists but fails, the second is not
  // tried.
  for (const std::filesystem::path& file : {g_folder / path, g_folder / (path + ".png")}) {
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // A link inside the folder may still point out of it.
    auto real = std::filesystem::weakly_canonical(file, ec).lexically_relative(root);
    // With root /r, a link to /x/p.png becomes "../x/p.png", whose first part gives it away.
    if (ec || real.empty() || *real.begin() == "..") {
      warn("leads out of the resource folder");
      return nullptr;
    }
    if (auto picture = Decode(file, path)) return g_pictures[path] = picture;
    warn("is not a readable PNG file");
    return nullptr;
  }
  warn("is missing");
  return nullptr;
}

void Resources::Clear() {
  g_pictures.clear();
  g_warned.clear();
}

}  // namespace eng
