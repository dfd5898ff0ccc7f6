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
    StopServer();
    if (store) store_ = store;
    server_ = std::make_unique<server::ServicesServer>(*store_, server::DefaultConfigRecords(), settings);
    std::string error;
    ASSERT_TRUE(server_->Bind(error)) << error;
    serving_ = std::thread([this] { server_->Serve(); });
    for (int i = 0; i < 500 && !server_->Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(5, 0);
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
