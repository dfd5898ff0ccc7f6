// The typed routes: good answers from the real routes, and a table of bad
// answers, each logged and reported without a value.
#include <atomic>

#include "net/NetFixture.h"
#include "sdk/leaderboard/ScoreDatabase.h"
#include "sdk/net/ServicesClient.h"

namespace net_tests {
namespace {

using sdk::Outcome;
using sdk::Reply;

// Drives ServicesClient through its typed calls and checks the Reply each one gives: an outcome,
// and a value when the answer could be used. Good answers come from the real routes on a
// LocalServer, bad ones from a ScriptedServer that goes through a table. The client sends through
// the fixture's worker, so nothing is delivered until Await pumps it. The last test needs no
// server and checks how saved event batches are read back.
class ServicesClientTest : public ::testing::Test {
 protected:
  // Turns a callback call into a plain return value. Callers name T themselves, as it cannot be
  // deduced from a lambda. A refused submission or a timeout is recorded as a failure and a
  // default Reply is returned, so the test goes on to its own checks.
  template <class T>
  Reply<T> Await(const std::function<bool(sdk::ServicesClient::Callback<T>)>& call) {
    std::optional<Reply<T>> got;
    EXPECT_TRUE(call([&](const Reply<T>& r) { got = r; }));
    EXPECT_TRUE(PumpUntil([&] { worker.Pump(); }, [&] { return got.has_value(); }));
    return got.value_or(Reply<T>{});
  }

