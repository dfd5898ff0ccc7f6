#pragma once
// Player ids, tokens and their hashes. Tokens are bearer secrets: the server
// keeps only their SHA-256 and compares hashes in constant time.
#include <string>
#include <string_view>

namespace server {

/// 128 bits from the system's secure random source as 32 lowercase hex
/// digits: new player ids and tokens. Throws std::runtime_error if the source fails.
std::string RandomHex128();

/// SHA-256 of `text` as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view text);

/// True when `token` hashes to `storedHash`; the comparison takes the same
/// time wherever the hashes differ.
bool TokenMatches(std::string_view token, std::string_view storedHash);

}  // namespace server
