/*
 * Sends each line through Write, which under one mutex either appends it to the installed capture
 * or prints it to standard error. Captures form a stack linked through previous_, so they must be
 * destroyed in the reverse order of their construction.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace eng {
namespace {
std::mutex g_mutex;
LogCapture* g_capture = nullptr;
bool g_verbose = true;
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(g_mutex);
  // Tested before the verbosity flag, so a capture collects information lines even after
  // SetVerbose(false).
  if (g_capture) {
    g_capture->lines_.push_back({level, std::string(text)});
    return;
  }
  if (level == LogLevel::Info && !g_verbose) return;
  const char* prefix = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
  // A string_view need not end in a zero byte, so its length is passed as the precision.
  std::fprintf(stderr, "%s: %.*s\n", prefix, static_cast<int>(text.size()), text.data());
}
void Log::Info(std::string_view t) { Write(LogLevel::Info, t); }
void Log::Warning(std::string_view t) { Write(LogLevel::Warning, t); }
void Log::Error(std::string_view t) { Write(LogLevel::Error, t); }
void Log::SetVerbose(bool v) { g_verbose = v; }

LogCapture::LogCapture() {
  std::lock_guard lock(g_mutex);
  previous_ = g_capture;
  g_capture = this;
}
LogCapture::~LogCapture() {
  std::lock_guard lock(g_mutex);
  g_capture = previous_;
}
bool LogCapture::Contains(std::string_view f, LogLevel level) const {
  for (auto& l : lines_)
    if (l.level == level && l.text.find(f) != std::string::npos) return true;
  return false;
}
bool LogCapture::Contains(std::string_view f) const {
  for (auto& l : lines_)
    if (l.text.find(f) != std::string::npos) return true;
  return false;
}
int LogCapture::Count(std::string_view f) const {
  int n = 0;
  for (auto& l : lines_)
    if (l.text.find(f) != std::string::npos) ++n;
  return n;
}

}  // namespace eng
