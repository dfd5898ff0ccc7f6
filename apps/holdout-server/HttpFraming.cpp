#include "HttpFraming.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Checks.h"

namespace server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Refused";
  }
}

bool IsDigits(beast::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Headers about this hop's connection and framing, which the router is not given.
bool IsHopHeader(http::field name) {
  return name == http::field::content_length || name == http::field::transfer_encoding ||
         name == http::field::connection || name == http::field::keep_alive || name == http::field::expect ||
         name == http::field::te || name == http::field::upgrade;
}

}  // namespace

std::optional<Refusal> RefusalFor(const beast::error_code& ec) {
  if (ec == http::error::header_limit)
    return Refusal{431, "the request line and headers are over " + std::to_string(kMaxHeaderBytes) + " bytes"};
  if (ec == http::error::body_limit) return Refusal{413, "the body is over " + std::to_string(kMaxBodyBytes) + " bytes"};
  if (ec == http::error::bad_content_length || ec == http::error::bad_transfer_encoding)
    return Refusal{400, "conflicting or malformed body framing"};
  if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == http::error::need_more)
    return std::nullopt;
  if (ec.category() == beast::error_code(http::error::bad_method).category())
    return Refusal{400, "malformed request"};
  return std::nullopt;
}

std::optional<Refusal> FramingFault(const http::request_header<>& header) {
  if (header.version() != 10 && header.version() != 11) return Refusal{400, "only HTTP/1.0 and HTTP/1.1 are served"};
  if (header.count(http::field::content_length) > 1) return Refusal{400, "more than one Content-Length"};
  auto length = header.find(http::field::content_length);
  if (length != header.end() && !IsDigits(length->value())) return Refusal{400, "Content-Length must be a number"};
  size_t codings = header.count(http::field::transfer_encoding);
  if (codings > 0) {
    auto coding = header.find(http::field::transfer_encoding);
    if (codings > 1 || !beast::iequals(coding->value(), "chunked") || header.version() == 10)
      return Refusal{400, "the only transfer coding accepted is chunked"};
    if (length != header.end()) return Refusal{400, "Content-Length together with chunked"};
  }
  for (const auto& field : header)
    if (field.value().find_first_of("\r\n") != beast::string_view::npos)
      return Refusal{400, "a header value holds a line break"};
  return std::nullopt;
}

bool WantsContinue(const http::request_header<>& header) {
  auto expect = header.find(http::field::expect);
  return expect != header.end() && beast::iequals(expect->value(), "100-continue");
}

std::string RouterRequest(const http::request<http::string_body>& request) {
  std::string wire;
  wire.reserve(256 + request.body().size());
  wire.append(request.method_string().data(), request.method_string().size());
  wire += ' ';
  wire.append(request.target().data(), request.target().size());
  wire += " HTTP/1.1\r\n";
  for (const auto& field : request) {
    if (IsHopHeader(field.name())) continue;
    wire.append(field.name_string().data(), field.name_string().size());
    wire += ": ";
    wire.append(field.value().data(), field.value().size());
    wire += "\r\n";
  }
  wire += "Content-Length: " + std::to_string(request.body().size()) + "\r\n\r\n";
  wire += request.body();
  return wire;
}

std::string JsonAnswer(int status, const std::string& body, bool close, const std::string& extraHeaders) {
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  if (close) answer += "Connection: close\r\n";
  return answer + extraHeaders + "\r\n" + body;
}

std::string RefusalAnswer(int status, const std::string& reason, bool close, const std::string& extraHeaders) {
  return JsonAnswer(status, nlohmann::json{{"error", reason}}.dump(), close, extraHeaders);
}

}  // namespace server
