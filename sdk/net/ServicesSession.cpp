#include "sdk/net/ServicesSession.h"

#include <algorithm>
#include <random>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "platform/playername.h"

namespace sdk {
namespace {

// Items sent in one go; the rest follow as answers come back.
constexpr size_t kSendAtOnce = 16;

// Builds 32 hexadecimal digits, 128 random bits, so that session and batch ids made on different
// machines do not collide in practice.
std::string RandomId() {
  std::random_device device;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string id;
  for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[digit(device)];
  return id;
}

// The display name the server takes (platform/playername.h); "Survivor" when
// nothing usable is left.
std::string UsableName(const std::string& name) {
  std::string kept = holdout::CleanPlayerName(name);
  return kept.empty() ? "Survivor" : kept;
}

}  // namespace

ServicesSession::ServicesSession(Settings settings)
    : settings_(std::move(settings)),
      worker_(settings_.limits, settings_.transport),
      client_(settings_.baseUrl, worker_),
      outbox_(settings_.dataFolder),
      sessionId_(RandomId()),
      pause_(settings_.firstRetrySeconds) {
  settings_.playerName = UsableName(settings_.playerName);
}

ServicesSession::~ServicesSession() = default;

void ServicesSession::Start(std::function<void(bool)> signedIn) {
  if (signedIn) signInWaiters_.push_back(std::move(signedIn));  // told in a later Pump
  if (started_) return;
  started_ = true;
  eng::Log::Info("[Services] - online at " + client_.BaseUrl() + "; " + std::to_string(outbox_.Count()) +
                 " undelivered item(s) waiting");
  SendDeletions();
  SignIn();
}

void ServicesSession::PlayerDataDeleted() {
  credentials_.reset();
  if (started_) SendDeletions();
}

void ServicesSession::SendDeletions() {
  if (retryAt_) return;
  for (const Outbox::Item& item : outbox_.DeletionsFor(client_.BaseUrl())) {
    if (sending_.count(item.id)) continue;
    nlohmann::json body = nlohmann::json::parse(item.body, nullptr, false);
    Credentials who{body.value("playerId", ""), body.value("token", "")};
    const int64_t id = item.id;
    bool queued = client_.DeletePlayer(who, [this, id](const Reply<bool>& reply) {
      sending_.erase(id);
      switch (reply.outcome) {
        case Outcome::Done:
          eng::Log::Info("[Services] - the server deleted the player's data");
          outbox_.Remove(id);
          pause_ = settings_.firstRetrySeconds;
          break;
        case Outcome::Unauthorised:  // the server does not know that token: nothing of it is left there
        case Outcome::Refused:
          eng::Log::Warning("[Services] - the server refused a deletion request; dropping it");
          outbox_.Remove(id);
          break;
        case Outcome::Unreachable:  // it stays, and goes after the pause
          Failed(reply.retryAfterSeconds);
          break;
      }
    });
    if (!queued) return Failed();
    sending_.insert(id);
  }
}

void ServicesSession::SetPlayerName(const std::string& name) {
  const std::string usable = holdout::CleanPlayerName(name);
  if (usable.empty() || usable == settings_.playerName) return;
  settings_.playerName = usable;
  if (!started_) return;
  if (signingIn_) renameAfterSignIn_ = true;
  else SignIn();
}

void ServicesSession::Pump() {
  worker_.Pump();
  if (credentials_ && !signInWaiters_.empty()) TellSignedIn(true);
  std::vector<int64_t> late;
  late.swap(lateReports_);
  for (int64_t id : late) TellSent(id, false);
  if (!started_ || !retryAt_ || Clock::now() < *retryAt_) return;
  retryAt_.reset();
  SendDeletions();
  if (credentials_) SendOutbox();
  else SignIn();
}

void ServicesSession::Settle(std::chrono::milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  // Handled answers can queue further outbox items, so the count may rise again while this loop
  // runs; the time limit is what bounds the wait.
  while (worker_.Outstanding() > 0 && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    worker_.Pump();  // answers only: no retry starts now
  }
}

void ServicesSession::SignIn() {
  if (signingIn_) return;
  std::optional<Credentials> kept = outbox_.CredentialsFor(client_.BaseUrl());
  signingIn_ = client_.SignIn(settings_.playerName, kept, [this, kept](const Reply<Credentials>& reply) {
    signingIn_ = false;
    if (reply.outcome == Outcome::Done) {
      credentials_ = reply.value;
      outbox_.SaveCredentials(client_.BaseUrl(), *credentials_);
      pause_ = settings_.firstRetrySeconds;
      eng::Log::Info("[Services] - signed in as player " + credentials_->playerId);
      TellSignedIn(true);
      SendOutbox();
      if (std::exchange(renameAfterSignIn_, false)) SignIn();
    } else if (kept && reply.outcome == Outcome::Unauthorised) {
      // The server no longer knows these credentials (its data was reset): start over as a new player.
      eng::Log::Warning("[Services] - the kept credentials were refused; signing in as a new player");
      outbox_.ForgetCredentials(client_.BaseUrl());
      SignIn();
    } else {
      TellSignedIn(false);
      Failed(reply.retryAfterSeconds);
    }
  });
  if (!signingIn_) Failed();
}

// Empties the list before running it, so each callback runs once and may itself call Start.
void ServicesSession::TellSignedIn(bool ok) {
  std::vector<std::function<void(bool)>> waiting;
  waiting.swap(signInWaiters_);
  for (auto& tell : waiting) tell(ok);
}

// Takes the callback out of the map before running it, so it runs at most once and may report a
// new score. An id without a callback is ignored, which covers an item delivered after its report
// was already told false.
void ServicesSession::TellSent(int64_t id, bool ok) {
  auto it = reportWaiters_.find(id);
  if (it == reportWaiters_.end()) return;
  auto tell = std::move(it->second);
  reportWaiters_.erase(it);
  tell(ok);
}

void ServicesSession::SendOutbox() {
  // During a pause nothing goes out: the server is away or asked us to wait.
  if (!credentials_ || retryAt_) return;
  for (const Outbox::Item& item : outbox_.Oldest(kSendAtOnce + sending_.size()))
    if (!sending_.count(item.id) && sending_.size() < kSendAtOnce) Send(item);
}

void ServicesSession::Send(const Outbox::Item& item) {
  nlohmann::json body = nlohmann::json::parse(item.body, nullptr, false);
  auto handled = [this, id = item.id](Outcome outcome, long retryAfter) { Delivered(id, outcome, retryAfter); };
  bool queued = false;
  if (item.kind == "score" && body.is_object() && body.contains("leaderboard") && body["leaderboard"].is_string() &&
      body.contains("score") && body["score"].is_number_integer()) {
    queued = client_.ReportScore(*credentials_, body["leaderboard"], body["score"].get<int64_t>(),
                                 [handled](const Reply<Standing>& r) { handled(r.outcome, r.retryAfterSeconds); });
  } else if (std::optional<ClientEventBatch> batch = item.kind == "events" ? EventBatchFrom(body) : std::nullopt) {
    queued = client_.SendEvents(*credentials_, *batch, [handled](const Reply<int64_t>& r) { handled(r.outcome, r.retryAfterSeconds); });
  } else {
    eng::Log::Error("[Services] - dropping a damaged outbox item (" + item.kind + ")");
    outbox_.Remove(item.id);
    return;
  }
  if (queued) sending_.insert(item.id);
  else Failed();
}

void ServicesSession::Delivered(int64_t id, Outcome outcome, long retryAfterSeconds) {
  sending_.erase(id);
  TellSent(id, outcome == Outcome::Done);
  switch (outcome) {
    case Outcome::Done:
      outbox_.Remove(id);
      pause_ = settings_.firstRetrySeconds;
      SendOutbox();
      break;
    case Outcome::Refused:
      // The server will never take this item: keeping it would block the rest.
      eng::Log::Warning("[Services] - the server refused an outbox item; dropping it");
      outbox_.Remove(id);
      SendOutbox();
      break;
    case Outcome::Unauthorised:
      // The token no longer opens this player: after a pause, sign in anew.
      eng::Log::Warning("[Services] - the server refused the player's token; signing in again");
      credentials_.reset();
      outbox_.ForgetCredentials(client_.BaseUrl());
      Failed();
      break;
    case Outcome::Unreachable:  // also a timeout, a rate limit or a 5xx: the item stays
      Failed(retryAfterSeconds);
      break;
  }
}

void ServicesSession::Failed(long retryAfterSeconds) {
  auto after = [now = Clock::now()](double seconds) {
    return now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  };
  Clock::time_point asked = after(std::min(static_cast<double>(retryAfterSeconds), settings_.maxRetryAfterSeconds));
  if (retryAt_) {  // a pause is running: only a server's longer Retry-After lengthens it
    retryAt_ = std::max(*retryAt_, asked);
    return;
  }
  retryAt_ = std::max(after(pause_), asked);
  pause_ = std::min(pause_ * 2, settings_.maxRetrySeconds);
}

// Stores the report before trying to send it. If it is not in flight afterwards, its callback is
// put off to the next Pump rather than run inside this call, and a later delivery happens without
// one.
void ServicesSession::ReportScore(const std::string& board, int64_t score, std::function<void(bool)> sent) {
  int64_t id = outbox_.Add("score", nlohmann::json{{"leaderboard", board}, {"score", score}}.dump());
  if (sent) reportWaiters_[id] = std::move(sent);
  SendOutbox();
  // Not on its way (no sign-in yet, or the queue is full): it waits in the outbox.
  if (!sending_.count(id) && reportWaiters_.count(id)) lateReports_.push_back(id);
}

void ServicesSession::SendEvents(std::vector<ClientEvent> events, const std::string& sessionId) {
  if (events.empty()) return;
  ClientEventBatch batch{sessionId.empty() ? sessionId_ : sessionId, RandomId(), std::move(events)};
  // The batch id is fixed in the stored text. Invalid UTF-8 in an event is replaced, since the
  // default handling would throw.
  outbox_.Add("events", ToJson(batch).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  SendOutbox();
}

void ServicesSession::FetchTop(const std::string& board, int n,
                               std::function<void(std::optional<std::vector<BoardRow>>)> done) {
  bool queued = client_.FetchTop(board, n, [done](const Reply<std::vector<BoardRow>>& r) {
    if (done) done(r.value);
  });
  // A full queue means the client drops the callback, so the caller is answered here, before
  // FetchTop returns.
  if (!queued && done) done(std::nullopt);
}

void ServicesSession::FetchOwnStanding(const std::string& board, std::function<void(std::optional<Standing>)> done) {
  // The credentials are read only when present; without them nothing is queued and the caller gets
  // its empty answer at once.
  bool queued = credentials_ && client_.FetchRank(board, credentials_->playerId, [done](const Reply<Standing>& r) {
    if (done) done(r.value);
  });
  if (!queued && done) done(std::nullopt);
}

void ServicesSession::FetchConfig(std::function<void(std::optional<std::map<std::string, std::string>>)> done) {
  bool queued = client_.FetchConfig([done](const Reply<std::map<std::string, std::string>>& r) {
    if (done) done(r.value);
  });
  if (!queued && done) done(std::nullopt);
}

}  // namespace sdk
