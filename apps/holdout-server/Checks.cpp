#include "Checks.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace server {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number in text[at, at + digits), or -1 when some character is not a digit.
int Number(std::string_view text, size_t at, size_t digits) {
  int value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (i >= text.size() || !IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}


int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

constexpr char32_t kBadCodePoint = 0xffffffff;

// Decodes the UTF-8 sequence at text[at] and moves past it; kBadCodePoint for
// a malformed, overlong or surrogate sequence.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return at = text.size(), kBadCodePoint;
  char32_t c = length == 1 ? lead : lead & (0x7f >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return at = text.size(), kBadCodePoint;
    c = (c << 6) | (byte(at + i) & 0x3f);
  }
  at += length;
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return kBadCodePoint;
  return c;
}

// C0 and C1 control characters and DEL.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

// Marks and embeddings that change the direction text is shown in: a name
// holding one could show another player's text reversed around it.
bool IsDirectionControl(char32_t c) {
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Characters that show as nothing or as empty space: a name of only these
// reads as no name on the board.
bool IsBlank(char32_t c) {
  return c == ' ' || c == 0x00a0 || c == 0x00ad || c == 0x034f || c == 0x115f || c == 0x1160 || c == 0x1680 ||
         c == 0x180e || (c >= 0x2000 && c <= 0x200d) || c == 0x202f || c == 0x205f || (c >= 0x2060 && c <= 0x2064) ||
         c == 0x3000 || c == 0x3164 || c == 0xfeff || c == 0xffa0;
}

}  // namespace

bool IsHex128(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!IsDigit(c) && !(c >= 'a' && c <= 'f')) return false;
  return true;
}

bool IsPlainId(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text)
    if (!IsDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '_' && c != '.' && c != '-')
      return false;
  return true;
}

bool IsDisplayName(std::string_view text) {
  size_t codePoints = 0, at = 0;
  bool blank = true;
  while (at < text.size()) {
    char32_t c = NextCodePoint(text, at);
    if (c == kBadCodePoint || IsControl(c) || IsDirectionControl(c) || c == 0x2028 || c == 0x2029) return false;
    ++codePoints;
    if (!IsBlank(c)) blank = false;
  }
  return codePoints >= 1 && codePoints <= 32 && !blank;
}

bool IsUtcTime(std::string_view t) {
  if (t.size() < 20 || t.size() > 30 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t.back() != 'Z')
    return false;
  int year = Number(t, 0, 4), month = Number(t, 5, 2), day = Number(t, 8, 2);
  int hour = Number(t, 11, 2), minute = Number(t, 14, 2), second = Number(t, 17, 2);
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month) || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60)
    return false;
  if (t.size() == 20) return true;
  // Fractional seconds: a dot and at least one digit before the Z.
  if (t[19] != '.' || t.size() < 22) return false;
  for (size_t i = 20; i + 1 < t.size(); ++i)
    if (!IsDigit(t[i])) return false;
  return true;
}

std::string UtcNow() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace server
