#pragma once
// The services server's routes as typed calls over the HTTP worker. Every
// answer is checked before use: no answer, a timeout, a 5xx, a 408 or 429
// (the server is busy or rate-limiting), or a body that is not what the route
// promises is logged (tag "[Services] - ") and reported as Unreachable; the caller's state is never touched by a bad answer. Tokens are
// never logged.
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/net/HttpWorker.h"

namespace sdk {

struct Credentials {
  std::string playerId;
  std::string token;
};

struct BoardRow {
  int64_t rank = 0;
  std::string playerId;
  std::string name;
  int64_t score = 0;
  std::string date;
};

struct Standing {
  int64_t best = 0;  ///< the player's best on the board
  int64_t rank = 0;
};

struct ClientEvent {
  std::string id;
  std::optional<double> value;
  std::string time;  ///< ISO-8601 UTC
};

/// One batch of events as the outbox keeps it: the batch id stays the same on
/// every retry, so the server stores the batch once.
struct ClientEventBatch {
  std::string sessionId;
  std::string batchId;
  std::vector<ClientEvent> events;
};
nlohmann::json ToJson(const ClientEventBatch& batch);
/// The batch in `json`, or nothing when it is not one (a damaged outbox row).
std::optional<ClientEventBatch> EventBatchFrom(const nlohmann::json& json);

enum class Outcome {
  Done,          ///< the server answered as the route promises
  Refused,       ///< a 4xx other than 401, 408 and 429: sending the same again cannot help
  Unauthorised,  ///< 401: the credentials are not (or no longer) valid
  Unreachable,   ///< no usable answer, a 408, a 429 or a 5xx: try again later
};

template <class T>
struct Reply {
  Outcome outcome = Outcome::Unreachable;
  std::optional<T> value;  ///< set exactly when outcome is Done
  /// How long the server asked the client to wait before trying again
  /// (its Retry-After, in seconds); 0 when it did not say.
  long retryAfterSeconds = 0;
};

class ServicesClient {
 public:
  template <class T>
  using Callback = std::function<void(const Reply<T>&)>;

  /// `baseUrl` is the server's address, e.g. "http://127.0.0.1:8750".
  ServicesClient(std::string baseUrl, HttpWorker& worker);

  // Each call queues one request and returns true; its callback runs later in
  // the worker's Pump(). False (and no callback) when the worker's queue is full.
  // Main thread only.

  /// New player when `returning` is empty; otherwise signs that player in again.
  bool SignIn(const std::string& name, const std::optional<Credentials>& returning, Callback<Credentials> done);
  bool ReportScore(const Credentials& who, const std::string& board, int64_t score, Callback<Standing> done);
  bool FetchTop(const std::string& board, int n, Callback<std::vector<BoardRow>> done);
  bool FetchRank(const std::string& board, const std::string& playerId, Callback<Standing> done);
  /// Reply value: how many events the server accepted (0 for a batch it already had).
  bool SendEvents(const Credentials& who, const ClientEventBatch& batch, Callback<int64_t> done);
  /// Asks the server to delete the player `who` (scores, events, token).
  /// Reply value: true. A 401 means the server does not know that token.
  bool DeletePlayer(const Credentials& who, Callback<bool> done);
  /// Reply value: the records, key -> record as JSON text.
  bool FetchConfig(Callback<std::map<std::string, std::string>> done);

  const std::string& BaseUrl() const { return baseUrl_; }

 private:
  /// Sends one request; `read` turns a 200 body into the value (nothing when
  /// the body is not what the route promises).
  template <class T>
  bool Exchange(HttpRequest request, std::function<std::optional<T>(const nlohmann::json&)> read, Callback<T> done);

  std::string baseUrl_;
  HttpWorker& worker_;
};

}  // namespace sdk
