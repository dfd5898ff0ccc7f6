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
  // The JSON parser has already refused bad UTF-8, so counting the bytes that
  // do not continue a sequence counts the code points.
  size_t codePoints = 0;
  bool blank = true;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return false;
    if ((c & 0xc0) != 0x80) ++codePoints;
    if (c != ' ') blank = false;
  }
  return codePoints >= 1 && codePoints <= 32 && !blank;
}

bool IsUtcTime(std::string_view t) {
  if (t.size() < 20 || t.size() > 30 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t.back() != 'Z')
    return false;
  int year = Number(t, 0, 4), month = Number(t, 5, 2), day = Number(t, 8, 2);
  int hour = Number(t, 11, 2), minute = Number(t, 14, 2), second = Number(t, 17, 2);
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60)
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
