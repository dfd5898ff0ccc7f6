#include "Exchange.h"

#include <cmath>
#include <strings.h>

namespace server {
namespace {

// Array returns a reference, so its empty result has to outlive the call.
const nlohmann::json kEmptyArray = nlohmann::json::array();

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

void Refuse(httplib::Response& res, int status, std::string_view reason) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", reason}}.dump(), "application/json");
}

void Answer(httplib::Response& res, const nlohmann::json& body) {
  res.status = 200;
  res.set_content(body.dump(), "application/json");
}

bool IsJsonObject(std::string_view contentType, const nlohmann::json& body, int& status, std::string& reason) {
  if (!StartsWithNoCase(contentType, "application/json")) {
    status = 415, reason = "the body must be application/json";
    return false;
  }
  if (body.is_discarded() || !body.is_object()) {
    status = 400, reason = "the body is not a JSON object";
    return false;
  }
  return true;
}

std::optional<nlohmann::json> ReadObject(const httplib::Request& req, httplib::Response& res) {
  std::string type = req.get_header_value("Content-Type");
  // The type first: a body of another type is not parsed at all.
  nlohmann::json body = StartsWithNoCase(type, "application/json") ? nlohmann::json::parse(req.body, nullptr, false)
                                                                   : nlohmann::json();
  int status = 0;
  std::string reason;
  if (!IsJsonObject(type, body, status, reason)) {
    Refuse(res, status, reason);
    return std::nullopt;
  }
  return body;
}

std::string BearerTokenOf(std::string_view authorization) {
  return StartsWithNoCase(authorization, "Bearer ") ? std::string(authorization.substr(7)) : std::string();
}

std::string BearerToken(const httplib::Request& req) { return BearerTokenOf(req.get_header_value("Authorization")); }

const nlohmann::json* Fields::Member(const char* key) {
  if (!fault_.empty()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end()) {
    Fault(std::string("missing ") + key);
    return nullptr;
  }
  return &*it;
}

std::string Fields::Text(const char* key, bool (*valid)(std::string_view), const char* what) {
  const nlohmann::json* m = Member(key);
  if (!m) return {};
  if (!m->is_string() || !valid(m->get_ref<const std::string&>())) {
    Fault(std::string(key) + " must be " + what);
    return {};
  }
  return m->get<std::string>();
}

std::string Fields::OptionalText(const char* key, bool (*valid)(std::string_view), const char* what) {
  // A member set to null counts as present, so Text refuses it.
  return Has(key) ? Text(key, valid, what) : std::string();
}

int64_t Fields::Whole(const char* key, int64_t lo, int64_t hi) {
  const nlohmann::json* m = Member(key);
  if (!m) return 0;
  // Only integer literals count: 5.0 and 1e3 are floats to the parser.
  bool inRange = false;
  // Tested first because is_number_integer is true for unsigned values as well. The value is
  // compared with hi as unsigned before it is cast: 18446744073709551615 fails that test, where a
  // cast would have made it -1. A negative hi is ruled out beforehand, since as unsigned it would
  // be huge and admit nearly everything.
  if (m->is_number_unsigned()) {
    uint64_t v = m->get<uint64_t>();
    inRange = hi >= 0 && v <= static_cast<uint64_t>(hi) && static_cast<int64_t>(v) >= lo;
  } else if (m->is_number_integer()) {
    int64_t v = m->get<int64_t>();
    inRange = v >= lo && v <= hi;
  }
  if (!inRange) {
    Fault(std::string(key) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return 0;
  }
  return m->get<int64_t>();
}

std::optional<double> Fields::OptionalNumber(const char* key) {
  if (!Has(key)) return std::nullopt;
  const nlohmann::json* m = Member(key);
  if (!m) return std::nullopt;
  if (!m->is_number() || !std::isfinite(m->get<double>())) {
    Fault(std::string(key) + " must be a number");
    return std::nullopt;
  }
  return m->get<double>();
}

const nlohmann::json& Fields::Array(const char* key, size_t lo, size_t hi) {
  const nlohmann::json* m = Member(key);
  if (!m) return kEmptyArray;
  if (!m->is_array() || m->size() < lo || m->size() > hi) {
    Fault(std::string(key) + " must be a list of " + std::to_string(lo) + " to " + std::to_string(hi) + " items");
    return kEmptyArray;
  }
  return *m;
}

bool Fields::Refused(httplib::Response& res) const {
  if (fault_.empty()) return false;
  Refuse(res, 400, fault_);
  return true;
}

void Fields::Fault(std::string reason) {
  if (fault_.empty()) fault_ = std::move(reason);
}

}  // namespace server
