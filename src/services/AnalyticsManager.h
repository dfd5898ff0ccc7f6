#pragma once
// Design-event analytics: a thin wrapper that starts the analytics service
// after consent and sends "game_start" and "max_wave". Events asked for
// before Init are dropped, not queued.
#include <string>

#include "platform/engine.h"

namespace holdout {

class AnalyticsManager : public Component<AnalyticsManager> {
 public:
  static inline const std::string gameStartId = "game_start";
  static inline const std::string maxWaveId = "max_wave";

  /// The analytics service's host object: activating it starts the service
  /// (scene data; may be empty).
  Ref<Object> analyticsObject;

  /// The cached AnalyticsManager of the running scenes; searched again when
  /// the cached one was destroyed. Null when there is none.
  static AnalyticsManager* instance();

  /// Starts the service once (activates analyticsObject); later calls do nothing.
  void Init();
  /// Sends "game_start" once initialised. Play and retry buttons.
  void SendGameStart();
  /// Sends "max_wave" with `wave` as its value once initialised. Game over.
  void SendMaxWave(int wave);
  bool Initialized() const { return initialized; }
  /// Withdrawn consent: no event is sent from now on. Init starts it again.
  void Stop();

  /// Starts the service when consent ("key_coppa" >= 1) was given earlier.
  void OnCreate() override;

 private:
  bool initialized = false;
  static inline Ref<AnalyticsManager> cached_;
};

}  // namespace holdout
