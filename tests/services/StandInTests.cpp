// The offline stand-ins: the house adverts' timing and frames, the local
// leaderboard's file and overlay, the analytics log, the offline remote
// configuration.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/backend/LinkOpener.h"
#include "engine/ui/Pictures.h"
#include "sdk/analytics/LocalAnalytics.h"
#include "sdk/remote/RemoteLink.h"
#include "sdk/leaderboard/LocalLeaderboard.h"
#include "sdk/remote/RemoteLink.h"
#include "sdk/remoteconfig/LocalRemoteConfig.h"
#include "support/ServiceFakes.h"
#include "support/SqliteShim.h"

using namespace holdout;
using testing_support::WorldFixture;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    // The process id keeps test programs running side by side apart, and the counter separates
    // folders within one process. The constructor names the folder but does not create it, so its
    // user has to.
    path = std::filesystem::temp_directory_path() /
           ("holdout-services-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process may have had the same id and died before its destructor ran; what it left
    // is cleared here so the test starts from nothing.
    std::filesystem::remove_all(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  static inline int counter = 0;
};

class StandIns : public WorldFixture {
 protected:
  ~StandIns() override {
    sdk::UninstallServices();
    sdk::SetRemoteLink(nullptr);
  }
  static sdk::HouseAdsSettings Settings(double fill, double loadSeconds, bool autoClose) {
    sdk::HouseAdsSettings s;
    s.fill = fill;
    s.loadSeconds = loadSeconds;
    s.autoClose = autoClose;
    return s;
  }
  // Adverts on a data folder past its first minutes, with no gap between interstitials: the
  // cap's own tests below set it up themselves.
  std::shared_ptr<sdk::HouseAds> MakeAds(double fill, double loadSeconds, bool autoClose = false) {
    world.Store().SetInt(sdk::HouseAds::kFirstPlayKey, 0);
    sdk::HouseAdsSettings settings = Settings(fill, loadSeconds, autoClose);
    settings.interstitialGap = 0;
    return StartAds(settings);
  }
  std::shared_ptr<sdk::HouseAds> StartAds(const sdk::HouseAdsSettings& settings) {
    auto ads = std::make_shared<sdk::HouseAds>(settings);
    AdSlot::Install(ads);
    ads->Initialize("test", {"banner", "interstitial", "rewardedvideo"});
    return ads;
  }
  // House adverts on the scripted wall clock `now` (Unix seconds), interstitials `gap` apart.
  std::shared_ptr<sdk::HouseAds> CappedAds(double gap) {
    sdk::HouseAdsSettings settings = Settings(1, 0, false);
    settings.interstitialGap = gap;
    settings.clock = [this] { return now; };
    return StartAds(settings);
  }
  // Asks the controller for an interstitial: true when one showed (then closes it as the player would).
  bool Filled(AdsController& controller, sdk::HouseAds& ads) {
    Step(1);  // any load has answered
    int done = 0;
    controller.ShowInterstitial("GAME_OVER", [&] { ++done; });
    const bool shown = ads.Shown() == sdk::AdShowing::Interstitial;
    if (!shown) {
      EXPECT_EQ(done, 1) << "a request that is not filled goes on at once";
      return false;
    }
    StepSeconds(sdk::HouseAds::kInterstitialCloseAfter + 0.05);
    EXPECT_TRUE(ads.Close());
    Step(2);
    EXPECT_EQ(done, 1);
    return true;
  }
  double now = 1.8e9;
};

// Asks for an interstitial from inside a frame hook, and notes the frame.
struct LoadsInItsFrame : eng::Component<LoadsInItsFrame> {
  bool asked = false;
  uint64_t askedIn = 0;
  // Asks once, on the first frame it runs. The frame number is taken before the load is requested,
  // so a notification delivered inside the call would carry the same number and fail the test's
  // strict comparison.
  void OnFrame() override {
    if (asked) return;
    asked = true;
    askedIn = GetWorld().GetClock().frameCount;
    AdSlot::Current().LoadInterstitial();
  }
};

TEST_F(StandIns, AdvertNotificationsArriveInALaterFrameThanTheirCall) {
  auto ads = MakeAds(1, 0);
  std::vector<uint64_t> readyIn;
  ads->Notifications().interstitialReady.Add([&] { readyIn.push_back(world.GetClock().frameCount); });
  ads->LoadInterstitial();  // between frames
  EXPECT_TRUE(readyIn.empty()) << "never inside the call";
  Step(1);
  ASSERT_EQ(readyIn.size(), 1u);

  // Now from inside a frame: the answer waits for the next one.
  ads->ShowInterstitial("GAME_OVER");
  // The result is ignored on purpose: this early call must leave the advert open, or the checked
  // Close() after 2.1 s would have nothing to close.
  ads->Close();  // not yet possible: the close button works after 2 s
  StepSeconds(2.1);
  ASSERT_TRUE(ads->Close());
  // Lets the close notification out before the list is cleared, so that what is counted afterwards
  // belongs to the probe's own request.
  Step(1);
  readyIn.clear();
  LoadsInItsFrame* probe = nullptr;
  world.BuildNow([&] { probe = world.CreateObject("probe")->Add<LoadsInItsFrame>(); });
  // The probe's OnFrame runs in this step and asks for the advert. The load time is 0, so an empty
  // list afterwards shows that even an immediate load waits for a later frame.
  Step(1);
  ASSERT_TRUE(probe->asked);
  EXPECT_TRUE(readyIn.empty());
  Step(1);
  ASSERT_EQ(readyIn.size(), 1u);
  EXPECT_GT(readyIn[0], probe->askedIn);
}

TEST_F(StandIns, TheInterstitialClosesOnlyOnceItsButtonWorksAndTheControllerCallbackRunsThen) {
  auto ads = MakeAds(1, 0.5);
  AdsController* controller = nullptr;
  world.BuildNow([&] { controller = world.CreateObject("ads")->Add<AdsController>(); });
  controller->Init();
  // The test itself never asks for a load: Init() has to have done so, and 0.6 s is just past the
  // 0.5 s load time.
  StepSeconds(0.6);
  ASSERT_TRUE(ads->IsInterstitialReady());
  int done = 0;
  controller->ShowInterstitial("GAME_OVER", [&] { ++done; });
  EXPECT_EQ(ads->Shown(), sdk::AdShowing::Interstitial);
  StepSeconds(1.5);
  EXPECT_FALSE(ads->Close()) << "the close button is not active before 2 s";
  eng::InputEvent escape;
  escape.key = eng::Key::Escape;
  // At 1.5 s the key is taken although the advert cannot close yet. Taking input and acting on it
  // are separate, so the game does not receive an Escape the advert ignored.
  EXPECT_TRUE(sdk::ServiceHost::Of(world).TakeInput(escape)) << "the advert owns the keys while it shows";
  // Brings the showing time to 1.5 + 0.6 = 2.1 s, past the 2 s limit, so the next Escape does
  // close the advert.
  StepSeconds(0.6);
  EXPECT_TRUE(world.GetInput().Suspended()) << "the game sees no touches under the advert";
  sdk::ServiceHost::Of(world).TakeInput(escape);
  EXPECT_EQ(done, 0) << "the close reaches the controller in a later frame";
  Step(1);
  EXPECT_EQ(done, 1);
  Step(1);
  EXPECT_FALSE(world.GetInput().Suspended());
  StepSeconds(0.6);
  EXPECT_TRUE(ads->IsInterstitialReady()) << "the controller loaded the next one";
}

// A fresh install sees no interstitial in its first three minutes; the stamp
// is written when the adverts start (after consent), not before.
TEST_F(StandIns, AFreshInstallSeesNoInterstitialInItsFirstThreeMinutes) {
  auto ads = std::make_shared<sdk::HouseAds>(Settings(1, 0, false));
  EXPECT_FALSE(world.Store().HasKey(sdk::HouseAds::kFirstPlayKey)) << "nothing stored before the adverts start";
  ads.reset();
  const double start = now;
  auto capped = CappedAds(0);
  AdsController* controller = nullptr;
  world.BuildNow([&] { controller = world.CreateObject("ads")->Add<AdsController>(); });
  controller->Init();
  EXPECT_EQ(world.Store().GetInt(sdk::HouseAds::kFirstPlayKey, -1),
            static_cast<int>(start - sdk::HouseAds::kStampEpoch));
  struct Case {
    double at;  // seconds after the first start
    bool filled;
  };
  for (Case c : {Case{0, false}, Case{60, false}, Case{179, false}, Case{180, true}, Case{181, true}}) {
    now = start + c.at;
    EXPECT_EQ(Filled(*controller, *capped), c.filled) << c.at << " s after the first start";
  }
}

// After the first minutes: at most one interstitial every gap seconds, a
// capped request simply not filled; the last one's time outlasts a relaunch.
TEST_F(StandIns, InterstitialsAreAtLeastTheGapApartAcrossLaunches) {
  world.Store().SetInt(sdk::HouseAds::kFirstPlayKey, 0);
  auto ads = CappedAds(120);
  AdsController* controller = nullptr;
  world.BuildNow([&] { controller = world.CreateObject("ads")->Add<AdsController>(); });
  controller->Init();
  ASSERT_TRUE(Filled(*controller, *ads));
  const double shown = now;
  eng::LogCapture log;
  now = shown + 119;
  EXPECT_FALSE(Filled(*controller, *ads)) << "one second short of the gap";
  EXPECT_TRUE(log.Contains("[HouseAds] interstitial capped: the next may show in 1 s"));
  now = shown + 120;
  EXPECT_TRUE(Filled(*controller, *ads)) << "the first after the gap";
  const double second = now;

  // A new launch on the same store keeps the gap.
  sdk::UninstallServices();
  world.BuildNow([&] { world.Destroy(&controller->Owner()); });
  auto relaunched = CappedAds(120);
  world.BuildNow([&] { controller = world.CreateObject("ads2")->Add<AdsController>(); });
  controller->Init();
  now = second + 60;
  EXPECT_FALSE(Filled(*controller, *relaunched));
  now = second + 120;
  EXPECT_TRUE(Filled(*controller, *relaunched));
}

// A clock set back behind the stored times caps for one period at most.
TEST_F(StandIns, AClockSetBackCapsForOnePeriodAtMost) {
  world.Store().SetInt(sdk::HouseAds::kFirstPlayKey, 0);
  world.Store().SetInt(sdk::HouseAds::kLastInterstitialKey, static_cast<int>(now - sdk::HouseAds::kStampEpoch));
  now -= 86400;
  auto ads = CappedAds(120);
  AdsController* controller = nullptr;
  world.BuildNow([&] { controller = world.CreateObject("ads")->Add<AdsController>(); });
  controller->Init();
  EXPECT_FALSE(Filled(*controller, *ads));
  now += 120;
  EXPECT_TRUE(Filled(*controller, *ads));
}

TEST_F(StandIns, HeadlessInterstitialsCloseThemselvesWhenTheirButtonWorks) {
  auto ads = MakeAds(1, 0, /*autoClose=*/true);
  ads->LoadInterstitial();
  Step(1);
  int closed = 0;
  ads->Notifications().interstitialClosed.Add([&] { ++closed; });
  ads->ShowInterstitial("GAME_OVER");
  // The two steps bracket the 2 s limit: still open at 1.9 s, closed by 2.1 s. The single frame
  // after them lets the posted notification arrive.
  StepSeconds(1.9);
  EXPECT_EQ(closed, 0);
  StepSeconds(0.2);
  Step(1);
  EXPECT_EQ(closed, 1);
}

TEST_F(StandIns, ARewardedVideoGrantsAtItsEndAndNothingWhenClosedEarly) {
  auto ads = MakeAds(1, 0);
  std::vector<std::string> heard;
  auto& n = ads->Notifications();
  n.rewardedGranted.Add([&](AdReward r) { heard.push_back("granted " + r.name); });
  n.rewardedClosed.Add([&] { heard.push_back("closed"); });
  // No load is requested here; rewarded videos load on their own after Initialize(), and one frame
  // is enough with a load time of 0.
  Step(1);
  ASSERT_TRUE(ads->IsRewardedVideoAvailable());
  ads->ShowRewardedVideo("CONTINUE");
  StepSeconds(4.9);
  EXPECT_TRUE(heard.empty());
  // Together with the step above this makes 5.1 s, so the video's end must fall between 4.9 s and
  // 5.1 s. The list compared below also fixes the order: the grant is heard before the close.
  StepSeconds(0.2);
  Step(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"granted Continue", "closed"}));

  heard.clear();
  Step(2);  // the next video loads by itself
  ASSERT_TRUE(ads->IsRewardedVideoAvailable());
  ads->ShowRewardedVideo("CONTINUE");
  // Two seconds is enough for Close() to be accepted but well short of the video's end, so the
  // close is reported without a grant.
  StepSeconds(2);
  EXPECT_TRUE(ads->Close());
  Step(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"closed"}));
}

