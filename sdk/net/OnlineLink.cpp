#include "sdk/net/OnlineLink.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "sdk/host/ServiceHost.h"

namespace sdk {
namespace {

// Pumps the link inside the world's frame, for as long as the link lives.
class OnlineLinkPump : public eng::FrameModule {
 public:
  // The weak pointer keeps the module from prolonging the link's life: once the link is gone,
  // FrameUpdate does nothing.
  explicit OnlineLinkPump(std::weak_ptr<OnlineLink> link) : link_(std::move(link)) {}
  void FrameUpdate(eng::World&) override {
    if (auto link = link_.lock()) link->Pump();
  }

 private:
  std::weak_ptr<OnlineLink> link_;
};

// Session ids from the analytics stand-in are hex; anything else is replaced.
bool IsPlainId(const std::string& text) {
  // An id of 64 characters passes, one of 65 or an empty one does not.
  if (text.empty() || text.size() > 64) return false;
  for (unsigned char c : text)
    if (!std::isalnum(c) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

}  // namespace

OnlineLink::OnlineLink(eng::World& world, ServicesSession::Settings settings)
    : world_(world), session_(std::move(settings)) {}

OnlineLink::~OnlineLink() {
  FlushEvents();  // into the outbox, for a later start if it cannot go now
}

void OnlineLink::Later(std::function<void()> work) { ServiceHost::Of(world_).Post(std::move(work)); }

// The session was made with the player's name; sign-in uses that one.
void OnlineLink::SignIn(const std::string& name, std::function<void(bool)> done) {
  session_.SetPlayerName(name);
  session_.Start(std::move(done));
}

void OnlineLink::PlayerDataDeleted() {
  events_.clear();  // gathered for the deleted player, not yet in the outbox
  session_.PlayerDataDeleted();
}

void OnlineLink::ReportScore(const std::string& board, int64_t score, std::function<void(bool)> done) {
  session_.ReportScore(board, score, std::move(done));
}

void OnlineLink::SendEvent(const RemoteEvent& event) {
  // Only the first event dates the batch, so later ones cannot put it off: with events at 10.0 and
  // 10.9 s, the first Pump at or after 11.0 s sends both.
  if (events_.empty()) firstEventAt_ = world_.GetClock().realTime;
  events_.push_back({event.id, event.value, event.time});
  if (IsPlainId(event.session)) sessionOfEvents_ = event.session;
  if (events_.size() >= kBatchEvents) FlushEvents();
}

void OnlineLink::FlushEvents() {
  if (events_.empty()) return;
  session_.SendEvents(std::move(events_), sessionOfEvents_);
  // Emptiness is what tells SendEvent to date a new batch, and a moved-from vector is not
  // guaranteed to be empty.
  events_.clear();
}

void OnlineLink::Pump() {
  if (!events_.empty() && world_.GetClock().realTime - firstEventAt_ >= kBatchSeconds) FlushEvents();
  session_.Pump();
}

void OnlineLink::Finish(std::chrono::milliseconds limit) {
  // Flushed first, so that the last batch is among the deliveries Settle waits for.
  FlushEvents();
  session_.Settle(limit);
}

void OnlineLink::FetchConfig(std::function<void(ConfigFetch)> done) {
  session_.FetchConfig([this, done = std::move(done)](std::optional<std::map<std::string, std::string>> records) {
    ConfigFetch fetch{records.has_value(), records ? "" : "network", records.value_or(std::map<std::string, std::string>{})};
    Later([done, fetch] {
      if (done) done(fetch);
    });
  });
}

void OnlineLink::FetchBoard(const std::string& board, int count, std::function<void(BoardFetch)> done) {
  session_.FetchTop(board, count, [this, board, done = std::move(done)](std::optional<std::vector<BoardRow>> rows) {
    Outbox& kept = session_.Kept();
    BoardFetch fetch;
    std::optional<Outbox::KeptBoard> shown;
    // Three results are possible: fresh rows, which also replace the kept copy; the kept copy,
    // marked cached with its old fetch time; or no rows with both flags false.
    if (rows) {
      shown = Outbox::KeptBoard{*rows, UtcNow()};
      kept.KeepBoard(session_.BaseUrl(), board, *shown);
      fetch.fresh = true;
    } else {
      shown = kept.BoardFor(session_.BaseUrl(), board);
      fetch.cached = shown.has_value();
    }
    if (shown) {
      fetch.fetchedAt = shown->fetchedAt;
      // With an empty player id no row is marked as own, even one whose playerId is empty too.
      std::string me = session_.PlayerId();
      for (const BoardRow& r : shown->rows)
        fetch.rows.push_back(ScoreRow{static_cast<int>(r.rank), r.name, r.score, r.date, !me.empty() && r.playerId == me});
    }
    auto deliver = [this, done](BoardFetch result) {
      Later([done, result] {
        if (done) done(result);
      });
    };
    bool ownListed = std::any_of(fetch.rows.begin(), fetch.rows.end(), [](const ScoreRow& r) { return r.own; });
    // A second request is made only for a fresh board that lacks a signed-in player. With ten rows
    // shown and the player at rank 37, ownBelow gets rank 37; if that request fails, the board is
    // delivered without it.
    if (!fetch.fresh || ownListed || !session_.SignedIn()) return deliver(fetch);
    // The player's best lies below the rows shown: ask for its rank too.
    session_.FetchOwnStanding(board, [this, deliver, fetch](std::optional<Standing> own) mutable {
      if (own) fetch.ownBelow = ScoreRow{static_cast<int>(own->rank), session_.PlayerName(), own->best, "", true};
      deliver(fetch);
    });
  });
}

std::shared_ptr<OnlineLink> InstallOnlineLink(eng::World& world, ServicesSession::Settings settings) {
  auto link = std::make_shared<OnlineLink>(world, std::move(settings));
  SetRemoteLink(link);
  world.AddModule(std::make_unique<OnlineLinkPump>(link));
  eng::Log::Info("[Services] - online mode: " + link->Session().BaseUrl());
  return link;
}

}  // namespace sdk
