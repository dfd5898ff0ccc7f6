#pragma once
// The menu's interface (the real canvas, without the battlefield) in a world
// with the service fakes, a scripted remote configuration and a manager on a
// chosen platform. Scene 1 builds the canvas, so a test can come back to the
// menu as a player returning from a game does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/Manager.h"
#include "content/screens/MenuCanvas.h"
#include "engine/backend/LinkOpener.h"
#include "engine/ui/UiSystem.h"
#include "platform/remoteconfig.h"
#include "support/ScreenFixture.h"
#include "ui/menu/AndroidBackButton.h"
#include "ui/menu/GUIMenuLogic.h"
#include "ui/menu/RemoteConfigManager.h"

namespace testing_support {

/// A remote configuration whose fetches a test completes by hand.
class ScriptedRemoteConfig : public holdout::RemoteConfigService {
 public:
  struct Task : holdout::FetchTask {
    bool done = false;
    bool IsCompleted() const override { return done; }
  };
  std::map<std::string, std::string> defaults, remote;
  std::vector<std::shared_ptr<Task>> fetches;
  std::vector<double> fetchTimes;  // game time of each fetch
  holdout::FetchStatus status = holdout::FetchStatus::Pending;
  holdout::FetchFailureReason reason = holdout::FetchFailureReason::None;
  /// When set, a fetch answers at once with this outcome.
  std::optional<bool> answerAtOnce;
  bool fetched = false;

  void SetDefaults(const std::map<std::string, std::string>& d) override { defaults = d; }
  std::shared_ptr<holdout::FetchTask> Fetch() override {
    fetches.push_back(std::make_shared<Task>());
    fetchTimes.push_back(eng::World::Get().GetClock().time);
    status = holdout::FetchStatus::Pending;
    if (answerAtOnce) Complete(*answerAtOnce);
    return fetches.back();
  }
  /// Completes the latest fetch well (the remote values arrived) or as with no network.
  void Complete(bool ok) {
    fetches.back()->done = true;
    status = ok ? holdout::FetchStatus::Success : holdout::FetchStatus::Failure;
    reason = ok ? holdout::FetchFailureReason::None : holdout::FetchFailureReason::Network;
    fetched = ok;
  }
  bool Activate() override { return std::exchange(fetched, false); }
  std::string GetValue(const std::string& key) const override {
    if (auto it = remote.find(key); it != remote.end() && status == holdout::FetchStatus::Success) return it->second;
    auto it = defaults.find(key);
    return it == defaults.end() ? "" : it->second;
  }
  holdout::FetchStatus LastFetchStatus() const override { return status; }
  holdout::FetchFailureReason LastFetchFailureReason() const override { return reason; }
};

class MenuFixture : public ScreenFixture {
 protected:
  MenuFixture() {
    holdout::RemoteConfigSlot::Install(remote);
    world.GetScreen().width = 1280;
    world.GetScreen().height = 720;
    world.RegisterScene(holdout::Manager::SCENE_MENU, [](eng::World& w) { content::BuildMenuCanvas(w); });
  }

  /// The manager (consent stored as given) on `platform`, then the menu.
  void Start(std::optional<int> consent = 100,
             holdout::Manager::Platform platform = holdout::Manager::Platform::Android) {
    MakeManager(consent);
    manager->platform = platform;
    OpenMenu();
  }
  /// Loads the menu scene again (a return from a game).
  void OpenMenu() {
    world.LoadSceneNow(holdout::Manager::SCENE_MENU);
    menu = world.FindFirst<holdout::GUIMenuLogic>();
    ASSERT_NE(menu, nullptr);
    router = menu->Owner().Get<holdout::AndroidBackButton>();
    Step();
  }
  const std::vector<std::string>& Links() { return eng::LinkOpener::Of(world).Requested(); }
  holdout::AndroidBackButton::AndroidBackButtonFunction BackAction() { return router->androidBackFunction; }

  std::shared_ptr<ScriptedRemoteConfig> remote = std::make_shared<ScriptedRemoteConfig>();
  holdout::GUIMenuLogic* menu = nullptr;
  holdout::AndroidBackButton* router = nullptr;
};

}  // namespace testing_support
