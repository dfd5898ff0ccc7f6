#pragma once
// The leaderboard stand-in: the game service (gameservices.h) and, once
// activated, the social platform (social.h). Every reported score is kept in
// the data folder's services.db with the player's name and the date;
// signing in creates the local profile on first run. ShowLeaderboard opens
// an overlay listing the board's top 10 (rank, name, kills, date) with the
// player's best highlighted, and its rank below the list when it is not in
// the top 10; Escape, the back key or a click closes it. Results reach the
// game in a later frame. Reports also go to the current RemoteLink when it
// is online; then the overlay shows the board fetched from the services
// server, or the last one fetched (saying so) while the server cannot be
// reached.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gameservices.h"
#include "platform/social.h"
#include "sdk/host/ServiceHost.h"
#include "sdk/leaderboard/ScoreDatabase.h"

namespace sdk {

/// What the leaderboard overlay shows (tests read it headless).
struct LeaderboardView {
  std::string board;
  std::vector<ScoreRow> top;       ///< at most 10, best first
  std::optional<ScoreRow> ownBelow;  ///< the player's best when it is not in `top`
  /// Where the rows come from when online ("Online board", or why they are
  /// not fresh); empty offline.
  std::string note;
};

class LocalLeaderboard : public holdout::GameServices,
                         public holdout::SocialPlatform,
                         public Overlay,
                         public std::enable_shared_from_this<LocalLeaderboard> {
 public:
  static constexpr int kRows = 10;

  /// Keeps scores in `dataFolder`/services.db (in memory when empty) for
  /// `playerName`. The file is opened on first use, not before: nothing of
  /// the services may touch the data folder until the player has agreed.
  LocalLeaderboard(const std::filesystem::path& dataFolder, std::string playerName);

  // GameServices
  void Initialize(const holdout::GameServicesConfig& config) override;
  void SetDebugLogging(bool on) override { debug_ = on; }
  void Activate() override;
  void ShowLeaderboard(const std::string& boardId) override;
  // SocialPlatform
  void AuthenticateLocalUser(std::function<void(bool)> done) override;
  void ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) override;
  /// Renames the local profile once signed in (later scores carry the name),
  /// and the online player through the RemoteLink's sign-in.
  void SetLocalUserName(const std::string& name) override;
  const std::string& PlayerName() const { return playerName_; }
  // Overlay
  bool Showing() const override { return view_.has_value(); }
  void Update(float) override {}
  void Draw(float width, float height) override;
  std::string LayoutName() const override { return "Leaderboard"; }
  bool HandleInput(const eng::InputEvent& event, float width, float height) override;

  /// The board as the overlay would show it now.
  LeaderboardView ViewOf(const std::string& boardId) const;
  /// The open overlay's contents, if it is open.
  const std::optional<LeaderboardView>& Shown() const { return view_; }
  void Close() { view_.reset(); }
  ScoreDatabase& Database() const;

 private:
  std::filesystem::path dataFolder_;
  mutable std::unique_ptr<ScoreDatabase> db_;  // opened by Database()
  std::string playerName_;
  bool signedIn_ = false;  // the local profile exists in this run (so the data folder may be touched)
  bool debug_ = false;
  std::optional<LeaderboardView> view_;
};

}  // namespace sdk