TEST_F(StandIns, WithNoFillEveryLoadFailsAfterAtLeastASecond) {
  auto ads = MakeAds(0, 0);
  std::vector<std::string> errors;
  ads->Notifications().bannerLoadFailed.Add([&](std::string e) { errors.push_back(e); });
  ads->LoadBanner(BannerSize::Smart, BannerPosition::Bottom, "DefaultBanner");
  // The load time is 0, yet a failure still takes about a second: nothing is heard at 0.9 s, and
  // exactly one error by 1.1 s.
  StepSeconds(0.9);
  EXPECT_TRUE(errors.empty());
  StepSeconds(0.2);
  EXPECT_EQ(errors, (std::vector<std::string>{"no fill"}));
  EXPECT_FALSE(ads->BannerVisible());
  ads->ShowInterstitial("GAME_OVER");  // none loaded
  int failed = 0;
  // This handler is added after the show was refused and still hears of it, because the failure is
  // posted to the next frame. A notification sent inside ShowInterstitial() would be missed.
  ads->Notifications().interstitialShowFailed.Add([&](std::string) { ++failed; });
  Step(1);
  EXPECT_EQ(failed, 1);
}

TEST_F(StandIns, TheBannerStripIsPaintedOnceAndDrawnInOneCallUntilItsGameOrTheScreenChanges) {
  auto ads = MakeAds(1, 0);
  ads->LoadBanner(BannerSize::Smart, BannerPosition::Bottom, "DefaultBanner");
  StepSeconds(0.1);
  ads->DisplayBanner();
  ASSERT_TRUE(ads->BannerVisible());
  // What one Draw queues, on a queue of its own.
  auto drawn = [&](float w, float h) {
    // Starts from an empty queue so that the count covers this Draw alone. The queue is copied out
    // before the second BeginFrame() resets it for the next measurement.
    eng::Pictures::BeginFrame();
    ads->Draw(w, h);
    std::vector<eng::PictureDraw> queued = eng::Pictures::Queue();
    eng::Pictures::BeginFrame();
    return queued;
  };
  auto strip = drawn(1280, 720);
  ASSERT_EQ(strip.size(), 1u);
  ASSERT_NE(strip[0].picture, nullptr);
  const eng::Picture& p = *strip[0].picture;
  EXPECT_EQ(strip[0].rect.width, 1280);
  EXPECT_EQ(strip[0].rect.y + strip[0].rect.height, 720) << "along the bottom";
  EXPECT_EQ(p.width, 1280);
  EXPECT_EQ(static_cast<float>(p.height), strip[0].rect.height) << "texel for pixel";
  // Picks the alpha byte of the middle pixel: row times width plus column, times four bytes a
  // pixel, plus 3. For a strip 90 high that is (45 * 1280 + 640) * 4 + 3 = 232963.
  EXPECT_GT(p.rgba[(static_cast<size_t>(p.height / 2) * 1280 + 640) * 4 + 3], 230) << "the backing is nearly opaque";

  auto again = drawn(1280, 720);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].picture, strip[0].picture) << "not painted again";
  auto wider = drawn(1600, 720);
  ASSERT_EQ(wider.size(), 1u);
  EXPECT_EQ(wider[0].picture->width, 1600);

  // An interstitial features the next game; the strip shows that one afterwards.
  ads->LoadInterstitial();
  StepSeconds(0.1);
  ads->ShowInterstitial("GAME_OVER");
  EXPECT_GT(drawn(1600, 720).size(), 1u) << "the interstitial's card";
  StepSeconds(sdk::HouseAds::kInterstitialCloseAfter + 0.1);
  ASSERT_TRUE(ads->Close());
  // No frame passes between Close() and this draw. The card disappears at once; it is the close
  // notification that waits for a later frame.
  auto next = drawn(1600, 720);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NE(next[0].picture, wider[0].picture);
}