  testing_support::TempFolder folder{"net-client"};
  sdk::HttpWorker worker;
};

TEST_F(ServicesClientTest, TheRoutesRoundTrip) {
  LocalServer local(folder.Path());
  local.Start();
  sdk::ServicesClient client(local.Url(), worker);
  // Without earlier credentials the server makes a new player.
  auto who = Await<sdk::Credentials>([&](auto done) { return client.SignIn("Ann", std::nullopt, done); });
  // Stops the test here on failure, because the calls below all use who.value.
  ASSERT_EQ(who.outcome, Outcome::Done);
  // Signing in with the earlier credentials keeps the player and changes the name, which is why
  // the board below shows Anna and not Ann.
  auto again = Await<sdk::Credentials>([&](auto done) { return client.SignIn("Anna", who.value, done); });
  EXPECT_EQ(again.value->playerId, who.value->playerId);

  auto standing = Await<sdk::Standing>([&](auto done) { return client.ReportScore(*who.value, "kills", 9, done); });
  EXPECT_EQ(standing.value->best, 9);
  EXPECT_EQ(standing.value->rank, 1);
  auto top = Await<std::vector<sdk::BoardRow>>([&](auto done) { return client.FetchTop("kills", 10, done); });
  ASSERT_EQ(top.value->size(), 1u);
  EXPECT_EQ(top.value->front().name, "Anna");
  EXPECT_EQ(top.value->front().score, 9);
  auto rank = Await<sdk::Standing>([&](auto done) { return client.FetchRank("kills", who.value->playerId, done); });
  EXPECT_EQ(rank.value->best, 9);

  // One event has no value and the other has 3.0, so both forms go over the wire; the server is
  // expected to accept 2.
  sdk::ClientEventBatch batch{"session", "batch-1", {{"game_start", std::nullopt, sdk::UtcNow()}, {"max_wave", 3.0, sdk::UtcNow()}}};
  auto accepted = Await<int64_t>([&](auto done) { return client.SendEvents(*who.value, batch, done); });
  EXPECT_EQ(accepted.value, 2);
  auto config = Await<std::map<std::string, std::string>>([&](auto done) { return client.FetchConfig(done); });
  EXPECT_TRUE(config.value->count("AndroidCrossPromo"));
}

struct BadAnswer {
  const char* what;
  int status;
  const char* body;
  Outcome outcome;
  const char* retryAfter = "";  ///< the answer's Retry-After header; empty for none
  long retryAfterSeconds = 0;   ///< what the reply reports of it
};

const BadAnswer kBadAnswers[] = {
    {"garbage", 200, "<html>hello</html>", Outcome::Unreachable},
    {"JSON of the wrong shape", 200, R"({"best": "nine", "rank": 1})", Outcome::Unreachable},
    {"a JSON array", 200, "[1, 2]", Outcome::Unreachable},
    {"an empty body", 200, "", Outcome::Unreachable},
    {"a server fault", 500, R"({"error":"internal error"})", Outcome::Unreachable},
    {"a store fault", 503, R"({"error":"storage unavailable"})", Outcome::Unreachable},
    {"a redirect", 302, "", Outcome::Unreachable},
    {"a request timeout", 408, R"({"error":"request timeout"})", Outcome::Unreachable},
    {"a rate limit", 429, R"({"error":"too many requests"})", Outcome::Unreachable, "7", 7},
    {"a rate limit without a wait", 429, "", Outcome::Unreachable},
    {"a store fault with a wait", 503, R"({"error":"storage unavailable"})", Outcome::Unreachable, "3", 3},
    {"a refusal", 400, R"({"error":"score must be a whole number"})", Outcome::Refused},
    {"a refusal without a body", 413, "", Outcome::Refused},
    {"a wrong token", 401, R"({"error":"unknown player or wrong token"})", Outcome::Unauthorised},
};

TEST_F(ServicesClientTest, BadAnswersAreLoggedAndGiveNoValue) {
  std::atomic<const BadAnswer*> current{nullptr};  // read on the server's thread
  ScriptedServer server([&](const httplib::Request&, httplib::Response& res) {
    const BadAnswer* answer = current;
    res.status = answer->status;
    if (answer->status == 302) res.set_header("Location", "http://127.0.0.1:1/elsewhere");
    if (*answer->retryAfter) res.set_header("Retry-After", answer->retryAfter);
    res.set_content(answer->body, "application/json");
  });
  sdk::ServicesClient client(server.Url(), worker);
  sdk::Credentials who{"0123456789abcdef0123456789abcdef", "secret-token-value"};
  for (const BadAnswer& c : kBadAnswers) {
    SCOPED_TRACE(c.what);
    current = &c;
    eng::LogCapture log;
    auto reply = Await<sdk::Standing>([&](auto done) { return client.ReportScore(who, "kills", 9, done); });
    EXPECT_EQ(reply.outcome, c.outcome);
    EXPECT_EQ(reply.retryAfterSeconds, c.retryAfterSeconds);
    EXPECT_FALSE(reply.value);
    EXPECT_TRUE(log.Contains("[Services] - POST /v1/scores", eng::LogLevel::Warning));
    EXPECT_FALSE(log.Contains("secret-token-value"));
  }
}

TEST_F(ServicesClientTest, NoServerIsUnreachable) {
  sdk::ServicesClient client(DeadUrl(), worker);
  eng::LogCapture log;
  auto reply = Await<std::map<std::string, std::string>>([&](auto done) { return client.FetchConfig(done); });
  EXPECT_EQ(reply.outcome, Outcome::Unreachable);
  EXPECT_TRUE(log.Contains("[Services] - GET /v1/config failed"));
}

TEST(ClientEventBatch, DamagedOutboxRowsAreNotBatches) {
  // Each text breaks a different demand: missing fields, an event id that is a number, events as
  // an object instead of an array, and a top level that is an array or a string.
  for (const char* text : {R"({})", R"({"sessionId": "s", "batchId": "b", "events": [{"id": 5, "time": "t"}]})",
                           R"({"sessionId": "s", "batchId": "b", "events": {}})", R"([])", R"("x")"})
    EXPECT_FALSE(sdk::EventBatchFrom(nlohmann::json::parse(text))) << text;
  sdk::ClientEventBatch batch{"s", "b", {{"max_wave", 7.0, "2026-12-23T10:00:00.000Z"}}};
  // Passes a good batch through the same JSON form, so a reader that rejected everything would
  // fail here.
  auto back = sdk::EventBatchFrom(sdk::ToJson(batch));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->events.at(0).value, 7.0);
}

}  // namespace
}  // namespace net_tests
