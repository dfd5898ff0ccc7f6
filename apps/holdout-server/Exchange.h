#pragma once
// Reading a request and writing the answer, for the route handlers: a JSON
// body read into checked fields, and the one-line JSON answers.
#include <httplib.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace server {

/// Answers `status` with the one-line body {"error": reason}.
void Refuse(httplib::Response& res, int status, std::string_view reason);
/// Answers 200 with `body` as compact JSON.
void Answer(httplib::Response& res, const nlohmann::json& body);

/// The request body as a JSON object, or nothing after refusing the request
/// (415 when it is not declared as JSON, 400 when it is not a JSON object).
std::optional<nlohmann::json> ReadObject(const httplib::Request& req, httplib::Response& res);
/// The same check on a body the caller has parsed (`body` may be discarded):
/// true for a JSON object declared as JSON; otherwise false with the refusal's
/// status and reason set.
bool IsJsonObject(std::string_view contentType, const nlohmann::json& body, int& status, std::string& reason);

/// The token of an Authorization header's value "Bearer TOKEN"; empty otherwise.
std::string BearerTokenOf(std::string_view authorization);

/// The bearer token of the Authorization header; empty when there is none.
std::string BearerToken(const httplib::Request& req);

/// Takes members out of a JSON object, checking each; the first fault is kept
/// and later reads return empty values, so a handler reads every member and
/// then asks once whether to refuse.
class Fields {
 public:
  explicit Fields(const nlohmann::json& object) : object_(object) {}

  /// The string member `key` when present and accepted by `valid`.
  std::string Text(const char* key, bool (*valid)(std::string_view), const char* what);
  /// As Text, but an absent member gives an empty string without a fault.
  std::string OptionalText(const char* key, bool (*valid)(std::string_view), const char* what);
  /// The whole-number member `key` within [lo, hi].
  int64_t Whole(const char* key, int64_t lo, int64_t hi);
  /// The finite number member `key` if present.
  std::optional<double> OptionalNumber(const char* key);
  /// The array member `key` with `lo` to `hi` elements (an empty array on a fault).
  const nlohmann::json& Array(const char* key, size_t lo, size_t hi);
  bool Has(const char* key) const { return object_.contains(key); }

  /// Refuses with 400 and the first fault when there was one; true then.
  bool Refused(httplib::Response& res) const;
  /// Records a fault found by the caller (the first one counts).
  void Fault(std::string reason);
  /// The first fault; empty while every read was accepted.
  const std::string& FirstFault() const { return fault_; }

 private:
  const nlohmann::json* Member(const char* key);
  const nlohmann::json& object_;
  std::string fault_;
};

}  // namespace server