// A finger (or the mouse) on the banner: down and up on its PLAY button opens
// the featured game's store page through the link opener; anything else
// opens nothing.
TEST_F(StandIns, TheBannersPlayButtonOpensTheFeaturedGamesStorePage) {
  auto ads = MakeAds(1, 0);
  ads->LoadBanner(BannerSize::Smart, BannerPosition::Bottom, "DefaultBanner");
  StepSeconds(0.1);
  ASSERT_TRUE(ads->BannerVisible());
  const eng::Screen& screen = world.GetScreen();
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const eng::Rect strip = sdk::HouseAds::BannerStrip(w, h);
  const eng::Rect play = sdk::HouseAds::BannerPlayButton(strip);
  // The button drawn is where the touches go: its face is amber.
  eng::Pictures::BeginFrame();
  ads->Draw(w, h);
  ASSERT_EQ(eng::Pictures::Queue().size(), 1u);
  const eng::Picture& painted = *eng::Pictures::Queue()[0].picture;
  eng::Pictures::BeginFrame();
  const size_t px = static_cast<size_t>(play.x + play.width * 0.08f);
  const size_t py = static_cast<size_t>(play.y + play.height * 0.5f - std::floor(strip.y));
  const uint8_t* face = &painted.rgba[(py * static_cast<size_t>(painted.width) + px) * 4];
  EXPECT_GT(face[0], 150);
  EXPECT_GT(face[0], face[2] + 60);

  // Touch positions are pixels from the bottom-left corner.
  auto at = [&](float x, float y) { return eng::Vec2(x, h - y); };
  const eng::Vec2 centre = at(play.x + play.width * 0.5f, play.y + play.height * 0.5f);
  auto tap = [&](eng::Vec2 down, eng::Vec2 up) {
    world.GetInput().PointerDown(3, down);
    Step();
    world.GetInput().PointerMove(3, up);
    Step();
    world.GetInput().PointerUp(3, up);
    Step();
  };
  eng::LogCapture log;
  const eng::Vec2 icon = at(strip.x + strip.height * 0.5f, strip.y + strip.height * 0.5f);
  tap(icon, icon);
  tap(centre, at(play.x - play.width, play.y + play.height * 0.5f));  // slid off before lifting
  tap(at(play.x - play.width, play.y + play.height * 0.5f), centre);  // slid on
  EXPECT_TRUE(eng::LinkOpener::Of(world).Requested().empty());
  tap(centre, centre);
  const std::string link = ads->Featured().storeLink;
  EXPECT_EQ(link.rfind("market://details?id=", 0), 0u) << link;
  EXPECT_EQ(eng::LinkOpener::Of(world).Requested(), (std::vector<std::string>{link}));
  EXPECT_EQ(eng::LinkOpener::Of(world).Opened(), eng::LinkOpener::Of(world).Requested()) << "an allowed scheme";
  EXPECT_TRUE(log.Contains(std::string(ads->Featured().title) + ": opening " + link));
  // Hidden, the banner takes no taps.
  ads->HideBanner();
  tap(centre, centre);
  EXPECT_EQ(eng::LinkOpener::Of(world).Requested().size(), 1u);
}

