#pragma once
// The checks on a request's framing that the transport makes before a
// request reaches the routes, and the answers it makes itself.
#include <boost/beast/http.hpp>
#include <optional>
#include <string>

namespace server {

/// Largest request line plus headers, in bytes (larger ones get 431).
constexpr size_t kMaxHeaderBytes = 8192;

struct Refusal {
  int status;
  std::string reason;
};

/// The answer owed for a read that failed with `ec`: a status and reason for
/// a request the parser refused, nothing when the connection closed, was
/// reset or timed out (there is nobody to answer).
std::optional<Refusal> RefusalFor(const boost::beast::error_code& ec);

/// A refusal (400) for framing that two readers could take differently:
/// more than one Content-Length, a Content-Length that is not a plain
/// number, any transfer coding but a lone "chunked" (or one on HTTP/1.0),
/// a version other than 1.0 and 1.1, or a header value holding CR or LF.
std::optional<Refusal> FramingFault(const boost::beast::http::request_header<>& header);

/// True when the client waits for "100 Continue" before sending the body.
bool WantsContinue(const boost::beast::http::request_header<>& header);

/// The request as the router reads it: HTTP/1.1, the body framed by one
/// Content-Length, without the headers that only concern the connection.
std::string RouterRequest(const boost::beast::http::request<boost::beast::http::string_body>& request);

/// The bytes of an answer with the JSON `body`: the status, "Connection:
/// close" when `close`, and `extraHeaders` (whole lines).
std::string JsonAnswer(int status, const std::string& body, bool close, const std::string& extraHeaders = "");

/// The bytes of a refusal answer: the status, the one-line JSON body
/// {"error": reason}, "Connection: close" when `close`, and `extraHeaders`
/// (whole lines).
std::string RefusalAnswer(int status, const std::string& reason, bool close, const std::string& extraHeaders = "");

}  // namespace server
