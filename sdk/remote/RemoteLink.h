#pragma once
// The seam where the stand-ins meet the online services. Each stand-in keeps
// its own local copy (the leaderboard database, the event log, the defaults)
// and also hands every report to the current RemoteLink. Offline (no
// services address) that is OfflineLink: nothing leaves the machine and
// fetches fail as they would with no network. The online link (sdk/net)
// implements the same calls over HTTP on a worker thread and delivers each
// `done` on the main thread through ServiceHost::Post; it installs itself
// with SetRemoteLink.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/leaderboard/ScoreDatabase.h"

namespace sdk {

/// One analytics design event as the stand-in records it.
struct RemoteEvent {
  std::string id;
  std::optional<double> value;
  std::string time;  ///< ISO-8601 UTC
  std::string session;
};

/// The outcome of a remote-configuration fetch.
struct ConfigFetch {
  bool ok = false;
  std::string failure;  ///< "network", "throttled" or "error" when not ok
  std::map<std::string, std::string> records;
};

/// A board fetched for the leaderboard screen.
struct BoardFetch {
  bool fresh = false;          ///< the rows just came from the server
  std::vector<ScoreRow> rows;  ///< fresh, or the last fetched ones when the server cannot be reached
  bool cached = false;         ///< rows holds a board fetched earlier (only when not fresh)
  std::string fetchedAt;       ///< when the rows were fetched (ISO-8601 UTC); empty with no rows
  std::optional<ScoreRow> ownBelow;  ///< the player's own best and rank when fresh rows do not hold it
};

class RemoteLink {
 public:
  virtual ~RemoteLink() = default;
  /// True when a services address is configured.
  virtual bool Online() const = 0;
  /// Signs `name` in; `done(ok)` runs once on the main thread (later).
  virtual void SignIn(const std::string& name, std::function<void(bool)> done) = 0;
  /// Reports `score` on `board` for the signed-in player; `done(ok)` as above.
  virtual void ReportScore(const std::string& board, int64_t score, std::function<void(bool)> done) = 0;
  /// Queues an analytics event for sending (kept until delivered).
  virtual void SendEvent(const RemoteEvent& event) = 0;
  /// Fetches the remote configuration; `done` runs once on the main thread (later).
  virtual void FetchConfig(std::function<void(ConfigFetch)> done) = 0;
  /// Fetches the best `count` of `board` (the player's own row marked);
  /// `done` runs once on the main thread (later).
  virtual void FetchBoard(const std::string& board, int count, std::function<void(BoardFetch)> done) = 0;
  /// The player's data on this device was just deleted, its kept sign-ins
  /// turned into deletion requests for their servers (LocalPlayerData): the
  /// online link forgets the player and sends the requests; offline they
  /// wait for a later online run. Main thread.
  virtual void PlayerDataDeleted() {}
};

/// No services address: reports stay local; sign-in and scores succeed
/// locally (`done(true)`), a configuration fetch fails as "network", a board
/// fetch gives no rows. Each
/// `done` is posted to the current world's service host.
class OfflineLink : public RemoteLink {
 public:
  bool Online() const override { return false; }
  void SignIn(const std::string& name, std::function<void(bool)> done) override;
  void ReportScore(const std::string& board, int64_t score, std::function<void(bool)> done) override;
  void SendEvent(const RemoteEvent&) override {}
  void FetchConfig(std::function<void(ConfigFetch)> done) override;
  void FetchBoard(const std::string& board, int count, std::function<void(BoardFetch)> done) override;
};

/// The link the stand-ins use (OfflineLink until one is set). Main thread.
RemoteLink& CurrentRemoteLink();
/// Installs `link` (empty puts OfflineLink back). Main thread.
void SetRemoteLink(std::shared_ptr<RemoteLink> link);

}  // namespace sdk
