// The transport: idle and slow connections hold no thread, framing that two
// readers could take differently is refused and the connection closed, the
// body limit holds however the body is framed, pipelined requests are
// answered in order, and a stop with slow clients connected ends.
#include <future>

#include "server/TransportFixture.h"

namespace server_tests {
namespace {

class Transport : public TransportFixture {};

// A sign-in body padded to `bytes` with a member the route ignores.
std::string PaddedSignIn(size_t bytes) {
  std::string head = R"({"name":"Ann","pad":")";
  return head + std::string(bytes > head.size() + 2 ? bytes - head.size() - 2 : 0, 'x') + "\"}";
}

const char* kJson = "Content-Type: application/json\r\n";

TEST_P(Transport, IdleAndSlowConnectionsHoldNoThread) {
  server::ServerSettings settings;
  settings.threads = 4;
  settings.keepAliveSeconds = 60;
  Restart(settings);
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 12; ++i) {
    // Kept alive after an answer, silent since connecting, half a header, half a body.
    auto idle = std::make_unique<RawConnection>(Port());
    ASSERT_TRUE(idle->Send(RawRequest("GET", "/v1/health")));
    ASSERT_EQ(idle->ReadAnswer().status, 200);
    held.push_back(std::move(idle));
    held.push_back(std::make_unique<RawConnection>(Port()));
    held.push_back(std::make_unique<RawConnection>(Port()));
    ASSERT_TRUE(held.back()->Send("POST /v1/signin HTTP/1.1\r\nHost: services\r\n"));
    held.push_back(std::make_unique<RawConnection>(Port()));
    ASSERT_TRUE(held.back()->Send(RawRequest("POST", "/v1/signin", std::string(kJson) + "Content-Length: 100\r\n", "{")));
  }
  EXPECT_EQ(HealthStatus(3), 200) << "48 held connections, 4 worker threads";
}

struct FramingCase {
  const char* what;
  std::string request;
  int status;
};

TEST_P(Transport, ConflictingFramingAndOversizeBodiesAreRefusedAndTheConnectionClosed) {
  const std::string body = R"({"name":"Ann"})";
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  const std::string chunked = "Transfer-Encoding: chunked\r\n";
  const FramingCase cases[] = {
      {"two equal Content-Lengths", RawRequest("POST", "/v1/signin", kJson + length + length, body), 400},
      {"two different Content-Lengths",
       RawRequest("POST", "/v1/signin", kJson + length + "Content-Length: 40\r\n", body + std::string(26, ' ')), 400},
      {"Content-Length and chunked", RawRequest("POST", "/v1/signin", kJson + length + chunked, Chunked(body, 5)), 400},
      {"chunked and Content-Length", RawRequest("POST", "/v1/signin", kJson + chunked + length, Chunked(body, 5)), 400},
      {"a transfer coding other than chunked",
       RawRequest("POST", "/v1/signin", std::string(kJson) + "Transfer-Encoding: gzip\r\n", body), 400},
      {"a chunked body over 64 KB",
       RawRequest("POST", "/v1/signin", kJson + chunked, Chunked(PaddedSignIn(80000), 8192)), 413},
      {"a Content-Length over 64 KB",
       RawRequest("POST", "/v1/signin", std::string(kJson) + "Content-Length: 80000\r\n", PaddedSignIn(80000)), 413},
      {"headers over 8 KB",
       RawRequest("GET", "/v1/health", "X-Pad: " + std::string(9000, 'p') + "\r\n"), 431},
  };
  // Bytes after each request that a reader who framed it differently would
  // take for a second request: nothing may answer them.
  const std::string smuggled = RawRequest("GET", "/v1/health");
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection conn(Port());
    conn.Send(c.request + smuggled);
    RawAnswer a = conn.ReadAnswer();
    EXPECT_EQ(a.status, c.status) << a.head << a.body;
    EXPECT_TRUE(a.json.is_object() && a.json["error"].is_string()) << a.body;
    EXPECT_TRUE(conn.ClosesWithin(5)) << "after the refusal came: " << conn.Unread().substr(0, 200);
  }
  EXPECT_EQ(Store().Counts().players, 0);
  EXPECT_EQ(HealthStatus(), 200);
}

TEST_P(Transport, AChunkedBodyWithinTheLimitIsServed) {
  RawConnection conn(Port());
  conn.Send(RawRequest("POST", "/v1/signin", std::string(kJson) + "Transfer-Encoding: chunked\r\n",
                       Chunked(PaddedSignIn(30000), 4096)));
  RawAnswer a = conn.ReadAnswer();
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_TRUE(a.json.contains("token")) << a.body;
}

