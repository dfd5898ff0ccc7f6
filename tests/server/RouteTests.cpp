// The routes on their good paths, run against both stores.
#include <atomic>
#include <fstream>

#include "Checks.h"
#include "ConfigRecords.h"
#include "Tokens.h"
#include "server/ServerFixture.h"

namespace server_tests {
namespace {

using nlohmann::json;

class Routes : public ServerFixture {};

// Reads the stored record directly, since the hash can't be seen through the HTTP answer.
TEST_P(Routes, SignInMakesAPlayerWhoseTokenIsKeptOnlyAsItsHash) {
  Player ann = SignIn("Ann");
  EXPECT_TRUE(server::IsHex128(ann.id));
  EXPECT_TRUE(server::IsHex128(ann.token));
  std::optional<server::PlayerRecord> stored = Store().FindPlayer(ann.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "Ann");
  EXPECT_EQ(stored->tokenHash, server::Sha256Hex(ann.token));
  EXPECT_EQ(stored->tokenHash.find(ann.token), std::string::npos);
  EXPECT_NE(SignIn("Ann").id, ann.id) << "a second new sign-in is a new player";
}

TEST_P(Routes, ReturningSignInChecksTheTokenAndRenames) {
  Player ann = SignIn("Ann");
  Answer back = Post("/v1/signin", {{"playerId", ann.id}, {"token", ann.token}, {"name", "Anna"}});
  EXPECT_EQ(back.status, 200);
  EXPECT_EQ(back.json.value("playerId", ""), ann.id);
  EXPECT_EQ(Store().FindPlayer(ann.id)->name, "Anna");

  Player bob = SignIn("Bob");
  // Bob's token is genuine but belongs to another id, so the request must fail as a whole: 401,
  // and Ann's record keeps the name "Anna".
  Answer stolen = Post("/v1/signin", {{"playerId", ann.id}, {"token", bob.token}, {"name", "Bob"}});
  EXPECT_EQ(stolen.status, 401);
  EXPECT_EQ(Store().FindPlayer(ann.id)->name, "Anna");
}

TEST_P(Routes, TheBestOnlyRises) {
  Player ann = SignIn("Ann");
  struct Step {
    int64_t report, best;
  };
  // Covers a first score, rises, a fall, a repeat and zero. After 12 is stored, reporting 7 or 0
  // still answers 12, and 30 then lifts it.
  for (Step s : {Step{5, 5}, {12, 12}, {7, 12}, {12, 12}, {0, 12}, {30, 30}, {1'000'000'000, 1'000'000'000}}) {
    Answer a = Report(ann, "kills", s.report);
    ASSERT_EQ(a.status, 200) << a.body;
    // value() returns the type of its default, here int, which still holds 1'000'000'000. A
    // missing field gives -1, which matches no expected best.
    EXPECT_EQ(a.json.value("best", -1), s.best) << "after reporting " << s.report;
    EXPECT_EQ(a.json.value("rank", -1), 1);
  }
  // Seven accepted reports leave one score, because a rise replaces the player's entry instead of
  // adding another.
  EXPECT_EQ(Store().Counts().scores, 1);
}

TEST_P(Routes, BoardsAreSeparate) {
  Player ann = SignIn("Ann");
  Report(ann, "kills", 40);
  // The 3 is lower than the 40 on "kills", so a best of 3 shows that the dotted name is a board of
  // its own.
  EXPECT_EQ(Report(ann, "kills.amazon", 3).json.value("best", -1), 3);
  EXPECT_EQ(Get("/v1/leaderboards/kills.amazon/rank?playerId=" + ann.id).json.value("score", -1), 3);
}

// A rank is one more than the number of players with a strictly higher score: 30 gets 1, both 20s
// get 2, and both 10s get 4 because three players are above them. Ranks 3 and 5 are not given out.
TEST_P(Routes, TopListsHighestFirstWithTiesSharingARank) {
  // Five players, two tied at 20 and two at 10; ids decide the order in a tie.
  std::vector<std::pair<Player, int>> players;
  for (auto [name, score] : {std::pair{"A", 10}, {"B", 20}, {"C", 30}, {"D", 20}, {"E", 10}})
    players.push_back({SignIn(name), score});
  for (auto& [p, score] : players) ASSERT_EQ(Report(p, "kills", score).status, 200);
  // The server makes the ids, so the order inside a tie is known only after sign-in. Sorting the
  // tied players by id here gives the order that the board must show.
  auto byId = [](std::vector<Player> ps) {
    std::sort(ps.begin(), ps.end(), [](const Player& a, const Player& b) { return a.id < b.id; });
    return ps;
  };
  // Indexes follow the sign-in order above: B and D hold 20, A and E hold 10.
  std::vector<Player> twenties = byId({players[1].first, players[3].first});
  std::vector<Player> tens = byId({players[0].first, players[4].first});

  json top = Get("/v1/leaderboards/kills/top").json["entries"];
  ASSERT_EQ(top.size(), 5u);
  std::vector<std::tuple<int, std::string, int>> want = {{1, players[2].first.id, 30}, {2, twenties[0].id, 20},
                                                         {2, twenties[1].id, 20},      {4, tens[0].id, 10},
                                                         {4, tens[1].id, 10}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(top[i]["rank"], std::get<0>(want[i])) << i;
    EXPECT_EQ(top[i]["playerId"], std::get<1>(want[i])) << i;
    EXPECT_EQ(top[i]["score"], std::get<2>(want[i])) << i;
    EXPECT_TRUE(server::IsUtcTime(top[i]["date"].get<std::string>())) << top[i];
  }
  EXPECT_EQ(top[0]["name"], "C");

  // A cut inside a tie keeps the lower id.
  json cut = Get("/v1/leaderboards/kills/top?n=2").json["entries"];
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1]["playerId"], twenties[0].id);

