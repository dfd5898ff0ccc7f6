// Redis-only cases: a store that goes away mid-run (requests get 503 with
// one line of JSON, the server itself serves on), one that comes back empty,
// two servers sharing one store behind one address, the events' bound and
// the warning about a Redis that persists nothing.
#include <hiredis/hiredis.h>

#include <optional>

#include "server/ServerFixture.h"

namespace server_tests {
namespace {

// Two server instances on one Redis, each with its own connections and its
// own memory, serving until the end of the test.
struct TwoInstances {
  explicit TwoInstances(RedisProcess& redis)
      : second("127.0.0.1", redis.Port(), 4),
        a(*redis.Store(), {}, server::ServerSettings{}),
        b(second, {}, server::ServerSettings{}) {
    if (!a.Bind(error) || !b.Bind(error)) return;
    servingA = std::thread([this] { a.Serve(); });
    servingB = std::thread([this] { b.Serve(); });
    toA.emplace("127.0.0.1", a.Port());
    toB.emplace("127.0.0.1", b.Port());
  }
  ~TwoInstances() {
    a.Stop(), b.Stop();
    if (servingA.joinable()) servingA.join();
    if (servingB.joinable()) servingB.join();
  }
  bool Serving() const { return servingA.joinable() && servingB.joinable(); }

  server::RedisServicesStore second;
  server::ServicesServer a, b;
  std::string error;
  std::thread servingA, servingB;
  std::optional<httplib::Client> toA, toB;  // made once the ports are bound
};

// Kills the real Redis between two identical sign-ins, so the 200 before and the 503 after differ
// only in the state of the store.
TEST(StoreFault, RedisGoneAnswers503AndTheServerServesOn) {
  RedisProcess redis;
  // Store() is null when redis-server is missing or never accepted a connection, so the skip has
  // to come before the dereference below.
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  server::ServicesServer services(*redis.Store(), {}, server::ServerSettings{});
  std::string error;
  ASSERT_TRUE(services.Bind(error)) << error;
  // Serve() holds its thread until Stop(), so it runs beside the test. Bind() comes first because
  // the client needs the port.
  std::thread serving([&] { services.Serve(); });
  httplib::Client client("127.0.0.1", services.Port());
  auto signIn = [&] { return client.Post("/v1/signin", R"({"name": "Ann"})", "application/json"); };
  auto before = signIn();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->status, 200);

