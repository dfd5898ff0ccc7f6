// The services address on the command line and in the environment; the store platform.
#include <gtest/gtest.h>

#include "Options.h"

namespace {

struct UrlCase {
  std::vector<std::string> args;
  const char* env;
  std::string url;    ///< the address in force when accepted
  bool accepted;
};

TEST(Options, ServicesUrl) {
  const UrlCase cases[] = {
      {{}, nullptr, "", true},
      {{}, "", "", true},
      {{}, "http://127.0.0.1:8750", "http://127.0.0.1:8750", true},
      {{"--services-url", "https://scores.example"}, "http://127.0.0.1:8750", "https://scores.example", true},
      {{"--services-url", "http://localhost:1/"}, nullptr, "http://localhost:1/", true},
      {{"--services-url", "ftp://host"}, nullptr, "", false},
      {{"--services-url", "http://"}, nullptr, "", false},
      {{"--services-url", "http://a b"}, nullptr, "", false},
      {{"--services-url", "127.0.0.1:8750"}, nullptr, "", false},
      {{"--services-url"}, nullptr, "", false},
      {{}, "file:///etc/passwd", "", false},
  };
  for (const UrlCase& c : cases) {
    app::ParseResult r = app::ParseOptions(c.args, c.env);
    std::string shown = (c.args.empty() ? "" : c.args.back()) + " / env " + (c.env ? c.env : "(none)");
    EXPECT_EQ(r.error.empty(), c.accepted) << shown << ": " << r.error;
    if (c.accepted) {
      EXPECT_EQ(r.options.servicesUrl, c.url) << shown;
    }
  }
}

TEST(Options, Platform) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, ""}, {{"--platform", "android"}, "android"}, {{"--platform", "amazon"}, "amazon"},
      {{"--platform", "ios"}, "ios"}, {{"--platform", "Android"}, nullptr}, {{"--platform", "windows"}, nullptr},
      {{"--platform"}, nullptr}};
  for (const auto& [args, platform] : cases) {
    app::ParseResult r = app::ParseOptions(args);
    std::string shown = args.empty() ? "(none)" : args.back();
    EXPECT_EQ(r.error.empty(), platform != nullptr) << shown << ": " << r.error;
    if (platform) {
      EXPECT_EQ(r.options.platform, platform) << shown;
    }
  }
  EXPECT_EQ(app::ParseOptions({"--platform", "windows"}).error, "--platform takes android, amazon or ios, not 'windows'");
}

}  // namespace