  // The single-player route must give the same shared ranks as the list, whatever place the id
  // takes inside its tie.
  for (auto& [p, score] : players) {
    Answer rank = Get("/v1/leaderboards/kills/rank?playerId=" + p.id);
    EXPECT_EQ(rank.json.value("score", -1), score);
    EXPECT_EQ(rank.json.value("rank", -1), score == 30 ? 1 : score == 20 ? 2 : 4);
  }
  // A board without scores must give an empty array. A missing field would read as null here and
  // fail the comparison.
  EXPECT_EQ(Get("/v1/leaderboards/nobody/top").json["entries"], json::array());
}

TEST_P(Routes, RankOfAPlayerWithoutAScoreIs404) {
  Player ann = SignIn("Ann");
  Answer a = Get("/v1/leaderboards/kills/rank?playerId=" + ann.id);
  EXPECT_EQ(a.status, 404);
  EXPECT_TRUE(a.json.contains("error"));
}

TEST_P(Routes, EventsAreStoredOnceForEachBatchId) {
  Player ann = SignIn("Ann");
  // One event has no value and the other has one, so both forms go through the same batch.
  json batch = {{"playerId", ann.id},
                {"sessionId", "s-1"},
                {"batchId", "b-1"},
                {"events",
                 {{{"id", "game_start"}, {"time", "2026-12-23T10:00:00Z"}},
                  {{"id", "max_wave"}, {"value", 7.0}, {"time", "2026-12-23T10:03:12.250Z"}}}}};
  Answer first = Post("/v1/events", batch, ann.token);
  EXPECT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json.value("accepted", -1), 2);
  // Sending the same batch again is answered with 200 but accepts 0 events, so a client that lost
  // the first answer can retry without doubling its events.
  Answer again = Post("/v1/events", batch, ann.token);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.json.value("accepted", -1), 0);
  EXPECT_EQ(Store().Counts().events, 2);
  batch.erase("batchId");  // without a batch id every copy counts
  Post("/v1/events", batch, ann.token);
  Post("/v1/events", batch, ann.token);
  // The 2 events from the first batch plus 2 from each of the two sends without an id make 6.
  EXPECT_EQ(Store().Counts().events, 6);
}

