/*
 * Passes each event to the remote link and, when there is a data folder, appends it to a log as
 * one line of JSON. Start must come first: it creates the session id, which doubles as the started
 * flag, and events before it are dropped.
 */
#include "sdk/analytics/LocalAnalytics.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>

#include "engine/core/Log.h"
#include "sdk/leaderboard/ScoreDatabase.h"
#include "sdk/remote/RemoteLink.h"

namespace sdk {
namespace {
// 128 random bits as hex: a session id no two runs share.
std::string NewSessionId() {
  std::random_device device;
  std::string id;
  const char* hex = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) id += hex[device() & 15];
  return id;
}
}  // namespace

LocalAnalytics::LocalAnalytics(std::filesystem::path dataFolder, uintmax_t rotateBytes)
    : folder_(std::move(dataFolder)), rotateBytes_(rotateBytes) {}

void LocalAnalytics::Start() {
  if (Started()) return;
  session_ = NewSessionId();
  eng::Log::Info("[Analytics] session " + session_ + " started");
}

void LocalAnalytics::Record(const std::string& eventId, std::optional<double> value) {
  if (!Started()) return;
  RemoteEvent event{eventId, value, UtcNow(), session_};
  // Sent before the folder check, so the link gets the event even when no log is kept.
  CurrentRemoteLink().SendEvent(event);
  if (folder_.empty()) return;

  nlohmann::ordered_json line = {
      {"event", event.id}, {"value", nullptr}, {"time", event.time}, {"session", event.session}};
  // Replaces the null in place, so "value" stays second in the ordered line.
  if (value) line["value"] = *value;
  const std::string text = line.dump() + "\n";
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const auto file = LogFile();
  const uintmax_t size = std::filesystem::exists(file, ec) ? std::filesystem::file_size(file, ec) : 0;
  // A log of 1,048,500 bytes and a 100-byte line would pass 1,048,576, so the log is renamed
  // first. An empty log is left alone, however long the line.
  if (!ec && size > 0 && size + text.size() > rotateBytes_) {
    auto previous = file;
    previous += ".1";
    std::filesystem::rename(file, previous, ec);  // replaces the older one
  }
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out << text;
  out.flush();
  // Warns once per object; later events still try the file.
  if (!out && !warned_) {
    warned_ = true;
    eng::Log::Warning("[Analytics] cannot write " + file.string() + "; events are not kept");
  }
}

}  // namespace sdk
