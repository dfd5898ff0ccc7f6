#include "WebFiles.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "HttpFraming.h"
#include "Tokens.h"

namespace server {
namespace {

namespace fs = std::filesystem;

// How long a name with a content hash may be kept: a year, the longest
// caches honour.
constexpr const char* kForever = "public, max-age=31536000, immutable";

const char* TypeOf(std::string_view extension) {
  struct Row {
    const char* extension;
    const char* type;
  };
  static const Row kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".wasm", "application/wasm"},
      {".data", "application/octet-stream"}, {".json", "application/json"},
      {".png", "image/png"}, {".svg", "image/svg+xml"}, {".ico", "image/x-icon"},
      {".css", "text/css; charset=utf-8"}, {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
  };
  for (const Row& row : kTypes)
    if (extension == row.extension) return row.type;
  return "application/octet-stream";
}

// A part of the name between dots made of 8 or more hex digits: the build
// puts a hash of the contents there.
bool HasContentHash(std::string_view name) {
  size_t start = name.find('.');
  while (start != std::string_view::npos) {
    size_t end = name.find('.', start + 1);
    if (end == std::string_view::npos) return false;
    std::string_view part = name.substr(start + 1, end - start - 1);
    bool hex = part.size() >= 8;
    for (char c : part) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (hex) return true;
    start = end;
  }
  return false;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> items;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = Trim(text.substr(0, comma));
    if (!item.empty()) items.push_back(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// True when Accept-Encoding lets gzip through: named with a non-zero
// weight, or not named and "*" has a non-zero weight.
bool AcceptsGzip(std::string_view header) {
  int gzip = -1, any = -1;  // -1 not named, 0 refused, 1 accepted
  for (std::string_view item : SplitList(header)) {
    size_t semicolon = item.find(';');
    std::string_view coding = Trim(item.substr(0, semicolon));
    bool accepted = true;
    if (semicolon != std::string_view::npos) {
      std::string_view parameter = Trim(item.substr(semicolon + 1));
      if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=')
        accepted = std::strtod(std::string(parameter.substr(2)).c_str(), nullptr) > 0;
    }
    if (EqualsNoCase(coding, "gzip") || EqualsNoCase(coding, "x-gzip"))
      gzip = accepted;
    else if (coding == "*")
      any = accepted;
  }
  return gzip == 1 || (gzip == -1 && any == 1);
}

bool MatchesETag(std::string_view ifNoneMatch, std::string_view etag) {
  for (std::string_view item : SplitList(ifNoneMatch)) {
    if (item == "*") return true;
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);  // weak comparison, as GET asks
    if (item == etag) return true;
  }
  return false;
}

const char* StatusLine(int status) {
  switch (status) {
    case 200: return "HTTP/1.1 200 OK\r\n";
    case 304: return "HTTP/1.1 304 Not Modified\r\n";
    case 404: return "HTTP/1.1 404 Not Found\r\n";
    default: return "HTTP/1.1 405 Method Not Allowed\r\n";
  }
}

bool ReadWhole(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = std::move(text).str();
  return static_cast<bool>(in) || in.eof();
}

}  // namespace

std::unique_ptr<WebFiles> WebFiles::Load(const fs::path& folder, std::string& error) {
  auto files = std::unique_ptr<WebFiles>(new WebFiles());
  files->folder_ = folder;
  std::error_code ec;
  std::map<std::string, fs::path> plain, zipped;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // symlink_status: a link is not followed out of the folder.
    if (name.empty() || name[0] == '.' || !fs::is_regular_file(it->symlink_status())) continue;
    if (name.size() > 3 && name.ends_with(".gz"))
      zipped[name.substr(0, name.size() - 3)] = it->path();
    else
      plain[name] = it->path();
  }
  if (ec) {
    error = "--web: cannot read the folder " + folder.string() + " (" + ec.message() + ")";
    return nullptr;
  }
  if (!plain.count("index.html")) {
    error = "--web: " + folder.string() + " holds no index.html";
    return nullptr;
  }
  for (const auto& [name, path] : plain) {
    File file;
    file.type = TypeOf(path.extension().string());
    file.hashedName = HasContentHash(name);
    if (!ReadWhole(path, file.identity.body)) {
      error = "--web: cannot read " + path.string();
      return nullptr;
    }
    file.identity.etag = "\"" + Sha256Hex(file.identity.body).substr(0, 20) + "\"";
    auto gz = zipped.find(name);
    // A copy older than its file was left by an earlier build: not served.
    std::error_code timeError;
    if (gz != zipped.end() && fs::last_write_time(gz->second, timeError) >= fs::last_write_time(path, timeError) && !timeError) {
      auto variant = std::make_unique<Variant>();
      if (ReadWhole(gz->second, variant->body)) {
        variant->etag = "\"" + Sha256Hex(variant->body).substr(0, 20) + "-gz\"";
        file.gzip = std::move(variant);
      }
    }
    files->files_.emplace(name, std::move(file));
  }
  return files;
}

bool WebFiles::Claims(std::string_view path) { return !(path == "/v1" || path.starts_with("/v1/")); }

std::string WebFiles::Answer(const Request& request, int& status) const {
  std::string answer = AnswerWithBody(request, status);
  // A HEAD answer has the GET answer's headers and no body.
  if (request.method == "HEAD") answer.resize(answer.find("\r\n\r\n") + 4);
  return answer;
}

std::string WebFiles::AnswerWithBody(const Request& request, int& status) const {
  const std::string connection = request.close ? "Connection: close\r\n" : "";
  if (request.method != "GET" && request.method != "HEAD") {
    status = 405;
    return RefusalAnswer(405, "the page's files take GET and HEAD only", request.close, "Allow: GET, HEAD\r\n");
  }
  // Only the names read at start: "/", "/index.html", "/holdout.1a2b3c4d.wasm".
  std::string_view name = request.path;
  if (!name.starts_with('/')) name = {};
  else name.remove_prefix(1);
  if (request.path == "/") name = "index.html";
  auto it = name.empty() ? files_.end() : files_.find(name);
  if (it == files_.end()) {
    status = 404;
    return RefusalAnswer(404, "no such file", request.close);
  }
  const File& file = it->second;
  const Variant& variant = file.gzip && AcceptsGzip(request.acceptEncoding) ? *file.gzip : file.identity;
  std::string headers = "Cache-Control: " + std::string(file.hashedName ? kForever : "no-cache") + "\r\nETag: " +
                        variant.etag + "\r\n";
  if (file.gzip) headers += "Vary: Accept-Encoding\r\n";
  if (&variant == file.gzip.get()) headers += "Content-Encoding: gzip\r\n";
  headers += connection;
  if (!request.ifNoneMatch.empty() && MatchesETag(request.ifNoneMatch, variant.etag)) {
    status = 304;
    return StatusLine(304) + headers + "\r\n";
  }
  status = 200;
  return StatusLine(200) + headers + "Content-Type: " + file.type +
                       "\r\nX-Content-Type-Options: nosniff\r\nContent-Length: " + std::to_string(variant.body.size()) +
                       "\r\n\r\n" + variant.body;
}

std::string WebFiles::Description() const {
  size_t bytes = 0, zipped = 0, copies = 0;
  for (const auto& [name, file] : files_) {
    bytes += file.identity.body.size();
    if (file.gzip) zipped += file.gzip->body.size(), ++copies;
  }
  return "serving the page at / from " + folder_.string() + ": " + std::to_string(files_.size()) + " files, " +
         std::to_string(bytes) + " bytes (" + std::to_string(copies) + " with a gzip copy, " + std::to_string(zipped) +
         " bytes)";
}

}  // namespace server
