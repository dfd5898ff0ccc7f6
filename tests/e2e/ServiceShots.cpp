// service_shots: the game scene in a real window with the offline services
// and one of their overlays on screen, written as a PNG at a game time:
//   service_shots banner|interstitial|rewarded|leaderboard PNG [AT_SECONDS]
// Consent is given in a memory store, the adverts load in 0.3 s, and the
// leaderboard holds a few rivals ahead of the player. Used for the docs'
// pictures and by the e2e overlay check. Exits 0 once the PNG is written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Manager.h"
#include "content/Content.h"
#include "engine/audio/AudioSystem.h"
#include "engine/backend/Window.h"
#include "sdk/OfflineServices.h"
#include "sdk/leaderboard/LocalLeaderboard.h"
#include "services/AdsController.h"
#include "services/ManagerServices.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: service_shots banner|interstitial|rewarded|leaderboard PNG [AT_SECONDS]\n");
    return 2;
  }
  const std::string overlay = argv[1];
  const double at = argc > 3 ? std::atof(argv[3]) : 2.5;
  if (overlay != "banner" && overlay != "interstitial" && overlay != "rewarded" && overlay != "leaderboard") {
    std::fprintf(stderr, "service_shots: unknown overlay '%s'\n", overlay.c_str());
    return 2;
  }
  eng::AudioSystem::DisableDevice();
  eng::World world;
  world.GetRandom().Seed(7);
  world.Store().SetInt(holdout::Manager::COPPA_ALREADY_SHOWED, 100);
  sdk::OfflineSettings settings = sdk::ResolveSettings({}, std::string("Ada"), 1.0, 0.3);
  sdk::OfflineServices services = sdk::InstallOfflineServices(settings);
  const char* rivals[] = {"Marta",  "Sgt. Hale", "Ravenhill", "J. Okafor", "Nadia", "Old Bill",
                          "Tomasz", "Ingrid",    "Yusuf",     "Pip",       "Kestrel", "Dunmore"};
  for (int i = 0; i < 12; ++i)
    services.leaderboard->Database().Keep(holdout::ManagerServices::leaderboardId, rivals[i], 212 - 16 * i,
                                          "2026-12-" + std::to_string(10 + i) + "T19:30:00Z", false);
  content::RegisterScenes(world);
  content::StartAt(world, holdout::Manager::SCENE_GAME);
  // Two games of the player's: the best ranks 12th, below the top ten.
  services.leaderboard->ReportScore(27, holdout::ManagerServices::leaderboardId, nullptr);
  services.leaderboard->ReportScore(41, holdout::ManagerServices::leaderboardId, nullptr);

  eng::WindowOptions w;
  w.screenshotPath = argv[2];
  w.screenshotAt = at;
  w.stopAfterSeconds = at + 0.2;
  bool shown = false;
  eng::WindowHooks hooks;
  hooks.beforeFrame = [&](eng::World& world) {
    if (shown || world.GetClock().time < 0.6) return;
    shown = true;
    holdout::Manager* manager = world.FindFirst<holdout::Manager>();
    if (overlay == "interstitial") manager->ads->ShowInterstitial("GAME_OVER", [] {});
    if (overlay == "rewarded") manager->ads->ShowRewarded("CONTINUE", nullptr, nullptr);
    if (overlay == "leaderboard") manager->managerServices->ShowLeaderboard();
  };
  const int status = eng::RunWindowed(world, w, hooks);
  sdk::UninstallServices();
  return status != 0 ? status : (std::filesystem::exists(argv[2]) ? 0 : 1);
}
