// The small screen adapters and the menu's pictures: the banner's backing
// strip, the game-service logo by platform, and the resource pictures the
// build writes (loaded by path, never from outside the resource folder).
#include <unistd.h>

#include <filesystem>

#include "content/art/MenuPictures.h"
#include "engine/ui/Resources.h"
#include "services/AdsController.h"
#include "ui/menu/BannerMarginPatch.h"
#include "ui/menu/GamesServicesIcon.h"
#include "uimenu/MenuFixture.h"

using namespace holdout;
using testing_support::MenuFixture;
namespace fs = std::filesystem;

namespace {

// Drives the menu's small adapters and the picture loader from outside and checks what they leave
// behind. The first group opens the menu through MenuFixture, then raises banner events or
// switches the manager's platform and reads the resulting image. The second group needs no world:
// it writes the pictures under a temporary folder and points the static eng::Resources at it, so
// its fixture has to put that folder setting back.
class Adapters : public MenuFixture {
 protected:
  // Looked up on every call and dereferenced unchecked, so it may be used only while a menu with
  // the strip is loaded.
  UiImage* Strip() { return world.FindFirst<BannerMarginPatch>()->spBannerPatch.Get(); }
};

TEST_F(Adapters, TheBannerStripFollowsTheBannersHeightAndVisibility) {
  Start();
  eng::LogCapture log;
  EXPECT_FALSE(Strip()->Owner().ActiveSelf());
  const float width = Strip()->Box()->size.x;
  // No frame runs between a raise and its checks, so the strip must react inside the event call
  // itself.
  AdsController::BannerLoaded.Raise(150.0f);
  EXPECT_TRUE(log.Contains(" BANNER CARGADO: 150 pixeles!", eng::LogLevel::Warning));
  EXPECT_FLOAT_EQ(Strip()->Box()->size.y, 150);
  EXPECT_FLOAT_EQ(Strip()->Box()->size.x, width);
  EXPECT_TRUE(Strip()->Owner().ActiveSelf());
  AdsController::BannerClosed.Raise();
  EXPECT_FALSE(Strip()->Owner().ActiveSelf());
  AdsController::BannerLoaded.Raise(90.0f);  // the banner shown again, another height
  EXPECT_TRUE(Strip()->Owner().ActiveSelf());
  EXPECT_FLOAT_EQ(Strip()->Box()->size.y, 90);
  // Once the menu is gone nothing listens any more.
  world.RegisterScene(Manager::SCENE_GAME, [](eng::World&) {});
  world.LoadSceneNow(Manager::SCENE_GAME);
  // The events are static and outlive the scene. These raises have no expectation after them: a
  // handler still bound to the destroyed strip would show up as a crash.
  AdsController::BannerLoaded.Raise(50.0f);
  AdsController::BannerClosed.Raise();
}

TEST_F(Adapters, TheLeaderboardButtonShowsThePlatformsServiceLogo) {
  const std::pair<Manager::Platform, const char*> cases[] = {{Manager::Platform::Android, "ServiceIcons/play_games"},
                                                             {Manager::Platform::Amazon, "ServiceIcons/gamecircle"},
                                                             {Manager::Platform::iOS, ""}};
  MakeManager(100);
  for (auto [platform, path] : cases) {
    // Set before the menu opens, because the icon is checked right after opening with no later
    // chance to switch.
    manager->platform = platform;
    OpenMenu();
    UiImage* icon = world.FindFirst<GamesServicesIcon>()->Owner().Get<UiImage>();
    EXPECT_EQ(icon->path, path);
    EXPECT_EQ(icon->picture != nullptr, *path == '\0') << "iOS keeps the scene's own picture";
  }
}

TEST_F(Adapters, AServiceIconWithoutAnImageDoesNothing) {
  Start();
  GamesServicesIcon* bare = nullptr;
  world.BuildNow([&] { bare = world.CreateObject("Bare")->Add<GamesServicesIcon>(); });
  Step();
  EXPECT_EQ(bare->Owner().Get<UiImage>(), nullptr);
}

class ResourcePictures : public testing::Test {
 protected:
  // The process id keeps parallel runs apart; ids recur, so leftovers are deleted first.
  ResourcePictures() : folder(fs::temp_directory_path() / ("holdout-res-" + std::to_string(getpid()))) {
    fs::remove_all(folder);
  }
  ~ResourcePictures() override {
    eng::Resources::Clear();
    eng::Resources::SetFolder("resources");
    fs::remove_all(folder);
  }
  fs::path folder;
};

TEST_F(ResourcePictures, TheBuildsPicturesLoadByPathFromTheResourceFolder) {
  ASSERT_TRUE(content::WriteResourcePictures(folder / "resources"));
  eng::Resources::SetFolder(folder / "resources");
  for (const char* path : {"ServiceIcons/play_games", "ServiceIcons/gamecircle", "CrossPromoImages/deadcity.png",
                           "CrossPromoImages/nightraid.png", "CrossPromoImages/lastconvoy.png"}) {
    auto picture = eng::Resources::LoadPicture(path);
    ASSERT_NE(picture, nullptr) << path;
    EXPECT_GE(picture->width, 128) << path;
  }
}

TEST_F(ResourcePictures, PathsAndLinksLeadingOutOfTheFolderAreRefused) {
  // The files really exist beside the resource folder, so a null result below means refusal, not a
  // missing file.
  ASSERT_TRUE(content::WriteResourcePictures(folder / "outside"));
  fs::create_directories(folder / "resources" / "CrossPromoImages");
  // The link's own path looks harmless; only resolving it reveals the target outside.
  fs::create_symlink(folder / "outside" / "CrossPromoImages" / "deadcity.png",
                     folder / "resources" / "CrossPromoImages" / "linked.png");
  eng::Resources::SetFolder(folder / "resources");
  eng::LogCapture log;
  EXPECT_EQ(eng::Resources::LoadPicture("CrossPromoImages/linked.png"), nullptr);
  EXPECT_TRUE(log.Contains("leads out of the resource folder", eng::LogLevel::Warning));
  // From resources, the first path climbs CrossPromoImages, resources, then enters outside; the
  // second is absolute.
  for (const std::string& path : {std::string("CrossPromoImages/../../outside/CrossPromoImages/deadcity.png"),
                                 (folder / "outside" / "CrossPromoImages" / "deadcity.png").string()})
    EXPECT_EQ(eng::Resources::LoadPicture(path), nullptr) << path;
  // One warning for each of the two paths; the link was refused with the other message.
  EXPECT_EQ(log.Count("is not a path inside the resource folder"), 2);
}

}  // namespace
