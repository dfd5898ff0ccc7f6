#pragma once
// The proxies whose X-Forwarded-For the server believes. Behind a proxy every
// connection comes from the proxy's address, so limits kept per client
// address need the address the proxy saw; a header from any other peer is
// the client's own text and is ignored.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class TrustedProxies {
 public:
  /// None trusted: the client address is always the connection's peer.
  TrustedProxies() = default;

  /// Parses "ADDRESS[/BITS][,ADDRESS[/BITS]...]" (IPv4 or IPv6; a bare
  /// address is one host). Nothing, with `error` set, when an entry is not
  /// an address or its prefix is out of range.
  static std::optional<TrustedProxies> Parse(std::string_view list, std::string& error);

  bool Empty() const { return ranges_.empty(); }
  /// True when `address` (text as Asio prints it) lies in a trusted range.
  bool Contains(std::string_view address) const;

  /// The client's address for a request that came from `peer` carrying the
  /// X-Forwarded-For values `forwardedFor` (each header's value, in order).
  /// When the peer is trusted, the hops are walked from the nearest: the
  /// first one that is not itself a trusted proxy is the client (the ones
  /// before it are the client's own claims); when every hop is trusted, the
  /// farthest one. A hop that is not an address ends the walk at the hop
  /// that reported it. Otherwise the peer.
  std::string ClientAddress(const std::string& peer, const std::vector<std::string_view>& forwardedFor) const;

 private:
  struct Range {
    std::array<unsigned char, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
    int bits = 0;                           // of the 128
  };
  std::vector<Range> ranges_;
};

}  // namespace server