class LocalBoard : public StandIns {
 protected:
  TempFolder folder;
};

TEST_F(LocalBoard, SigningInCreatesTheProfileAndScoresStayInTheirOwnWalFile) {
  std::vector<bool> results;
  {
    auto board = std::make_shared<sdk::LocalLeaderboard>(folder.path, "Ada");
    board->Activate();
    EXPECT_EQ(&SocialPlatforms::Current(), board.get()) << "activating makes it the social platform";
    eng::LogCapture log;
    board->AuthenticateLocalUser([&](bool ok) { results.push_back(ok); });
    EXPECT_TRUE(log.Contains("created the local player profile 'Ada'"));
    board->ReportScore(14, "zombies_killed", [&](bool ok) { results.push_back(ok); });
    EXPECT_TRUE(results.empty()) << "answers come in a later frame";
    Step(1);
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    // Empties the platform slot before the board leaves scope, so nothing installed still refers
    // to it when the file is opened directly below.
    SocialPlatforms::Install(nullptr);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder.path / "services.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  // WAL mode is recorded in the database file itself, so this separate connection can see what the
  // board chose. The result needs no check here: if preparing fails, s stays null and the step
  // below does not return a row.
  sqlite3_prepare_v2(db, "SELECT (SELECT journal_mode FROM pragma_journal_mode), name, kills FROM score", -1, &s,
                     nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), "Ada");
  EXPECT_EQ(sqlite3_column_int(s, 2), 14);
  // The text pointers from sqlite3_column_text belong to the statement, so the comparisons have to
  // come before it is finalized.
  sqlite3_finalize(s);
  sqlite3_close(db);
  EXPECT_TRUE(std::filesystem::exists(folder.path / "services.db"));
  EXPECT_FALSE(std::filesystem::exists(folder.path / "settings.db")) << "a file of its own";
}

