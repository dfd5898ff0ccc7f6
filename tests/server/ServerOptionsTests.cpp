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
