/*
 * Sets a file and its SQLite side files aside under a fresh name, builds escaped immutable URIs,
 * and reports which file a path names. The helpers keep no state, and failures in moving come back
 * through an error code and text.
 */
#include "engine/storage/StoreFiles.h"

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <system_error>

namespace eng::store_files {
namespace fs = std::filesystem;

namespace {

std::string UnixSeconds() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace

fs::path WithSuffix(const fs::path& file, const char* suffix) {
  fs::path result = file;
  result += suffix;
  return result;
}

std::string ImmutableUri(const fs::path& file) {
  static const char* kHex = "0123456789ABCDEF";
  std::string uri = "file:";
  // The path is made absolute, and bytes such as '?' or '#', which would end the path part of a
  // URI, are escaped: a space (0x20) becomes %20. Unsigned bytes keep the kHex indexes within 0 to
  // 15.
  for (unsigned char c : fs::absolute(file).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

bool MoveAside(const fs::path& file, fs::path& moved_to, std::string& error) {
  std::error_code ec;
  fs::path base = WithSuffix(file, ".corrupt-");
  base += UnixSeconds();
  moved_to = base;
  // A taken name gets "-2", then "-3". A leftover log counts as taken too, since the rename below
  // would overwrite it.
  for (int n = 2; fs::exists(moved_to, ec) || fs::exists(WithSuffix(moved_to, "-wal"), ec); ++n) {
    moved_to = base;
    moved_to += "-" + std::to_string(n);
  }
  fs::rename(file, moved_to, ec);
  if (ec) {
    error = "cannot rename " + file.string() + ": " + ec.message();
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path side = WithSuffix(file, suffix);
    if (!fs::exists(fs::symlink_status(side, ec))) continue;
    fs::rename(side, WithSuffix(moved_to, suffix), ec);
    // A successful remove clears ec, so the next check sees only a log that could be neither moved
    // nor deleted.
    if (ec) fs::remove(side, ec);
    if (ec) {
      error = "cannot move or delete " + side.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

FileId Identity(const fs::path& file) {
  struct stat status {};
  // lstat does not follow a symbolic link, so a link is identified as itself, matching what rename
  // moves.
  if (lstat(file.c_str(), &status) != 0) return {};
  return {status.st_dev, status.st_ino};
}

}  // namespace eng::store_files
