// The game binary's command line: what it takes, what it refuses, the
// services address, the store platform, and that --help and the README list
// the same options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "Options.h"

namespace {

// Passes argument lists to ParseOptions and checks either the parsed values or the error text,
// which is empty when the line is accepted. Most tests walk a table of cases, so a new rule is
// usually covered by adding a row. One test instead holds the help text and the README against
// each other and then feeds each listed option back to the parser.
struct Case {
  std::vector<std::string> args;
  const char* error;  ///< a fragment of the expected error; nullptr when the line is fine
};

TEST(Options, TakesPlainDecimalsInRangeAndRefusesWhatCannotBeHonoured) {
  const Case cases[] = {
      // Plain decimal numbers are taken.
      {{"--seconds", "5"}, nullptr},
      {{"--seconds", "5.5"}, nullptr},
      {{"--seconds", ".5"}, nullptr},
      {{"--seconds", "0"}, nullptr},
      {{"--dt", "0.3333"}, nullptr},
      {{"--dt", "0.333333333333333333"}, nullptr},  // 1/3 itself, the longest frame the clock keeps
      {{"--dt", "0.0001"}, nullptr},
      {{"--frames", "10000000"}, nullptr},
      {{"--frames", "007"}, nullptr},
      {{"--dt", "0.0001", "--seconds", "1000"}, nullptr},  // exactly the most frames a run may take
      {{"--seconds", "166666"}, nullptr},
      // Anything else the C library would read as a number is not.
      {{"--seconds", "1e30"}, "--seconds takes game seconds >= 0 as a plain decimal number, not '1e30'"},
      {{"--seconds", "0x10"}, "not '0x10'"},
      {{"--seconds", " 5"}, "not ' 5'"},
      {{"--seconds", "5 "}, "not '5 '"},
      {{"--seconds", "+5"}, "not '+5'"},
      {{"--seconds", "-1"}, "not '-1'"},
      {{"--seconds", "inf"}, "not 'inf'"},
      {{"--seconds", "nan"}, "not 'nan'"},
      {{"--seconds", "1.2.3"}, "not '1.2.3'"},
      {{"--seconds", "."}, "not '.'"},
      {{"--at", "1e3"}, "--at takes"},
      {{"--frames", "0x10"}, "--frames takes"},
      {{"--frames", " 5"}, "--frames takes"},
      {{"--frames", "+5"}, "--frames takes"},
      {{"--frames", "-1"}, "--frames takes"},
      {{"--seed", "-1"}, "--seed takes"},
      {{"--size", "+1280x720"}, "--size takes"},
      // Longer frames than the clock keeps would be capped without a word.
      {{"--dt", "0.34"}, "--dt takes seconds from 0.0001 to 0.3333"},
      {{"--dt", "1"}, "--dt takes"},
      {{"--dt", "0"}, "--dt takes"},
      {{"--dt", "0.00001"}, "--dt takes"},
      // Runs that would never finish.
      {{"--frames", "10000001"}, "--frames takes a whole number from 0 to 10000000"},
      {{"--bench-frames", "10000001"}, "--bench-frames takes"},
      {{"--seconds", "100000000000000000000"}, "would take more than 10000000 frames"},
      {{"--seconds", "200000"}, "--seconds 200000 at --dt 0.016667 would take more than 10000000 frames"},
      {{"--dt", "0.0001", "--seconds", "1001"}, "would take more than 10000000 frames"},
      {{"--seconds", "1001", "--dt", "0.0001"}, "would take more than 10000000 frames"},
      {{"--at", "1000000000"}, "--at 1000000000 at --dt"},
      {{"--aim", "drag"}, nullptr},
      {{"--aim", "mouse"}, nullptr},
      {{"--aim", "Mouse"}, "--aim takes mouse or drag, not 'Mouse'"},
      {{"--aim"}, "--aim needs a value"},
      {{"--quality", "low"}, nullptr},
      {{"--quality", "Ultra"}, "--quality takes auto, low, medium or high, not 'Ultra'"},
      {{"--bench-frames", "10", "--bench-warm-up", "5"}, nullptr},
      {{"--bench-warm-up", "5"}, "--bench-warm-up needs --bench-frames or --headless"},
      {{"--headless", "--bench-warm-up", "5"}, nullptr},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += "[" + a + "] ";
    SCOPED_TRACE(line);
    app::ParseResult r = app::ParseOptions(c.args);
    if (!c.error) {
      EXPECT_EQ(r.error, "");
      continue;
    }
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line";
  }
}

TEST(Options, ReadsTheValuesGiven) {
  app::ParseResult r = app::ParseOptions({"--seconds", "2.5", "--dt", "0.05", "--frames", "30", "--seed", "42"});
  ASSERT_EQ(r.error, "");
  EXPECT_DOUBLE_EQ(*r.options.seconds, 2.5);
  EXPECT_DOUBLE_EQ(r.options.dt, 0.05);
  EXPECT_EQ(*r.options.frames, 30);
  EXPECT_EQ(r.options.seed, 42u);
  EXPECT_TRUE(r.options.dtGiven);
  // Without --dt a window's frames take their real time; a headless run still steps 1/60 s.
  app::ParseResult plain = app::ParseOptions({"--seconds", "2.5"});
  ASSERT_EQ(plain.error, "");
  EXPECT_FALSE(plain.options.dtGiven);
  EXPECT_DOUBLE_EQ(plain.options.dt, 1.0 / 60.0);
}

TEST(Options, TheGraphicsQualityNamesItsStoredValue) {
  EXPECT_EQ(app::ParseOptions({}).options.quality, -1);
  const std::pair<const char*, int> names[] = {{"auto", 0}, {"low", 1}, {"medium", 2}, {"high", 3}};
  for (auto [name, stored] : names) EXPECT_EQ(app::ParseOptions({"--quality", name}).options.quality, stored) << name;
}

// Collects each distinct option name: two dashes, a lower-case letter, then letters or dashes.
// "--seconds 5" gives "--seconds", while a row of dashes gives nothing because no letter follows.
// The set drops repeats and order, so two texts can be compared however they arrange their
// options.
std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> found;
  // Kept in a named variable because the iterators refer to the expression and do not copy it; a
  // temporary would be gone before the loop ran.
  std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    found.insert(it->str());
  return found;
}

