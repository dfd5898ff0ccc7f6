#pragma once
// The online mode: the stand-ins' RemoteLink over a ServicesSession. Sign-in,
// score reports and event batches go to the services server (through the
// outbox, so nothing is lost while it is away); the leaderboard screen's board
// and the remote configuration are fetched from it. The world pumps the link
// once per frame; every `done` runs on the main thread in a later frame.
// Nothing is sent before the game asks: no sign-in, no report, no event
// reaches the server until the consent gate has started the services.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "sdk/net/ServicesSession.h"
#include "sdk/remote/RemoteLink.h"

namespace sdk {

class OnlineLink : public RemoteLink {
 public:
  /// How long events gather before they go out as one batch (real seconds).
  static constexpr double kBatchSeconds = 1.0;
  static constexpr size_t kBatchEvents = 100;

  OnlineLink(eng::World& world, ServicesSession::Settings settings);
  /// Puts events not yet batched into the outbox, for the next start.
  ~OnlineLink() override;

  bool Online() const override { return true; }
  void SignIn(const std::string& name, std::function<void(bool)> done) override;
  void ReportScore(const std::string& board, int64_t score, std::function<void(bool)> done) override;
  void SendEvent(const RemoteEvent& event) override;
  void FetchConfig(std::function<void(ConfigFetch)> done) override;
  void FetchBoard(const std::string& board, int count, std::function<void(BoardFetch)> done) override;
  void PlayerDataDeleted() override;

  /// Once per frame (the world's frame module calls it). Main thread.
  void Pump();
  /// At the game's exit: sends the events still gathering, then lets the
  /// deliveries under way land for up to `limit` (the rest stays in the outbox).
  void Finish(std::chrono::milliseconds limit);
  ServicesSession& Session() { return session_; }

 private:
  void FlushEvents();
  /// Runs `work` in a later frame on the main thread.
  void Later(std::function<void()> work);

  eng::World& world_;
  ServicesSession session_;
  std::vector<ClientEvent> events_;
  std::string sessionOfEvents_;  // the analytics stand-in's session, once it sent one
  double firstEventAt_ = 0;  // the world's real time when events_ got its first event
};

/// Makes the online link for `settings.baseUrl`, installs it as the current
/// RemoteLink and adds the frame module that pumps it to `world`. Main thread.
std::shared_ptr<OnlineLink> InstallOnlineLink(eng::World& world, ServicesSession::Settings settings);

}  // namespace sdk