TEST_P(Transport, PipelinedRequestsAreAnsweredInOrder) {
  const std::string signIn = R"({"name":"Ann"})";
  RawConnection conn(Port());
  ASSERT_TRUE(conn.Send(RawRequest("GET", "/v1/health") + RawRequest("GET", "/v1/config") +
                        RawRequest("POST", "/v1/signin",
                                   kJson + ("Content-Length: " + std::to_string(signIn.size()) + "\r\n"), signIn) +
                        RawRequest("GET", "/v1/leaderboards/kills/top")));
  const char* members[] = {"ok", "records", "token", "entries"};
  for (const char* member : members) {
    SCOPED_TRACE(member);
    RawAnswer a = conn.ReadAnswer();
    EXPECT_EQ(a.status, 200) << a.head;
    EXPECT_TRUE(a.json.is_object() && a.json.contains(member)) << a.body;
  }
}

// The SQLite store with sign-ups held until the test lets them through.
class GatedStore : public server::ServicesStore {
 public:
  explicit GatedStore(server::ServicesStore& inner) : inner_(inner) {}
  void Open() { gate_.set_value(); }
  std::future<void>& Entered() { return enteredFuture_; }

  void AddPlayer(const server::PlayerRecord& player) override {
    entered_.set_value();
    gateFuture_.wait();
    inner_.AddPlayer(player);
  }
  std::optional<server::PlayerRecord> FindPlayer(const std::string& id) override { return inner_.FindPlayer(id); }
  std::optional<std::string> TokenHash(const std::string& id) override { return inner_.TokenHash(id); }
  void RenamePlayer(const std::string& id, const std::string& name) override { inner_.RenamePlayer(id, name); }
  bool DeletePlayer(const std::string& id) override { return inner_.DeletePlayer(id); }
  server::ScoreResult ReportScore(const std::string& board, const std::string& playerId, int64_t score,
                                  const std::string& date) override {
    return inner_.ReportScore(board, playerId, score, date);
  }
  std::vector<server::BoardEntry> Top(const std::string& board, int n) override { return inner_.Top(board, n); }
  std::optional<server::BoardEntry> Rank(const std::string& board, const std::string& playerId) override {
    return inner_.Rank(board, playerId);
  }
  bool AddEvents(const server::EventBatch& batch) override { return inner_.AddEvents(batch); }
  server::StoreCounts Counts() override { return inner_.Counts(); }

 private:
  server::ServicesStore& inner_;
  std::promise<void> gate_, entered_;
  std::shared_future<void> gateFuture_ = gate_.get_future().share();
  std::future<void> enteredFuture_ = entered_.get_future();
};

TEST_P(Transport, StopEndsWithSlowClientsConnectedAndFinishesTheRequestInProgress) {
  GatedStore gated(Store());
  Restart(server::ServerSettings{}, &gated);
  // A sign-in the store is still working on when the stop comes.
  const std::string signIn = R"({"name":"Ann"})";
  RawConnection inProgress(Port());
  ASSERT_TRUE(inProgress.Send(RawRequest(
      "POST", "/v1/signin", kJson + ("Content-Length: " + std::to_string(signIn.size()) + "\r\n"), signIn)));
  ASSERT_EQ(gated.Entered().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Clients that drip a header or a body, and one kept alive.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::make_unique<RawConnection>(Port()));
    slow.back()->Send(i % 2 ? "GET /v1/health HTTP/1.1\r\nX-Drip: "
                            : RawRequest("POST", "/v1/signin", std::string(kJson) + "Content-Length: 9000\r\n", "{"));
  }
  RawConnection idle(Port());
  idle.Send(RawRequest("GET", "/v1/health"));
  ASSERT_EQ(idle.ReadAnswer().status, 200);

  std::thread stopper([this] { server_->Stop(); });
  std::future<void> served = std::async(std::launch::async, [this] { serving_.join(); });
  bool ended = false;
  for (int tick = 0; tick < 100 && !ended; ++tick) {  // about 10 s
    for (auto& c : slow) c->Send("x");
    if (tick == 3) gated.Open();
    ended = served.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
  }
  EXPECT_TRUE(ended) << "the server still serves its slow clients";
  slow.clear();  // lets a server that did not stop end, so the test does
  stopper.join();
  served.wait();
  RawAnswer answered = inProgress.ReadAnswer();
  EXPECT_EQ(answered.status, 200) << "the sign-in in progress was answered";
  EXPECT_EQ(Store().Counts().players, 1);
  EXPECT_TRUE(idle.ClosesWithin(1));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Transport, ::testing::Values(Backend::Sqlite), BackendName);

}  // namespace
}  // namespace server_tests
