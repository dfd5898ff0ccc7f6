#pragma once
// The online mode's one session with the services server: signs the player
// in, keeps every score report and event batch in the outbox until the
// server has it, and retries with a growing pause while the server cannot be
// reached or is busy (a timeout, a rate limit, a 5xx), never sooner than the
// server's Retry-After asks. Everything runs on the main thread through Pump(), which the
// engine calls once per frame and which never waits on the network.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sdk/net/HttpWorker.h"
#include "sdk/net/Outbox.h"
#include "sdk/net/ServicesClient.h"

namespace sdk {

class ServicesSession {
 public:
  struct Settings {
    std::string baseUrl;                ///< the server, e.g. "http://127.0.0.1:8750"
    std::filesystem::path dataFolder;   ///< where services.db lives
    std::string playerName = "Survivor";
    HttpWorker::Limits limits;
    HttpWorker::Transport transport;    ///< how requests are made; empty: libcurl
    double firstRetrySeconds = 2;  ///< pause after the first failure (real time); doubles per failure
    double maxRetrySeconds = 60;
    /// Longest wait a server's Retry-After may ask for; a longer one is cut to this.
    double maxRetryAfterSeconds = 300;
  };
  using Clock = std::chrono::steady_clock;

  explicit ServicesSession(Settings settings);
  /// Drops what is in flight: the outbox keeps it for the next start.
  ~ServicesSession();
  ServicesSession(const ServicesSession&) = delete;
  ServicesSession& operator=(const ServicesSession&) = delete;

  /// Signs in (with the credentials kept for this server, else as a new
  /// player), then sends the outbox. `signedIn` runs once in a later Pump():
  /// true once signed in, false when the first attempt fails (the session
  /// keeps trying). A later call only adds its `signedIn`. Main thread.
  void Start(std::function<void(bool)> signedIn = nullptr);
  /// The name to sign in with from now on (cut to the server's rules; empty
  /// or unusable keeps the current one). Once started, signs in again with the
  /// kept credentials so the server renames the player. Main thread.
  void SetPlayerName(const std::string& name);
  /// The player's data on this device was deleted (each kept sign-in became
  /// a deletion request in the outbox, see Outbox::kDeletion): forgets the
  /// signed-in player and sends this server's requests. Until the next
  /// Start, nothing signs in again. Main thread.
  void PlayerDataDeleted();
  /// Runs finished requests' callbacks and retries when a pause is over.
  /// Main thread, once per frame.
  void Pump();

  /// Keeps the report in the outbox, then sends it once signed in. `sent`
  /// runs once: true when the server took the report, false when the first
  /// attempt could not deliver it (it stays in the outbox for later).
  void ReportScore(const std::string& board, int64_t score, std::function<void(bool)> sent = nullptr);
  /// Keeps the events as one batch in the outbox, then sends it. The batch
  /// carries `sessionId` when given, else the session's own id.
  void SendEvents(std::vector<ClientEvent> events, const std::string& sessionId = "");
  /// Fetches the top `n` of `board`; `done` runs in a later Pump() with the
  /// rows, or with nothing when there was no usable answer (at once when the
  /// worker's queue is full).
  void FetchTop(const std::string& board, int n, std::function<void(std::optional<std::vector<BoardRow>>)> done);
  /// Fetches the signed-in player's standing on `board`, as FetchTop (nothing
  /// too when not signed in or without a score there).
  void FetchOwnStanding(const std::string& board, std::function<void(std::optional<Standing>)> done);
  /// Fetches the remote-configuration records (key -> JSON text), as FetchTop.
  void FetchConfig(std::function<void(std::optional<std::map<std::string, std::string>>)> done);

  /// Pumps until no request is in flight or `limit` has passed: for the
  /// game's exit, never for a frame. Main thread.
  void Settle(std::chrono::milliseconds limit);

  bool Started() const { return started_; }
  bool SignedIn() const { return credentials_.has_value(); }
  /// Items not yet delivered.
  size_t Undelivered() { return outbox_.Count(); }
  /// Requests whose answers have not been handled yet.
  size_t InFlight() const { return worker_.Outstanding(); }
  const std::string& SessionId() const { return sessionId_; }
  /// The signed-in player's id; empty before sign-in.
  std::string PlayerId() const { return credentials_ ? credentials_->playerId : std::string(); }
  /// The name the session signs in with.
  const std::string& PlayerName() const { return settings_.playerName; }
  /// The outbox and what it keeps beside it (credentials, fetched boards).
  Outbox& Kept() { return outbox_; }
  const std::string& BaseUrl() const { return client_.BaseUrl(); }
  /// When the session next tries again after a failure; nothing while no
  /// pause is running. Nothing is sent before then.
  std::optional<Clock::time_point> NextRetry() const { return retryAt_; }

 private:
  void SignIn();
  void SendOutbox();
  /// Sends this server's deletion requests not yet on their way (none during a pause).
  void SendDeletions();
  void Send(const Outbox::Item& item);
  /// Handles the outcome of one outbox item's delivery.
  void Delivered(int64_t id, Outcome outcome, long retryAfterSeconds);
  /// Starts a pause before the next try: the growing backoff, or as long as
  /// the server's Retry-After asked (capped) when that is longer.
  void Failed(long retryAfterSeconds = 0);
  /// Runs the sign-in callbacks waiting with `ok`.
  void TellSignedIn(bool ok);
  /// Runs the report callback of outbox item `id`, if it has one.
  void TellSent(int64_t id, bool ok);

  Settings settings_;
  HttpWorker worker_;
  ServicesClient client_;
  Outbox outbox_;
  std::string sessionId_;
  bool started_ = false;
  bool signingIn_ = false;
  bool renameAfterSignIn_ = false;  // the name changed while a sign-in was under way
  std::optional<Credentials> credentials_;
  std::set<int64_t> sending_;  // outbox items in flight
  std::vector<std::function<void(bool)>> signInWaiters_;
  std::map<int64_t, std::function<void(bool)>> reportWaiters_;  // by outbox item
  std::vector<int64_t> lateReports_;  // reports that could not go out at once: told false in the next Pump
  std::optional<Clock::time_point> retryAt_;
  double pause_ = 0;
};

}  // namespace sdk
