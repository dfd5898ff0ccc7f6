// The real binaries together: the services server on a free loopback port
// and headless games played against it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Manager.h"
#include "engine/storage/SqliteStore.h"
#include "sdk/net/Outbox.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using testing_support::ChildProcess;

// Runs the server and the game as child processes and judges them from outside: by exit codes, log
// text, files on disk and the board read over HTTP. StartServer learns the port from the server's
// output, and that port then leads both the game and Top to it, so it must run before them. The
// database, the request log and the game's data folder share one temporary folder, which lets a
// restarted server or a later game carry on from what was left. Consent has to be stored before
// Play for anything to be sent. The ServerBinary tests need no game and check refused starts and
// shutdown by signal.
constexpr const char* kBoard = "zombies_killed";

class OnlineGame : public ::testing::Test {
 protected:
  /// Starts the server binary on `port` (0: a free one) over the test's database.
  void StartServer(int port = 0) {
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{HOLDOUT_SERVER_BINARY, "--port", std::to_string(port), "--db",
                                 (folder_.Path() / "server.db").string(), "--request-log", RequestLog().string()},
        folder_.Path() / "server-out.txt", folder_.Path() / "server-err.txt");
    std::optional<std::string> address = server_->AwaitLine("listening on ", 10s);
    // A failed ASSERT returns from this helper only, not from the test; here it keeps the missing
    // address from being dereferenced.
    ASSERT_TRUE(address) << server_->Errors();
    port_ = std::stoi(address->substr(address->rfind(':') + 1));
  }
  void StopServer() {
    // Every test that stops its server here also checks that SIGTERM leads to exit code 0. `port_`
    // keeps its value, so the same address can be used again.
    ASSERT_EQ(server_->Stop(SIGTERM), 0) << server_->Errors();
    server_.reset();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::filesystem::path RequestLog() const { return folder_.Path() / "requests.log"; }
  std::filesystem::path Data() const { return folder_.Path() / "data"; }

  /// Stores the player's consent as the consent panel does.
  void GiveConsent() {
    // The store is committed and goes out of scope here, before the game opens the same folder
    // from another process.
    auto store = eng::SqliteStore::Open(Data());
    store->SetInt(holdout::Manager::COPPA_ALREADY_SHOWED, 100);
    store->Commit();
  }

  /// Plays a headless game scene that ends in death (a crowd at the start),
  /// and returns its summary.
  json Play(std::vector<std::string> extra = {}) {
    // Starting in scene 2 passes over the menu, so no panel can be answered on the way and consent
    // must already be in the store.
    std::vector<std::string> args{HOLDOUT_GAME_BINARY, "--headless", "--scene", "2",   "--autoplay",
                                  "--seconds",         "45",         "--crowd", "40",  "--seed",
                                  "3",                 "--data-dir", Data().string(), "--services-url", Url()};
    // Extras go after the defaults. Play({"--seconds", "3"}) passes --seconds 45 and later
    // --seconds 3, and relies on the game taking the last one.
    args.insert(args.end(), extra.begin(), extra.end());
    ChildProcess game(args, folder_.Path() / "game-out.txt", folder_.Path() / "game-err.txt");
    EXPECT_EQ(game.Wait(120s), 0) << game.Errors();
    // Replaced by each Play, so after two games it holds the log of the second.
    gameLog_ = game.Errors();
    std::string out = game.Output(), last;
    std::stringstream lines(out);
    // The summary is the last non-empty line; other output may come before it.
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) last = line;
    // With exceptions turned off, bad text gives a discarded value, which fails the is_object
    // check instead of throwing.
    json summary = json::parse(last, nullptr, false);
    EXPECT_TRUE(summary.is_object()) << out;
    return summary;
  }

  // Returns null when the request fails or the status is not 200. A null value has size 0, so the
  // callers' check for one entry fails plainly.
  json Top() {
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Get((std::string("/v1/leaderboards/") + kBoard + "/top").c_str());
    if (!res || res->status != 200) return json();
    return json::parse(res->body, nullptr, false)["entries"];
  }

  std::vector<std::string> Requests() {
    std::vector<std::string> lines;
    std::stringstream log(testing_support::ReadText(RequestLog()));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }

  testing_support::TempFolder folder_{"online-game"};
  std::unique_ptr<ChildProcess> server_;
  int port_ = 0;
  std::string gameLog_;
};

TEST_F(OnlineGame, TheGamesKillsReachTheServersBoard) {
  StartServer();
  GiveConsent();
  json summary = Play();
  // A player who survived, or one without kills, would leave the comparison with the board proving
  // nothing.
  ASSERT_EQ(summary["playerAlive"], false) << summary;
  ASSERT_GT(summary["kills"].get<int>(), 0) << summary;
  json top = Top();
  ASSERT_EQ(top.size(), 1u) << top << "\n" << gameLog_;
  EXPECT_EQ(top[0]["score"], summary["kills"]);
  EXPECT_NE(gameLog_.find("Login: True"), std::string::npos) << gameLog_;
  StopServer();
}

