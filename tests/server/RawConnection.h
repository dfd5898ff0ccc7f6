#pragma once
// A client that writes exact bytes on one loopback connection and reads
// answers back, for the tests of framing, limits and slow clients. Every
// read waits a bounded time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace server_tests {

struct RawAnswer {
  int status = 0;  ///< 0 when no whole answer came
  std::string head, body;
  nlohmann::json json;  ///< the body parsed (discarded when not JSON)
  /// The value of header `name` (as written, case matters), or empty.
  std::string Header(const std::string& name) const {
    size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    at += name.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
  }
};

class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~RawConnection() { Close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  /// Writes all of `bytes`; false when the server has closed the connection.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  /// Reads one answer framed by its Content-Length, waiting up to `seconds`.
  RawAnswer ReadAnswer(double seconds = 5) {
    RawAnswer a;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!Fill(deadline)) return a;
    a.head = pending_.substr(0, end + 2);
    std::string length = a.Header("Content-Length");
    size_t bodyBytes = length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10);
    while (pending_.size() < end + 4 + bodyBytes)
      if (!Fill(deadline)) return a;
    a.body = pending_.substr(end + 4, bodyBytes);
    pending_.erase(0, end + 4 + bodyBytes);
    if (a.head.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(a.head.c_str() + 9);
    a.json = nlohmann::json::parse(a.body, nullptr, false);
    return a;
  }

  /// True when the server closes the connection within `seconds` without
  /// sending anything more (what it did send is left in `extra`).
  bool ClosesWithin(double seconds) {
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Fill(deadline)) {
    }
    return closed_ && pending_.empty();
  }
  bool ClosedByServer() const { return closed_; }
  const std::string& Unread() const { return pending_; }

 private:
  using Clock = std::chrono::steady_clock;
  // Reads what arrives before `deadline`; false on a close, a reset or the deadline.
  bool Fill(Clock::time_point deadline) {
    if (fd_ < 0 || closed_) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char chunk[16384];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    pending_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false, closed_ = false;
  std::string pending_;
};

/// A request's bytes: `extra` header lines (each ending "\r\n") after Host.
inline std::string RawRequest(const std::string& method, const std::string& path, const std::string& extra = "",
                              const std::string& body = "") {
  return method + " " + path + " HTTP/1.1\r\nHost: services\r\n" + extra + "\r\n" + body;
}

/// `body` in chunks of `chunk` bytes, ended by the last chunk.
inline std::string Chunked(const std::string& body, size_t chunk) {
  std::string out;
  for (size_t at = 0; at < body.size(); at += chunk) {
    std::string part = body.substr(at, chunk);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    out += size + part + "\r\n";
  }
  return out + "0\r\n\r\n";
}

}  // namespace server_tests
