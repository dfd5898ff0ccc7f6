/*
 * Makes random ids and SHA-256 digests with OpenSSL and writes both as lowercase hex, so a stored
 * hash can be compared as text with a newly computed one. A failed OpenSSL call becomes an
 * exception, so callers do not receive a buffer that was never filled.
 */
#include "Tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace server {
namespace {

std::string Hex(const unsigned char* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  // The high four bits come first: byte 0x3f becomes "3f".
  for (size_t i = 0; i < count; ++i) out += kDigits[bytes[i] >> 4], out += kDigits[bytes[i] & 15];
  return out;
}

}  // namespace

std::string RandomHex128() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("the secure random source failed");
  return Hex(bytes.data(), bytes.size());
}

std::string Sha256Hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return Hex(digest.data(), length);
}

bool TokenMatches(std::string_view token, std::string_view storedHash) {
  std::string hash = Sha256Hex(token);
  // CRYPTO_memcmp reads hash.size() bytes, 64 here, from both sides, so the sizes must be compared
  // first; a shorter stored hash would be read past its end.
  return storedHash.size() == hash.size() && CRYPTO_memcmp(hash.data(), storedHash.data(), hash.size()) == 0;
}

}  // namespace server