// Two players with scores on two boards and two event batches each.
struct Played {
  Player ann, bob;
};

TEST_P(Routes, DeletingAPlayerRemovesItsScoresEventsAndTokenAndNothingOfOthers) {
  Played p{SignIn("Ann"), SignIn("Bob")};
  for (const Player* who : {&p.ann, &p.bob}) {
    ASSERT_EQ(Report(*who, "kills", who == &p.ann ? 40 : 30).status, 200);
    ASSERT_EQ(Report(*who, "kills.amazon", 3).status, 200);
    for (const char* batch : {"b-1", "b-2"}) {
      json events = {{"playerId", who->id}, {"sessionId", "s-1"}, {"batchId", batch},
                     {"events", {{{"id", "game_start"}, {"time", "2026-12-23T10:00:00Z"}}}}};
      ASSERT_EQ(Post("/v1/events", events, who->token).status, 200);
    }
  }
  ASSERT_EQ(Store().Counts(), (server::StoreCounts{2, 4, 4}));

  Answer gone = Delete("/v1/players/me?playerId=" + p.ann.id, p.ann.token);
  ASSERT_EQ(gone.status, 200) << gone.body;
  EXPECT_EQ(gone.json, json({{"deleted", true}}));
  EXPECT_EQ(Store().Counts(), (server::StoreCounts{1, 2, 2})) << "Bob's player, scores and events stay";
  EXPECT_FALSE(Store().FindPlayer(p.ann.id));
  EXPECT_FALSE(Store().TokenHash(p.ann.id));
  EXPECT_EQ(Get("/v1/leaderboards/kills/rank?playerId=" + p.ann.id).status, 404);
  Answer top = Get("/v1/leaderboards/kills/top");
  ASSERT_EQ(top.json["entries"].size(), 1u);
  EXPECT_EQ(top.json["entries"][0].value("name", ""), "Bob");
  EXPECT_EQ(top.json["entries"][0].value("rank", 0), 1);

  // The token opens nothing any more: no score, no events, no sign-in, no second delete.
  EXPECT_EQ(Report(p.ann, "kills", 50).status, 401);
  json events = {{"playerId", p.ann.id}, {"sessionId", "s-1"}, {"events", {{{"id", "x"}, {"time", "2026-12-23T10:00:00Z"}}}}};
  EXPECT_EQ(Post("/v1/events", events, p.ann.token).status, 401);
  EXPECT_EQ(Post("/v1/signin", {{"playerId", p.ann.id}, {"token", p.ann.token}, {"name", "Ann"}}).status, 401);
  EXPECT_EQ(Delete("/v1/players/me?playerId=" + p.ann.id, p.ann.token).status, 401);
  EXPECT_EQ(Store().Counts(), (server::StoreCounts{1, 2, 2}));

  // Bob goes on as before: his batch ids still count as sent.
  EXPECT_EQ(Report(p.bob, "kills", 31).json.value("best", -1), 31);
  json again = {{"playerId", p.bob.id}, {"sessionId", "s-1"}, {"batchId", "b-1"},
                {"events", {{{"id", "game_start"}, {"time", "2026-12-23T10:00:00Z"}}}}};
  EXPECT_EQ(Post("/v1/events", again, p.bob.token).json.value("duplicate", false), true);
}

TEST_P(Routes, DeletingNeedsThePlayersOwnToken) {
  Player ann = SignIn("Ann"), bob = SignIn("Bob");
  Report(ann, "kills", 9);
  struct Case {
    const char* name;
    std::string path, token;
    int status;
  };
  const std::string path = "/v1/players/me?playerId=" + ann.id;
  for (const Case& c : {Case{"no token", path, "", 401}, Case{"another player's token", path, bob.token, 401},
                        Case{"a made-up token", path, std::string(32, 'a'), 401},
                        Case{"no player id", "/v1/players/me", ann.token, 400},
                        Case{"a bad player id", "/v1/players/me?playerId=ANN", ann.token, 400},
                        Case{"another route", "/v1/players/" + ann.id, ann.token, 404}}) {
    SCOPED_TRACE(c.name);
    Answer a = Delete(c.path, c.token);
    EXPECT_EQ(a.status, c.status) << a.body;
    EXPECT_TRUE(a.json.contains("error"));
  }
  EXPECT_EQ(Get("/v1/players/me?playerId=" + ann.id).status, 404) << "only DELETE";
  EXPECT_TRUE(Store().FindPlayer(ann.id));
  EXPECT_EQ(Store().Counts(), (server::StoreCounts{2, 1, 0}));
}