TEST_F(LocalBoard, TheOverlayListsTheTopTenAndThePlayersRankBelowThem) {
  auto board = std::make_shared<sdk::LocalLeaderboard>(folder.path, "Ada");
  board->AuthenticateLocalUser(nullptr);
  for (int i = 0; i < 12; ++i)
    board->Database().Keep("zombies_killed", "Rival" + std::to_string(i), 100 - i, "2026-12-01T10:00:00Z", false);
  // The rivals hold 100 down to 89 and fill ranks 1 to 12, so a best of 50 ranks 13th. The lower
  // 20 that follows must not replace it.
  board->ReportScore(50, "zombies_killed", nullptr);
  board->ReportScore(20, "zombies_killed", nullptr);
  // A score above the rest on another board: if the view mixed boards, Elsewhere would take first
  // place and push the player to 14th.
  board->Database().Keep("other_board", "Elsewhere", 1000, "2026-12-01T10:00:00Z", false);

  board->ShowLeaderboard("zombies_killed");
  ASSERT_TRUE(board->Shown().has_value());
  const sdk::LeaderboardView& v = *board->Shown();
  ASSERT_EQ(v.top.size(), 10u);
  EXPECT_EQ(v.top.front().name, "Rival0");
  EXPECT_EQ(v.top.front().kills, 100);
  EXPECT_EQ(v.top.back().rank, 10);
  for (auto& row : v.top) EXPECT_FALSE(row.own);
  ASSERT_TRUE(v.ownBelow.has_value());
  EXPECT_EQ(v.ownBelow->rank, 13);
  EXPECT_EQ(v.ownBelow->kills, 50) << "the player's best, not the latest";
  EXPECT_EQ(v.ownBelow->name, "Ada");

  // Input goes to the overlay; Escape closes it.
  Step(1);
  EXPECT_TRUE(world.GetInput().Suspended());
  eng::InputEvent escape;
  escape.key = eng::Key::Escape;
  EXPECT_TRUE(sdk::ServiceHost::Of(world).TakeInput(escape));
  EXPECT_FALSE(board->Showing());

  // A best inside the top ten is highlighted in place, once.
  board->ReportScore(95, "zombies_killed", nullptr);
  // ViewOf() gives the rows by value without opening the overlay, which was closed just above.
  sdk::LeaderboardView again = board->ViewOf("zombies_killed");
  EXPECT_FALSE(again.ownBelow.has_value());
  int own = 0;
  for (auto& row : again.top) own += row.own;
  EXPECT_EQ(own, 1);
  // Scores 100, 99, 98, 97, 96 and Rival5's earlier 95 take ranks 1 to 6, so the player's 95 is at
  // index 6 with rank 7.
  EXPECT_TRUE(again.top[6].own) << "95 ranks after the rivals' 100..95 (the earlier of equal scores first)";
  EXPECT_EQ(again.top[6].rank, 7);
}

