// The menu against the real services server on a loopback port, driven by
// input scripts: the consent panel holds every request back until Accept;
// then the whole way through a game and back to the menu; a later launch
// asks nothing; and a promotion record served by the server reaches the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Manager.h"
#include "engine/storage/SqliteStore.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing_support::ChildProcess;

class MenuOnline : public ::testing::Test {
 protected:
  ~MenuOnline() override {
    if (server_) server_->Stop(SIGTERM);
  }
  void StartServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{HOLDOUT_SERVER_BINARY, "--port", "0", "--db", (folder_.Path() / "server.db").string(),
                                  "--request-log", (folder_.Path() / "requests.log").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    server_ = std::make_unique<ChildProcess>(args, folder_.Path() / "server-out.txt", folder_.Path() / "server-err.txt");
    std::optional<std::string> address = server_->AwaitLine("listening on ", 10s);
    ASSERT_TRUE(address) << server_->Errors();
    url_ = "http://127.0.0.1:" + address->substr(address->rfind(':') + 1);
  }
  std::string Requests() { return testing_support::ReadText(folder_.Path() / "requests.log"); }
  std::filesystem::path Data(const std::string& name) { return folder_.Path() / name; }

  /// Runs the game headless from the loading scene for `seconds` with the
  /// script `lines` against the server; returns the summary, log in `log_`.
  json Run(const std::filesystem::path& data, double seconds, const std::string& lines = "") {
    std::vector<std::string> args{HOLDOUT_GAME_BINARY, "--headless", "--seed", "3", "--seconds", std::to_string(seconds),
                                  "--data-dir", data.string(), "--services-url", url_};
    if (!lines.empty()) {
      std::filesystem::path script = folder_.Path() / ("script-" + std::to_string(++scripts_) + ".txt");
      std::ofstream(script) << lines;
      args.insert(args.end(), {"--input-script", script.string()});
    }
    ChildProcess game(args, folder_.Path() / "game-out.txt", folder_.Path() / "game-err.txt");
    EXPECT_EQ(game.Wait(120s), 0) << game.Errors();
    log_ = game.Errors();
    std::string last;
    std::stringstream out(game.Output());
    for (std::string line; std::getline(out, line);)
      if (!line.empty()) last = line;
    json summary = json::parse(last, nullptr, false);
    EXPECT_TRUE(summary.is_object()) << game.Output();
    return summary;
  }
  bool Logged(const std::string& text) const { return log_.find(text) != std::string::npos; }
  static bool Has(const json& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  }

  testing_support::TempFolder folder_{"menu-online"};
  std::unique_ptr<ChildProcess> server_;
  std::string url_, log_;
  int scripts_ = 0;
};

// Canvas units (1280 x 720, origin bottom-left) of the buttons the scripts press.
constexpr const char* kJourney =
    "2.00 tap 500 208    # Accept on the consent panel\n"
    "3.00 tap 780 257    # Not now on the rate prompt\n"
    "4.00 tap 640 266    # Play\n"
    "45.00 tap 790 170   # Menu on the game-over panel\n";

TEST_F(MenuOnline, NothingReachesTheServerBeforeAcceptThenAGameAndBackToTheMenu) {
  StartServer();
  // A first launch left on the consent panel: the menu runs, nothing is sent.
  json waiting = Run(Data("undecided"), 8);
  EXPECT_EQ(waiting["scene"], 1);
  EXPECT_TRUE(Has(waiting["panels"], "Consent")) << waiting;
  EXPECT_TRUE(Has(waiting["panels"], "Rate")) << "the first visit offers the rate prompt";
  EXPECT_TRUE(Logged("[Remote] - Waiting for consent before fetching"));
  EXPECT_EQ(Requests(), "") << "no request before Accept";

  // The player accepts, plays a game that ends, and comes back to the menu.
  json back = Run(Data("player"), 55, kJourney);
  EXPECT_EQ(back["scene"], 1) << back;
  EXPECT_EQ(back["panels"], json::array({"Menu"})) << back;
  const std::string requests = Requests();
  EXPECT_NE(requests.find("/v1/signin"), std::string::npos) << requests;
  EXPECT_NE(requests.find("/v1/config"), std::string::npos) << requests;
  for (const char* step : {"Login: True", "[HouseAds] started", "[Analytics] - Sending game_startevent",
                           "loading scene 2", "[Analytics] - Sending max_waveevent"})
    EXPECT_TRUE(Logged(step)) << step << "\n" << log_;
  // A fresh install's first minutes show no interstitial: the game-over panel and the way back
  // to the menu go on at once.
  EXPECT_FALSE(Logged("[HouseAds] interstitial for")) << log_;
  size_t capped = 0;
  for (size_t at = log_.find("[HouseAds] interstitial capped"); at != std::string::npos;
       at = log_.find("[HouseAds] interstitial capped", at + 1))
    ++capped;
  EXPECT_EQ(capped, 2u) << "game over and the menu button each asked\n" << log_;
  EXPECT_GE(log_.rfind("loading scene 1"), log_.find("loading scene 2")) << "the menu again after the game";

  // A second launch on the same folder: no consent panel, the services start by themselves.
  json again = Run(Data("player"), 3);
  EXPECT_FALSE(Has(again["panels"], "Consent")) << again;
  EXPECT_TRUE(Logged("Login: True"));
  EXPECT_FALSE(Logged("Waiting for consent"));
}

TEST_F(MenuOnline, APromotionServedByTheServerIsTheCardsPictureAndLink) {
  std::ofstream(folder_.Path() / "records.json") << R"({"AndroidCrossPromo": {"enabled": true, "itemIndex": 1,
      "crossPromoItems": [{"name": "Dead City", "imagePath": "deadcity.png", "storeLink": "market://details?id=a.b"},
                          {"name": "Night Raid", "imagePath": "nightraid.png",
                           "storeLink": "market://details?id=com.example.nightraid"}]}})";
  StartServer({"--config", (folder_.Path() / "records.json").string()});
  {
    auto store = eng::SqliteStore::Open(Data("promo"));
    store->SetInt(holdout::Manager::COPPA_ALREADY_SHOWED, 100);
    store->SetInt("keyRateCounter", 1);  // no rate prompt over the card
    store->Commit();
  }
  json summary = Run(Data("promo"), 9, "8.00 tap 1070 230    # the promotion card\n");
  EXPECT_TRUE(Logged("[Promo] - Showing CrossPromoImages/nightraid.png for market://details?id=com.example.nightraid"))
      << log_;
  EXPECT_EQ(summary["links"], json::array({"market://details?id=com.example.nightraid"})) << summary;
}

TEST_F(MenuOnline, QuitOnTheExitPanelEndsTheRunCleanlyWithItsSummary) {
  StartServer();
  {
    auto store = eng::SqliteStore::Open(Data("quit"));
    store->SetInt(holdout::Manager::COPPA_ALREADY_SHOWED, 100);
    store->SetInt("keyRateCounter", 1);
    store->Commit();
  }
  json summary = Run(Data("quit"), 30,
                     "1.00 key Escape     # the back key: the exit panel\n"
                     "1.50 tap 510 287    # Quit\n");
  EXPECT_LT(summary["gameTime"].get<double>(), 2.0) << summary;
  EXPECT_EQ(summary["panels"], json::array({"Exit"})) << summary;
  EXPECT_TRUE(Logged("quitting"));
  // The store was written: the visit counted.
  EXPECT_EQ(eng::SqliteStore::Open(Data("quit"))->GetInt("keyRateCounter", 0), 2);
}

}  // namespace
