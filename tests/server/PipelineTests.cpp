// Score reports without the router and, with Redis, through the store's
// pipeline: the served route answers as the router does, pipelined replies
// reach their own reports, a connection that breaks fails every report in
// flight on it, the loops' pipelines share one connection, and a Redis that
// lost the script is sent it whole.
#include <hiredis/hiredis.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/io_context.hpp>
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "Tokens.h"
#include "server/RawConnection.h"
#include "server/ServerFixture.h"

namespace server_tests {
namespace {

using Clock = std::chrono::steady_clock;

class ScoreRoute : public ServerFixture {};

// The served route and the router (the in-memory way) give the same status
// and body to every refused report.
TEST_P(ScoreRoute, RefusesAsTheRouterDoes) {
  Player ann = SignIn("Ann");
  ASSERT_FALSE(ann.id.empty());
  const std::string good = nlohmann::json{{"playerId", ann.id}, {"leaderboard", "kills"}, {"score", 5}}.dump();
  struct Case {
    const char* what;
    std::string type, authorization, body;
    int status;
  };
  const Case cases[] = {
      {"not JSON by its type", "text/plain", "Bearer " + ann.token, good, 415},
      {"not an object", "application/json", "Bearer " + ann.token, "[1", 400},
      {"a score out of range", "application/json", "Bearer " + ann.token,
       nlohmann::json{{"playerId", ann.id}, {"leaderboard", "kills"}, {"score", -1}}.dump(), 400},
      {"a bad board", "application/json", "Bearer " + ann.token,
       nlohmann::json{{"playerId", ann.id}, {"leaderboard", "a b"}, {"score", 1}}.dump(), 400},
      {"no token", "application/json", "", good, 401},
      {"another's token", "application/json", "Bearer " + std::string(32, 'a'), good, 401},
      {"an unknown player", "application/json", "Bearer " + ann.token,
       nlohmann::json{{"playerId", std::string(32, 'b')}, {"leaderboard", "kills"}, {"score", 1}}.dump(), 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string head = "POST /v1/scores HTTP/1.1\r\nHost: services\r\nContent-Type: " + c.type + "\r\n" +
                       (c.authorization.empty() ? "" : "Authorization: " + c.authorization + "\r\n") +
                       "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n";
    std::string routed = server_->AnswerInMemory(head + c.body);
    RawConnection connection(server_->Port());
    ASSERT_TRUE(connection.Send(head + c.body));
    RawAnswer served = connection.ReadAnswer();
    EXPECT_EQ(served.status, c.status) << served.head;
    EXPECT_EQ(served.status, std::stoi(routed.substr(9, 3))) << routed;
    EXPECT_EQ(served.body, routed.substr(routed.find("\r\n\r\n") + 4));
    EXPECT_EQ(served.Header("Content-Type"), "application/json");
  }
  // An accepted report: the same answer both ways (a lower score changes nothing).
  Answer first = Post("/v1/scores", nlohmann::json::parse(good), ann.token);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body, R"({"best":5,"rank":1})");
}

INSTANTIATE_TEST_SUITE_P(, ScoreRoute, ::testing::Values(Backend::Sqlite, Backend::Redis), BackendName);

// An event loop run by `threads` threads until the end of the test, with
// the store's pipeline on it (closed, then the loop left to end, then gone).
struct Loop {
  Loop(int threads, server::ServicesStore& store) : pipeline(store.PipelineOn(io)) {
    for (int i = 0; i < threads; ++i) runners.emplace_back([this] { io.run(); });
  }
  ~Loop() {
    if (pipeline) pipeline->Close();
    work.reset();
    for (std::thread& t : runners) t.join();
    pipeline.reset();
  }
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(io);
  std::unique_ptr<server::ScorePipeline> pipeline;
  std::vector<std::thread> runners;
};

// What came back for reports sent through a pipeline, in any order.
struct Outcomes {
  struct One {
    std::exception_ptr fault;
    server::ScoreResult result;
  };
  server::ScorePipeline::Done Expect(size_t index) {
    std::lock_guard lock(mutex);
    if (got.size() <= index) got.resize(index + 1);
    return [this, index](std::exception_ptr fault, server::ScoreResult result) {
      std::lock_guard lock(mutex);
      got[index] = {fault, result};
      ++answered;
      changed.notify_all();
    };
  }
  /// Waits for `n` answers (false when they have not all come within a
  /// minute: a hang, not a slow answer).
  bool AllOf(size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return answered >= n; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<One> got;
  size_t answered = 0;
};

std::string ErrorOf(const std::exception_ptr& fault) {
  try {
    if (fault) std::rethrow_exception(fault);
  } catch (const server::StoreError& e) {
    return e.what();
  } catch (...) {
    return "not a StoreError";
  }
  return {};
}

// Report k of player p scored p * 1000 + k: every answer is its own report's
// (the player's best, at least this report's score) and none failed.
int64_t PlayerScore(int player, int k) { return int64_t{player} * 1000 + k; }
void ExpectEachAnswerIsItsReports(const Outcomes& outcomes, int players, int reports) {
  for (int p = 0; p < players; ++p)
    for (int k = 0; k < reports; ++k) {
      const Outcomes::One& one = outcomes.got[static_cast<size_t>(p * reports + k)];
      SCOPED_TRACE("player " + std::to_string(p) + ", report " + std::to_string(k));
      ASSERT_EQ(ErrorOf(one.fault), "");
      EXPECT_EQ(one.result.best / 1000, p) << one.result.best;
      EXPECT_GE(one.result.best, PlayerScore(p, k));
      EXPECT_GE(one.result.rank, 1);
    }
}

redisReply* Ask(int port, std::vector<std::string> command) {
  redisContext* c = redisConnect("127.0.0.1", port);
  if (!c || c->err) {
    if (c) redisFree(c);
    return nullptr;
  }
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& a : command) argv.push_back(a.data()), lengths.push_back(a.size());
  void* reply = redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data());
  redisFree(c);
  return static_cast<redisReply*>(reply);
}

std::vector<std::string> AddPlayers(server::ServicesStore& store, int n) {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) {
    ids.push_back(server::RandomHex128());
    store.AddPlayer({ids.back(), "P" + std::to_string(i), server::Sha256Hex("token")});
  }
  return ids;
}

