#include "ui/menu/GUIMenuLogic.h"

#include <cctype>

#include "app/Manager.h"
#include "app/SettingsManager.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"
#include "ui/settings/SettingsPanel.h"

namespace holdout {
namespace {

using BackFunction = AndroidBackButton::AndroidBackButtonFunction;

void Show(const Ref<Object>& panel, bool shown) {
  if (Object* o = panel.Get()) o->SetActive(shown);
}

}  // namespace

void GUIMenuLogic::OnCreate() {
  // Must come before RateCount, which may open the rate panel and then needs the router to set the
  // back action.
  androidBackButton = Owner().Get<AndroidBackButton>();
  RateCount();
}

void GUIMenuLogic::SetBackAction(BackFunction action) {
  if (AndroidBackButton* router = androidBackButton.Get()) router->androidBackFunction = action;
}

void GUIMenuLogic::RateCount() {
  // The prompt comes when the counter is a multiple of RATE_REPEATING_COUNTER, zero included,
  // until the player has agreed to rate once. The counter is updated after this test, so the test
  // sees the earlier value.
  if (SettingsManager::GetRateCounter() % RATE_REPEATING_COUNTER == 0 && !SettingsManager::GetRatePressedOneTime())
    ShowRate();
  SettingsManager::SetRateCounter();
}

void GUIMenuLogic::ShowRate() {
  Show(pnMenu, true);
  Show(pnRate, true);
  SetBackAction(BackFunction::HideRatePanel);
}

void GUIMenuLogic::YesRate() {
  Manager* manager = Manager::Instance();
  // Without a manager the Android store link is used. On iOS no link is opened, yet the answer is
  // still recorded and the panel closed.
  switch (manager ? manager->platform : Manager::Platform::Android) {
    case Manager::Platform::Amazon: OpenLink(std::string("amzn://apps/android?p=") + Manager::GAME_CIRCLE_ID); break;
    case Manager::Platform::Android: OpenLink(std::string("market://details?id=") + Manager::GOOGLE_PLAY_ID); break;
    case Manager::Platform::iOS: break;
  }
  SettingsManager::SetRatePressedOneTime(true);
  NoRate();
}

void GUIMenuLogic::NoRate() {
  Show(pnRate, false);
  SetBackAction(BackFunction::ShowExitPanel);
}

void GUIMenuLogic::HideRatePanel() {
  Show(pnMenu, true);
  Show(pnRate, false);
  SetBackAction(BackFunction::ShowExitPanel);
}

void GUIMenuLogic::ShowLoading() { Show(pnLoading, true); }

void GUIMenuLogic::GoToGame() {
  // Shown before the scene load is requested, so the loading panel is already active by then.
  ShowLoading();
  Manager* manager = Manager::Instance();
  if (AnalyticsManager* analytics = manager ? manager->analyticsManager.Get() : nullptr) analytics->SendGameStart();
  Engine().LoadScene(Manager::SCENE_GAME);
}

void GUIMenuLogic::ShowLeaderboard() {
  Manager* manager = Manager::Instance();
  if (ManagerServices* services = manager ? manager->managerServices.Get() : nullptr) services->ShowLeaderboard();
}

void GUIMenuLogic::ShowMoreGames() {
  // The name goes into a query: spaces and other reserved characters are escaped.
  std::string query;
  // Read as unsigned char because std::isalnum needs a non-negative value, and so that the shift
  // gives an index from 0 to 15. A space is 0x20 and becomes %20, so "My Games" turns into
  // "My%20Games"; a multi-byte UTF-8 character is escaped byte by byte.
  for (unsigned char c : publisherName) {
    static const char* hex = "0123456789ABCDEF";
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') query += static_cast<char>(c);
    else query += {'%', hex[c >> 4], hex[c & 15]};
  }
  OpenLink("market://search?q=pub:" + query);
}

void GUIMenuLogic::HideMoreGames() {
  Show(pnMenu, true);
  Show(pnMoreGames, false);
  SetBackAction(BackFunction::ShowExitPanel);
}

void GUIMenuLogic::ShowSettings() {
  if (SettingsPanel* settings = Engine().FindFirst<SettingsPanel>()) settings->Open(pnMenu.Get());
}

void GUIMenuLogic::ShowExitPanel() {
  Show(pnExit, true);
  // The menu is hidden behind the exit panel, so HideExitPanel has to show it again.
  Show(pnMenu, false);
  SetBackAction(BackFunction::HideExitPanel);
}

void GUIMenuLogic::HideExitPanel() {
  Show(pnMenu, true);
  Show(pnExit, false);
  SetBackAction(BackFunction::ShowExitPanel);
}

}  // namespace holdout
