#pragma once
// The analytics stand-in: design events appended as JSON lines
//   {"event":"max_wave","value":7.0,"time":"2026-12-23T14:05:09Z","session":"9f3c..."}
// ("value" is null for an event without one) to `analytics.jsonl` in the data
// folder. Before the log would pass 1 MB it is renamed to analytics.jsonl.1
// (replacing the previous one) and a new log begins. Nothing is written
// before Start. Each event also goes to the current RemoteLink.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/analytics.h"

namespace sdk {

class LocalAnalytics : public holdout::AnalyticsService {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr uintmax_t kRotateBytes = 1024 * 1024;

  /// Logs into `dataFolder` (nowhere when empty: events only reach the link).
  explicit LocalAnalytics(std::filesystem::path dataFolder, uintmax_t rotateBytes = kRotateBytes);

  void Start() override;
  void DesignEvent(const std::string& eventId) override { Record(eventId, std::nullopt); }
  void DesignEvent(const std::string& eventId, float value) override { Record(eventId, value); }

  bool Started() const { return !session_.empty(); }
  const std::string& Session() const { return session_; }
  std::filesystem::path LogFile() const { return folder_ / kFileName; }

 private:
  void Record(const std::string& eventId, std::optional<double> value);
  std::filesystem::path folder_;
  uintmax_t rotateBytes_;
  std::string session_;
  bool warned_ = false;
};

}  // namespace sdk
