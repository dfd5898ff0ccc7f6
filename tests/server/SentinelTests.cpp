// The Redis store behind sentinels: it finds the primary, follows a failover
// when the primary dies under load without losing an acknowledged best, and
// acknowledges no report that no replica holds.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "ServicesServer.h"
#include "server/SentinelFixture.h"

namespace server_tests {
namespace {

using Clock = std::chrono::steady_clock;

// A services server over a store that finds its primary through the set's
// sentinels, serving until the end of the test.
struct SentinelServer {
  explicit SentinelServer(SentinelSet& set, server::ServerSettings settings = {})
      : store(set.Sentinels(), 16), services(store, {}, settings) {
    if (!services.Bind(error)) return;
    serving = std::thread([this] { services.Serve(); });
    while (!services.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~SentinelServer() {
    services.Stop();
    if (serving.joinable()) serving.join();
  }
  std::unique_ptr<httplib::Client> Client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", services.Port());
    client->set_read_timeout(5, 0);
    return client;
  }

  server::RedisServicesStore store;
  server::ServicesServer services;
  std::string error;
  std::thread serving;
};

struct Player {
  std::string id;
  httplib::Headers auth;
};

Player SignIn(httplib::Client& client, const std::string& name) {
  auto res = client.Post("/v1/signin", nlohmann::json{{"name", name}}.dump(), "application/json");
  EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
  if (!res || res->status != 200) return {};
  nlohmann::json body = nlohmann::json::parse(res->body);
  return {body["playerId"], {{"Authorization", "Bearer " + body["token"].get<std::string>()}}};
}

httplib::Result Report(httplib::Client& client, const Player& p, int64_t score, const std::string& board = "kills") {
  nlohmann::json body = {{"playerId", p.id}, {"leaderboard", board}, {"score", score}};
  return client.Post("/v1/scores", p.auth, body.dump(), "application/json");
}

#define SENTINEL_SET_OR_SKIP(set)                               \
  SentinelSet set;                                              \
  if (!set.Skipped().empty()) GTEST_SKIP() << set.Skipped();    \
  ASSERT_TRUE(set.Ready()) << set.Why()

TEST(Sentinel, ThePrimaryKilledUnderLoadLosesNoAcknowledgedBest) {
  SENTINEL_SET_OR_SKIP(set);
  server::ServerSettings settings;
  settings.reportsPerMinute = 0;  // the load is far above one player's limit
  SentinelServer server(set, settings);
  ASSERT_TRUE(server.serving.joinable()) << server.error;

  constexpr int kLoaders = 3, kPlayersEach = 2;
  std::vector<Player> players;
  {
    auto client = server.Client();
    for (int i = 0; i < kLoaders * kPlayersEach; ++i) players.push_back(SignIn(*client, "P" + std::to_string(i)));
  }

  // Each loader reports ever higher scores for its players and keeps the
  // best it saw acknowledged. Once the primary is lost it goes on, on
  // another board (so that no later best hides a lost one), until it has
  // been answered 50 times more, or 20 s passed without any answer.
  const std::string boards[] = {"kills", "after-failover"};
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, int64_t> acknowledged;  // (board, player id) -> best
  std::vector<std::string> unexpected;          // answers other than 200 and 503 with Retry-After
  std::vector<Clock::time_point> answeredAfter;  // times of the acknowledgements after the loss
  std::atomic<int> answeredBeforeLoss{0}, recoveredLoaders{0};
  std::atomic<bool> lostPrimary{false};
  std::atomic<Clock::rep> lostPrimaryAt{0}, lastAnswer{0};
  auto sinceLastAnswer = [&] {
    return Clock::now() - Clock::time_point(Clock::duration(std::max(lostPrimaryAt.load(), lastAnswer.load())));
  };
  std::vector<std::thread> loaders;
  for (int l = 0; l < kLoaders; ++l) {
    loaders.emplace_back([&, l] {
      auto client = server.Client();
      int answeredAfterLoss = 0;
      const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
      for (int64_t score = 1; Clock::now() < giveUp; ++score) {
        if (lostPrimary && answeredAfterLoss >= 50) {
          ++recoveredLoaders;
          break;
        }
        if (lostPrimary && sinceLastAnswer() > std::chrono::seconds(20)) break;
        const Player& p = players[static_cast<size_t>(l * kPlayersEach + score % kPlayersEach)];
        bool afterLoss = lostPrimary;
        auto res = Report(*client, p, score, boards[afterLoss]);
        if (res && res->status == 200) {
          std::lock_guard lock(mutex);
          int64_t& best = acknowledged[{boards[afterLoss], p.id}];
          best = std::max(best, nlohmann::json::parse(res->body)["best"].get<int64_t>());
          if (!afterLoss) {
            ++answeredBeforeLoss;
          } else {
            ++answeredAfterLoss;
            answeredAfter.push_back(Clock::now());
            lastAnswer = answeredAfter.back().time_since_epoch().count();
          }
          continue;
        }
        if (!res || res->status != 503 || res->get_header_value("Retry-After") != "1") {
          std::lock_guard lock(mutex);
          unexpected.push_back(res ? std::to_string(res->status) + " " + res->body : "no answer");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the client's back-off, shortened
      }
    });
  }

  for (int wait = 0; wait < 3000 && answeredBeforeLoss < 600; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  set.KillPrimary();
  lostPrimaryAt = Clock::now().time_since_epoch().count();
  lostPrimary = true;
  for (std::thread& t : loaders) t.join();

  EXPECT_GE(answeredBeforeLoss.load(), 600) << "the load did not get going";
  ASSERT_EQ(recoveredLoaders.load(), kLoaders) << "20 s passed without a report answered";
  // The outage: the longest time without an acknowledgement after the loss.
  std::sort(answeredAfter.begin(), answeredAfter.end());
  Clock::time_point previous{Clock::duration(lostPrimaryAt.load())};
  Clock::duration outage{};
  for (Clock::time_point t : answeredAfter) outage = std::max(outage, t - previous), previous = t;
  double seconds = std::chrono::duration<double>(outage).count();
  std::printf("no report answered for %.2f s after the primary was killed\n", seconds);
  RecordProperty("outage_seconds", std::to_string(seconds));
  for (const std::string& u : unexpected) ADD_FAILURE() << "unexpected answer: " << u;

  // Every best acknowledged, before or after the failover, is on the board.
  auto client = server.Client();
  for (const auto& [key, best] : acknowledged) {
    const auto& [board, player] = key;
    SCOPED_TRACE(board + " " + player);
    auto res = client->Get(("/v1/leaderboards/" + board + "/rank?playerId=" + player).c_str());
    ASSERT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
    EXPECT_GE(nlohmann::json::parse(res->body)["score"].get<int64_t>(), best);
  }
  EXPECT_EQ(acknowledged.size(), players.size() * 2) << "every player acknowledged before and after";
}

TEST(Sentinel, APrimaryMadeAReplicaIsLeftForTheNewPrimary) {
  SENTINEL_SET_OR_SKIP(set);
  SentinelServer server(set);
  ASSERT_TRUE(server.serving.joinable()) << server.error;
  auto client = server.Client();
  Player ann = SignIn(*client, "Ann");
  auto before = Report(*client, ann, 10);  // leaves a connection to the primary in the pool
  ASSERT_TRUE(before && before->status == 200) << (before ? before->body : "no answer");

  // The old primary stays up as a replica: the pooled connection is still
  // open, and its writes answer READONLY.
  ASSERT_TRUE(set.HandOverPrimary()) << "the sentinels did not hand the primary over within 20 s";
  int status = 0;
  for (int attempt = 0; attempt < 40 && status != 200; ++attempt) {
    auto res = Report(*client, ann, 20);
    status = res ? res->status : 0;
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(status, 200);
  auto onNewPrimary = SentinelSet::Ask(set.ReplicaPort(), {"ZSCORE", "holdout:board:kills", ann.id});
  ASSERT_TRUE(onNewPrimary && onNewPrimary->type == REDIS_REPLY_STRING);
  EXPECT_EQ(std::string(onNewPrimary->str, onNewPrimary->len), "20");
}

TEST(Sentinel, AReportNoReplicaConfirmedIsNotAcknowledged) {
  SENTINEL_SET_OR_SKIP(set);
  SentinelServer server(set);
  ASSERT_TRUE(server.serving.joinable()) << server.error;
  auto client = server.Client();
  Player ann = SignIn(*client, "Ann");
  auto first = Report(*client, ann, 10);
  ASSERT_TRUE(first && first->status == 200) << (first ? first->body : "no answer");

  // A frozen replica is still listed online, but confirms nothing.
  set.FreezeReplica();
  auto unconfirmed = Report(*client, ann, 20);
  set.ThawReplica();
  ASSERT_TRUE(unconfirmed);
  EXPECT_EQ(unconfirmed->status, 503) << unconfirmed->body;
  EXPECT_EQ(unconfirmed->body, R"({"error":"storage unavailable"})");
  EXPECT_EQ(unconfirmed->get_header_value("Retry-After"), "1");

  // Sent again once the replica is back, the same report is acknowledged.
  auto again = Report(*client, ann, 20);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200) << again->body;
  EXPECT_EQ(nlohmann::json::parse(again->body)["best"], 20);
  auto onReplica = SentinelSet::Ask(set.ReplicaPort(), {"ZSCORE", "holdout:board:kills", ann.id});
  ASSERT_TRUE(onReplica && onReplica->type == REDIS_REPLY_STRING);
  EXPECT_EQ(std::string(onReplica->str, onReplica->len), "20");
}

TEST(Sentinel, NoPrimaryToBeFoundIsAStoreError) {
  SENTINEL_SET_OR_SKIP(set);
  server::RedisSentinels unknownName = set.Sentinels();
  unknownName.master = "elsewhere";
  server::RedisSentinels noSentinel{{{"127.0.0.1", testing_support::FreeLoopbackPort()}}, SentinelSet::kMaster};
  // A sentinel that is down is passed over for the next one.
  server::RedisSentinels firstDown = set.Sentinels();
  firstDown.sentinels.insert(firstDown.sentinels.begin(), noSentinel.sentinels.front());
  struct Case {
    const char* what;
    server::RedisSentinels sentinels;
    const char* error;  ///< a part of the error; empty when the store opens
  };
  const Case cases[] = {
      {"a name no sentinel watches", unknownName, "knows no primary 'elsewhere'"},
      {"no sentinel listening", noSentinel, "no primary 'holdout' reachable"},
      {"the first sentinel down", firstDown, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    try {
      server::RedisServicesStore store(c.sentinels, 2);
    } catch (const server::StoreError& e) {
      error = e.what();
    }
    if (*c.error) EXPECT_NE(error.find(c.error), std::string::npos) << error;
    else EXPECT_EQ(error, "");
  }
}

}  // namespace
}  // namespace server_tests
