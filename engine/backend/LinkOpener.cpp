#include "engine/backend/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <thread>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/Log.h"

extern char** environ;

namespace eng {

namespace {

constexpr std::array<std::string_view, 4> kSchemes = {"https", "http", "market", "amzn"};

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::string LinkRefusal(std::string_view url) {
  if (url.empty()) return "empty link";
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "no scheme";
  const std::string scheme = Lower(url.substr(0, colon));
  if (std::find(kSchemes.begin(), kSchemes.end(), scheme) == kSchemes.end()) return "scheme '" + scheme + "' not allowed";
  if (url.size() == colon + 1) return "nothing after the scheme";
  // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and fail the
  // c < 0x20 test.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f || c == ' ' || c == '"' || c == '\'' || c == '`' || c == '\\') return "bad character in link";
  return {};
}

std::string WebAddress(std::string_view url) {
  if (!LinkRefusal(url).empty()) return {};
  const std::string scheme = Lower(url.substr(0, url.find(':')));
  if (scheme == "https") return Lower(url.substr(0, 8)) == "https://" && url.size() > 8 ? std::string(url) : "";
  // A package name: letters, digits, dots and underscores, nothing else.
  auto package = [](std::string_view prefix, std::string_view link) -> std::string_view {
    if (link.substr(0, prefix.size()) != prefix) return {};
    std::string_view id = link.substr(prefix.size());
    const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '.' || c == '_';
    });
    return plain ? id : std::string_view{};
  };
  if (std::string_view id = package("market://details?id=", url); !id.empty())
    return "https://play.google.com/store/apps/details?id=" + std::string(id);
  if (std::string_view id = package("amzn://apps/android?p=", url); !id.empty())
    return "https://www.amazon.com/gp/mas/dl/android?p=" + std::string(id);
  // The publisher's page: its name already escaped for a query (unreserved
  // characters and %HH only).
  constexpr std::string_view kPublisher = "market://search?q=pub:";
  if (url.substr(0, kPublisher.size()) == kPublisher && url.size() > kPublisher.size()) {
    std::string_view name = url.substr(kPublisher.size());
    for (size_t i = 0; i < name.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') continue;
      if (c == '%' && i + 2 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
        i += 2;
        continue;
      }
      return {};
    }
    return "https://play.google.com/store/search?q=pub:" + std::string(name);
  }
  return {};
}

LinkOpener& LinkOpener::Of(World& world) {
  if (auto* m = world.GetModule<LinkOpener>()) return *m;
  return world.AddModule(std::make_unique<LinkOpener>());
}

bool LinkOpener::Open(const std::string& url) {
  requested_.push_back(url);
  if (std::string why = LinkRefusal(url); !why.empty()) {
    Log::Warning("refused to open link '" + url + "': " + why);
    return false;
  }
  opened_.push_back(url);
  Log::Info("opening link " + url);
  // With launching off, an accepted link returns true without starting anything.
  return !launching_ || Launch(url);
}

bool LinkOpener::Launch(const std::string& url) {
#ifdef __EMSCRIPTEN__
  // In the browser: a new tab, for https links only (store links as their
  // store's web page), with no way back to this page.
  const std::string address = WebAddress(url);
  if (address.empty()) {
    Log::Warning("the page opens https and store links only: " + url);
    return false;
  }
  // (With noopener the browser hands back no window, so success cannot be told.)
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, address.c_str());
  return true;
#endif
  // The opener gets the link as its only argument: no shell ever sees it.
  std::string program = program_, arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ); err != 0) {
    Log::Warning("could not start " + program_ + " for a link: " + std::strerror(err));
    return false;
  }
  // Not awaited by the game; a detached waiter reaps the process when it ends.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace eng
