#include "TrustedProxies.h"

#include <boost/asio/ip/address.hpp>
#include <charconv>

namespace server {
namespace {

namespace ip = boost::asio::ip;

std::string_view Trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The address as Asio prints it, IPv4-mapped IPv6 as plain IPv4 (one client,
// one rate-limit key, however a proxy wrote it).
std::optional<std::string> Canonical(std::string_view text) {
  boost::system::error_code ec;
  ip::address address = ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, address.to_v6()).to_string();
  return address.to_string();
}

// The address as 16 bytes (IPv4 mapped into IPv6), and whether it was IPv4.
std::optional<std::pair<std::array<unsigned char, 16>, bool>> Bytes(std::string_view text) {
  boost::system::error_code ec;
  ip::address address = ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  if (address.is_v4()) return std::pair{ip::make_address_v6(ip::v4_mapped, address.to_v4()).to_bytes(), true};
  ip::address_v6 v6 = address.to_v6();
  return std::pair{v6.to_bytes(), v6.is_v4_mapped()};
}

}  // namespace

std::optional<TrustedProxies> TrustedProxies::Parse(std::string_view list, std::string& error) {
  TrustedProxies proxies;
  size_t at = 0;
  do {
    size_t comma = list.find(',', at);
    std::string_view entry = Trimmed(list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    at = comma == std::string_view::npos ? list.size() + 1 : comma + 1;
    size_t slash = entry.find('/');
    auto bytes = Bytes(entry.substr(0, slash));
    if (!bytes) {
      error = "'" + std::string(entry) + "' is not an address";
      return std::nullopt;
    }
    Range range{bytes->first, 128};
    if (slash != std::string_view::npos) {
      std::string_view bits = entry.substr(slash + 1);
      int prefix = -1, most = bytes->second ? 32 : 128;
      auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
      if (ec != std::errc() || end != bits.data() + bits.size() || prefix < 0 || prefix > most) {
        error = "'" + std::string(entry) + "' has a prefix out of 0 to " + std::to_string(most);
        return std::nullopt;
      }
      range.bits = bytes->second ? 96 + prefix : prefix;
    }
    proxies.ranges_.push_back(range);
  } while (at <= list.size());
  return proxies;
}

bool TrustedProxies::Contains(std::string_view address) const {
  if (ranges_.empty()) return false;
  auto bytes = Bytes(address);
  if (!bytes) return false;
  for (const Range& r : ranges_) {
    int whole = r.bits / 8, rest = r.bits % 8;
    bool match = std::equal(r.bytes.begin(), r.bytes.begin() + whole, bytes->first.begin());
    if (match && rest) {
      unsigned mask = (0xffu << (8 - rest)) & 0xffu;
      match = (r.bytes[whole] & mask) == (bytes->first[whole] & mask);
    }
    if (match) return true;
  }
  return false;
}

std::string TrustedProxies::ClientAddress(const std::string& peer,
                                          const std::vector<std::string_view>& forwardedFor) const {
  if (!Contains(peer)) return peer;
  // The hops, farthest first, as the proxies appended them.
  std::vector<std::string_view> hops;
  for (std::string_view value : forwardedFor)
    for (size_t at = 0; at <= value.size();) {
      size_t comma = value.find(',', at);
      if (comma == std::string_view::npos) comma = value.size();
      hops.push_back(Trimmed(value.substr(at, comma - at)));
      at = comma + 1;
    }
  std::string client = peer;
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    std::optional<std::string> address = Canonical(*hop);
    if (!address) break;
    client = std::move(*address);
    if (!Contains(client)) break;
  }
  return client;
}

}  // namespace server
