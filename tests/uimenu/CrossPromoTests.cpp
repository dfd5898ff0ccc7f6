// Cross-promotion: the default record, the fetch's polls, retries and
// timeout on game time, remote records applied or refused, and the card
// following the record in force.
#include "ui/menu/CrossPromoObject.h"
#include "uimenu/MenuFixture.h"

using namespace holdout;
using testing_support::MenuFixture;

namespace {

// The result holds two items. The first is fixed, and the second takes the given picture and link,
// so index 1 selects what the caller passed in and index 2 or -1 lies outside the list. The
// arguments are pasted in without escaping, so a quote or backslash in them would break the JSON.
std::string Record(bool enabled, int index, const std::string& picture = "nightraid.png",
                   const std::string& link = "market://details?id=com.other.game") {
  return std::string("{\"enabled\":") + (enabled ? "true" : "false") + ",\"itemIndex\":" + std::to_string(index) +
         ",\"crossPromoItems\":[{\"name\":\"A\",\"imagePath\":\"deadcity.png\",\"storeLink\":\"market://details?id=a\"},"
         "{\"name\":\"B\",\"imagePath\":\"" + picture + "\",\"storeLink\":\"" + link + "\"}]}";
}

class CrossPromo : public MenuFixture {
 protected:
  // This must happen before Start, because the counter is read while the menu opens. The prompt
  // comes at stored counts 0, 5 and 10, so starting at 1 leaves room for the three menu visits of
  // the longest test here.
  CrossPromo() { world.Store().SetInt("keyRateCounter", 1); }  // no rate prompt over the card
  RemoteConfigManager* Remote() { return RemoteConfigManager::instance(); }
  CrossPromoObject* Card() { return world.FindFirst<CrossPromoObject>(); }
  bool CardShows() { return Card()->crossPromoButton->Owner().ActiveSelf(); }
  std::string CardPicture() { return Card()->crossPromoImage->path; }
  // The remote record under the Android key arrives with the next fetch.
  void Serve(const std::string& text) { remote->remote["AndroidCrossPromo"] = text; }
};

// Nothing is served here, so the scripted service answers with the registered default, and the tap
// at the end has to reach the default item's own store link.
TEST_F(CrossPromo, TheDefaultRecordIsRegisteredUnderThePlatformsKeyAndShown) {
  eng::LogCapture log;
  Start();
  EXPECT_EQ(Remote()->ActualRemoteId(), "AndroidCrossPromo");
  ASSERT_EQ(remote->defaults.size(), 1u);
  const std::string& text = remote->defaults["AndroidCrossPromo"];
  // Searching backwards from position 0 can match at the very start and nowhere else, so comparing
  // with 0 is a prefix test. The rest of the text is left open.
  EXPECT_EQ(text.rfind("{\"enabled\":true,\"itemIndex\":0,\"crossPromoItems\":[{\"name\":", 0), 0u) << text;
  EXPECT_TRUE(log.Contains("[Remote] - Default JSON data -> " + text));
  EXPECT_TRUE(log.Contains("[Promo] - Updating promo!. Enabled: True"));
  EXPECT_TRUE(CardShows());
  EXPECT_EQ(CardPicture(), "CrossPromoImages/deadcity.png");
  Tap(CentreOf("PromoCard"));
  EXPECT_EQ(Links(), (std::vector<std::string>{"market://details?id=com.holdout.deadcity"}));
}

// One manager goes through both platforms. The platform is changed between two loads of the menu,
// so the second load has to drop the key and the record that the first one left in force.
TEST_F(CrossPromo, AmazonUsesItsOwnKeyAndIosFetchesNothing) {
  Start(100, Manager::Platform::Amazon);
  EXPECT_EQ(Remote()->ActualRemoteId(), "AmazonCrossPromo");
  EXPECT_EQ(Remote()->GetCrossPromoData().crossPromoItems[0].storeLink, "amzn://apps/android?p=com.holdout.deadcity");
  // The fetch made by Start is dropped here. The single fetch counted at the end is therefore the
  // one of the second Amazon visit, and the iOS visit adds none even in ten seconds, twice the gap
  // between polls.
  remote->fetches.clear();
  remote->defaults.clear();
  OpenMenu();
  manager->platform = Manager::Platform::iOS;
  OpenMenu();
  StepSeconds(10);
  EXPECT_TRUE(Remote()->ActualRemoteId().empty());
  EXPECT_EQ(remote->fetches.size(), 1u) << "only the Amazon menu fetched";
  EXPECT_FALSE(Remote()->GetCrossPromoData().enabled);
  EXPECT_FALSE(CardShows());
}

// Index 1 is valid and its item is complete, so the disabled flag alone can hide the card.
TEST_F(CrossPromo, ADisablingRecordHidesTheCard) {
  eng::LogCapture log;
  Serve(Record(false, 1));
  // The record and this outcome are both set before Start, because the first fetch goes out as the
  // menu opens. The two steps afterwards give the poll the frame it waits before it reads the
  // status.
  remote->answerAtOnce = true;
  Start();
  Step(2);
  EXPECT_TRUE(log.Contains("[Remote] - Fetched activated: True"));
  EXPECT_TRUE(log.Contains("[Remote] - Remote JSON data -> " + Record(false, 1)));
  EXPECT_TRUE(log.Contains("[Promo] - Updating promo!. Enabled: False"));
  EXPECT_FALSE(CardShows());
  EXPECT_TRUE(Remote()->RemoteSuccess());
}

// Failed polls must not use up the chance of a later success. The answer comes after 40 s, well
// inside the limit of about 60 s, and the clock then runs on to about 76 s to show that a finished
// fetch can no longer time out.
TEST_F(CrossPromo, ARecordArrivingFortySecondsInIsAppliedAndTheTimeoutEndsQuietly) {
  Start();
  int updates = 0;
  // The handler is added after Start, so the count covers only updates raised from here on.
  Remote()->OnRemoteUpdated.Add([&] { ++updates; });
  Serve(Record(true, 1));
  // Every fetch fails as with no network until 40 s; the one after that answers.
  while (world.GetClock().time < 40) {
    // The latest fetch is failed once, on the pass after it was issued. The done check keeps a
    // fetch that has already failed from being completed again during the five seconds until the
    // next one.
    if (!remote->fetches.back()->done) remote->Complete(false);
    Step();
  }
  remote->answerAtOnce = true;
  // Six seconds is longer than one five-second gap, so a new fetch is certain to go out and be
  // read.
  StepSeconds(6);
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(Remote()->RemoteSuccess());
  EXPECT_EQ(CardPicture(), "CrossPromoImages/nightraid.png");
  StepSeconds(30);
  EXPECT_FALSE(Remote()->TimedOut());
  Tap(CentreOf("PromoCard"));
  EXPECT_EQ(Links().back(), "market://details?id=com.other.game");
}

TEST_F(CrossPromo, UnreachableServiceLogsAboutEveryFiveSecondsAndStopsNearSixty) {
  eng::LogCapture log;
  // This is an optional that holds false, which differs from an empty one: each fetch completes at
  // once as a network failure instead of staying pending.
  remote->answerAtOnce = false;
  Start();
  StepSeconds(90);
  EXPECT_TRUE(Remote()->TimedOut());
  EXPECT_FALSE(Remote()->RemoteSuccess());
  // One failure line for each fetch means that no poll is skipped and none is reported twice.
  EXPECT_EQ(log.Count("[Remote] - Remote Failure. Reason: Network"), static_cast<int>(remote->fetches.size()));
  // The test has to stop here on a short list, since the gap loop and the calls to back() need
  // entries. Eleven times give ten gaps to check.
  ASSERT_GE(remote->fetchTimes.size(), 11u);
  for (size_t i = 1; i < remote->fetchTimes.size(); ++i)
    EXPECT_NEAR(remote->fetchTimes[i] - remote->fetchTimes[i - 1], 5.0, 0.1) << "fetch " << i;
  EXPECT_LE(remote->fetchTimes.back(), 61.0) << "no fetch starts after the timeout";
  EXPECT_GE(remote->fetchTimes.back(), 55.0);
  EXPECT_TRUE(CardShows()) << "the defaults stay in force";
}

// Seventy seconds without consent is longer than the whole timeout. Had the time been counted from
// the opening of the menu, the fetch after Accept would already be too late.
TEST_F(CrossPromo, NothingIsFetchedBeforeConsentAndTheTimeoutCountsFromIt) {
  eng::LogCapture log;
  remote->answerAtOnce = false;
  Start(std::nullopt);
  StepSeconds(70);
  EXPECT_TRUE(remote->fetches.empty());
  EXPECT_TRUE(log.Contains("[Remote] - Waiting for consent before fetching"));
  EXPECT_TRUE(CardShows()) << "the defaults are in force";
  Tap(CentreOf("Accept"));
  Step();
  EXPECT_EQ(remote->fetches.size(), 1u);
  StepSeconds(30);
  EXPECT_FALSE(Remote()->TimedOut());
  // Fetches at 0, 5, 10, 15, 20 and 25 s after consent make six. One at 30 s may or may not fall
  // inside the window, so the check is a lower bound.
  EXPECT_GE(remote->fetches.size(), 6u);
}

// The outcome is left unset, so the task stays unfinished and the status stays Pending. The poll
// must not wait on it: after the usual gap it issues a second fetch, and 5.1 s is just past that
// gap.
TEST_F(CrossPromo, AFetchNotDoneOneFrameLaterCountsAsAFailedPoll) {
  eng::LogCapture log;
  Start();
  Step();
  EXPECT_TRUE(log.Contains("[Remote] - Remote Pending. Reason: None"));
  EXPECT_EQ(remote->fetches.size(), 1u);
  StepSeconds(5.1);
  EXPECT_EQ(remote->fetches.size(), 2u);
}

// The third field is a fragment of the expected error message, which ties each refusal to its own
// cause and not just to some failure.
struct BadRecord {
  const char* name;
  std::string text;
  const char* why;
};

class RefusedRecords : public CrossPromo, public testing::WithParamInterface<BadRecord> {};

// A refused record still counts as a successful fetch: the service answered, so asking again would
// bring the same text. Twelve seconds would have room for two more polls if retries went on.
TEST_P(RefusedRecords, AreLoggedAsErrorsAndTheDefaultsStay) {
  eng::LogCapture log;
  Serve(GetParam().text);
  remote->answerAtOnce = true;
  Start();
  CrossPromoData before = Remote()->GetCrossPromoData();
  StepSeconds(12);
  EXPECT_TRUE(log.Contains("[Remote] - Remote JSON format incorrect!. Error: ", eng::LogLevel::Error));
  EXPECT_TRUE(log.Contains(GetParam().why)) << GetParam().name;
  EXPECT_EQ(Remote()->GetCrossPromoData(), before);
  EXPECT_TRUE(Remote()->RemoteSuccess());
  EXPECT_EQ(remote->fetches.size(), 1u) << "no further fetch";
  // Comparing two snapshots could pass if both were wrong, so the picture pins the default item by
  // name.
  EXPECT_EQ(CardPicture(), "CrossPromoImages/deadcity.png");
}

// The deep and huge texts are well-formed JSON, so only the limits on nesting and length can
// refuse them. The value 99999999999 is a whole number but exceeds the 32-bit maximum of
// 2147483647. The names become test name suffixes, so they keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedRecords,
    testing::Values(BadRecord{"not_json", "{\"enabled\":tru", "parse error"},
                    BadRecord{"not_an_object", "[1,2]", "not a JSON object"},
                    BadRecord{"deep", std::string(5000, '[') + std::string(5000, ']'), "nests deeper"},
                    BadRecord{"huge", "{\"crossPromoItems\":[],\"name\":\"" + std::string(70000, 'x') + "\"}", "longer than"},
                    BadRecord{"enabled_text", "{\"enabled\":\"yes\"}", "'enabled'"},
                    BadRecord{"index_fraction", "{\"enabled\":true,\"itemIndex\":1.5}", "'itemIndex'"},
                    BadRecord{"index_huge", "{\"enabled\":true,\"itemIndex\":99999999999}", "'itemIndex'"},
                    BadRecord{"items_object", "{\"enabled\":true,\"crossPromoItems\":{}}", "'crossPromoItems'"},
                    BadRecord{"link_number", "{\"enabled\":true,\"crossPromoItems\":[{\"storeLink\":5}]}", "'storeLink'"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IndexCase {
  const char* name;
  std::string text;
};

class MissingItems : public CrossPromo, public testing::WithParamInterface<IndexCase> {};

// Unlike the refused texts, these records parse and replace the defaults. It is the choice of an
// item that fails, so the log entry is a warning and the card goes away instead of keeping the
// default picture.
TEST_P(MissingItems, AnIndexOutsideTheListHidesTheCardAndLogs) {
  eng::LogCapture log;
  Serve(GetParam().text);
  remote->answerAtOnce = true;
  Start();
  Step(2);
  EXPECT_FALSE(CardShows());
  EXPECT_TRUE(log.Contains("the promo stays hidden", eng::LogLevel::Warning));
}

// Record writes two items, so 0 and 1 are valid and 2 is the first index past the end. Without a
// list even index 0 is outside, and the default items must not fill in for it.
INSTANTIATE_TEST_SUITE_P(Records, MissingItems,
                         testing::Values(IndexCase{"past_the_end", Record(true, 2)},
                                         IndexCase{"negative", Record(true, -1)},
                                         IndexCase{"no_list", "{\"enabled\":true,\"itemIndex\":0}"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture of the chosen item is valid, so the empty link is the one reason to hide the card.
TEST_F(CrossPromo, AnItemWithoutAStoreLinkHidesTheCard) {
  Serve(Record(true, 1, "nightraid.png", ""));
  remote->answerAtOnce = true;
  Start();
  Step(2);
  EXPECT_FALSE(CardShows());
}

// Both a plain field and the list are changed in the copy, so a shared list would show up as a
// count other than the three default items.
TEST_F(CrossPromo, GetCrossPromoDataHandsOutACopy) {
  Start();
  CrossPromoData copy = Remote()->GetCrossPromoData();
  copy.enabled = false;
  copy.crossPromoItems.clear();
  EXPECT_TRUE(Remote()->GetCrossPromoData().enabled);
  EXPECT_EQ(Remote()->GetCrossPromoData().crossPromoItems.size(), 3u);
}

// No fixture is needed, as the record converts to and from text without a world. The second item's
// empty link must be written as an empty string and not left out.
TEST(CrossPromoRecord, WritesItsFieldsInOrderAndReadsThemBack) {
  CrossPromoData data{true, 1, {{"A", "a.png", "market://details?id=a"}, {"B", "b.png", ""}}};
  EXPECT_EQ(data.ToJson(),
            "{\"enabled\":true,\"itemIndex\":1,\"crossPromoItems\":[{\"name\":\"A\",\"imagePath\":\"a.png\",\"storeLink\":"
            "\"market://details?id=a\"},{\"name\":\"B\",\"imagePath\":\"b.png\",\"storeLink\":\"\"}]}");
  CrossPromoData back;
  std::string error;
  ASSERT_TRUE(CrossPromoData::FromJson(data.ToJson(), back, error)) << error;
  EXPECT_EQ(back, data);
}

}  // namespace
