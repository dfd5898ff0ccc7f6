/*
 * Keeps one cross-promotion record in force, first the platform's default and later a fetched one.
 * OnCreate forms the key, registers the default and starts a routine that waits for consent; that
 * routine then starts the fetch loop and the timeout side by side. The two work through flags:
 * remoteSuccess stops the timeout, and timedOut stops the fetch loop after its next failed poll.
 */
#include "ui/menu/RemoteConfigManager.h"

#include "app/Manager.h"
#include "platform/remoteconfig.h"

namespace holdout {
namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

RemoteConfigManager* RemoteConfigManager::instance() {
  if (!cached_) cached_ = Engine().FindFirst<RemoteConfigManager>();
  return cached_.Get();
}

void RemoteConfigManager::OnCreate() {
  Manager* manager = Manager::Instance();
  Manager::Platform platform = manager ? manager->platform : Manager::Platform::Android;
  if (platform == Manager::Platform::iOS) return;  // no key, no defaults, no fetch: nothing is promoted
  actualRemoteId = (platform == Manager::Platform::Amazon ? "Amazon" : "Android") + baseRemoteId;
  // Needs the key formed above, and runs before the routine so that a record is in force while
  // consent is pending.
  SetDefaultData();
  StartRoutine(AfterConsent());
}

Routine RemoteConfigManager::AfterConsent() {
  // Nothing goes online before the player accepts the consent panel; the
  // timeout runs from then on too.
  if (!ConsentGiven()) Log::Info("[Remote] - Waiting for consent before fetching");
  while (!ConsentGiven()) co_await NextFrame();
  StartRoutine(TimeoutRoutine());
  StartRoutine(FetchRoutine());
}

bool RemoteConfigManager::ConsentGiven() { return Store().GetInt(Manager::COPPA_ALREADY_SHOWED, -1) >= 1; }

void RemoteConfigManager::SetDefaultData() {
  Manager* manager = Manager::Instance();
  bool amazon = manager && manager->platform == Manager::Platform::Amazon;
  crossPromoData = amazon ? amazonDefaultData : androidDefaultData;
  RemoteConfigService& remote = RemoteConfigSlot::Current();
  remote.SetDefaults({{actualRemoteId, crossPromoData.ToJson()}});
  Log::Info("[Remote] - Default JSON data -> " + remote.GetValue(actualRemoteId));
}

Routine RemoteConfigManager::TimeoutRoutine() {
  while (!remoteSuccess) {
    if (timeoutTimer >= kTimeoutSeconds) {
      timedOut = true;
      co_return;
    }
    timeoutTimer += DeltaTime();
    co_await NextFrame();
  }
}

Routine RemoteConfigManager::FetchRoutine() {
  RemoteConfigService& remote = RemoteConfigSlot::Current();
  for (;;) {
    std::shared_ptr<FetchTask> task = remote.Fetch();
    co_await NextFrame();
    // A fetch gets one frame to finish; one still running counts as failed, and a new one starts
    // after the wait.
    if (task->IsCompleted()) {
      Log::Info(std::string("[Remote] - Fetched activated: ") + TrueFalse(remote.Activate()));
      if (remote.LastFetchStatus() == FetchStatus::Success) {
        std::string text = remote.GetValue(actualRemoteId);
        Log::Info("[Remote] - Remote JSON data -> " + text.substr(0, 2 * 1024));
        std::string error;
        if (CrossPromoData::FromJson(text, crossPromoData, error)) OnRemoteUpdated.Raise();
        else Log::Error("[Remote] - Remote JSON format incorrect!. Error: " + error);
        // Set for unreadable text as well, which ends both routines without another fetch.
        remoteSuccess = true;
        co_return;
      }
    }
    Log::Info(std::string("[Remote] - Remote ") + FetchStatusName(remote.LastFetchStatus()) + ". Reason: " +
              FetchFailureReasonName(remote.LastFetchFailureReason()));
    // Tested only after a failed poll, so a record that arrives past the limit is still used.
    if (timedOut) co_return;
    co_await WaitSeconds(kRetrySeconds);
  }
}

}  // namespace holdout
