/*
 * Turns the JSON library's exceptions into error strings, so a caller of ParseJson gets either a
 * value or a reason, and writes documents back as text.
 */
#include "engine/storage/Json.h"

namespace eng {

std::string json_detail::Describe(const std::exception& e) {
  std::string_view text = e.what();
  // The library starts each message with "[json.exception.<kind>.<id>] ".
  if (text.starts_with("[json.exception.")) {
    size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

JsonResult ParseJson(std::string_view text) {
  JsonResult result;
  try {
    result.value = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    // Its message repeats the line and column before the cause; keep the cause.
    std::string detail = json_detail::Describe(e);
    if (size_t colon = detail.find(": "); detail.starts_with("parse error") && colon != std::string::npos)
      detail.erase(0, colon + 2);
    result.error = "JSON parse error at byte " + std::to_string(e.byte) + ": " + detail;
  } catch (const std::exception& e) {
    result.error = "JSON parse error: " + json_detail::Describe(e);
  }
  return result;
}

std::string WriteJson(const nlohmann::json& json, bool pretty) {
  // An indent of -1 keeps everything on one line. The library's default error handler would throw
  // on invalid UTF-8.
  return json.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace eng