// An online link as the services client would be: it records what it is
// given and answers through the service host.
struct RecordingLink : sdk::RemoteLink {
  std::vector<std::string> sent;
  bool Online() const override { return true; }
  void SignIn(const std::string& name, std::function<void(bool)> done) override {
    sent.push_back("signin " + name);
    // The callback is captured by value because it runs in a later frame, after the caller's
    // argument may be gone.
    sdk::ServiceHost::Current().Post([done] { done(true); });
  }
  void ReportScore(const std::string& board, int64_t score, std::function<void(bool)> done) override {
    sent.push_back("score " + board + " " + std::to_string(score));
    // Answers false where SignIn answers true, so a test can tell that the result came from the
    // link and not from the local save.
    sdk::ServiceHost::Current().Post([done] { done(false); });
  }
  void SendEvent(const sdk::RemoteEvent& e) override { sent.push_back("event " + e.id); }
  void FetchConfig(std::function<void(sdk::ConfigFetch)> done) override {
    sdk::ServiceHost::Current().Post([done] { done(sdk::ConfigFetch{true, "", {{"AndroidPromo", "{}"}}}); });
  }
  void FetchBoard(const std::string&, int, std::function<void(sdk::BoardFetch)> done) override {
    sdk::BoardFetch board;
    board.fresh = true;
    board.rows = {{1, "Far Away", 900, "2026-12-20T10:00:00Z", false}, {2, "Ada", 3, "2026-12-23T10:00:00Z", true}};
    board.fetchedAt = "2026-12-23T10:00:00Z";
    sdk::ServiceHost::Current().Post([done, board] { done(board); });
  }
};

TEST_F(LocalBoard, OnlineTheReportsAlsoGoThroughTheLinkAndTheBoardComesFromIt) {
  auto link = std::make_shared<RecordingLink>();
  sdk::SetRemoteLink(link);
  auto board = std::make_shared<sdk::LocalLeaderboard>(folder.path, "Ada");
  std::vector<bool> answers;
  board->AuthenticateLocalUser([&](bool ok) { answers.push_back(ok); });
  board->ReportScore(3, "zombies_killed", [&](bool ok) { answers.push_back(ok); });
  sdk::LocalAnalytics events(folder.path);
  events.Start();
  events.DesignEvent("game_start");
  auto config = std::make_shared<sdk::LocalRemoteConfig>();
  auto task = config->Fetch();
  board->ShowLeaderboard("zombies_killed");
  EXPECT_EQ(board->Shown()->top.size(), 1u) << "the local board first";
  // One frame delivers the four posted answers: sign-in, score, configuration and board. The
  // board's answer replaces the local rows in the open overlay.
  Step(1);
  EXPECT_EQ(answers, (std::vector<bool>{true, false})) << "the services' answers";
  EXPECT_EQ(link->sent, (std::vector<std::string>{"signin Ada", "score zombies_killed 3", "event game_start"}));
  EXPECT_EQ(board->Shown()->top[0].name, "Far Away");
  EXPECT_EQ(board->Shown()->note, "Online board");
  // ViewOf() still reads the local database, where the player's 3 leads; the online board's first
  // row has 900.
  EXPECT_EQ(board->ViewOf("zombies_killed").top[0].kills, 3) << "the local copy is kept as well";
  EXPECT_TRUE(task->IsCompleted());
  EXPECT_TRUE(config->Activate());
  EXPECT_EQ(config->GetValue("AndroidPromo"), "{}");
}

