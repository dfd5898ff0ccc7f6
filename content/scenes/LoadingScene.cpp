// Scene 0: the manager and its services, kept for the whole run, and the
// title shown while the menu builds behind it.
#include "app/InicializaManager.h"
#include "app/Manager.h"
#include "content/Content.h"
#include "content/scenes/Scenes.h"
#include "content/screens/MenuCanvas.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiLabel.h"
#include "platform/analytics.h"
#include "platform/render.h"
#include "services/AdsController.h"
#include "services/AnalyticsManager.h"
#include "services/ManagerServices.h"

namespace content {

using namespace holdout;

namespace {
Manager::Platform g_platform = Manager::Platform::HOLDOUT_PLATFORM;

// Builds the menu while the loading scene waits for the manager to load it
// (on the second frame, once the title is on screen). On the third it uploads
// the menu's meshes and pictures, has its texts rendered, makes the physics
// world its colliders join and has the renderer build its per-state code. The
// load then finds the menu built and only starts it.
class PrepareMenu : public eng::Component<PrepareMenu> {
 public:
  void OnFrame() override {
    eng::World& world = GetWorld();
    if (++frames_ == 2) world.PrepareScene(Manager::SCENE_MENU);
    if (frames_ < 3) return;
    auto* renderer = world.GetModule<eng::Renderer>();
    bool colliders = false;
    for (Object* o : world.HeldObjects()) {
      if (auto* shape = o->Get<eng::MeshRenderer>(); shape && renderer) renderer->Preload(shape->mesh);
      if (auto* image = o->Get<eng::UiImage>(); image && renderer) renderer->Preload(image->Shown());
      if (auto* label = o->Get<eng::UiLabel>()) label->Prefetch();
      colliders = colliders || o->Get<eng::Collider>();
    }
    if (colliders) eng::PhysicsWorld::Of(world);
    if (renderer) renderer->WarmUp();
    SetEnabled(false);
  }

 private:
  int frames_ = 0;
};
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
  world.CreateObject("PrepareMenu")->Add<PrepareMenu>();
}

}  // namespace content
