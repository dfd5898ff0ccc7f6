#pragma once
// PNG files of pictures (screenshots, test captures).
#include <filesystem>

#include "engine/ui/Pictures.h"

namespace eng {

/// Writes `picture` (rows top to bottom) as a PNG, creating missing parent
/// folders. Returns false and logs an error when the picture is empty or
/// malformed or the file cannot be written.
bool WritePng(const std::filesystem::path& path, const Picture& picture);

/// A fresh screenshot path in `folder`: holdout-YYYYMMDD-HHMMSS[-n].png
/// (n counts up when the name is taken). The folder need not exist yet.
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder);

}  // namespace eng
