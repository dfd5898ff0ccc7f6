/*
 * Holds the one process-wide link and falls back to an offline one that answers without any
 * network. The offline answers are posted to the service host rather than run inside the call, so
 * callers see the same later completion as online.
 */
#include "sdk/remote/RemoteLink.h"

#include "sdk/host/ServiceHost.h"

namespace sdk {
namespace {
std::shared_ptr<RemoteLink>& Installed() {
  static std::shared_ptr<RemoteLink> link;
  return link;
}
}  // namespace

void OfflineLink::SignIn(const std::string&, std::function<void(bool)> done) {
  ServiceHost::Current().Post([done = std::move(done)] { done(true); });
}

void OfflineLink::ReportScore(const std::string&, int64_t, std::function<void(bool)> done) {
  ServiceHost::Current().Post([done = std::move(done)] { done(true); });
}

void OfflineLink::FetchConfig(std::function<void(ConfigFetch)> done) {
  ServiceHost::Current().Post([done = std::move(done)] { done(ConfigFetch{false, "network", {}}); });
}

void OfflineLink::FetchBoard(const std::string&, int, std::function<void(BoardFetch)> done) {
  ServiceHost::Current().Post([done = std::move(done)] { done(BoardFetch{}); });
}

// The reference is good only until SetRemoteLink replaces the link, so fetch it anew for each use.
RemoteLink& CurrentRemoteLink() {
  static OfflineLink offline;
  return Installed() ? *Installed() : offline;
}

void SetRemoteLink(std::shared_ptr<RemoteLink> link) { Installed() = std::move(link); }

}  // namespace sdk
