#pragma once
// Reading and writing plain records as JSON, without exceptions escaping:
// text from files is outside input and a bad file must only produce an error.
#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

struct JsonResult {
  /// The parsed document; empty when the text is not valid JSON.
  std::optional<nlohmann::json> value;
  /// Why parsing failed, e.g. "JSON parse error at byte 7: ..." where the byte,
  /// counted from 1, is where the parser stopped. Empty on success.
  std::string error;
};

/// Parses `text`. Never throws.
JsonResult ParseJson(std::string_view text);

/// `json` as text: compact, or indented by two spaces when `pretty`. Strings
/// that are not valid UTF-8 have their bad bytes replaced by U+FFFD. Never throws.
std::string WriteJson(const nlohmann::json& json, bool pretty = false);

namespace json_detail {
/// The message of a JSON library exception without its "[json.exception...]" tag.
std::string Describe(const std::exception& e);
}  // namespace json_detail

/// Parses `text` and converts it to `out` through T's from_json. On failure
/// returns false with `error` set and leaves `out` unchanged.
template <class T>
bool ReadRecord(std::string_view text, T& out, std::string& error) {
  JsonResult parsed = ParseJson(text);
  if (!parsed.value) {
    error = std::move(parsed.error);
    return false;
  }
  try {
    T record = parsed.value->template get<T>();
    out = std::move(record);
    return true;
  } catch (const std::exception& e) {
    error = "JSON record error: " + json_detail::Describe(e);
    return false;
  }
}

}  // namespace eng
