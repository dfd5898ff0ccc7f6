#pragma once
// The analytics service: design events (an id, optionally a value). Nothing
// is recorded before Start.
#include <string>

#include "engine/core/Behaviour.h"
#include "platform/ServiceSlot.h"

namespace holdout {

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  /// Starts a session; events sent before it are dropped. Repeated calls do nothing.
  virtual void Start() = 0;
  /// Records the design event `eventId`.
  virtual void DesignEvent(const std::string& eventId) = 0;
  /// Records the design event `eventId` with `value`.
  virtual void DesignEvent(const std::string& eventId, float value) = 0;
};

class NullAnalytics : public AnalyticsService {
 public:
  void Start() override {}
  void DesignEvent(const std::string&) override {}
  void DesignEvent(const std::string&, float) override {}
};

using AnalyticsSlot = ServiceSlot<AnalyticsService, NullAnalytics>;

/// The analytics service's host object carries this: the service starts
/// when the object becomes active (AnalyticsManager::analyticsObject).
class AnalyticsHost : public eng::Component<AnalyticsHost> {
 public:
  void OnEnabled() override { AnalyticsSlot::Current().Start(); }
};

}  // namespace holdout
