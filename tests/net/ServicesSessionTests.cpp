// The session: sign-in, the outbox that loses no score while the server is
// away, and bad answers that change nothing.
#include "net/NetFixture.h"
#include "sdk/leaderboard/ScoreDatabase.h"
#include "sdk/net/ServicesSession.h"

namespace net_tests {
namespace {

// Plays a session against a real or scripted server on this machine, with one temporary folder
// behind both. Each session built for a test uses the same data folder, so one created after
// another was destroyed picks up the reports and credentials that were left on disk. A session
// moves on as it is pumped, so the tests pump until a condition holds or for a fixed stretch of
// time, then check the session's counters, the captured log and the server's store.
class ServicesSessionTest : public ::testing::Test {
 protected:
  // Retry delays of 0.05 to 0.2 seconds leave room for several attempts within the 300 ms that the
  // offline tests pump.
  std::unique_ptr<sdk::ServicesSession> Session(const std::string& url) {
    sdk::ServicesSession::Settings s;
    s.baseUrl = url;
    s.dataFolder = folder.Path() / "data";
    s.firstRetrySeconds = 0.05;
    s.maxRetrySeconds = 0.2;
    s.limits.connectMs = 500;
    s.limits.totalMs = 1000;
    return std::make_unique<sdk::ServicesSession>(s);
  }
  // All three conditions are needed: with nothing reported yet, Undelivered() is already 0 before
  // sign-in, and a signed-in session may still have a request under way.
  static bool Settled(sdk::ServicesSession& s) {
    return PumpUntil([&] { s.Pump(); }, [&] { return s.SignedIn() && s.Undelivered() == 0 && s.InFlight() == 0; });
  }
  /// The player id the session signed in as (read from its kept credentials).
  std::string PlayerOf(const std::string& url) {
    // Opens the outbox folder on its own, beside a session that may still be running. With no kept
    // credentials for `url` the result is an empty id.
    return sdk::Outbox(folder.Path() / "data").CredentialsFor(url).value_or(sdk::Credentials{}).playerId;
  }