TEST(Options, HelpAndReadmeListTheSameOptionsAndEachIsKnown) {
  std::string help = app::HelpText();
  // Cut off at the controls list, so that only the options part is compared; if the word were
  // absent, the whole text would be used.
  std::set<std::string> inHelp = OptionsIn(help.substr(0, help.find("Controls")));
  // Climbs from this source file through tests/app and tests to the project root. A relative
  // __FILE__ is resolved from the working directory, so the test then depends on where it is run.
  std::ifstream file(std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "README.md");
  ASSERT_TRUE(file) << "README.md not found beside tests/";
  std::stringstream readme;
  readme << file.rdbuf();
  std::string text = readme.str();
  size_t start = text.find("## Options");
  ASSERT_NE(start, std::string::npos);
  // Takes the section up to the next second-level heading. If it is the last one, find returns
  // npos and the oversized length makes substr run to the end of the text.
  std::set<std::string> inReadme = OptionsIn(text.substr(start, text.find("\n## ", start + 1) - start));
  EXPECT_EQ(inHelp, inReadme);
  for (const std::string& option : inHelp) {
    // Given alone, an option that needs a value is still refused, so the check looks only for the
    // unknown-option error and accepts other complaints.
    app::ParseResult r = app::ParseOptions({option});
    EXPECT_EQ(r.error.find("unknown option"), std::string::npos) << option;
  }
}

// The environment's value is passed in as an argument, with null for a variable that is not set,
// so the cases never touch the real environment.
struct UrlCase {
  std::vector<std::string> args;
  const char* env;
  std::string url;    ///< the address in force when accepted
  bool accepted;
};

// An address on the command line wins over the environment's. Either way it needs an http or https
// scheme followed by a host, with no spaces; the file address shows that the environment's value
// is held to the same check.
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
    // Both guards matter: back() on an empty list and appending a null string are undefined
    // behaviour.
    std::string shown = (c.args.empty() ? "" : c.args.back()) + " / env " + (c.env ? c.env : "(none)");
    EXPECT_EQ(r.error.empty(), c.accepted) << shown << ": " << r.error;
    if (c.accepted) {
      EXPECT_EQ(r.options.servicesUrl, c.url) << shown;
    }
  }
}

TEST(Options, TheMouseAimsUnlessAimDragIsGiven) {
  EXPECT_TRUE(app::ParseOptions({}).options.mouseAim);
  EXPECT_FALSE(app::ParseOptions({"--aim", "drag"}).options.mouseAim);
  // When the option is repeated, the last value counts.
  EXPECT_TRUE(app::ParseOptions({"--aim", "drag", "--aim", "mouse"}).options.mouseAim);
}

// Names must match exactly, including case, so "Android" is refused. A null platform marks a line
// that must be refused.
TEST(Options, Platform) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{}, ""}, {{"--platform", "android"}, "android"}, {{"--platform", "amazon"}, "amazon"},
      {{"--platform", "ios"}, "ios"}, {{"--platform", "Android"}, nullptr}, {{"--platform", "windows"}, nullptr},
      {{"--platform"}, nullptr}};
  for (const auto& [args, platform] : cases) {
    app::ParseResult r = app::ParseOptions(args);
    std::string shown = args.empty() ? "(none)" : args.back();
    EXPECT_EQ(r.error.empty(), platform != nullptr) << shown << ": " << r.error;
    // Refused lines have no platform to compare, and comparing a string with null would be
    // undefined behaviour.
    if (platform) {
      EXPECT_EQ(r.options.platform, platform) << shown;
    }
  }
  EXPECT_EQ(app::ParseOptions({"--platform", "windows"}).error, "--platform takes android, amazon or ios, not 'windows'");
}

}  // namespace
