#pragma once
// What the routes accept in each field, and the server's clock in the form
// the protocol uses. Every check is total: any text in, a yes or no out.
#include <string>
#include <string_view>

namespace server {

/// Highest score a report may carry.
constexpr long long kMaxScore = 1'000'000'000;
/// Most events one batch may carry.
constexpr size_t kMaxEventsPerBatch = 500;
/// Largest request body, in bytes (larger ones get 413).
constexpr size_t kMaxBodyBytes = 65536;

/// 32 lowercase hex digits: the form of player ids and tokens the server makes.
bool IsHex128(std::string_view text);
/// 1 to 64 characters of [A-Za-z0-9_.-]: board, session, event and batch ids.
bool IsPlainId(std::string_view text);
/// 1 to 32 characters (code points) of well-formed UTF-8 with no control
/// characters, no direction marks or overrides, no line or paragraph
/// separator, and not only spaces and invisible characters.
bool IsDisplayName(std::string_view text);
/// "YYYY-MM-DDTHH:MM:SS" with optional fractional seconds and a closing "Z",
/// every part in range (the day within its month, leap years counted).
bool IsUtcTime(std::string_view text);

/// The current time as "YYYY-MM-DDTHH:MM:SSZ" (UTC).
std::string UtcNow();

}  // namespace server