// Reports from several threads at once, many in flight together: each reply
// is its own report's (the best it gives is one of that player's scores and
// at least the one reported).
TEST(ScorePipeline, RepliesReachTheirOwnReports) {
  RedisProcess redis;
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  Loop loop(2, *redis.Store());
  server::ScorePipeline* pipeline = loop.pipeline.get();
  ASSERT_TRUE(pipeline);
  constexpr int kPlayers = 40, kReports = 25, kSenders = 4;
  std::vector<std::string> ids = AddPlayers(*redis.Store(), kPlayers);
  Outcomes outcomes;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s] {
      for (int k = 0; k < kReports; ++k)
        for (int p = s; p < kPlayers; p += kSenders)
          pipeline->ReportScore("mixed", ids[p], PlayerScore(p, k), "2026-01-01T00:00:00Z",
                                outcomes.Expect(static_cast<size_t>(p * kReports + k)));
    });
  for (std::thread& t : senders) t.join();
  ASSERT_TRUE(outcomes.AllOf(kPlayers * kReports));
  ExpectEachAnswerIsItsReports(outcomes, kPlayers, kReports);
  for (int p = 0; p < kPlayers; ++p) {
    std::optional<server::BoardEntry> rank = redis.Store()->Rank("mixed", ids[p]);
    ASSERT_TRUE(rank);
    EXPECT_EQ(rank->score, PlayerScore(p, kReports - 1));
    EXPECT_EQ(rank->rank, kPlayers - p);
  }
}

