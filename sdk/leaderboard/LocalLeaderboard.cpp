#include "sdk/leaderboard/LocalLeaderboard.h"

#include "engine/core/Log.h"
#include "sdk/remote/RemoteLink.h"

namespace sdk {

LocalLeaderboard::LocalLeaderboard(const std::filesystem::path& dataFolder, std::string playerName)
    : dataFolder_(dataFolder), playerName_(std::move(playerName)) {}

ScoreDatabase& LocalLeaderboard::Database() const {
  if (!db_) db_ = std::make_unique<ScoreDatabase>(dataFolder_);
  return *db_;
}

void LocalLeaderboard::Initialize(const holdout::GameServicesConfig& config) { debug_ = config.debugLogging; }

void LocalLeaderboard::Activate() {
  holdout::SocialPlatforms::Install(shared_from_this());
  ServiceHost::Current().AddOverlay(weak_from_this());
}

void LocalLeaderboard::AuthenticateLocalUser(std::function<void(bool)> done) {
  const bool first = !Database().HasProfile();
  const bool ok = Database().SignIn(playerName_);
  if (ok && first) eng::Log::Info("[Leaderboard] created the local player profile '" + playerName_ + "'");
  signedIn_ = signedIn_ || ok;
  if (CurrentRemoteLink().Online() && ok) return CurrentRemoteLink().SignIn(playerName_, std::move(done));
  ServiceHost::Current().Post([done = std::move(done), ok] {
    if (done) done(ok);
  });
}

void LocalLeaderboard::ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) {
  const bool ok = Database().AddScore(boardId, score);
  if (debug_) eng::Log::Info("[Leaderboard] kept " + std::to_string(score) + " on " + boardId);
  if (CurrentRemoteLink().Online()) return CurrentRemoteLink().ReportScore(boardId, score, std::move(done));
  ServiceHost::Current().Post([done = std::move(done), ok] {
    if (done) done(ok);
  });
}

void LocalLeaderboard::SetLocalUserName(const std::string& name) {
  if (name.empty() || name == playerName_) return;
  playerName_ = name;
  if (!signedIn_) return;  // the sign-in carries it
  Database().SignIn(playerName_);
  if (CurrentRemoteLink().Online()) CurrentRemoteLink().SignIn(playerName_, [](bool) {});
}

LeaderboardView LocalLeaderboard::ViewOf(const std::string& boardId) const {
  LeaderboardView view{boardId, Database().Top(boardId, kRows), std::nullopt, ""};
  bool ownListed = false;
  for (auto& row : view.top) ownListed |= row.own;
  if (!ownListed) view.ownBelow = Database().OwnBest(boardId);
  return view;
}

void LocalLeaderboard::ShowLeaderboard(const std::string& boardId) {
  ServiceHost::Current().AddOverlay(weak_from_this());
  // The local rows are set first, so the overlay opens at once and has something to show if the
  // fetch fails.
  view_ = ViewOf(boardId);
  if (!CurrentRemoteLink().Online()) return;
  view_->note = "Fetching the online board...";
  // Holds only a weak reference, since the answer may come after this object has gone.
  CurrentRemoteLink().FetchBoard(boardId, kRows, [weak = weak_from_this(), boardId](BoardFetch fetch) {
    std::string when = fetch.fetchedAt.substr(0, 16);
    // Turns 2026-12-23T14:05 into 2026-12-23 14:05. The length check leaves an empty or short time
    // alone.
    if (when.size() > 10) when[10] = ' ';
    auto self = weak.lock();
    if (!self || !self->view_ || self->view_->board != boardId) return;  // closed, or another board since
    LeaderboardView& view = *self->view_;
    if (fetch.fresh || fetch.cached) {
      view.top = std::move(fetch.rows);
      view.ownBelow = fetch.ownBelow;
    }
    view.note = fetch.fresh    ? "Online board"
                : fetch.cached ? "Server unreachable: the board as fetched " + when + " UTC"
                               : "Server unreachable: this device's scores";
  });
}

bool LocalLeaderboard::HandleInput(const eng::InputEvent& event, float, float) {
  // Repeats are ignored, so a key still held down from before does not close the board.
  const bool key = event.kind == eng::InputEventKind::KeyDown && !event.repeat &&
                   (event.key == eng::Key::Escape || event.key == eng::Key::Backspace ||
                    event.key == eng::Key::Enter || event.key == eng::Key::L);
  const bool click = event.kind == eng::InputEventKind::MouseDown;
  if (!key && !click) return false;
  Close();
  return true;
}

}  // namespace sdk
