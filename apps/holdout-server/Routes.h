#pragma once
// The protocol's routes, one small handler each (see /v1 in the protocol
// notes). Each handler checks the whole request before touching the store.
#include <httplib.h>

#include "ConfigRecords.h"
#include "ServicesStore.h"

namespace server {

/// What the handlers work on; outlives the server it is registered on.
struct Api {
  ServicesStore& store;
  ConfigRecords config;
};

/// Registers every route on `http`. A handler that meets a storage fault
/// answers 503, any other fault 500; both log one line to standard error.
void RegisterRoutes(httplib::Server& http, Api& api);

}  // namespace server
