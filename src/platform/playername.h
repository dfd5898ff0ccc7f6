#pragma once
// The rules a leaderboard display name follows, the same as the services
// server's: 1 to 32 characters of UTF-8, no control characters (C0, C1), no
// direction marks, embeddings, overrides or isolates, no line or paragraph
// separator, and not only spaces and invisible characters. The name field,
// the settings and the online session all check names with these.
#include <string>
#include <string_view>

namespace holdout {

/// The name used until the player chooses one (never the operating system's user name).
inline constexpr const char* DEFAULT_PLAYER_NAME = "Player";
/// The longest name, in characters (code points).
inline constexpr size_t PLAYER_NAME_MAX_CHARS = 32;

/// A character the server refuses anywhere in a name.
constexpr bool PlayerNameRefuses(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

/// A character that shows as nothing or as empty space: a name of only these is refused.
constexpr bool PlayerNameBlank(char32_t c) {
  return c == ' ' || c == 0x00a0 || c == 0x00ad || c == 0x034f || c == 0x115f || c == 0x1160 || c == 0x1680 ||
         c == 0x180e || (c >= 0x2000 && c <= 0x200d) || c == 0x202f || c == 0x205f || (c >= 0x2060 && c <= 0x2064) ||
         c == 0x3000 || c == 0x3164 || c == 0xfeff || c == 0xffa0;
}

/// Decodes the UTF-8 character at `at` of `text`: its length in bytes and the
/// character, or length 0 for a broken sequence (overlong, surrogate, past the end).
struct Utf8Char {
  size_t length = 0;
  char32_t c = 0;
};
inline Utf8Char DecodeUtf8(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
  bool whole = length > 0 && at + length <= text.size();
  char32_t c = whole ? (length == 1 ? lead : lead & (0x7f >> length)) : 0;
  for (size_t i = 1; whole && i < length; ++i) {
    whole = (byte(at + i) & 0xc0) == 0x80;
    c = (c << 6) | (byte(at + i) & 0x3f);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  whole = whole && c >= kSmallest[length] && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff);
  return whole ? Utf8Char{length, c} : Utf8Char{};
}

/// `name` with broken UTF-8 sequences and refused characters dropped and cut
/// to PLAYER_NAME_MAX_CHARS; empty when nothing but blanks is left.
inline std::string CleanPlayerName(const std::string& name) {
  std::string kept;
  size_t chars = 0;
  bool blank = true;
  for (size_t at = 0; at < name.size() && chars < PLAYER_NAME_MAX_CHARS;) {
    const Utf8Char u = DecodeUtf8(name, at);
    if (u.length == 0) {  // a broken sequence: skip its first byte
      ++at;
      continue;
    }
    if (!PlayerNameRefuses(u.c)) {
      kept.append(name, at, u.length);
      ++chars;
      blank = blank && PlayerNameBlank(u.c);
    }
    at += u.length;
  }
  return blank ? std::string() : kept;
}
/// True when `name` is already a usable name as it is.
inline bool IsUsablePlayerName(const std::string& name) { return !name.empty() && CleanPlayerName(name) == name; }

}  // namespace holdout