size_t ClientsOf(int port) {
  std::unique_ptr<redisReply, decltype(&freeReplyObject)> list(Ask(port, {"CLIENT", "LIST"}), freeReplyObject);
  if (!list || list->type != REDIS_REPLY_STRING) return 0;
  std::string text(list->str, list->len);
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Several event loops (as the server has), each with its pipeline and
// threads reporting at once: every reply reaches its own report, and all the
// loops' reports share one connection to Redis (so each write carries many).
TEST(ScorePipeline, SeveralLoopsShareOneConnectionAndEachReplyReachesItsReport) {
  RedisProcess redis;
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  constexpr int kLoops = 4, kPlayers = 24, kReports = 20;
  std::vector<std::string> ids = AddPlayers(*redis.Store(), kPlayers);
  const size_t before = ClientsOf(redis.Port());  // the pool's connections (and this question's)
  std::vector<std::unique_ptr<Loop>> loops;
  for (int l = 0; l < kLoops; ++l) loops.push_back(std::make_unique<Loop>(1, *redis.Store()));
  Outcomes outcomes;
  // Each loop's reports are sent from its own thread, as a served request's are.
  std::vector<std::thread> senders;
  for (int l = 0; l < kLoops; ++l)
    senders.emplace_back([&, l] {
      for (int k = 0; k < kReports; ++k)
        for (int p = l; p < kPlayers; p += kLoops)
          boost::asio::post(loops[static_cast<size_t>(l)]->io, [&, l, p, k, done = outcomes.Expect(static_cast<size_t>(p * kReports + k))] {
            loops[static_cast<size_t>(l)]->pipeline->ReportScore("loops", ids[static_cast<size_t>(p)], PlayerScore(p, k),
                                                                 "2026-01-01T00:00:00Z", done);
          });
    });
  for (std::thread& t : senders) t.join();
  ASSERT_TRUE(outcomes.AllOf(kPlayers * kReports));
  ExpectEachAnswerIsItsReports(outcomes, kPlayers, kReports);
  EXPECT_EQ(ClientsOf(redis.Port()), before + 1);
}

// Closing one loop's pipeline (the server stopping) fails its reports in
// flight at once and later ones too; another loop's still go through.
TEST(ScorePipeline, ClosingOneLoopsPipelineLeavesTheOthersWorking) {
  RedisProcess redis;
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  std::vector<std::string> ids = AddPlayers(*redis.Store(), 1);
  Loop first(1, *redis.Store()), second(1, *redis.Store());
  Outcomes opened;
  first.pipeline->ReportScore("kills", ids[0], 1, "2026-01-01T00:00:00Z", opened.Expect(0));
  ASSERT_TRUE(opened.AllOf(1));
  ASSERT_EQ(ErrorOf(opened.got[0].fault), "");

  redis.Freeze(true);  // what is written now stays unanswered until the thaw
  Outcomes stuck;
  for (size_t i = 0; i < 5; ++i)
    first.pipeline->ReportScore("kills", ids[0], static_cast<int64_t>(i + 2), "2026-01-01T00:00:00Z", stuck.Expect(i));
  first.pipeline->Close();
  ASSERT_TRUE(stuck.AllOf(5));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ErrorOf(stuck.got[i].fault), "redis: the server is stopping") << i;
  redis.Freeze(false);

  Outcomes later;
  first.pipeline->ReportScore("kills", ids[0], 50, "2026-01-01T00:00:00Z", later.Expect(0));
  second.pipeline->ReportScore("kills", ids[0], 40, "2026-01-01T00:00:00Z", later.Expect(1));
  ASSERT_TRUE(later.AllOf(2));
  EXPECT_EQ(ErrorOf(later.got[0].fault), "redis: the server is stopping");
  ASSERT_EQ(ErrorOf(later.got[1].fault), "");
  EXPECT_EQ(later.got[1].result.best, 40);  // the closed loop's reports were sent before the close
}

