#pragma once
// The browser build's files (--web DIR), served at / beside the API. The
// folder's regular files are read into memory once, at start, and only those
// names are served: no request path can reach a file outside the folder or
// one added later. A name's precompressed copy ("holdout.js.gz") goes to
// clients that take gzip. Names with a content hash in them
// ("holdout.1a2b3c4d.wasm") never change and may be cached for ever; the
// others (the page) are revalidated by their ETag on each load.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace server {

class WebFiles {
 public:
  /// Reads the regular files at the top of `folder` (not its subfolders, dot
  /// files or symbolic links). Null with `error` set when the folder cannot be
  /// read or holds no index.html.
  static std::unique_ptr<WebFiles> Load(const std::filesystem::path& folder, std::string& error);

  /// True for the paths the files answer: every path but the API's (/v1 and below).
  static bool Claims(std::string_view path);

  struct Request {
    std::string_view method;          ///< "GET" and "HEAD" are answered, others get 405
    std::string_view path;            ///< percent-decoded, without the query
    std::string_view acceptEncoding;  ///< the Accept-Encoding header, empty when absent
    std::string_view ifNoneMatch;     ///< the If-None-Match header, empty when absent
    bool close = false;               ///< the connection closes after the answer
  };
  /// The whole answer's bytes; `status` is set to its status. Any thread.
  std::string Answer(const Request& request, int& status) const;

  /// One line for the start-up log: the folder, the files and their size.
  std::string Description() const;

 private:
  struct Variant {
    std::string body;
    std::string etag;  ///< quoted
  };
  struct File {
    std::string type;
    bool hashedName = false;
    Variant identity;
    std::unique_ptr<Variant> gzip;  ///< the .gz copy, when there is one
  };
  std::string AnswerWithBody(const Request& request, int& status) const;

  std::filesystem::path folder_;
  std::map<std::string, File, std::less<>> files_;
};

}  // namespace server