  // Only the process dies. The store object lives on, so the server keeps a valid reference and
  // meets dead connections at its next request.
  redis.Kill();
  auto during = signIn();
  ASSERT_TRUE(during);
  EXPECT_EQ(during->status, 503);
  EXPECT_EQ(during->body, R"({"error":"storage unavailable"})");
  auto health = client.Get("/v1/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  services.Stop();
  serving.join();
}

TEST(SharedRedis, TwoServersServeOnePlayerAndOneBoard) {
  RedisProcess redis;
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  TwoInstances both(redis);
  ASSERT_TRUE(both.Serving()) << both.error;
  httplib::Client &toA = *both.toA, &toB = *both.toB;

  auto signedIn = toA.Post("/v1/signin", R"({"name": "Ann"})", "application/json");
  ASSERT_TRUE(signedIn && signedIn->status == 200);
  nlohmann::json ann = nlohmann::json::parse(signedIn->body);
  std::string id = ann["playerId"], token = ann["token"];
  httplib::Headers auth{{"Authorization", "Bearer " + token}};
  for (auto [client, score] : {std::pair{&toB, 30}, {&toA, 20}}) {
    nlohmann::json report = {{"playerId", id}, {"leaderboard", "kills"}, {"score", score}};
    auto res = client->Post("/v1/scores", auth, report.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(nlohmann::json::parse(res->body)["best"], 30);
  }
  auto top = toA.Get("/v1/leaderboards/kills/top");
  ASSERT_TRUE(top);
  EXPECT_EQ(nlohmann::json::parse(top->body)["entries"].size(), 1u);
}

TEST(RedisRestart, TokensKeptInMemoryOpenNothingOnceRedisLostItsData) {
  RedisProcess redis;  // persists nothing: a restart loses every key
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  TwoInstances both(redis);
  ASSERT_TRUE(both.Serving()) << both.error;
  httplib::Client &toA = *both.toA, &toB = *both.toB;

  auto signedIn = toA.Post("/v1/signin", R"({"name": "Ann"})", "application/json");
  ASSERT_TRUE(signedIn && signedIn->status == 200);
  nlohmann::json ann = nlohmann::json::parse(signedIn->body);
  httplib::Headers auth{{"Authorization", "Bearer " + ann["token"].get<std::string>()}};
  std::string report = nlohmann::json{{"playerId", ann["playerId"]}, {"leaderboard", "kills"}, {"score", 30}}.dump();
  std::string events = nlohmann::json{{"playerId", ann["playerId"]}, {"sessionId", "s1"},
                                      {"events", {{{"id", "game_start"}, {"time", "2026-12-23T10:00:00Z"}}}}}
                           .dump();
  for (httplib::Client* client : {&toA, &toB}) {  // both instances now know Ann's token
    auto res = client->Post("/v1/scores", auth, report, "application/json");
    ASSERT_TRUE(res && res->status == 200);
  }

  ASSERT_TRUE(redis.Restart());
  for (httplib::Client* client : {&toA, &toB}) {
    for (const char* path : {"/v1/scores", "/v1/events"}) {
      SCOPED_TRACE(path);
      // The first tries may meet a connection to the old Redis (503); then
      // every instance refuses the token of a player Redis no longer has.
      int status = 503;
      for (int attempt = 0; attempt < 40 && status == 503; ++attempt) {
        auto res = client->Post(path, auth, path == std::string("/v1/scores") ? report : events, "application/json");
        status = res ? res->status : 0;
      }
      EXPECT_EQ(status, 401);
    }
  }
  auto top = toA.Get("/v1/leaderboards/kills/top");
  ASSERT_TRUE(top && top->status == 200);
  EXPECT_EQ(nlohmann::json::parse(top->body)["entries"], nlohmann::json::array()) << "no entry without a player";
  EXPECT_EQ(redis.Store()->Counts(), server::StoreCounts{});
}

TEST(RedisEvents, TheStreamStaysNearItsLengthAndOldListEventsStayCounted) {
  RedisProcess redis;
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  // Events an earlier server kept in a list stay where they are.
  redisContext* raw = redisConnect("127.0.0.1", redis.Port());
  ASSERT_TRUE(raw && !raw->err);
  freeReplyObject(redisCommand(raw, "RPUSH holdout:events old1 old2 old3"));
  redisFree(raw);

  server::StoreLimits limits;
  limits.eventsMax = 1000;
  server::RedisServicesStore store("127.0.0.1", redis.Port(), 2, limits);
  store.AddPlayer({"0123456789abcdef0123456789abcdef", "Ann", std::string(64, 'a')});
  for (int batch = 0; batch < 30; ++batch) {
    server::EventBatch events{"0123456789abcdef0123456789abcdef", "s1", "b" + std::to_string(batch), {}};
    for (int i = 0; i < 100; ++i) events.events.push_back({"game_start", i, "2026-12-23T10:00:00Z"});
    ASSERT_TRUE(store.AddEvents(events));
  }
  int64_t kept = store.Counts().events - 3;
  EXPECT_GE(kept, 1000);
  EXPECT_LE(kept, 1200) << "trimmed in whole blocks of about a hundred";
}

TEST(RedisEvents, DeletingAPlayerTakesItsEventsFromEveryPageOfTheStreamAndTheOldList) {
  RedisProcess redis;
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  const std::string ann = "0123456789abcdef0123456789abcdef", bob = "fedcba9876543210fedcba9876543210";
  redisContext* raw = redisConnect("127.0.0.1", redis.Port());
  ASSERT_TRUE(raw && !raw->err);
  const std::string annLine = R"({"id":"game_start","player":")" + ann + R"(","session":"s","time":"2026-12-23T10:00:00Z"})";
  freeReplyObject(redisCommand(raw, "RPUSH holdout:events %s old2 %s", annLine.c_str(), annLine.c_str()));
  redisFree(raw);
  server::RedisServicesStore& store = *redis.Store();
  store.AddPlayer({ann, "Ann", std::string(64, 'a')});
  store.AddPlayer({bob, "Bob", std::string(64, 'b')});
  // Ann's and Bob's batches interleaved over more than two pages of the stream.
  for (int batch = 0; batch < 25; ++batch) {
    for (const std::string& who : {ann, bob}) {
      server::EventBatch events{who, "s1", "b" + std::to_string(batch), {}};
      for (int i = 0; i < 100; ++i) events.events.push_back({"game_start", i, "2026-12-23T10:00:00Z"});
      ASSERT_TRUE(store.AddEvents(events));
    }
  }
  ASSERT_EQ(store.Counts().events, 5003);
  EXPECT_TRUE(store.DeletePlayer(ann));
  EXPECT_EQ(store.Counts().events, 2501) << "Bob's 2500 and the old list's line of nobody's";
  EXPECT_FALSE(store.DeletePlayer(ann)) << "no such player any more";
  server::EventBatch again{bob, "s1", "b3", {{"game_start", 1, "2026-12-23T10:00:00Z"}}};
  EXPECT_FALSE(store.AddEvents(again)) << "Bob's batch ids are kept";
  EXPECT_THROW(store.AddEvents(server::EventBatch{ann, "s1", "b3", {{"x", 1, "2026-12-23T10:00:00Z"}}}), server::StoreError)
      << "a server that still knew Ann's token stores nothing of hers";
}

TEST(RedisPersistence, ARedisThatKeepsNothingIsWarnedAbout) {
  struct PersistenceCase {
    std::vector<std::string> options;
    const char* warning;  ///< a part of the warning; empty for none
  };
  const PersistenceCase cases[] = {
      {{"--save", "", "--appendonly", "no"}, "persists nothing"},
      {{"--save", "60 1", "--appendonly", "no"}, "keeps only snapshots"},
      {{"--save", "", "--appendonly", "yes", "--appendfsync", "no"}, "without fsync"},
      {{"--save", "", "--appendonly", "yes", "--appendfsync", "everysec"}, ""},
  };
  for (const PersistenceCase& c : cases) {
    RedisProcess redis(c.options);
    if (!redis.Store()) GTEST_SKIP() << redis.Why();
    std::string warning = redis.Store()->PersistenceWarning();
    SCOPED_TRACE(warning);
    if (*c.warning) {
      EXPECT_NE(warning.find(c.warning), std::string::npos);
      EXPECT_NE(warning.find("--appendonly yes --appendfsync everysec"), std::string::npos);
    } else {
      EXPECT_EQ(warning, "");
    }
  }
}

}  // namespace
}  // namespace server_tests