  // A fixture member, so it outlives the sessions and servers, which are locals of the test
  // bodies.
  testing_support::TempFolder folder{"net-session"};
};

TEST_F(ServicesSessionTest, AReportReachesTheBoardAndLeavesTheOutbox) {
  LocalServer local(folder.Path());
  local.Start();
  auto session = Session(local.Url());
  session->Start();
  session->ReportScore("kills", 14);
  session->SendEvents({{"game_start", std::nullopt, sdk::UtcNow()}});
  ASSERT_TRUE(Settled(*session));
  std::string id = PlayerOf(local.Url());
  // Stops the test if the player has no rank, because the next line dereferences it.
  ASSERT_TRUE(local.Store().Rank("kills", id));
  EXPECT_EQ(local.Store().Rank("kills", id)->score, 14);
  EXPECT_EQ(local.Store().Counts().events, 1);
}

TEST_F(ServicesSessionTest, AReportMadeOfflineArrivesOnALaterStart) {
  LocalServer local(folder.Path());  // not started yet: its port refuses connections
  {
    auto offline = Session(local.Url());
    offline->Start();
    offline->ReportScore("kills", 21);
    // The condition is never true, so this pumps for the whole 300 ms; its result is expected to
    // be false and is ignored.
    PumpUntil([&] { offline->Pump(); }, [] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(offline->SignedIn());
    EXPECT_EQ(offline->Undelivered(), 1u);
  }  // the game closes with the report undelivered
  local.Start();
  auto later = Session(local.Url());
  // Counted before Start(), so the report can only have come from the disk.
  EXPECT_EQ(later->Undelivered(), 1u);
  later->Start();
  ASSERT_TRUE(Settled(*later));
  EXPECT_EQ(local.Store().Rank("kills", PlayerOf(local.Url()))->score, 21);
}

TEST_F(ServicesSessionTest, AServerThatComesBackGetsTheReportWithoutARestart) {
  LocalServer local(folder.Path());
  local.Start();
  auto session = Session(local.Url());
  session->Start();
  // Settling first means the server goes away from a session that is already signed in, unlike in
  // the offline test above.
  ASSERT_TRUE(Settled(*session));
  local.Stop();
  session->ReportScore("kills", 33);
  PumpUntil([&] { session->Pump(); }, [] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(session->Undelivered(), 1u);
  local.Start();
  ASSERT_TRUE(Settled(*session));
  EXPECT_EQ(local.Store().Rank("kills", PlayerOf(local.Url()))->score, 33);
}

TEST_F(ServicesSessionTest, ALaterStartSignsInAsTheSamePlayer) {
  LocalServer local(folder.Path());
  local.Start();
  auto first = Session(local.Url());
  first->Start();
  ASSERT_TRUE(Settled(*first));
  std::string id = PlayerOf(local.Url());
  // The first session is gone before the second opens the same folder.
  first.reset();
  auto second = Session(local.Url());
  second->Start();
  ASSERT_TRUE(Settled(*second));
  EXPECT_EQ(PlayerOf(local.Url()), id);
  EXPECT_EQ(local.Store().Counts().players, 1);
}

TEST_F(ServicesSessionTest, AServerThatForgotThePlayerGetsANewOneAndTheReport) {
  std::filesystem::create_directories(folder.Path() / "old");
  std::filesystem::create_directories(folder.Path() / "new");
  LocalServer old(folder.Path() / "old");
  old.Start();
  std::string url = old.Url();
  auto first = Session(url);
  first->Start();
  ASSERT_TRUE(Settled(*first));
  std::string forgotten = PlayerOf(url);
  first.reset();
  // The port must be free before the second server can listen on it.
  old.Stop();

  // The same address now serves a fresh database.
  LocalServer fresh(folder.Path() / "new", std::stoi(url.substr(url.rfind(':') + 1)));
  fresh.Start();
  auto second = Session(url);
  // Reported before Start(), while the kept credentials are still the forgotten player's; the
  // report has to survive the change of player.
  second->ReportScore("kills", 8);
  eng::LogCapture log;
  second->Start();
  ASSERT_TRUE(Settled(*second));
  EXPECT_TRUE(log.Contains("kept credentials were refused"));
  EXPECT_NE(PlayerOf(url), forgotten);
  EXPECT_EQ(fresh.Store().Rank("kills", PlayerOf(url))->score, 8);
}

TEST_F(ServicesSessionTest, ANameTheServerWouldRefuseIsCleanedBeforeTheSignIn) {
  const std::pair<std::string, std::string> cases[] = {
      {"Ann", "Ann"},
      {"Ann\u202egnp", "Anngnp"},
      {"\u2067Ann\u2069", "Ann"},
      {"Ann\u2028Lee", "AnnLee"},
      {"A\tB\u0085", "AB"},
      {"\u200b\u200d\u00a0", "Survivor"},
      {"", "Survivor"},
      {"Ann\xff", "Ann"},
      {std::string(40, 'x'), std::string(32, 'x')},
      {"Zo\u00eb \U0001F469\u200D\U0001F680", "Zo\u00eb \U0001F469\u200D\U0001F680"},
  };
  LocalServer local(folder.Path());
  local.Start();
  for (const auto& [given, used] : cases) {
    SCOPED_TRACE(given);
    std::filesystem::remove_all(folder.Path() / "data");
    sdk::ServicesSession::Settings s;
    s.baseUrl = local.Url();
    s.dataFolder = folder.Path() / "data";
    s.playerName = given;
    sdk::ServicesSession session(s);
    EXPECT_EQ(session.PlayerName(), used);
    session.Start();
    ASSERT_TRUE(Settled(session)) << "the server took the name";
    EXPECT_EQ(local.Store().FindPlayer(session.PlayerId())->name, used);
  }
}

TEST_F(ServicesSessionTest, ANewNameRenamesThePlayerOnTheServer) {
  LocalServer local(folder.Path());
  local.Start();
  auto session = Session(local.Url());
  session->Start();
  ASSERT_TRUE(Settled(*session));
  const std::string id = session->PlayerId();
  session->SetPlayerName("Zo\u00eb");
  session->SetPlayerName("\u200b ");  // unusable: the name stays
  session->ReportScore("kills", 4);
  ASSERT_TRUE(Settled(*session));
  EXPECT_EQ(session->PlayerId(), id) << "the same player, signed in again with its credentials";
  EXPECT_EQ(local.Store().FindPlayer(id)->name, "Zo\u00eb");
  EXPECT_EQ(local.Store().Top("kills", 1).at(0).name, "Zo\u00eb");
}

TEST_F(ServicesSessionTest, BadAnswersKeepTheReportAndARefusalDropsIt) {
  std::mutex answerMutex;  // the answer is read on the server's thread
  std::string scoreAnswer = "garbage";
  int scoreStatus = 200;
  // Sets status and body under one lock, so the server's thread cannot pair the status of one case
  // with the body of another.
  auto answerWith = [&](int status, std::string body) {
    std::lock_guard lock(answerMutex);
    scoreStatus = status, scoreAnswer = std::move(body);
  };
  ScriptedServer server([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/v1/signin")
      return res.set_content(R"({"playerId":"0123456789abcdef0123456789abcdef","token":"t"})", "application/json");
    std::lock_guard lock(answerMutex);
    res.status = scoreStatus;
    res.set_content(scoreAnswer, "application/json");
  });
  auto session = Session(server.Url());
  session->Start();
  session->ReportScore("kills", 5);
  // Three kinds of bad answer: a success that is not JSON, a server error, and valid JSON whose
  // "best" is a string.
  for (auto [status, body] : {std::pair{200, "garbage"}, {500, "{}"}, {200, R"({"best":"x"})"}}) {
    answerWith(status, body);
    int before = server.Requests();
    // Waits for two more requests: with `before` at 3 it pumps until the count is 5. A request
    // after the first of them shows that the session went on trying after this answer.
    ASSERT_TRUE(PumpUntil([&] { session->Pump(); }, [&] { return server.Requests() > before + 1; }));
    EXPECT_EQ(session->Undelivered(), 1u) << "after a " << status << " " << body;
  }
  eng::LogCapture log;
  answerWith(400, R"({"error":"no"})");
  ASSERT_TRUE(PumpUntil([&] { session->Pump(); }, [&] { return session->Undelivered() == 0; }));
  EXPECT_TRUE(log.Contains("refused an outbox item", eng::LogLevel::Warning));
}

// Answers sign-ins, and every score report with the status and Retry-After
// the test sets (200 with a standing once the test says so).
class BusyServer {
 public:
  BusyServer()
      : server_([this](const httplib::Request& req, httplib::Response& res) {
          if (req.path == "/v1/signin")
            return res.set_content(R"({"playerId":"0123456789abcdef0123456789abcdef","token":"t"})",
                                   "application/json");
          std::lock_guard lock(mutex_);
          ++reports_;
          res.status = status_;
          if (!retryAfter_.empty()) res.set_header("Retry-After", retryAfter_);
          res.set_content(status_ == 200 ? R"({"best":5,"rank":1})" : R"({"error":"busy"})", "application/json");
        }) {}
  void AnswerWith(int status, std::string retryAfter = "") {
    std::lock_guard lock(mutex_);
    status_ = status, retryAfter_ = std::move(retryAfter);
  }
  int Reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  std::string Url() const { return server_.Url(); }

 private:
  std::mutex mutex_;  // read on the server's thread
  int status_ = 200;
  std::string retryAfter_;
  int reports_ = 0;
  ScriptedServer server_;
};

TEST_F(ServicesSessionTest, ABusyServerKeepsTheReportUntilItTakesIt) {
  for (int status : {408, 429, 500, 503}) {
    SCOPED_TRACE(status);
    std::filesystem::remove_all(folder.Path() / "data");
    BusyServer server;
    server.AnswerWith(status);
    auto session = Session(server.Url());
    session->Start();
    std::optional<bool> sent;
    session->ReportScore("kills", 5, [&](bool ok) { sent = ok; });
    // Answered twice with the status: kept and tried again, never dropped.
    ASSERT_TRUE(PumpUntil([&] { session->Pump(); }, [&] { return server.Reports() >= 2; }));
    EXPECT_EQ(sent, false);
    EXPECT_EQ(session->Undelivered(), 1u);
    server.AnswerWith(200);
    ASSERT_TRUE(Settled(*session));
  }
}

TEST_F(ServicesSessionTest, ARateLimitedReportWaitsAsLongAsTheServerAsksWithinTheCap) {
  struct WaitCase {
    const char* retryAfter;
    double leastSeconds, mostSeconds;  ///< where the next try must fall, from the answer
  };
  // The backoff of the fixture's sessions is 0.05 s, so each wait is the server's.
  const WaitCase cases[] = {{"30", 29, 30.5}, {"100000", 299, 300.5}, {"0", 0, 1}};
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.retryAfter);
    std::filesystem::remove_all(folder.Path() / "data");
    BusyServer server;
    server.AnswerWith(429, c.retryAfter);
    auto session = Session(server.Url());
    session->Start();
    session->ReportScore("kills", 5);
    ASSERT_TRUE(PumpUntil([&] { session->Pump(); }, [&] { return server.Reports() == 1 && session->InFlight() == 0; }));
    auto answered = sdk::ServicesSession::Clock::now();
    ASSERT_TRUE(session->NextRetry());
    double wait = std::chrono::duration<double>(*session->NextRetry() - answered).count();
    EXPECT_GE(wait, c.leastSeconds);
    EXPECT_LE(wait, c.mostSeconds);
    EXPECT_EQ(session->Undelivered(), 1u);
  }
}

TEST_F(ServicesSessionTest, AFrameDoesNotWaitForAHeldAnswer) {
  ScriptedServer server([](const httplib::Request&, httplib::Response& res) { res.status = 503; });
  server.Hold();
  auto session = Session(server.Url());
  session->Start();
  session->ReportScore("kills", 5);
  // Nothing is pumped here, so the first request has to leave without the help of a frame.
  ASSERT_TRUE(PumpUntil([] {}, [&] { return server.Requests() == 1; }));
  for (int frame = 0; frame < 10; ++frame) session->Pump();  // returns while the answer is held
  // Ten frames have neither finished the held request nor put another beside it.
  EXPECT_EQ(session->InFlight(), 1u);
  EXPECT_FALSE(session->SignedIn());
  // Released before the locals are destroyed, so neither the session nor the server is torn down
  // with an answer still held.
  server.Release();
}

}  // namespace
}  // namespace net_tests
