// Redis-only cases: a store that goes away mid-run (requests get 503 with
// one line of JSON, the server itself serves on), and two servers sharing one
// store behind one address.
#include "server/ServerFixture.h"

namespace server_tests {
namespace {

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
  server::RedisServicesStore second("127.0.0.1", redis.Port(), 4);  // the other instance's own connections
  server::ServicesServer a(*redis.Store(), {}, server::ServerSettings{}), b(second, {}, server::ServerSettings{});
  std::string error;
  ASSERT_TRUE(a.Bind(error) && b.Bind(error)) << error;
  std::thread servingA([&] { a.Serve(); }), servingB([&] { b.Serve(); });
  httplib::Client toA("127.0.0.1", a.Port()), toB("127.0.0.1", b.Port());

  auto signedIn = toA.Post("/v1/signin", R"({"name": "Ann"})", "application/json");
  ASSERT_TRUE(signedIn && signedIn->status == 200);
  nlohmann::json ann = nlohmann::json::parse(signedIn->body);
  std::string id = ann["playerId"], token = ann["token"];
  httplib::Headers auth{{"Authorization", "Bearer " + token}};
  // The first report goes to b with a token that a issued, so b has to find the player in the
  // shared store. It sets the best to 30; the 20 then sent to a must not lower it, so both rounds
  // expect 30.
  for (auto [client, score] : {std::pair{&toB, 30}, {&toA, 20}}) {
    nlohmann::json report = {{"playerId", id}, {"leaderboard", "kills"}, {"score", score}};
    auto res = client->Post("/v1/scores", auth, report.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(nlohmann::json::parse(res->body)["best"], 30);
  }
  auto top = toA.Get("/v1/leaderboards/kills/top");
  ASSERT_TRUE(top);
  // Reports through two servers for one player still make one entry.
  EXPECT_EQ(nlohmann::json::parse(top->body)["entries"].size(), 1u);
  a.Stop(), b.Stop();
  servingA.join(), servingB.join();
}

}  // namespace
}  // namespace server_tests
