// A store that goes away mid-run: requests get 503 with one line of JSON,
// the server itself serves on.
#include "server/ServerFixture.h"

namespace server_tests {
namespace {

TEST(StoreFault, RedisGoneAnswers503AndTheServerServesOn) {
  RedisProcess redis;
  if (!redis.Store()) GTEST_SKIP() << redis.Why();
  server::ServicesServer services(*redis.Store(), {}, server::ServerSettings{});
  std::string error;
  ASSERT_TRUE(services.Bind(error)) << error;
  std::thread serving([&] { services.Serve(); });
  httplib::Client client("127.0.0.1", services.Port());
  auto signIn = [&] { return client.Post("/v1/signin", R"({"name": "Ann"})", "application/json"); };
  auto before = signIn();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->status, 200);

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

}  // namespace
}  // namespace server_tests
