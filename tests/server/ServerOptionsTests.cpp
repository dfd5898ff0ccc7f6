// The store limits on the server's command line.
#include <gtest/gtest.h>

#include "ServerOptions.h"

namespace server_tests {
namespace {

TEST(ServerOptions, StoreLimits) {
  struct OptionCase {
    std::vector<std::string> args;
    bool understood;
    int64_t eventsMax;
    int retentionDays;
  };
  const server::StoreLimits defaults;
  const OptionCase cases[] = {
      {{}, true, defaults.eventsMax, defaults.retentionDays},
      {{"--events-max", "5000", "--retention-days", "30"}, true, 5000, 30},
      {{"--events-max", "10"}, false, 0, 0},
      {{"--events-max", "many"}, false, 0, 0},
      {{"--retention-days", "0"}, false, 0, 0},
      {{"--retention-days", "7d"}, false, 0, 0},
      {{"--retention-days"}, false, 0, 0},
  };
  for (const OptionCase& c : cases) {
    server::ServerOptionsResult r = server::ParseServerOptions(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(r.error.empty(), c.understood) << r.error;
    if (!c.understood) continue;
    EXPECT_EQ(r.options.limits.eventsMax, c.eventsMax);
    EXPECT_EQ(r.options.limits.retentionDays, c.retentionDays);
  }
  EXPECT_NE(server::ServerHelpText().find("--retention-days D"), std::string::npos);
}

TEST(ServerOptions, RedisSentinels) {
  struct OptionCase {
    std::vector<std::string> args;
    const char* error;  ///< a part of the error; empty when understood
    std::vector<server::RedisAddress> sentinels;
  };
  const OptionCase cases[] = {
      {{"--redis-sentinel", "10.0.0.1:26379,sentinel-b:26380", "--redis-master", "holdout"},
       "",
       {{"10.0.0.1", 26379}, {"sentinel-b", 26380}}},
      {{"--redis-master", "holdout", "--redis-sentinel", "127.0.0.1:26379"}, "", {{"127.0.0.1", 26379}}},
      {{"--redis-sentinel", "127.0.0.1:26379"}, "go together", {}},
      {{"--redis-master", "holdout"}, "go together", {}},
      {{"--redis-sentinel", "127.0.0.1:26379,", "--redis-master", "holdout"}, "HOST:PORT[,HOST:PORT...]", {}},
      {{"--redis-sentinel", "127.0.0.1", "--redis-master", "holdout"}, "HOST:PORT[,HOST:PORT...]", {}},
      {{"--redis-sentinel", ":26379", "--redis-master", "holdout"}, "HOST:PORT[,HOST:PORT...]", {}},
      {{"--redis-sentinel", "a:0", "--redis-master", "holdout"}, "HOST:PORT[,HOST:PORT...]", {}},
      {{"--redis", "127.0.0.1:6379", "--redis-sentinel", "a:26379", "--redis-master", "holdout"}, "give one", {}},
  };
  for (const OptionCase& c : cases) {
    server::ServerOptionsResult r = server::ParseServerOptions(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    if (*c.error) {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
      continue;
    }
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.options.redisSentinels.sentinels, c.sentinels);
    EXPECT_EQ(r.options.redisSentinels.master, "holdout");
    EXPECT_EQ(r.options.redisHost, "");
  }
  EXPECT_NE(server::ServerHelpText().find("--redis-master NAME"), std::string::npos);
}

TEST(ServerOptions, WebFolder) {
  EXPECT_EQ(server::ParseServerOptions({}).options.settings.webFolder, "");
  server::ServerOptionsResult given = server::ParseServerOptions({"--web", "build/web", "--port", "0"});
  EXPECT_EQ(given.error, "");
  EXPECT_EQ(given.options.settings.webFolder, "build/web");
  EXPECT_NE(server::ParseServerOptions({"--web"}).error, "");
  EXPECT_NE(server::ParseServerOptions({"--web", ""}).error, "");
  EXPECT_NE(server::ServerHelpText().find("--web DIR"), std::string::npos);
}

}  // namespace
}  // namespace server_tests