TEST_F(LocalBoard, ANewNameRenamesTheSignedInPlayerLocallyAndOnline) {
  auto link = std::make_shared<RecordingLink>();
  sdk::SetRemoteLink(link);
  auto board = std::make_shared<sdk::LocalLeaderboard>(folder.path, "Player");
  board->SetLocalUserName("Early");
  EXPECT_TRUE(link->sent.empty()) << "before sign-in nothing goes out and the data folder is not touched";
  EXPECT_FALSE(std::filesystem::exists(folder.path / "services.db"));
  board->AuthenticateLocalUser([](bool) {});
  board->SetLocalUserName("Zo\xc3\xab");
  board->ReportScore(9, "zombies_killed", [](bool) {});
  Step(1);
  EXPECT_EQ(link->sent, (std::vector<std::string>{"signin Early", "signin Zo\xc3\xab", "score zombies_killed 9"}));
  EXPECT_EQ(board->ViewOf("zombies_killed").top.at(0).name, "Zo\xc3\xab");
}

TEST_F(LocalBoard, AnUnreadableFileIsMovedAsideAndAFreshOneMade) {
  std::filesystem::create_directories(folder.path);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the database opens the file.
  std::ofstream(folder.path / "services.db") << "this is not a database, just some words in a file";
  eng::LogCapture log;
  sdk::ScoreDatabase db(folder.path);
  EXPECT_TRUE(db.Persistent());
  EXPECT_TRUE(log.Contains("moved aside"));
  // A successful write shows that the replacement is a working database, not merely that the bad
  // file was renamed.
  EXPECT_TRUE(db.AddScore("b", 3));
}

TEST_F(LocalBoard, AFileThatCannotBeWrittenNowIsKeptForTheNextRun) {
  {
    sdk::ScoreDatabase db(folder.path);
    ASSERT_TRUE(db.AddScore("b", 7));
  }
  {
    eng::test_support::SqliteShim shim;
    shim.FillDisk();
    eng::LogCapture log;
    sdk::ScoreDatabase db(folder.path);
    EXPECT_FALSE(db.Persistent());
    EXPECT_FALSE(log.Contains("moved aside"));
    EXPECT_TRUE(log.Contains("the file is left as it is"));
    EXPECT_TRUE(db.AddScore("b", 9)) << "the run goes on in memory";
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.path))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
  sdk::ScoreDatabase db(folder.path);
  EXPECT_TRUE(db.Persistent());
  auto top = db.Top("b", 10);
  ASSERT_EQ(top.size(), 1u) << "the next run finds the scores";
  EXPECT_EQ(top[0].kills, 7);
}

