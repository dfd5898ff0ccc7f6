// X-Forwarded-For from the proxies the server trusts, and from nobody else.
#include <gtest/gtest.h>

#include "ServerOptions.h"
#include "TrustedProxies.h"
#include "server/TransportFixture.h"

namespace server_tests {
namespace {

using server::TrustedProxies;

TrustedProxies Trusting(const std::string& list) {
  std::string error;
  std::optional<TrustedProxies> proxies = TrustedProxies::Parse(list, error);
  EXPECT_TRUE(proxies) << list << ": " << error;
  return proxies.value_or(TrustedProxies());
}

TEST(TrustedProxies, TheClientIsTheLastHopThatIsNotATrustedProxy) {
  struct Case {
    const char* trusted;
    const char* peer;
    std::vector<std::string_view> forwardedFor;
    const char* client;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1", {"203.0.113.7"}, "203.0.113.7"},
      {"127.0.0.1", "127.0.0.1", {}, "127.0.0.1"},
      {"127.0.0.1", "198.51.100.2", {"203.0.113.7"}, "198.51.100.2"},  // not a proxy: its header is its own
      {"127.0.0.1", "127.0.0.2", {"203.0.113.7"}, "127.0.0.2"},
      // What the client wrote itself lies to the left of the hop our proxy saw.
      {"127.0.0.1", "127.0.0.1", {"1.1.1.1, 203.0.113.7"}, "203.0.113.7"},
      {"127.0.0.1", "127.0.0.1", {"1.1.1.1", "203.0.113.7"}, "203.0.113.7"},
      // Chained proxies are skipped, by range too.
      {"127.0.0.1,10.0.0.0/8", "127.0.0.1", {"203.0.113.7, 10.1.2.3"}, "203.0.113.7"},
      {"127.0.0.0/8,10.0.0.0/8", "127.0.0.9", {"10.1.2.3, 10.9.9.9"}, "10.1.2.3"},
      {"10.0.0.0/9", "10.128.0.1", {"203.0.113.7"}, "10.128.0.1"},
      // A hop that is no address ends the walk at the hop that wrote it.
      {"127.0.0.1", "127.0.0.1", {"unknown"}, "127.0.0.1"},
      {"127.0.0.1,10.0.0.0/8", "127.0.0.1", {"1.1.1.1, junk, 10.0.0.5"}, "10.0.0.5"},
      {"127.0.0.1", "127.0.0.1", {" ::ffff:203.0.113.7 "}, "203.0.113.7"},
      {"::1,2001:db8::/32", "::1", {"2001:db9::1, 2001:db8::5"}, "2001:db9::1"},
      {"127.0.0.1", "::ffff:127.0.0.1", {"203.0.113.7"}, "203.0.113.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.trusted) + " from " + c.peer);
    EXPECT_EQ(Trusting(c.trusted).ClientAddress(c.peer, c.forwardedFor), c.client);
  }
  EXPECT_EQ(TrustedProxies().ClientAddress("127.0.0.1", {"203.0.113.7"}), "127.0.0.1") << "nobody trusted";
}

TEST(TrustedProxies, TheListIsCheckedOnTheCommandLine) {
  for (const char* bad : {"", "proxy.example", "127.0.0.1/33", "::1/129", "10.0.0.0/", "10.0.0.0/8x", "127.0.0.1,,"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(server::ParseServerOptions({"--trust-proxy", bad}).error, "");
  }
  server::ServerOptionsResult r = server::ParseServerOptions({"--trust-proxy", "127.0.0.1, 10.0.0.0/8,::1"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.settings.trustedProxies.Contains("10.200.0.1"));
  EXPECT_FALSE(r.options.settings.trustedProxies.Contains("11.0.0.1"));
  EXPECT_TRUE(server::ParseServerOptions({}).options.settings.trustedProxies.Empty());
}

class TrustedProxy : public TransportFixture {
 protected:
  /// A sign-up of a new player on a connection of its own, with `forwardedFor`
  /// as its X-Forwarded-For when set.
  int SignUpAs(const std::string& forwardedFor) {
    RawConnection c(Port());
    std::string body = R"({"name":"Ann"})";
    std::string headers = "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (!forwardedFor.empty()) headers += "X-Forwarded-For: " + forwardedFor + "\r\n";
    if (!c.Send(RawRequest("POST", "/v1/signin", headers, body))) return 0;
    return c.ReadAnswer(5).status;
  }
};

TEST_P(TrustedProxy, BehindATrustedProxyEachForwardedClientHasItsOwnSignUpLimit) {
  server::ServerSettings settings;
  settings.signUpsPerMinute = 1;
  settings.trustedProxies = Trusting("127.0.0.1");
  Restart(settings);
  EXPECT_EQ(SignUpAs("203.0.113.7"), 200);
  EXPECT_EQ(SignUpAs("203.0.113.8"), 200) << "another client behind the same proxy";
  EXPECT_EQ(SignUpAs("198.51.100.1, 203.0.113.7"), 429) << "a forged hop does not make a new client";
  EXPECT_EQ(SignUpAs(""), 200) << "the proxy's own request is its own";
  EXPECT_EQ(SignUpAs(""), 429);
}

TEST_P(TrustedProxy, FromAPeerThatIsNotTrustedTheHeaderIsIgnored) {
  server::ServerSettings settings;
  settings.signUpsPerMinute = 1;
  settings.trustedProxies = Trusting("10.0.0.1");  // the tests' peer is 127.0.0.1
  Restart(settings);
  EXPECT_EQ(SignUpAs("203.0.113.7"), 200);
  EXPECT_EQ(SignUpAs("203.0.113.8"), 429);
  EXPECT_EQ(SignUpAs(""), 429);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, TrustedProxy, ::testing::Values(Backend::Sqlite), BackendName);

}  // namespace
}  // namespace server_tests
