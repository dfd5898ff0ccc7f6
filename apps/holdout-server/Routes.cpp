#include "Routes.h"

#include <charconv>
#include <cstdio>

#include "Checks.h"
#include "Exchange.h"
#include "Tokens.h"

namespace server {
namespace {

using httplib::Request;
using httplib::Response;
using Handler = void (*)(Api&, const Request&, Response&);

// Only the length is checked, so a token of the wrong form reaches TokenMatches and ends as 401,
// not 400.
bool IsTokenText(std::string_view text) { return !text.empty() && text.size() <= 256; }

/// Empty when the bearer token belongs to `playerId`; otherwise why not (401).
const char* Unauthorised(Api& api, const std::string& token, const std::string& playerId) {
  if (token.empty()) return "missing bearer token";
  std::optional<std::string> hash = api.store.TokenHash(playerId);
  if (!hash || !TokenMatches(token, *hash)) return "unknown player or wrong token";
  return nullptr;
}

/// True when the bearer token belongs to `playerId`; otherwise refuses with 401.
bool Authorised(Api& api, const Request& req, const std::string& playerId, Response& res) {
  if (const char* why = Unauthorised(api, BearerToken(req), playerId)) {
    Refuse(res, 401, why);
    return false;
  }
  return true;
}

/// The board id captured from the path, or empty after refusing with 400.
std::string BoardOf(const Request& req, Response& res) {
  std::string board = req.matches.size() > 1 ? req.matches[1].str() : std::string();
  if (IsPlainId(board)) return board;
  Refuse(res, 400, "board must be 1 to 64 characters of A-Z a-z 0-9 _ . -");
  return {};
}

void SignIn(Api& api, const Request& req, Response& res) {
  std::optional<nlohmann::json> body = ReadObject(req, res);
  if (!body) return;
  Fields f(*body);
  std::string name = f.Text("name", IsDisplayName, "a display name of 1 to 32 characters");
  // Either member is enough to count as returning, so a playerId sent without its token is refused
  // with 400 instead of creating a second player.
  bool returning = f.Has("playerId") || f.Has("token");
  std::string id = returning ? f.Text("playerId", IsHex128, "a player id") : std::string();
  std::string token = returning ? f.Text("token", IsTokenText, "a token") : std::string();
  if (f.Refused(res)) return;
  if (returning) {
    std::optional<PlayerRecord> player = api.store.FindPlayer(id);
    if (!player || !TokenMatches(token, player->tokenHash)) return Refuse(res, 401, "unknown player or wrong token");
    if (player->name != name) api.store.RenamePlayer(id, name);
    return Answer(res, {{"playerId", id}, {"token", token}});
  }
  // The store is given Sha256Hex of the token, not the token, so the client has to keep the one in
  // this answer.
  token = RandomHex128();
  PlayerRecord player{RandomHex128(), name, Sha256Hex(token)};
  api.store.AddPlayer(player);
  Answer(res, {{"playerId", player.id}, {"token", token}});
}

void ReportScore(Api& api, const Request& req, Response& res) {
  std::string type = req.get_header_value("Content-Type");
  CheckedReport report = CheckScoreReport(api, type, req.get_header_value("Authorization"),
                                          nlohmann::json::parse(req.body, nullptr, false));
  if (report.status != 200) return Refuse(res, report.status, report.reason);
  ScoreResult result = api.store.ReportScore(report.board, report.playerId, report.score, UtcNow());
  res.status = 200;
  res.set_content(ScoreAnswer(result), "application/json");
}

void TopOfBoard(Api& api, const Request& req, Response& res) {
  std::string board = BoardOf(req, res);
  if (board.empty()) return;
  int n = 10;
  if (req.has_param("n")) {
    std::string text = req.get_param_value("n");
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The number must use up the whole text, so "10x", "+5" and an empty n are refused. The lower
    // bound matters to the Redis store, which asks for places 0 to n - 1: with n = 0 that end
    // would be -1, meaning the whole board.
    if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > 100)
      return Refuse(res, 400, "n must be a whole number from 1 to 100");
  }
  nlohmann::json entries = nlohmann::json::array();
  for (const BoardEntry& e : api.store.Top(board, n))
    entries.push_back({{"rank", e.rank}, {"playerId", e.playerId}, {"name", e.name}, {"score", e.score}, {"date", e.date}});
  Answer(res, {{"entries", entries}});
}

void RankOnBoard(Api& api, const Request& req, Response& res) {
  std::string board = BoardOf(req, res);
  if (board.empty()) return;
  std::string player = req.get_param_value("playerId");
  if (!IsHex128(player)) return Refuse(res, 400, "playerId must be a player id");
  std::optional<BoardEntry> entry = api.store.Rank(board, player);
  if (!entry) return Refuse(res, 404, "no score for that player on that board");
  Answer(res, {{"rank", entry->rank}, {"score", entry->score}});
}

void AddEvents(Api& api, const Request& req, Response& res) {
  std::optional<nlohmann::json> body = ReadObject(req, res);
  if (!body) return;
  Fields f(*body);
  EventBatch batch;
  batch.playerId = f.Text("playerId", IsHex128, "a player id");
  batch.sessionId = f.Text("sessionId", IsPlainId, "1 to 64 characters of A-Z a-z 0-9 _ . -");
  batch.batchId = f.OptionalText("batchId", IsPlainId, "1 to 64 characters of A-Z a-z 0-9 _ . -");
  const nlohmann::json& events = f.Array("events", 1, kMaxEventsPerBatch);
  for (size_t i = 0; i < events.size() && f.FirstFault().empty(); ++i) {
    if (!events[i].is_object()) {
      f.Fault("events[" + std::to_string(i) + "] must be an object");
      break;
    }
    Fields e(events[i]);
    // Braces evaluate their items left to right, so id is checked before value and time. If the
    // third event lacks its time, the answer says "events[2]: missing time".
    AnalyticsEvent event{e.Text("id", IsPlainId, "an event id of 1 to 64 characters of A-Z a-z 0-9 _ . -"),
                         e.OptionalNumber("value"), e.Text("time", IsUtcTime, "an ISO-8601 UTC time")};
    if (!e.FirstFault().empty()) f.Fault("events[" + std::to_string(i) + "]: " + e.FirstFault());
    batch.events.push_back(std::move(event));
  }
  if (f.Refused(res) || !Authorised(api, req, batch.playerId, res)) return;
  bool stored = api.store.AddEvents(batch);
  // A repeated batch still gets 200, with accepted 0 and duplicate true, so a client that resends
  // after a lost answer can stop.
  nlohmann::json answer = {{"accepted", stored ? batch.events.size() : 0}};
  if (!stored) answer["duplicate"] = true;
  Answer(res, answer);
}

// The player of the bearer token (named by ?playerId=) with its scores,
// events and token; the token opens nothing afterwards.
void DeletePlayer(Api& api, const Request& req, Response& res) {
  if (BearerToken(req).empty()) return Refuse(res, 401, "missing bearer token");
  std::string player = req.get_param_value("playerId");
  if (!IsHex128(player)) return Refuse(res, 400, "playerId must be a player id");
  if (!Authorised(api, req, player, res)) return;
  api.store.DeletePlayer(player);
  Answer(res, {{"deleted", true}});
}

void Config(Api& api, const Request&, Response& res) { Answer(res, {{"records", api.config}}); }

void Health(Api&, const Request&, Response& res) { Answer(res, {{"ok", true}}); }

/// `handler` with every fault answered as one line of JSON and logged.
httplib::Server::Handler Guarded(Api& api, Handler handler) {
  return [&api, handler](const Request& req, Response& res) {
    try {
      handler(api, req, res);
    } catch (const StoreError& e) {
      std::fprintf(stderr, "holdout-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
      Refuse(res, 503, "storage unavailable");
      res.set_header("Retry-After", "1");  // a Redis failover takes seconds; clients back off from here
    } catch (const std::exception& e) {
      std::fprintf(stderr, "holdout-server: %s %s: %s\n", req.method.c_str(), req.path.c_str(), e.what());
      Refuse(res, 500, "internal error");
    }
  };
}

}  // namespace

CheckedReport CheckScoreReport(Api& api, std::string_view contentType, std::string_view authorization,
                               const nlohmann::json& body) {
  CheckedReport report;
  if (!IsJsonObject(contentType, body, report.status, report.reason)) return report;
  Fields f(body);
  report.playerId = f.Text("playerId", IsHex128, "a player id");
  report.board = f.Text("leaderboard", IsPlainId, "1 to 64 characters of A-Z a-z 0-9 _ . -");
  report.score = f.Whole("score", 0, kMaxScore);
  if (!f.FirstFault().empty()) {
    report.status = 400, report.reason = f.FirstFault();
  } else if (const char* why = Unauthorised(api, BearerTokenOf(authorization), report.playerId)) {
    report.status = 401, report.reason = why;
  }
  return report;
}

std::string ScoreAnswer(const ScoreResult& result) {
  return nlohmann::json{{"best", result.best}, {"rank", result.rank}}.dump();
}

void RegisterRoutes(httplib::Server& http, Api& api) {
  http.Post("/v1/signin", Guarded(api, SignIn));
  http.Post("/v1/scores", Guarded(api, ReportScore));
  http.Get(R"(/v1/leaderboards/([^/]*)/top)", Guarded(api, TopOfBoard));
  http.Get(R"(/v1/leaderboards/([^/]*)/rank)", Guarded(api, RankOnBoard));
  http.Post("/v1/events", Guarded(api, AddEvents));
  http.Delete("/v1/players/me", Guarded(api, DeletePlayer));
  http.Get("/v1/config", Guarded(api, Config));
  http.Get("/v1/health", Guarded(api, Health));
}

}  // namespace server
