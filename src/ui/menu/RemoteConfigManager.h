#pragma once
// The remote configuration of the cross-promotion: registers this platform's
// default record, fetches the remote one (polled one frame after each fetch
// starts, again 5 s after each failure, until a record arrives or 60 s of
// game time pass) and tells its listeners when a remote record is in force.
// Like every online service it waits for the player's consent ("key_coppa"
// at least 1) before it fetches; the defaults are in force meanwhile.
// The remote text is checked before use (CrossPromoData::FromJson); an
// unreadable one is logged and the defaults stay.
#include <string>

#include "platform/engine.h"
#include "ui/menu/CrossPromoData.h"

namespace holdout {

class RemoteConfigManager : public Component<RemoteConfigManager> {
 public:
  /// Game seconds without a remote record after which no new fetch starts.
  static constexpr float kTimeoutSeconds = 60.0f;
  /// Game seconds from a failed poll to the next fetch.
  static constexpr float kRetrySeconds = 5.0f;

  /// The platform-independent part of the remote key. Scene data.
  std::string baseRemoteId;
  /// Default records per platform (the iOS one is not used). Scene data.
  CrossPromoData androidDefaultData, iosDefaultData, amazonDefaultData;
  /// Raised after a remote record has been put in force.
  Notification<> OnRemoteUpdated;

  /// The first RemoteConfigManager in the loaded scenes, cached; null when none.
  static RemoteConfigManager* instance();

  /// Forms the key, registers the defaults and, once consent is given, starts
  /// the fetch and its timeout (nothing of this on iOS). Engine only.
  void OnCreate() override;
  /// A copy of the record in force.
  CrossPromoData GetCrossPromoData() const { return crossPromoData; }

  // State, for tests and the summary.
  const std::string& ActualRemoteId() const { return actualRemoteId; }
  bool TimedOut() const { return timedOut; }
  bool RemoteSuccess() const { return remoteSuccess; }

 private:
  void SetDefaultData();
  static bool ConsentGiven();
  Routine AfterConsent();
  Routine TimeoutRoutine();
  Routine FetchRoutine();

  std::string actualRemoteId;
  float timeoutTimer = 0;
  bool timedOut = false;
  bool remoteSuccess = false;
  CrossPromoData crossPromoData;
  static inline Ref<RemoteConfigManager> cached_;
};

}  // namespace holdout
