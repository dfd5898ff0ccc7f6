// The browser build served at / beside the API (--web): the files' types,
// the gzip copies, the cache headers, HEAD, and nothing but the folder's own
// files, whatever the path.
#include <fstream>

#include "RawConnection.h"
#include "ServerFixture.h"

namespace server_tests {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An answer's bytes taken apart.
struct WebAnswer {
  int status = 0;
  std::string head, body;
  std::string Header(const std::string& name) const {
    RawAnswer raw;
    raw.head = head;
    return raw.Header(name);
  }
};

WebAnswer Parse(const std::string& bytes) {
  WebAnswer a;
  size_t end = bytes.find("\r\n\r\n");
  if (bytes.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return a;
  a.status = std::atoi(bytes.c_str() + 9);
  a.head = bytes.substr(0, end + 2);
  a.body = bytes.substr(end + 4);
  return a;
}

class WebFilesServed : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    page_ = folder_.Path() / "page";
    Write(page_ / "index.html", "<!doctype html><title>page</title>");
    Write(page_ / "index.html.gz", "zipped page");
    Write(page_ / "holdout.0123abcd.wasm", std::string("\0asm", 4) + "module");
    Write(page_ / "holdout.0123abcd.wasm.gz", "zipped module");
    Write(page_ / "holdout.0123abcd.js", "var Module;");
    Write(page_ / "holdout.0123abcd.data", "resources");
    Write(page_ / "icon.png", "\x89PNG");
    Write(page_ / "records.json", "{}");
    Write(page_ / "sub" / "inner.txt", "in a subfolder");
    Write(page_ / ".hidden", "a dot file");
    Write(folder_.Path() / "secret.txt", "outside the folder");
    fs::create_symlink(folder_.Path() / "secret.txt", page_ / "link.txt");
    server::ServerSettings settings;
    settings.webFolder = page_.string();
    Serve(server::DefaultConfigRecords(), settings);
  }

  WebAnswer Fetch(const std::string& method, const std::string& target, const std::string& extra = "") {
    return Parse(server_->AnswerInMemory(RawRequest(method, target, extra)));
  }

  fs::path page_;
};

TEST_P(WebFilesServed, EachFileGoesWithItsTypeAndCachePolicy) {
  struct Case {
    const char* path;
    const char* type;
    const char* cache;
    std::string body;
  };
  const std::string forever = "public, max-age=31536000, immutable";
  const std::vector<Case> cases = {
      {"/", "text/html; charset=utf-8", "no-cache", "<!doctype html><title>page</title>"},
      {"/index.html", "text/html; charset=utf-8", "no-cache", "<!doctype html><title>page</title>"},
      {"/holdout.0123abcd.wasm", "application/wasm", forever.c_str(), std::string("\0asm", 4) + "module"},
      {"/holdout.0123abcd.js", "text/javascript; charset=utf-8", forever.c_str(), "var Module;"},
      {"/holdout.0123abcd.data", "application/octet-stream", forever.c_str(), "resources"},
      {"/icon.png", "image/png", "no-cache", "\x89PNG"},
      {"/records.json?x=1", "application/json", "no-cache", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WebAnswer a = Fetch("GET", c.path);
    EXPECT_EQ(a.status, 200) << a.head;
    EXPECT_EQ(a.Header("Content-Type"), c.type);
    EXPECT_EQ(a.Header("Cache-Control"), c.cache);
    EXPECT_EQ(a.Header("Content-Encoding"), "");
    EXPECT_EQ(a.body, c.body);
    EXPECT_FALSE(a.Header("ETag").empty());
  }
}

TEST_P(WebFilesServed, TheGzipCopyGoesOnlyToClientsThatTakeIt) {
  struct Case {
    const char* acceptEncoding;
    bool gzip;
  };
  const std::vector<Case> cases = {
      {"", false},
      {"gzip", true},
      {"gzip, deflate, br", true},
      {"br;q=1.0, GZIP;q=0.5", true},
      {"gzip;q=0", false},
      {"deflate, br", false},
      {"*", true},
      {"*;q=0", false},
      {"gzip;q=0, *", false},
      {"identity", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.acceptEncoding);
    std::string extra = *c.acceptEncoding ? std::string("Accept-Encoding: ") + c.acceptEncoding + "\r\n" : "";
    WebAnswer a = Fetch("GET", "/holdout.0123abcd.wasm", extra);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body, c.gzip ? "zipped module" : std::string("\0asm", 4) + "module");
    EXPECT_EQ(a.Header("Content-Encoding"), c.gzip ? "gzip" : "");
    EXPECT_EQ(a.Header("Content-Type"), "application/wasm");
    EXPECT_EQ(a.Header("Vary"), "Accept-Encoding");
  }
  // A file without a copy goes as it is to every client.
  WebAnswer plain = Fetch("GET", "/holdout.0123abcd.js", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(plain.body, "var Module;");
  EXPECT_EQ(plain.Header("Content-Encoding"), "");
}

TEST_P(WebFilesServed, TheETagOfTheCopyTheClientHasAnswersNotModified) {
  for (const char* encoding : {"", "Accept-Encoding: gzip\r\n"}) {
    SCOPED_TRACE(encoding);
    WebAnswer first = Fetch("GET", "/", encoding);
    std::string etag = first.Header("ETag");
    ASSERT_FALSE(etag.empty());
    WebAnswer again = Fetch("GET", "/", std::string(encoding) + "If-None-Match: " + etag + "\r\n");
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.body, "");
    EXPECT_EQ(again.Header("ETag"), etag);
    EXPECT_EQ(again.Header("Cache-Control"), "no-cache");
    WebAnswer other = Fetch("GET", "/", std::string(encoding) + "If-None-Match: \"something else\"\r\n");
    EXPECT_EQ(other.status, 200);
  }
  // The identity and gzip bodies differ, and so do their tags.
  EXPECT_NE(Fetch("GET", "/").Header("ETag"), Fetch("GET", "/", "Accept-Encoding: gzip\r\n").Header("ETag"));
}

