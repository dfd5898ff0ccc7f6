#pragma once
// Helpers shared by the harnesses: a scratch folder per run, inputs split
// into parts, and a check that aborts (so libFuzzer keeps the input) with a
// line saying which property failed.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/net/HttpWorker.h"

namespace fuzz {

/// Aborts with `what` when `ok` is false.
inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

/// One folder for the harness's files, under /dev/shm when there is one (its
/// syncs cost nothing), emptied by Fresh() and removed at exit.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    // A run that found a crash ends without cleaning up: its folder goes now.
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("holdout-fuzz-") && kill(std::atoi(name.c_str() + 13), 0) != 0 && errno == ESRCH)
        std::filesystem::remove_all(entry.path(), ec);
    }
    path_ = base / ("holdout-fuzz-" + std::to_string(getpid()));
    std::filesystem::remove_all(path_, ec);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  /// The folder, emptied (and created).
  const std::filesystem::path& Fresh() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_, ec);
    return path_;
  }

 private:
  std::filesystem::path path_;
};

/// `text` cut at every line that is exactly `separator` (the lines go).
inline std::vector<std::string> SplitAtLines(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts(1);
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line == separator) parts.emplace_back();
    else parts.back().append(line).append(end == std::string_view::npos ? "" : "\n");
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return parts;
}

/// A server's answer written as text: a first line that is a whole number is
/// the status and the rest the body; otherwise the status is 200 and all of
/// it the body. Status 0 is no answer at all.
inline sdk::HttpResponse AnswerFrom(std::string_view text) {
  size_t end = text.find('\n');
  std::string_view first = text.substr(0, end);
  long status = 0;
  auto [stop, ec] = std::from_chars(first.data(), first.data() + first.size(), status);
  if (first.empty() || ec != std::errc() || stop != first.data() + first.size()) return {200, std::string(text), ""};
  std::string body(end == std::string_view::npos ? std::string_view() : text.substr(end + 1));
  if (status == 0) return {0, "", "no answer"};
  return {status, body, ""};
}

}  // namespace fuzz