TEST_F(OnlineGame, AReportWaitsInTheOutboxWhileTheServerIsDownAndArrivesOnTheNextStart) {
  StartServer();
  StopServer();  // its port now refuses connections
  GiveConsent();
  json summary = Play();
  ASSERT_EQ(summary["playerAlive"], false) << summary;
  // Read after the game has exited. Only items of kind "score" are counted, since others may be
  // waiting beside them.
  std::vector<sdk::Outbox::Item> waiting = sdk::Outbox(Data()).Oldest(100);
  ASSERT_EQ(std::count_if(waiting.begin(), waiting.end(), [](auto& i) { return i.kind == "score"; }), 1) << gameLog_;

  StartServer(port_);
  Play({"--seconds", "3"});  // a later start signs in and sends the outbox
  json top = Top();
  ASSERT_EQ(top.size(), 1u) << top << "\n" << gameLog_;
  // `summary` still belongs to the first game, so this is the score that waited and not one from
  // the short second run.
  EXPECT_EQ(top[0]["score"], summary["kills"]);
  EXPECT_EQ(sdk::Outbox(Data()).Count(), 0u);
  StopServer();
}

TEST_F(OnlineGame, WithoutConsentNothingIsSentAndNoEventIsLogged) {
  StartServer();
  json summary = Play();
  // The game did end, so there was a result to report and the empty request log means something.
  ASSERT_EQ(summary["playerAlive"], false) << summary;
  EXPECT_TRUE(Requests().empty()) << testing_support::ReadText(RequestLog());
  EXPECT_FALSE(std::filesystem::exists(Data() / "analytics.jsonl"));
  StopServer();
}

TEST(ServerBinary, RefusesAStoreItCannotUse) {
  testing_support::TempFolder folder("server-store");
  // A database of some other program (the game's own settings file): left as it is.
  {
    auto other = eng::SqliteStore::Open(folder.Path());
    other->SetInt("key", 1);
  }
  std::filesystem::path foreign = folder.Path() / eng::SqliteStore::kFileName;
  // Taken once the block above has closed the store; compared at the end to show that the refused
  // server added nothing to the file.
  auto before = std::filesystem::file_size(foreign);
  // A port where nothing listens, so the Redis connection has to fail.
  int freePort = testing_support::FreeLoopbackPort();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {"another program's database", {"--db", foreign.string()}, "not a services database"},
      {"no Redis at the address", {"--redis", "127.0.0.1:" + std::to_string(freePort)}, "redis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{HOLDOUT_SERVER_BINARY, "--port", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildProcess server(args, folder.Path() / "out.txt", folder.Path() / "err.txt");
    // A refusal means exit code 1 within ten seconds, a reason among the errors and no "listening"
    // line that a caller could take for success.
    EXPECT_EQ(server.Wait(10s), 1);
    EXPECT_NE(server.Errors().find(c.says), std::string::npos) << server.Errors();
    EXPECT_EQ(server.Output().find("listening"), std::string::npos);
  }
  EXPECT_EQ(std::filesystem::file_size(foreign), before);
}

TEST(ServerBinary, RefusesABadRecordsFileAndStopsCleanlyOnSigtermAndSigint) {
  testing_support::TempFolder folder("server-binary");
  // Valid JSON whose record is a string where an object is needed, so it is the shape that is
  // refused and not the syntax.
  std::ofstream(folder.Path() / "records.json") << R"({"AndroidCrossPromo": "not an object"})";
  ChildProcess bad({HOLDOUT_SERVER_BINARY, "--port", "0", "--db", (folder.Path() / "s.db").string(), "--config",
                    (folder.Path() / "records.json").string()},
                   folder.Path() / "out.txt", folder.Path() / "err.txt");
  EXPECT_EQ(bad.Wait(10s), 1);
  EXPECT_NE(bad.Errors().find("records.json"), std::string::npos) << bad.Errors();

  // Both rounds use the same database file, so the second server also has to open what the first
  // one left after its signal.
  for (int signal : {SIGTERM, SIGINT}) {
    ChildProcess good({HOLDOUT_SERVER_BINARY, "--port", "0", "--db", (folder.Path() / "s.db").string()},
                      folder.Path() / "out2.txt", folder.Path() / "err2.txt");
    // The signal waits for this line; sent during startup it could meet the default action, which
    // kills the process without an exit code of 0.
    ASSERT_TRUE(good.AwaitLine("listening on 127.0.0.1:", 10s)) << good.Errors();
    EXPECT_EQ(good.Stop(signal), 0) << "signal " << signal;
    EXPECT_NE(good.Errors().find("stopped"), std::string::npos);
  }
}

}  // namespace