// Reports written to a Redis that then dies unanswered all fail; none hangs.
TEST(ScorePipeline, ABrokenConnectionFailsEveryReportInFlight) {
  RedisProcess redis;
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  Loop loop(2, *redis.Store());
  server::ScorePipeline* pipeline = loop.pipeline.get();
  ASSERT_TRUE(pipeline);
  std::vector<std::string> ids = AddPlayers(*redis.Store(), 1);
  Outcomes opened;
  pipeline->ReportScore("kills", ids[0], 1, "2026-01-01T00:00:00Z", opened.Expect(0));
  ASSERT_TRUE(opened.AllOf(1));
  ASSERT_EQ(ErrorOf(opened.got[0].fault), "");  // the connection is open now

  redis.Freeze(true);
  constexpr size_t kInFlight = 30;
  Outcomes outcomes;
  for (size_t i = 0; i < kInFlight; ++i)
    pipeline->ReportScore("kills", ids[0], static_cast<int64_t>(i + 2), "2026-01-01T00:00:00Z", outcomes.Expect(i));
  redis.Kill();
  ASSERT_TRUE(outcomes.AllOf(kInFlight));
  for (size_t i = 0; i < kInFlight; ++i) EXPECT_NE(ErrorOf(outcomes.got[i].fault), "") << "report " << i;

  // Closed, the pipeline answers at once, with a fault.
  pipeline->Close();
  Outcomes afterClose;
  pipeline->ReportScore("kills", ids[0], 99, "2026-01-01T00:00:00Z", afterClose.Expect(0));
  ASSERT_TRUE(afterClose.AllOf(1));
  EXPECT_NE(ErrorOf(afterClose.got[0].fault), "");
}

// Served: a Redis whose scripts were flushed (as after a restart or a
// failover) gets the whole script and keeps it; a Redis gone answers 503.
TEST(ScorePipeline, AFlushedScriptIsSentWholeAndRedisGoneIs503) {
  RedisProcess redis;
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  server::ServicesServer services(*redis.Store(), {}, server::ServerSettings{});
  std::string error;
  ASSERT_TRUE(services.Bind(error)) << error;
  std::thread serving([&] { services.Serve(); });
  httplib::Client client("127.0.0.1", services.Port());
  client.set_read_timeout(10, 0);
  auto signedIn = client.Post("/v1/signin", R"({"name": "Ann"})", "application/json");
  ASSERT_TRUE(signedIn && signedIn->status == 200);
  nlohmann::json ann = nlohmann::json::parse(signedIn->body);
  httplib::Headers auth{{"Authorization", "Bearer " + ann["token"].get<std::string>()}};
  auto report = [&](int score) {
    nlohmann::json body = {{"playerId", ann["playerId"]}, {"leaderboard", "kills"}, {"score", score}};
    return client.Post("/v1/scores", auth, body.dump(), "application/json");
  };
  auto first = report(10);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200) << first->body;

  std::unique_ptr<redisReply, decltype(&freeReplyObject)> flushed(Ask(redis.Port(), {"SCRIPT", "FLUSH"}),
                                                                  freeReplyObject);
  ASSERT_TRUE(flushed);
  auto afterFlush = report(20);
  ASSERT_TRUE(afterFlush);
  EXPECT_EQ(afterFlush->status, 200) << afterFlush->body;
  EXPECT_EQ(afterFlush->body, R"({"best":20,"rank":1})");
  auto again = report(15);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, R"({"best":20,"rank":1})");

  redis.Kill();
  auto gone = report(30);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 503);
  EXPECT_EQ(gone->body, R"({"error":"storage unavailable"})");
  EXPECT_EQ(gone->get_header_value("Retry-After"), "1");
  services.Stop();
  serving.join();
}

}  // namespace
}  // namespace server_tests
