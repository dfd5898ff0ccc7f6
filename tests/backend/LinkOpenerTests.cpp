#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/backend/LinkOpener.h"
#include "engine/core/Log.h"

namespace {

TEST(LinkOpener, OnlyTheGamesSchemesWithPlainTextPass) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // The scheme is matched without regard to case. Refused are links without a scheme or with
  // nothing after it, other schemes, and text holding spaces, quotes, line breaks or backticks.
  const Case cases[] = {
      {"https://example.org/privacy", true},
      {"HTTP://example.org/terms", true},
      {"market://details?id=com.example.game", true},
      {"market://search?q=pub:Some%20Studio", true},
      {"amzn://apps/android?p=com.example.game", true},
      {"", false},
      {"example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https:", false},
      {"https://a b", false},
      {"https://x/\"; rm -rf ~", false},
      {"https://x/\n--help", false},
      {"https://x/`id`", false},
  };
  // LinkRefusal returns the reason for refusing, so an empty string means the link may pass.
  for (const Case& c : cases) EXPECT_EQ(eng::LinkRefusal(c.url).empty(), c.allowed) << c.url;
}

TEST(LinkOpener, TheBrowserOpensHttpsAndStorePagesOnly) {
  struct Case {
    const char* url;
    const char* address;  // empty: refused
  };
  const Case cases[] = {
      {"https://holdout.example/privacy", "https://holdout.example/privacy"},
      {"market://details?id=com.example.game", "https://play.google.com/store/apps/details?id=com.example.game"},
      {"amzn://apps/android?p=com.example.game", "https://www.amazon.com/gp/mas/dl/android?p=com.example.game"},
      {"http://holdout.example/privacy", ""},
      {"https://", ""},
      {"https:holdout.example", ""},
      {"market://details?id=", ""},
      {"market://details?id=com.example&x=1", ""},
      {"market://details?id=com.example/../x", ""},
      {"market://search?q=pub:Some%20Studio", "https://play.google.com/store/search?q=pub:Some%20Studio"},
      {"market://search?q=pub:", ""},
      {"market://search?q=pub:Some Studio", ""},
      {"market://search?q=pub:Studio%2", ""},
      {"market://search?q=pub:Studio%zz", ""},
      {"market://search?q=pub:Studio&c=apps", ""},
      {"amzn://apps/android?p=", ""},
      {"amzn://apps/android?asin=B00X", ""},
      {"javascript:alert(1)", ""},
      {"https://x/\"; alert(1)", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(eng::WebAddress(c.url), c.address) << c.url;
}

TEST(LinkOpener, RecordsWithoutLaunchingAndRefusesWithAWarning) {
  eng::World world;
  eng::LogCapture log;
  auto& links = eng::LinkOpener::Of(world);
  EXPECT_EQ(&links, &eng::LinkOpener::Of(world));
  EXPECT_FALSE(links.Launching());
  EXPECT_TRUE(links.Open("market://details?id=com.example.game"));
  EXPECT_FALSE(links.Open("file:///etc/passwd"));
  // Requested() counts refused links too, while Opened() holds only those that passed.
  EXPECT_EQ(links.Requested().size(), 2u);
  ASSERT_EQ(links.Opened().size(), 1u);
  EXPECT_EQ(links.Opened()[0], "market://details?id=com.example.game");
  EXPECT_TRUE(log.Contains("refused to open link 'file:///etc/passwd'", eng::LogLevel::Warning));
}

TEST(LinkOpener, LaunchesTheOpenerWithTheLinkAsItsOnlyArgument) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("holdout-links-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "args.txt", opener = dir / "opener.sh";
  {
    std::ofstream script(opener);
    // Prints the argument count, then each argument, all closed by a bar: one whole link gives
    // "1|link|". Writing to a .tmp file and renaming it keeps the loop below from reading a
    // half-written line.
    script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << ".tmp' && mv '" << out.string() << ".tmp' '"
           << out.string() << "'\n";
  }
  fs::permissions(opener, fs::perms::owner_all);

  eng::World world;
  auto& links = eng::LinkOpener::Of(world);
  links.SetLaunching(true);
  links.SetOpenerProgram(opener.string());
  // A shell would split this link or run parts of it; it must arrive unchanged as a single
  // argument.
  const std::string url = "https://example.org/?q=a;b&c=$(id)|x";
  ASSERT_TRUE(links.Open(url));
  std::string seen;
  for (int i = 0; i < 200 && seen.empty(); ++i) {  // at most 2 s
    std::ifstream in(out);
    std::getline(in, seen);
    if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen, "1|" + url + "|");

  // A program that cannot be started makes Open return false, although the link itself is
  // acceptable.
  links.SetOpenerProgram((dir / "no-such-opener").string());
  EXPECT_FALSE(links.Open("https://example.org/"));
  fs::remove_all(dir);
}

}  // namespace
