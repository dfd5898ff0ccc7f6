#include "services/AnalyticsManager.h"

#include "app/Manager.h"
#include "platform/analytics.h"

namespace holdout {
namespace {
// The analytics service's tag in the debug log.
constexpr const char* kTag = "[Analytics]";
}  // namespace

AnalyticsManager* AnalyticsManager::instance() {
  if (!cached_) cached_ = Engine().FindFirst<AnalyticsManager>();
  return cached_.Get();
}

void AnalyticsManager::OnCreate() {
  // With nothing stored the default of -1 fails the test, so the service stays off until Init is
  // called.
  if (Store().GetInt(Manager::COPPA_ALREADY_SHOWED, -1) >= 1) Init();
}

void AnalyticsManager::Init() {
  if (initialized) return;
  if (Object* host = analyticsObject.Get()) host->SetActive(true);
  initialized = true;
}

void AnalyticsManager::Stop() {
  if (Object* host = analyticsObject.Get()) host->SetActive(false);
  initialized = false;
}

void AnalyticsManager::SendGameStart() {
  if (!initialized) return;
  Log::Info(std::string(kTag) + " - Sending " + gameStartId + "event");
  AnalyticsSlot::Current().DesignEvent(gameStartId);
}

void AnalyticsManager::SendMaxWave(int wave) {
  if (!initialized) return;
  Log::Info(std::string(kTag) + " - Sending " + maxWaveId + "event");
  AnalyticsSlot::Current().DesignEvent(maxWaveId, static_cast<float>(wave));
}

}  // namespace holdout