TEST_P(Routes, ConfigServesTheBuiltInRecordsOrTheOperatorsFile) {
  json records = Get("/v1/config").json["records"];
  for (const char* key : {"AndroidCrossPromo", "AmazonCrossPromo"}) {
    ASSERT_TRUE(records.contains(key)) << records;
    // Each record is JSON text held in a string of the outer JSON, so it needs a second parse.
    json record = json::parse(records[key].get<std::string>());
    EXPECT_TRUE(record["enabled"].is_boolean());
    EXPECT_TRUE(record["crossPromoItems"].is_array());
  }
  std::filesystem::path file = folder_.Path() / "records.json";
  std::ofstream(file) << R"({"AndroidCrossPromo": {"enabled": true, "itemIndex": 0, "crossPromoItems": []}})";
  std::string error;
  std::optional<server::ConfigRecords> loaded = server::LoadConfigRecords(file, error);
  ASSERT_TRUE(loaded) << error;
  // Replaces the server that SetUp started. The store stays the same and only the records differ.
  StartServer(*loaded);
  records = Get("/v1/config").json["records"];
  // The operator's file replaces the built-in records and is not merged with them, so
  // AmazonCrossPromo is gone.
  EXPECT_EQ(records.size(), 1u);
  EXPECT_EQ(json::parse(records["AndroidCrossPromo"].get<std::string>())["enabled"], true);
}

TEST_P(Routes, HealthAnswers) { EXPECT_EQ(Get("/v1/health").json, json({{"ok", true}})); }

// Sixteen threads make 40 reports each, and threads t and t + 8 write for the same player. A read
// and a write of the best that are not one atomic step could let a lower score land last.
TEST_P(Routes, ConcurrentReportsKeepEveryPlayersHighestScore) {
  constexpr int kPlayers = 8, kReports = 40;
  std::vector<Player> players;
  for (int i = 0; i < kPlayers; ++i) players.push_back(SignIn("P" + std::to_string(i)));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kPlayers * 2; ++t)
    threads.emplace_back([&, t] {
      // Each thread has its own client, so the requests really overlap instead of queuing on the
      // fixture's one connection.
      httplib::Client client("127.0.0.1", server_->Port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      const Player& p = players[static_cast<size_t>(t % kPlayers)];
      // Threads 0 to 7 send 0, 2, up to 78, while threads 8 to 15 send 81, 79, down to 3. The
      // highest score thus comes in a falling thread's first report, and later, lower ones must
      // not overwrite it. The final check expects 40 * 2 + 1 = 81.
      for (int r = 0; r < kReports; ++r) {
        // Two threads per player, interleaving rising and falling scores.
        int score = t < kPlayers ? r * 2 : (kReports - r) * 2 + 1;
        json body = {{"playerId", p.id}, {"leaderboard", "kills"}, {"score", score}};
        auto res = client.Post("/v1/scores", Auth(p.token), body.dump(), "application/json");
        // Lost connections count as failures too. The counter is atomic because all threads share
        // it, and it is checked once after the joins.
        if (!res || res->status != 200) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  for (const Player& p : players)
    EXPECT_EQ(Get("/v1/leaderboards/kills/rank?playerId=" + p.id).json.value("score", -1), kReports * 2 + 1);
}

// Runs every Routes test once for each store, with BackendName as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(BothStores, Routes, ::testing::Values(Backend::Sqlite, Backend::Redis), BackendName);

}  // namespace
}  // namespace server_tests
