#include "sdk/net/ServicesClient.h"

#include <cctype>
#include <cstdio>

#include "engine/core/Log.h"

namespace sdk {
namespace {

using nlohmann::json;

// contains() is false for anything but an object, so these two tests also turn away arrays,
// numbers and null without a separate check.
bool IsText(const json& j, const char* key) { return j.contains(key) && j[key].is_string(); }
// A number written as 12 passes; 12.0 is parsed as a floating-point value and does not.
bool IsWhole(const json& j, const char* key) { return j.contains(key) && j[key].is_number_integer(); }

/// `text` with every character outside [A-Za-z0-9_.-] percent-encoded.
std::string Encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '_' || c == '.' || c == '-') {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two digits and the closing zero. Works byte by byte: a space
      // becomes %20, a slash %2F and é in UTF-8 %C3%A9. The unsigned loop variable keeps bytes
      // above 7F at two digits.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Names and ids come from outside: text that is not UTF-8 is sent with
// replacement characters instead of failing the request.
std::string Dump(const json& body) { return body.dump(-1, ' ', false, json::error_handler_t::replace); }

Outcome OutcomeOf(long status) {
  if (status == 401) return Outcome::Unauthorised;
  // A timed-out request and a rate limit are about now, not about the request.
  if (status == 408 || status == 429) return Outcome::Unreachable;
  if (status >= 400 && status < 500) return Outcome::Refused;
  return Outcome::Unreachable;
}

// The score's key differs by route: "best" after a report, "score" for a rank query.
std::optional<Standing> ReadStanding(const json& j, const char* bestKey) {
  if (!IsWhole(j, bestKey) || !IsWhole(j, "rank")) return std::nullopt;
  return Standing{j[bestKey].get<int64_t>(), j["rank"].get<int64_t>()};
}

}  // namespace

json ToJson(const ClientEventBatch& batch) {
  json events = json::array();
  for (const ClientEvent& e : batch.events) {
    json event = {{"id", e.id}, {"time", e.time}};
    // An event without a value has no "value" key at all. EventBatchFrom relies on this: it reads
    // a missing key as no value but rejects the batch if the key holds null.
    if (e.value) event["value"] = *e.value;
    events.push_back(event);
  }
  return {{"sessionId", batch.sessionId}, {"batchId", batch.batchId}, {"events", events}};
}

std::optional<ClientEventBatch> EventBatchFrom(const json& j) {
  if (!j.is_object() || !IsText(j, "sessionId") || !IsText(j, "batchId") || !j.contains("events") ||
      !j["events"].is_array())
    return std::nullopt;
  ClientEventBatch batch{j["sessionId"], j["batchId"], {}};
  for (const json& e : j["events"]) {
    // All or nothing: one malformed event rejects the batch, while unknown extra keys are ignored.
    if (!e.is_object() || !IsText(e, "id") || !IsText(e, "time")) return std::nullopt;
    ClientEvent event{e["id"], std::nullopt, e["time"]};
    if (e.contains("value")) {
      if (!e["value"].is_number()) return std::nullopt;
      // Whole numbers are accepted as well: 3 becomes 3.0.
      event.value = e["value"].get<double>();
    }
    batch.events.push_back(std::move(event));
  }
  return batch;
}

// Trailing slashes are dropped because each route is appended with its own leading slash.
ServicesClient::ServicesClient(std::string baseUrl, HttpWorker& worker) : baseUrl_(std::move(baseUrl)), worker_(worker) {
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

template <class T>
bool ServicesClient::Exchange(HttpRequest request, std::function<std::optional<T>(const json&)> read, Callback<T> done) {
  std::string route = request.method + " " + request.url.substr(baseUrl_.size());
  route = route.substr(0, route.find('?'));
  return worker_.Submit(std::move(request), [route, read = std::move(read), done = std::move(done)](
                                                const HttpResponse& response) {
    Reply<T> reply;
    if (response.status == 200) {
      json body = json::parse(response.body, nullptr, false);
      if (!body.is_discarded()) reply.value = read(body);
      if (reply.value) {
        reply.outcome = Outcome::Done;
      } else {
        eng::Log::Warning("[Services] - " + route + ": unreadable answer");
      }
    } else {
      reply.outcome = OutcomeOf(response.status);
      reply.retryAfterSeconds = response.retryAfterSeconds;
      std::string why = response.status == 0 ? response.error : "status " + std::to_string(response.status);
      eng::Log::Warning("[Services] - " + route + " failed: " + why);
    }
    if (done) done(reply);
  });
}

bool ServicesClient::SignIn(const std::string& name, const std::optional<Credentials>& returning,
                            Callback<Credentials> done) {
  json body = {{"name", name}};
  // The comma puts both assignments under the `if`, so id and token are sent together or not at
  // all. The token travels in the body here, not as a bearer header.
  if (returning) body["playerId"] = returning->playerId, body["token"] = returning->token;
  return Exchange<Credentials>({"POST", baseUrl_ + "/v1/signin", Dump(body), ""},
                               [](const json& j) -> std::optional<Credentials> {
                                 if (!IsText(j, "playerId") || !IsText(j, "token")) return std::nullopt;
                                 return Credentials{j["playerId"], j["token"]};
                               },
                               std::move(done));
}

bool ServicesClient::ReportScore(const Credentials& who, const std::string& board, int64_t score,
                                 Callback<Standing> done) {
  json body = {{"playerId", who.playerId}, {"leaderboard", board}, {"score", score}};
  return Exchange<Standing>({"POST", baseUrl_ + "/v1/scores", Dump(body), who.token},
                            [](const json& j) { return ReadStanding(j, "best"); }, std::move(done));
}

bool ServicesClient::DeletePlayer(const Credentials& who, Callback<bool> done) {
  return Exchange<bool>({"DELETE", baseUrl_ + "/v1/players/me?playerId=" + Encode(who.playerId), "", who.token},
                        [](const json& j) -> std::optional<bool> {
                          if (!j.contains("deleted") || j["deleted"] != true) return std::nullopt;
                          return true;
                        },
                        std::move(done));
}

bool ServicesClient::FetchTop(const std::string& board, int n, Callback<std::vector<BoardRow>> done) {
  // The board name is encoded so that a slash or question mark in it cannot change the route.
  std::string url = baseUrl_ + "/v1/leaderboards/" + Encode(board) + "/top?n=" + std::to_string(n);
  return Exchange<std::vector<BoardRow>>({"GET", url, "", ""},
                                         [](const json& j) -> std::optional<std::vector<BoardRow>> {
                                           if (!j.contains("entries") || !j["entries"].is_array()) return std::nullopt;
                                           std::vector<BoardRow> rows;
                                           for (const json& e : j["entries"]) {
                                             // One bad entry rejects the list, as leaving it out
                                             // would show a board with a gap. An empty list is a
                                             // valid answer.
                                             if (!IsWhole(e, "rank") || !IsText(e, "playerId") || !IsText(e, "name") ||
                                                 !IsWhole(e, "score") || !IsText(e, "date"))
                                               return std::nullopt;
                                             rows.push_back({e["rank"], e["playerId"], e["name"], e["score"], e["date"]});
                                           }
                                           return rows;
                                         },
                                         std::move(done));
}

bool ServicesClient::FetchRank(const std::string& board, const std::string& playerId, Callback<Standing> done) {
  std::string url = baseUrl_ + "/v1/leaderboards/" + Encode(board) + "/rank?playerId=" + Encode(playerId);
  return Exchange<Standing>({"GET", url, "", ""}, [](const json& j) { return ReadStanding(j, "score"); },
                            std::move(done));
}

bool ServicesClient::SendEvents(const Credentials& who, const ClientEventBatch& batch, Callback<int64_t> done) {
  json body = ToJson(batch);
  // The batch's own JSON does not name the player; the id is added from the credentials used for
  // this sending.
  body["playerId"] = who.playerId;
  return Exchange<int64_t>({"POST", baseUrl_ + "/v1/events", Dump(body), who.token},
                           [](const json& j) -> std::optional<int64_t> {
                             if (!IsWhole(j, "accepted")) return std::nullopt;
                             return j["accepted"].get<int64_t>();
                           },
                           std::move(done));
}

bool ServicesClient::FetchConfig(Callback<std::map<std::string, std::string>> done) {
  return Exchange<std::map<std::string, std::string>>(
      {"GET", baseUrl_ + "/v1/config", "", ""},
      [](const json& j) -> std::optional<std::map<std::string, std::string>> {
        if (!j.contains("records") || !j["records"].is_object()) return std::nullopt;
        std::map<std::string, std::string> records;
        for (const auto& [key, value] : j["records"].items()) {
          // Values must be strings: a single bare number or boolean makes the whole configuration
          // unreadable.
          if (!value.is_string()) return std::nullopt;
          records[key] = value.get<std::string>();
        }
        return records;
      },
      std::move(done));
}

}  // namespace sdk
