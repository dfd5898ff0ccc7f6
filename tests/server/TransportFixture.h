#pragma once
// The server over SQLite restarted with chosen settings, for the transport's
// tests (framing, limits, slow and idle clients, the stop).
#include "server/RawConnection.h"
#include "server/ServerFixture.h"

namespace server_tests {

class TransportFixture : public ServerFixture {
 protected:
  /// Serves anew with `settings` (port 0: a free loopback port) over `store`
  /// (the fixture's own when null).
  void Restart(server::ServerSettings settings, server::ServicesStore* store = nullptr) {
    if (store) store_ = store;
    Serve(server::DefaultConfigRecords(), settings);
  }

  int Port() const { return server_->Port(); }

  /// A health check on a fresh connection; 0 when no answer came within `seconds`.
  int HealthStatus(double seconds = 5) {
    RawConnection c(Port());
    if (!c.Send(RawRequest("GET", "/v1/health"))) return 0;
    return c.ReadAnswer(seconds).status;
  }
};

}  // namespace server_tests
