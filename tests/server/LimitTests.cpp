// The limits a client meets while its request is read, with short settings:
// a header or body that trickles in is cut off, an idle connection closed, a
// connection past the cap refused with 503; sign-ups per address and score
// reports per player past their limits get 429 with Retry-After. And the
// command line that sets them.
#include "ServerOptions.h"
#include "server/TransportFixture.h"

namespace server_tests {
namespace {

class Limits : public TransportFixture {};

const char* kJson = "Content-Type: application/json\r\n";

struct SlowCase {
  const char* what;
  std::string opening;  ///< sent at once
  std::string drip;     ///< then sent byte by byte, 10 a second, until the server closes
};

TEST_P(Limits, ATrickleOrSilenceIsCutOff) {
  server::ServerSettings settings;
  settings.headerSeconds = 1;
  settings.keepAliveSeconds = 1;
  settings.minBodyBytesPerSecond = 100;
  Restart(settings);
  const SlowCase cases[] = {
      {"silent after connecting", "", ""},
      {"a header a byte at a time", "GET /v1/health HTTP/1.1\r\n", "X-Slow: " + std::string(200, 's')},
      {"a body at 10 bytes a second",
       RawRequest("POST", "/v1/signin", std::string(kJson) + "Content-Length: 300\r\n", "{"), std::string(299, ' ')},
      {"idle after an answer", RawRequest("GET", "/v1/health"), ""},
  };
  for (const SlowCase& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection conn(Port());
    ASSERT_TRUE(conn.Send(c.opening));
    bool closed = false;
    for (size_t i = 0; i < 100 && !closed; ++i) {  // at most about 10 s
      if (i < c.drip.size() && !conn.Send(c.drip.substr(i, 1))) break;
      closed = conn.ClosesWithin(0.1) || conn.ClosedByServer();
      if (!conn.Unread().empty() && c.opening.find("GET") == 0) conn.ReadAnswer();  // the answer before the idle time
    }
    EXPECT_TRUE(conn.ClosedByServer() || !conn.Send("x")) << "the server kept the connection";
  }
  EXPECT_EQ(HealthStatus(), 200);
}

TEST_P(Limits, AConnectionPastTheCapGets503AndIsClosed) {
  server::ServerSettings settings;
  settings.maxConnections = 3;
  Restart(settings);
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<RawConnection>(Port()));
    ASSERT_TRUE(open.back()->Send(RawRequest("GET", "/v1/health")));
    ASSERT_EQ(open.back()->ReadAnswer().status, 200);
  }
  RawConnection past(Port());
  RawAnswer refused = past.ReadAnswer();
  EXPECT_EQ(refused.status, 503) << refused.head;
  EXPECT_TRUE(refused.json.is_object() && refused.json["error"].is_string()) << refused.body;
  EXPECT_EQ(refused.Header("Connection"), "close");
  EXPECT_TRUE(past.ClosesWithin(5));
  open.pop_back();
  int status = 0;
  for (int attempt = 0; attempt < 50 && status != 200; ++attempt) status = HealthStatus(2);  // once the close is seen
  EXPECT_EQ(status, 200) << "a place came free";
}

TEST_P(Limits, SignUpsPerAddressAndReportsPerPlayerPastTheirLimitGet429) {
  server::ServerSettings settings;
  settings.signUpsPerMinute = 3;
  settings.reportsPerMinute = 3;
  Restart(settings);
  Player ann = SignIn("Ann"), bob = SignIn("Bob");
  SignIn("Cy");
  Answer fourth = Post("/v1/signin", {{"name", "Dee"}});
  EXPECT_EQ(fourth.status, 429) << fourth.body;
  EXPECT_TRUE(fourth.json["error"].is_string()) << fourth.body;
  EXPECT_EQ(Store().Counts().players, 3);
  EXPECT_EQ(Post("/v1/signin", {{"playerId", ann.id}, {"token", ann.token}, {"name", "Ann"}}).status, 200)
      << "a returning sign-in is not a sign-up";

  // Reports refused for a wrong token cost Ann nothing.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Report({ann.id, "0123456789abcdef0123456789abcdef"}, "kills", 1).status, 401);
  for (int score : {10, 20, 30}) EXPECT_EQ(Report(ann, "kills", score).status, 200);
  httplib::Result limited = client_->Post(
      "/v1/scores", Auth(ann.token), nlohmann::json{{"playerId", ann.id}, {"leaderboard", "kills"}, {"score", 40}}.dump(),
      "application/json");
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429) << limited->body;
  EXPECT_GE(std::atoi(limited->get_header_value("Retry-After").c_str()), 1);
  EXPECT_EQ(Get("/v1/leaderboards/kills/rank?playerId=" + ann.id).json.value("score", -1), 30);
  EXPECT_EQ(Report(bob, "kills", 5).status, 200) << "another player is not limited";
}

TEST(ServerOptions, TheLimitsAndTimeoutsAreSetFromTheCommandLine) {
  server::ServerOptionsResult r = server::ParseServerOptions(
      {"--header-timeout", "3", "--idle-timeout", "7", "--min-body-rate", "0", "--max-connections", "50",
       "--stop-timeout", "2", "--signup-limit", "9", "--report-limit", "0", "--io-threads", "4"});
  ASSERT_EQ(r.error, "");
  const server::ServerSettings& s = r.options.settings;
  EXPECT_EQ(s.headerSeconds, 3);
  EXPECT_EQ(s.keepAliveSeconds, 7);
  EXPECT_EQ(s.minBodyBytesPerSecond, 0);
  EXPECT_EQ(s.maxConnections, 50);
  EXPECT_EQ(s.stopSeconds, 2);
  EXPECT_EQ(s.signUpsPerMinute, 9);
  EXPECT_EQ(s.reportsPerMinute, 0);
  EXPECT_EQ(s.ioThreads, 4);
  for (std::vector<std::string> bad : {std::vector<std::string>{"--max-connections", "0"}, {"--header-timeout", "x"},
                                       {"--signup-limit", "-1"}, {"--idle-timeout"}}) {
    SCOPED_TRACE(bad[0]);
    EXPECT_NE(server::ParseServerOptions(bad).error, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Limits, ::testing::Values(Backend::Sqlite), BackendName);

}  // namespace
}  // namespace server_tests