TEST_F(LocalBoard, AFileThatFailsItsIntegrityCheckIsMovedAside) {
  {
    sdk::ScoreDatabase db(folder.path);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(db.Keep("b", std::string(200, 'n'), i, "2026-12-01T10:00:00Z", false));
  }
  {
    // Scribble over pages of the board, past the file's header page.
    std::fstream file(folder.path / "services.db", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(2 * 4096);
    file << std::string(3 * 4096, '\x5a');
  }
  eng::LogCapture log;
  sdk::ScoreDatabase db(folder.path);
  EXPECT_TRUE(db.Persistent());
  EXPECT_TRUE(log.Contains("moved aside")) << "a file that fails its integrity check goes";
  EXPECT_TRUE(db.Top("b", 10).empty());
}

TEST_F(StandIns, AnalyticsLinesAreJsonWithTheirSessionAndNothingBeforeStart) {
  TempFolder folder;
  sdk::LocalAnalytics log(folder.path, 600);
  log.DesignEvent("game_start");
  EXPECT_FALSE(std::filesystem::exists(log.LogFile())) << "nothing is kept before Start";
  log.Start();
  log.DesignEvent("game_start");
  log.DesignEvent("max_wave", 7);
  // The log object is still alive here, so the lines must reach the file as they are written, not
  // when the log is destroyed.
  std::ifstream in(log.LogFile());
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // Compares the raw text, which also fixes the order of the keys and that an event without a
  // value writes null; parsing would hide the order.
  EXPECT_EQ(first.rfind("{\"event\":\"game_start\",\"value\":null,\"time\":\"", 0), 0u) << first;
  auto line = nlohmann::json::parse(second);
  EXPECT_EQ(line["event"], "max_wave");
  EXPECT_DOUBLE_EQ(line["value"].get<double>(), 7.0);
  EXPECT_EQ(line["session"], log.Session());
  EXPECT_EQ(line["time"].get<std::string>().size(), 20u);  // 2026-12-23T14:05:09Z

  // Past 600 bytes the log moves to .1 and starts again; nothing is lost but the older .1.
  for (int i = 0; i < 8; ++i) log.DesignEvent("max_wave", static_cast<float>(i));
  auto previous = log.LogFile();
  previous += ".1";
  ASSERT_TRUE(std::filesystem::exists(previous));
  EXPECT_LE(std::filesystem::file_size(log.LogFile()), 600u);
  EXPECT_LE(std::filesystem::file_size(previous), 600u);
  std::ifstream last(log.LogFile());
  std::string text, tail;
  while (std::getline(last, text)) tail = text;
  // The loop's last event has the value 7. Finding it at the end of the current file shows that
  // moving the log aside does not drop the newest line.
  EXPECT_DOUBLE_EQ(nlohmann::json::parse(tail)["value"].get<double>(), 7.0);
}

TEST_F(StandIns, OfflineARemoteFetchFailsAsWithNoNetworkAndTheDefaultsStay) {
  auto config = std::make_shared<sdk::LocalRemoteConfig>();
  config->SetDefaults({{"AndroidPromo", "{\"enabled\":false}"}});
  auto task = config->Fetch();
  EXPECT_FALSE(task->IsCompleted());
  // The outcome is posted like the other answers: the status stays Pending until a frame runs,
  // even though there is no network to wait for.
  EXPECT_EQ(config->LastFetchStatus(), FetchStatus::Pending);
  Step(1);
  EXPECT_TRUE(task->IsCompleted());
  EXPECT_STREQ(FetchStatusName(config->LastFetchStatus()), "Failure");
  EXPECT_STREQ(FetchFailureReasonName(config->LastFetchFailureReason()), "Network");
  EXPECT_FALSE(config->Activate());
  EXPECT_EQ(config->GetValue("AndroidPromo"), "{\"enabled\":false}");
  EXPECT_EQ(config->GetValue("missing"), "");
}

// A link whose configuration answers the test hands over by hand.
class HeldConfigLink : public sdk::OfflineLink {
 public:
  // Keeps the callback instead of answering, so the size of held is also the number of fetches
  // that really went out.
  void FetchConfig(std::function<void(sdk::ConfigFetch)> done) override { held.push_back(std::move(done)); }
  std::vector<std::function<void(sdk::ConfigFetch)>> held;
};

TEST_F(StandIns, AFetchSoonAfterAnAnswerArrivedIsAnsweredAtOnceFromIt) {
  auto link = std::make_shared<HeldConfigLink>();
  sdk::SetRemoteLink(link);
  auto config = std::make_shared<sdk::LocalRemoteConfig>();
  auto first = config->Fetch();
  ASSERT_EQ(link->held.size(), 1u);
  // Calls the answer directly, with no frame in between, so the task completes inside this call.
  link->held[0](sdk::ConfigFetch{true, "", {{"AndroidPromo", "{\"enabled\":true}"}}});
  EXPECT_TRUE(first->IsCompleted());
  EXPECT_TRUE(config->Activate());
  // The next fetch, within the cache time, asks nobody and is done when it starts.
  auto second = config->Fetch();
  EXPECT_TRUE(second->IsCompleted());
  EXPECT_EQ(link->held.size(), 1u);
  EXPECT_EQ(config->LastFetchStatus(), FetchStatus::Success);
  // Activating again after a cached answer still succeeds, and the value from the first fetch
  // stays in force.
  EXPECT_TRUE(config->Activate());
  EXPECT_EQ(config->GetValue("AndroidPromo"), "{\"enabled\":true}");
  // Once the answer is old, a fetch goes out again.
  StepSeconds(sdk::LocalRemoteConfig::kCacheSeconds + 1, 0.5f);
  auto third = config->Fetch();
  // This request is left unanswered in held, so the task stays open; a cached answer would have
  // completed it at once.
  EXPECT_FALSE(third->IsCompleted());
  EXPECT_EQ(link->held.size(), 2u);
  sdk::SetRemoteLink(nullptr);
}

}  // namespace
