#pragma once
// Pictures by resource path ("ServiceIcons/play_games"): pictures the
// application made in code and registered under a path, else PNG files in the
// application's resource folder. Paths are relative, use '/', and never leave
// the folder ("..", absolute paths and backslashes are refused).
#include <filesystem>
#include <memory>
#include <string>

#include "engine/ui/Pictures.h"

namespace eng {

class Resources {
 public:
  /// The folder PNG files are read from (default: "resources" in the current folder). Main thread.
  static void SetFolder(std::filesystem::path folder);
  static const std::filesystem::path& Folder();
  /// Makes `picture` the answer for `path` (a null picture removes it). Main thread.
  static void AddPicture(const std::string& path, std::shared_ptr<const Picture> picture);
  /// The picture at `path`: a registered one, else `<folder>/<path>` or
  /// `<folder>/<path>.png` decoded. Null when the path is refused, missing or
  /// not a readable image; each such path logs one warning for the whole run.
  /// Decoded files are kept. Main thread.
  static std::shared_ptr<const Picture> LoadPicture(const std::string& path);
  /// True when `path` is a relative path that stays inside the resource folder.
  static bool IsSafePath(const std::string& path);
  /// Forgets registered and decoded pictures and the warnings given (tests).
  static void Clear();
};

}  // namespace eng
