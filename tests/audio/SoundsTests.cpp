// The synthesised game sounds. The engine suite does not link the game's
// content library, and the synthesis needs only the engine's clip type, so
// its source is compiled into this test directly (which also reaches Build
// to check the result is the same every time).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "content/sounds/Sounds.cpp"
#include "engine/core/Log.h"
#include "support/TempFolder.h"

namespace {

struct Named {
  eng::ClipRef clip;
  float minSeconds, maxSeconds;
};

std::vector<Named> All(const content::GameSounds& g) {
  std::vector<Named> all{{g.shot, 1.0f, 1.4f},        {g.scream, 1.3f, 1.7f},     {g.boltOpen, 0.1f, 1.5f},
                         {g.boltClose, 0.1f, 1.5f},   {g.reloadStart, 0.1f, 1.5f}, {g.reloadEnd, 0.1f, 1.5f},
                         {g.heartbeat, 0.4f, 0.8f}};
  for (const auto& c : g.groan) all.push_back({c, 0.8f, 1.5f});
  for (const auto* list : {&g.shellDrops, &g.fleshImpacts, &g.groundImpacts}) {
    EXPECT_GE(list->size(), 3u);
    for (const auto& c : *list) all.push_back({c, 0.1f, 1.5f});
  }
  return all;
}

TEST(Sounds, EveryClipIsAudibleBoundedAndFadesAtBothEnds) {
  std::set<std::string> names;
  for (const Named& n : All(content::Sounds())) {
    ASSERT_TRUE(n.clip);
    SCOPED_TRACE(n.clip->name);
    names.insert(n.clip->name);
    const auto& s = n.clip->samples;
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(n.clip->sampleRate, 44100);
    EXPECT_GE(n.clip->Length(), n.minSeconds);
    EXPECT_LE(n.clip->Length(), n.maxSeconds);
    int peak = 0;
    double sum = 0;
    for (int16_t x : s) peak = std::max(peak, std::abs(int(x))), sum += x;
    EXPECT_GE(peak, 0.5 * 32767);
    EXPECT_LE(peak, 32767);
    EXPECT_LT(std::fabs(sum / double(s.size())), 0.01 * 32767);  // no DC offset
    // Near silence at both edges: the first and last 2 ms stay quiet.
    const size_t edge = 88;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_LE(std::abs(int(s[i])), 0.01 * 32767) << "sample " << i;
      EXPECT_LE(std::abs(int(s[s.size() - 1 - i])), 0.01 * 32767) << "sample from end " << i;
    }
    int tail = 0;
    for (size_t i = s.size() - edge; i < s.size(); ++i) tail = std::max(tail, std::abs(int(s[i])));
    EXPECT_LE(tail, 0.1 * 32767);
  }
  EXPECT_EQ(names.size(), All(content::Sounds()).size());  // every clip is told apart by name
}

// The bank the build writes gives back exactly what synthesis makes; a bank
// that is damaged in any way is refused with a warning, never half read.
TEST(Sounds, TheBankHoldsTheSameClipsAndADamagedOneIsRefused) {
  testing_support::TempFolder folder("sound-bank");
  const std::filesystem::path file = folder.Path() / "Sounds" / "game.bank";
  ASSERT_TRUE(content::WriteSoundBank(file));
  std::optional<content::GameSounds> banked = content::ReadBank(file);
  ASSERT_TRUE(banked);
  auto a = All(content::Sounds()), b = All(*banked);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].clip->name, b[i].clip->name);
    EXPECT_EQ(a[i].clip->samples, b[i].clip->samples) << a[i].clip->name;
    EXPECT_EQ(a[i].clip->sampleRate, b[i].clip->sampleRate);
  }
  EXPECT_FALSE(content::ReadBank(folder.Path() / "missing.bank"));

  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string wrongMagic = bytes, otherVersion = bytes, longName = bytes, badRate = bytes;
  wrongMagic[0] = 'X';
  otherVersion[8] = 9;
  longName[17] = 1;        // the first clip's name length: 256 more
  badRate[20 + 5] = 0x7f;  // the first clip ("shot") says another sample rate
  const std::vector<std::pair<const char*, std::string>> damaged{
      {"cut short", bytes.substr(0, bytes.size() - 3)}, {"with bytes after it", bytes + "x"},
      {"of another kind", wrongMagic}, {"of another version", otherVersion}, {"with a name too long", longName}, {"at another rate", badRate},
      {"empty", ""}};
  for (const auto& [what, contents] : damaged) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
    eng::LogCapture log;
    EXPECT_FALSE(content::ReadBank(file)) << what;
    EXPECT_EQ(log.Count("synthesising them instead"), 1) << what;
  }
}

TEST(Sounds, SynthesisIsDeterministic) {
  content::GameSounds again = content::Build();
  auto a = All(content::Sounds()), b = All(again);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].clip->samples, b[i].clip->samples) << a[i].clip->name;
}

}  // namespace