TEST_P(WebFilesServed, HeadAnswersTheHeadersOfGetWithoutTheBody) {
  WebAnswer get = Fetch("GET", "/holdout.0123abcd.wasm", "Accept-Encoding: gzip\r\n");
  WebAnswer head = Fetch("HEAD", "/holdout.0123abcd.wasm", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.head, get.head);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.Header("Content-Length"), std::to_string(std::string("zipped module").size()));
  EXPECT_EQ(Fetch("HEAD", "/missing.js").body, "");
}

TEST_P(WebFilesServed, OnlyTheFolderOwnFilesAreServed) {
  const std::vector<const char*> refused = {
      "/missing.js",
      "/sub/inner.txt",
      "/sub",
      "/.hidden",
      "/link.txt",
      "/index.html.gz",
      "/../secret.txt",
      "/..%2Fsecret.txt",
      "/%2E%2E/secret.txt",
      "/%2e%2e%2fsecret.txt",
      "/sub/../index.html",
      "//index.html",
      "/./index.html",
      "/index.html%00",
      "/%2Fetc%2Fpasswd",
      "/..\\secret.txt",
      "http://elsewhere/secret.txt",
  };
  for (const char* target : refused) {
    SCOPED_TRACE(target);
    WebAnswer a = Fetch("GET", target);
    EXPECT_EQ(a.status, 404) << a.head;
    EXPECT_EQ(a.body.find("outside the folder"), std::string::npos);
  }
  // A file written after the start is not served either.
  Write(page_ / "later.js", "written later");
  EXPECT_EQ(Fetch("GET", "/later.js").status, 404);
}

TEST_P(WebFilesServed, OtherMethodsAreRefused) {
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
    SCOPED_TRACE(method);
    WebAnswer a = Parse(server_->AnswerInMemory(RawRequest(method, "/", "Content-Length: 0\r\n")));
    EXPECT_EQ(a.status, 405);
    EXPECT_EQ(a.Header("Allow"), "GET, HEAD");
  }
}

TEST_P(WebFilesServed, ThePageAndTheApiShareOneOrigin) {
  // Over a socket, on one kept-alive connection: the page, then the API.
  RawConnection c(server_->Port());
  ASSERT_TRUE(c.Connected());
  ASSERT_TRUE(c.Send(RawRequest("GET", "/", "Accept-Encoding: gzip\r\n")));
  RawAnswer page = c.ReadAnswer();
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "zipped page");
  EXPECT_EQ(page.Header("Content-Encoding"), "gzip");
  ASSERT_TRUE(c.Send(RawRequest("GET", "/v1/health")));
  RawAnswer health = c.ReadAnswer();
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.json.value("ok", false), true);

  Player ann = SignIn("Ann");
  EXPECT_EQ(Report(ann, "kills", 7).status, 200);
  Answer top = Get("/v1/leaderboards/kills/top");
  ASSERT_EQ(top.status, 200);
  EXPECT_EQ(top.json["entries"][0]["score"], 7);
  // The API's own refusals are as before: no such route under /v1 is its JSON 404.
  Answer missing = Get("/v1/nothing");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.json.contains("error"));
}

TEST_P(WebFilesServed, AFolderWithoutAPageDoesNotStart) {
  server::ServerSettings settings;
  settings.webFolder = (folder_.Path() / "no-such-folder").string();
  server::ServicesServer missing(Store(), server::DefaultConfigRecords(), settings);
  std::string error;
  EXPECT_FALSE(missing.Bind(error));
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;

  settings.webFolder = (page_ / "sub").string();
  server::ServicesServer pageless(Store(), server::DefaultConfigRecords(), settings);
  EXPECT_FALSE(pageless.Bind(error));
  EXPECT_NE(error.find("index.html"), std::string::npos) << error;
}

TEST_P(WebFilesServed, TheStartLineSaysWhatIsServed) {
  std::string line = server_->WebDescription();
  EXPECT_NE(line.find(page_.string()), std::string::npos) << line;
  EXPECT_NE(line.find("6 files"), std::string::npos) << line;
  EXPECT_NE(line.find("2 with a gzip copy"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Sqlite, WebFilesServed, ::testing::Values(Backend::Sqlite), BackendName);

}  // namespace
}  // namespace server_tests
