// Every bad request gets a 4xx with a one-line JSON error and changes
// nothing; run against both stores.
#include "server/ServerFixture.h"

namespace server_tests {
namespace {

using nlohmann::json;

// Whose token a case sends.
enum class Token { None, Own, Other, Garbage };

// One request and the status it must get. Path and body hold "{id}" because Ann's id exists only
// once the test has signed her in, long after the table is built. The content type comes last with
// a default, so a row names it only to differ, as the 415 row does with text/plain.
struct BadCase {
  const char* what;
  const char* method;
  std::string path;  ///< "{id}" becomes Ann's player id
  std::string body;  ///< "{id}" likewise
  Token token;
  int status;
  const char* type = "application/json";
};

// The wrapper adds 12 bytes, so Big(70000) is 70012 bytes, above 64 KB (65536). The JSON is well
// formed, and its row expects 413 rather than the 400 of an overlong name, so size has to be
// judged first.
std::string Big(size_t bytes) { return R"({"name": ")" + std::string(bytes, 'a') + R"("})"; }

// Both arguments are pasted in as raw JSON, so a caller can send what a typed value could not:
// null, 1e3, or a number beyond 64 bits. Text must bring its own quotes, as the default board
// does.
std::string ScoreBody(const std::string& score, const std::string& board = R"("kills")") {
  return R"({"playerId": "{id}", "leaderboard": )" + board + R"(, "score": )" + score + "}";
}

// Takes the event list as raw JSON too, so a row can pass an object or an empty list where a
// filled array belongs.
std::string EventsBody(const std::string& events) {
  return R"({"playerId": "{id}", "sessionId": "s1", "events": )" + events + "}";
}

// The events are identical and well formed, so 501 of them can be refused only for their number,
// and a single one only for its token.
std::string ManyEvents(int n) {
  json events = json::array();
  for (int i = 0; i < n; ++i) events.push_back({{"id", "game_start"}, {"time", "2026-12-23T10:00:00Z"}});
  return events.dump();
}

const BadCase kCases[] = {
    {"malformed JSON", "POST", "/v1/signin", R"({"name": )", Token::None, 400},
    {"a body that is not an object", "POST", "/v1/signin", R"(["Ann"])", Token::None, 400},
    {"a name that is a number", "POST", "/v1/signin", R"({"name": 5})", Token::None, 400},
    {"an empty name", "POST", "/v1/signin", R"({"name": ""})", Token::None, 400},
    {"a blank name", "POST", "/v1/signin", R"({"name": "   "})", Token::None, 400},
    {"a 33-character name", "POST", "/v1/signin", R"({"name": ")" + std::string(33, 'x') + R"("})", Token::None, 400},
    {"a name with a control character", "POST", "/v1/signin", R"({"name": "A\nB"})", Token::None, 400},
    {"a missing name", "POST", "/v1/signin", R"({})", Token::None, 400},
    {"a name with a right-to-left override", "POST", "/v1/signin", R"({"name": "Ann\u202egnp.exe"})", Token::None,
     400},
    {"a name with a right-to-left isolate", "POST", "/v1/signin", R"({"name": "Ann\u2067x"})", Token::None, 400},
    {"a name with a right-to-left mark", "POST", "/v1/signin", R"({"name": "Ann\u200f"})", Token::None, 400},
    {"a name of zero-width spaces", "POST", "/v1/signin", R"({"name": "\u200b\u200b\u200d"})", Token::None, 400},
    {"a name of no-break spaces", "POST", "/v1/signin", R"({"name": "\u00a0\u202f\u3000"})", Token::None, 400},
    {"a name with a line separator", "POST", "/v1/signin", R"({"name": "Ann\u2028Bob"})", Token::None, 400},
    {"a name with a paragraph separator", "POST", "/v1/signin", R"({"name": "Ann\u2029"})", Token::None, 400},
    {"a name with a C1 control character", "POST", "/v1/signin", R"({"name": "Ann\u0085"})", Token::None, 400},
    {"a body not declared JSON", "POST", "/v1/signin", R"({"name": "Ann"})", Token::None, 415, "text/plain"},
    {"a body over 64 KB", "POST", "/v1/signin", Big(70000), Token::None, 413},
    {"a returning sign-in with a wrong token", "POST", "/v1/signin",
     R"({"playerId": "{id}", "token": "00000000000000000000000000000000", "name": "Eve"})", Token::None, 401},
    {"a returning sign-in with an unknown id", "POST", "/v1/signin",
     R"({"playerId": "0123456789abcdef0123456789abcdef", "token": "x", "name": "Eve"})", Token::None, 401},
    {"a score without a token", "POST", "/v1/scores", ScoreBody("99"), Token::None, 401},
    {"a score with a wrong token", "POST", "/v1/scores", ScoreBody("99"), Token::Garbage, 401},
    {"a score with another player's token", "POST", "/v1/scores", ScoreBody("99"), Token::Other, 401},
    {"a negative score", "POST", "/v1/scores", ScoreBody("-1"), Token::Own, 400},
    {"a score over a billion", "POST", "/v1/scores", ScoreBody("1000000001"), Token::Own, 400},
    {"a score beyond 64 bits", "POST", "/v1/scores", ScoreBody("99999999999999999999999"), Token::Own, 400},
    {"a fractional score", "POST", "/v1/scores", ScoreBody("99.5"), Token::Own, 400},
    {"a score in exponent form", "POST", "/v1/scores", ScoreBody("1e3"), Token::Own, 400},
    {"a score as text", "POST", "/v1/scores", ScoreBody(R"("99")"), Token::Own, 400},
    {"a score of null", "POST", "/v1/scores", ScoreBody("null"), Token::Own, 400},
    {"a board with a space", "POST", "/v1/scores", ScoreBody("99", R"("kill s")"), Token::Own, 400},
    {"a board with a path", "POST", "/v1/scores", ScoreBody("99", R"("../kills")"), Token::Own, 400},
    {"a 65-character board", "POST", "/v1/scores", ScoreBody("99", "\"" + std::string(65, 'b') + "\""), Token::Own,
     400},
    {"a malformed player id", "POST", "/v1/scores",
     R"({"playerId": "Ann", "leaderboard": "kills", "score": 99})", Token::Own, 400},
    {"an unknown route", "GET", "/v1/secrets", "", Token::None, 404},
    {"an unknown method on a route", "DELETE", "/v1/scores", "", Token::Own, 404},
    {"top with n = 0", "GET", "/v1/leaderboards/kills/top?n=0", "", Token::None, 400},
    {"top with n = 101", "GET", "/v1/leaderboards/kills/top?n=101", "", Token::None, 400},
    {"top with n not a number", "GET", "/v1/leaderboards/kills/top?n=ten", "", Token::None, 400},
    {"top of a board with a bad id", "GET", "/v1/leaderboards/a%20b/top", "", Token::None, 400},
    {"rank without a player id", "GET", "/v1/leaderboards/kills/rank", "", Token::None, 400},
    {"rank of a player with no score there", "GET", "/v1/leaderboards/other/rank?playerId={id}", "", Token::None, 404},
    {"events without a token", "POST", "/v1/events", EventsBody(ManyEvents(1)), Token::None, 401},
    {"events of another player", "POST", "/v1/events", EventsBody(ManyEvents(1)), Token::Other, 401},
    {"501 events", "POST", "/v1/events", EventsBody(ManyEvents(501)), Token::Own, 400},
    {"no events", "POST", "/v1/events", EventsBody("[]"), Token::Own, 400},
    {"events that are not a list", "POST", "/v1/events", EventsBody(R"({"id": "x"})"), Token::Own, 400},
    {"an event without a time", "POST", "/v1/events", EventsBody(R"([{"id": "game_start"}])"), Token::Own, 400},
    {"an event with a local time", "POST", "/v1/events",
     EventsBody(R"([{"id": "game_start", "time": "2026-12-23 10:00:00"}])"), Token::Own, 400},
    {"an event on the 31st of February", "POST", "/v1/events",
     EventsBody(R"([{"id": "game_start", "time": "2026-02-31T10:00:00Z"}])"), Token::Own, 400},
    {"an event on the 29th of February of a common year", "POST", "/v1/events",
     EventsBody(R"([{"id": "game_start", "time": "2026-02-29T10:00:00Z"}])"), Token::Own, 400},
    {"an event on the 31st of April", "POST", "/v1/events",
     EventsBody(R"([{"id": "game_start", "time": "2026-04-31T10:00:00Z"}])"), Token::Own, 400},
    {"an event with a text value", "POST", "/v1/events",
     EventsBody(R"([{"id": "max_wave", "value": "7", "time": "2026-12-23T10:00:00Z"}])"), Token::Own, 400},
    {"one bad event among good ones", "POST", "/v1/events",
     EventsBody(R"([{"id": "game_start", "time": "2026-12-23T10:00:00Z"}, {"id": "", "time": "2026-12-23T10:00:00Z"}])"),
     Token::Own, 400},
    {"events without a session", "POST", "/v1/events",
     R"({"playerId": "{id}", "events": [{"id": "game_start", "time": "2026-12-23T10:00:00Z"}]})", Token::Own, 400},
};

// Each search restarts at the beginning, so the loop ends only because an id does not itself
// contain "{id}". Text without the marker comes back unchanged.
std::string WithId(std::string text, const std::string& id) {
  for (size_t at; (at = text.find("{id}")) != std::string::npos;) text.replace(at, 4, id);
  return text;
}

class BadInput : public ServerFixture {};

TEST_P(BadInput, EachIsRefusedWithOneLineOfJsonAndChangesNothing) {
  Player ann = SignIn("Ann"), bob = SignIn("Bob");
  ASSERT_EQ(Report(ann, "kills", 50).status, 200);
  // Taken after both sign-ins and the first score, so any later difference comes from a refused
  // request.
  const server::StoreCounts before = Store().Counts();
  for (const BadCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // Token::None ends up as the empty string, which still goes through Auth below.
    std::string token = c.token == Token::Own     ? ann.token
                        : c.token == Token::Other ? bob.token
                        : c.token == Token::Garbage ? "not-a-token"
                                                    : "";
    // Built by hand since the method is table data, DELETE included.
    httplib::Request req;
    req.method = c.method;
    req.path = WithId(c.path, ann.id);
    req.headers = Auth(token);
    // Rows with an empty body, such as the GETs, send no Content-Type either.
    if (!c.body.empty()) {
      req.body = WithId(c.body, ann.id);
      req.set_header("Content-Type", c.type);
    }
    Answer a = From(client_->send(req));
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_EQ(a.body.find('\n'), std::string::npos) << a.body;
    // Fatal, unlike the checks around it: indexing a JSON array or string by key on the next line
    // would throw. A failure here also skips the remaining rows.
    ASSERT_TRUE(a.json.is_object()) << a.body;
    // A missing "error" key reads as null here, so is_string() fails first and get() is not
    // reached.
    EXPECT_TRUE(a.json["error"].is_string() && !a.json["error"].get<std::string>().empty()) << a.body;
    // Checked per row so the trace names the request that changed something. The snapshot is not
    // renewed, so the rows after it fail as well.
    EXPECT_EQ(Store().Counts(), before);
  }
  // Counts cannot reveal an overwritten value, so the name is read back: the refused sign-ins with
  // Ann's id tried to rename her Eve.
  EXPECT_EQ(Store().FindPlayer(ann.id)->name, "Ann");
  // The fallback of -1 makes a reply without a score fail the comparison with 50.
  EXPECT_EQ(Get("/v1/leaderboards/kills/rank?playerId=" + ann.id).json.value("score", -1), 50);
  EXPECT_EQ(Get("/v1/health").status, 200) << "the server serves on after the bad requests";
}

// Runs the whole table once per store, so both must give the same statuses.
INSTANTIATE_TEST_SUITE_P(BothStores, BadInput, ::testing::Values(Backend::Sqlite, Backend::Redis), BackendName);

}  // namespace
}  // namespace server_tests
