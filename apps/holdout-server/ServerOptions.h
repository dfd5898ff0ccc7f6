#pragma once
// The services server's command line.
#include <string>
#include <vector>

#include "RedisServicesStore.h"
#include "ServicesServer.h"
#include "ServicesStore.h"

namespace server {

struct ServerOptions {
  ServerSettings settings;
  std::string db = "holdout-services.db";  ///< SQLite file (the default backend)
  std::string redisHost;                   ///< set with --redis: use Redis instead of SQLite
  int redisPort = 0;
  RedisSentinels redisSentinels;  ///< set with --redis-sentinel and --redis-master
  StoreLimits limits;  ///< --events-max (Redis), --retention-days (SQLite)
  std::string configFile;  ///< remote-configuration records; empty for the built-in defaults
  bool help = false;
};

struct ServerOptionsResult {
  ServerOptions options;
  std::string error;  ///< empty when the line was understood
};

/// Parses the arguments after the program name.
ServerOptionsResult ParseServerOptions(const std::vector<std::string>& args);
std::string ServerHelpText();

}  // namespace server
