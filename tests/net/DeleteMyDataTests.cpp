// "Delete my data" online: the kept sign-in becomes a deletion request that
// the session sends to its server at once, or on a later launch when the
// server could not be reached; the server then keeps nothing of the player.
#include "net/NetFixture.h"
#include "sdk/leaderboard/ScoreDatabase.h"
#include "sdk/net/ServicesSession.h"
#include "sdk/privacy/LocalPlayerData.h"

namespace net_tests {
namespace {

class DeleteMyData : public ::testing::Test {
 protected:
  std::unique_ptr<sdk::ServicesSession> Session(const std::string& url) {
    sdk::ServicesSession::Settings s;
    s.baseUrl = url;
    s.dataFolder = Data();
    s.firstRetrySeconds = 0.05;
    s.maxRetrySeconds = 0.2;
    s.limits.connectMs = 500;
    s.limits.totalMs = 1000;
    return std::make_unique<sdk::ServicesSession>(s);
  }
  std::filesystem::path Data() const { return folder.Path() / "data"; }
  /// Signs a player in on `local`, with a score and an event there; its id.
  std::string PlayerWithData(LocalServer& local) {
    auto session = Session(local.Url());
    session->Start();
    session->ReportScore("kills", 14);
    session->SendEvents({{"game_start", std::nullopt, sdk::UtcNow()}});
    EXPECT_TRUE(PumpUntil([&] { session->Pump(); },
                          [&] { return session->SignedIn() && session->Undelivered() == 0 && session->InFlight() == 0; }));
    return session->PlayerId();
  }
  /// "Delete my data" as the settings panel runs it, with `session` as the online link.
  void DeleteData(sdk::ServicesSession* session) {
    ASSERT_TRUE(sdk::LocalPlayerData(Data()).DeletePlayerData());
    if (session) session->PlayerDataDeleted();
  }
  static bool Sent(sdk::ServicesSession& s) {
    return PumpUntil([&] { s.Pump(); }, [&] { return s.Undelivered() == 0 && s.InFlight() == 0; });
  }

  testing_support::TempFolder folder{"net-delete"};
};

TEST_F(DeleteMyData, OnlineTheServerDeletesThePlayerAtOnce) {
  LocalServer local(folder.Path());
  local.Start();
  std::filesystem::create_directories(folder.Path() / "other");
  LocalServer other(folder.Path() / "other");
  other.Start();
  const std::string otherPlayer = PlayerWithData(other);
  const std::string id = PlayerWithData(local);
  ASSERT_EQ(local.Store().Counts(), (server::StoreCounts{1, 1, 1}));

  auto session = Session(local.Url());
  session->Start();
  ASSERT_TRUE(PumpUntil([&] { session->Pump(); }, [&] { return session->SignedIn(); }));
  session->ReportScore("kills", 20);  // not yet delivered when the data goes
  DeleteData(session.get());
  EXPECT_FALSE(session->SignedIn());
  EXPECT_FALSE(sdk::Outbox(Data()).CredentialsFor(local.Url())) << "the sign-in is gone from the device";
  ASSERT_TRUE(PumpUntil([&] { session->Pump(); }, [&] { return session->InFlight() == 0 && !local.Store().FindPlayer(id); }));
  EXPECT_EQ(local.Store().Counts(), (server::StoreCounts{}));
  EXPECT_EQ(session->Undelivered(), 1u) << "the other server's request waits for a session with it";
  EXPECT_TRUE(other.Store().FindPlayer(otherPlayer)) << "not reachable from this session: nothing sent there yet";

  auto withOther = Session(other.Url());
  withOther->Start();
  ASSERT_TRUE(PumpUntil([&] { withOther->Pump(); }, [&] { return !other.Store().FindPlayer(otherPlayer); }));
  EXPECT_EQ(other.Store().Counts().scores, 0);
}

TEST_F(DeleteMyData, WhileTheServerIsAwayTheRequestWaitsForALaterLaunch) {
  LocalServer local(folder.Path());
  local.Start();
  const std::string id = PlayerWithData(local);
  const std::string url = local.Url();
  const int port = std::stoi(url.substr(url.rfind(':') + 1));
  local.Stop();
  {
    auto offline = Session(url);
    offline->Start();
    DeleteData(offline.get());
    PumpUntil([&] { offline->Pump(); }, [] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(offline->Undelivered(), 1u) << "kept through the failed tries";
  }  // the game closes
  {
    auto offlineRun = Session("http://127.0.0.1:1");  // a launch with another server: nothing of this one goes
    offlineRun->Start();
    PumpUntil([&] { offlineRun->Pump(); }, [] { return false; }, std::chrono::milliseconds(100));
  }
  LocalServer again(folder.Path(), port);
  again.Start();
  ASSERT_TRUE(again.Store().FindPlayer(id));
  auto later = Session(url);
  later->Start();
  ASSERT_TRUE(Sent(*later));
  EXPECT_FALSE(again.Store().FindPlayer(id));
  EXPECT_EQ(again.Store().Counts().scores, 0);
  EXPECT_EQ(again.Store().Counts().events, 0);
}

TEST_F(DeleteMyData, ARequestTheServerNoLongerKnowsIsDropped) {
  LocalServer local(folder.Path());
  local.Start();
  PlayerWithData(local);
  DeleteData(nullptr);  // an offline run: the request waits
  auto first = Session(local.Url());
  first->Start();
  ASSERT_TRUE(Sent(*first));
  // The same request again (say, a copy of the data folder): 401, dropped.
  sdk::Outbox(Data()).Add(sdk::Outbox::kDeletion,
                          nlohmann::json{{"server", local.Url()}, {"playerId", std::string(32, 'a')}, {"token", "t"}}.dump());
  eng::LogCapture log;
  auto second = Session(local.Url());
  second->Start();
  ASSERT_TRUE(Sent(*second));
  EXPECT_TRUE(log.Contains("refused a deletion request"));
}

}  // namespace
}  // namespace net_tests
