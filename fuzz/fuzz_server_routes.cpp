// Feeds the bytes as up to four requests to the services server, separated
// by lines "%%". Each is "METHOD PATH" on its first line, header lines up to
// an empty line, then the body; the harness adds the protocol version and
// the body's Content-Length, and puts the player id and token of the last
// sign-in answered 200 where the text says {player} and {token}. The requests
// go through ServicesServer::AnswerInMemory (the routes, limits and error
// answers of a served request, no socket) over a fresh in-memory SQLite store,
// with the in-memory peer trusted as a proxy.
// Checks that nothing crashes; that every answer is an HTTP answer below 500
// (a 5xx means a handler met a fault it did not expect); and that every body
// is one JSON object, with "error" text on a refusal.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "ServicesServer.h"
#include "SqliteServicesStore.h"

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

struct Parsed {
  int status = 0;
  std::string body;
};

// The status and body of an answer as the server wrote it.
Parsed ReadAnswer(const std::string& answer) {
  Parsed parsed;
  fuzz::Check(answer.rfind("HTTP/1.1 ", 0) == 0 && answer.size() >= 12, "the answer starts with a status line");
  parsed.status = std::stoi(answer.substr(9, 3));
  size_t end = answer.find("\r\n\r\n");
  fuzz::Check(end != std::string::npos, "the answer's headers end");
  parsed.body = answer.substr(end + 4);
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> requests =
      fuzz::SplitAtLines(std::string_view(reinterpret_cast<const char*>(data), size), "%%");
  if (requests.size() > 4) requests.resize(4);

  server::SqliteServicesStore store(":memory:");
  // As behind a proxy: an X-Forwarded-For the input carries is read.
  server::ServerSettings settings;
  std::string error;
  settings.trustedProxies = server::TrustedProxies::Parse("127.0.0.1,10.0.0.0/8", error).value();
  server::ServicesServer server(store, server::DefaultConfigRecords(), settings);
  std::string player, token;
  for (std::string& text : requests) {
    ReplaceAll(text, "{player}", player);
    ReplaceAll(text, "{token}", token);
    // The request line, the headers, the body.
    size_t lineEnd = text.find('\n');
    std::string requestLine = text.substr(0, lineEnd);
    std::string headers, body;
    if (lineEnd != std::string::npos) {
      size_t headersEnd = text.find("\n\n", lineEnd);
      if (headersEnd == std::string::npos) headersEnd = text.size();
      else body = text.substr(headersEnd + 2);
      for (size_t at = lineEnd + 1; at < headersEnd;) {
        size_t next = std::min(text.find('\n', at), headersEnd);
        headers += text.substr(at, next - at) + "\r\n";
        at = next + 1;
      }
    }
    std::string wire = requestLine + " HTTP/1.1\r\nHost: services\r\n" + headers +
                       "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;

    Parsed answer = ReadAnswer(server.AnswerInMemory(wire));
    if (answer.status >= 500) std::fprintf(stderr, "answer %d: %s\n", answer.status, answer.body.c_str());
    fuzz::Check(answer.status >= 100 && answer.status < 500, "the answer's status is below 500");
    if (answer.body.empty()) continue;  // HEAD, OPTIONS
    nlohmann::json json = nlohmann::json::parse(answer.body, nullptr, false);
    fuzz::Check(json.is_object(), "the body is one JSON object");
    if (answer.status >= 400)
      fuzz::Check(json.contains("error") && json["error"].is_string(), "a refusal says why in \"error\"");
    if (answer.status == 200 && requestLine.rfind("POST /v1/signin", 0) == 0 && json.contains("playerId") &&
        json.contains("token")) {
      player = json["playerId"].get<std::string>();
      token = json["token"].get<std::string>();
    }
  }
  return 0;
}
