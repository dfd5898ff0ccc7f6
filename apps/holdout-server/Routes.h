#pragma once
// The protocol's routes, one small handler each (see /v1 in the protocol
// notes). Each handler checks the whole request before touching the store.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string_view>

#include "ConfigRecords.h"
#include "ServicesStore.h"

namespace server {

/// What the handlers work on; outlives the server it is registered on.
struct Api {
  ServicesStore& store;
  ConfigRecords config;
};

/// A score report (POST /v1/scores) checked as its route checks it, for a
/// transport that answers it without the router: status 200 with the
/// report's fields, or the refusal's status and reason.
struct CheckedReport {
  int status = 200;
  std::string reason;
  std::string board, playerId;
  int64_t score = 0;
};
/// `body` is the request body as parsed (may be discarded). Reads the
/// player's token hash from the store, so it may throw StoreError.
CheckedReport CheckScoreReport(Api& api, std::string_view contentType, std::string_view authorization,
                               const nlohmann::json& body);
/// The body of the answer to an accepted report.
std::string ScoreAnswer(const ScoreResult& result);

/// Registers every route on `http`. A handler that meets a storage fault
/// answers 503, any other fault 500; both log one line to standard error.
void RegisterRoutes(httplib::Server& http, Api& api);

}  // namespace server
