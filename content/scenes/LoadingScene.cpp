// Scene 0: the manager and its services, kept for the whole run, and the
// title shown while the menu loads.
#include "app/InicializaManager.h"
#include "app/Manager.h"
#include "content/Content.h"
#include "content/scenes/Scenes.h"
#include "content/screens/MenuCanvas.h"
#include "platform/analytics.h"
#include "services/AdsController.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"

namespace content {

using namespace holdout;

namespace {
Manager::Platform g_platform = Manager::Platform::HOLDOUT_PLATFORM;
}  // namespace

void SetPlatform(Manager::Platform platform) { g_platform = platform; }
Manager::Platform Platform() { return g_platform; }

Object* BuildManagerObject(eng::World& world) {
  Object* root = world.CreateObject("Manager");
  Manager* manager = root->Add<Manager>();
  manager->platform = g_platform;
  manager->managerServices = world.CreateObject("ManagerServices", root)->Add<ManagerServices>();
  AnalyticsManager* analytics = world.CreateObject("AnalyticsManager", root)->Add<AnalyticsManager>();
  // The analytics service's host: it stays inactive until consent starts analytics.
  Object* host = world.CreateObject("AnalyticsHost", root);
  host->Add<AnalyticsHost>();
  host->SetActive(false);
  analytics->analyticsObject = host;
  manager->analyticsManager = analytics;
  manager->ads = world.CreateObject("AdsController", root)->Add<AdsController>();
  return root;
}

void BuildLoadingScene(eng::World& world) {
  Object* root = BuildManagerObject(world);
  root->Add<InicializaManager>();
  BuildLoadingCanvas(world);
}

}  // namespace content
