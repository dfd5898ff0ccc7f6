// The consent panel in the menu: shown while no answer is stored, removed at
// once otherwise; accepting stores 100 and starts the three services there and
// then; nothing asks for an advert or signs in before; the two links.
#include "ui/menu/CoppaPanel.h"
#include "uimenu/MenuFixture.h"

using namespace holdout;
using testing_support::MenuFixture;

namespace {

struct StoredAnswer {
  const char* name;
  std::optional<int> stored;
  bool panel;     // the panel shows
  bool services;  // the services start on their own
};

class ConsentPanel : public MenuFixture, public testing::WithParamInterface<StoredAnswer> {};

TEST_P(ConsentPanel, ShowsOnlyWithoutAnAnswerAndServicesStartOnlyWithConsent) {
  const StoredAnswer c = GetParam();
  Start(c.stored);
  Step();
  EXPECT_EQ(Shows("Consent"), c.panel) << c.name;
  EXPECT_EQ(world.FindFirst<CoppaPanel>() != nullptr, c.panel);
  EXPECT_EQ(ads->Count("initialize:" + AdsController::appKey), c.services ? 1 : 0);
  EXPECT_EQ(social->authentications, c.services ? 1 : 0);
  EXPECT_EQ(analytics->starts, c.services ? 1 : 0);
  if (!c.services) {
    EXPECT_TRUE(ads->calls.empty()) << "no advert is requested without consent";
    EXPECT_TRUE(gameServices->calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ConsentPanel,
                         testing::Values(StoredAnswer{"absent", std::nullopt, true, false},
                                         StoredAnswer{"accepted", 100, false, true},
                                         StoredAnswer{"zero", 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentPanel, AcceptStoresTheAnswerAndStartsTheThreeServicesAtOnce) {
  Start(std::nullopt);
  StepSeconds(3);  // the menu runs a while: still nothing online
  EXPECT_TRUE(ads->calls.empty());
  EXPECT_TRUE(gameServices->calls.empty());
  EXPECT_EQ(analytics->starts, 0);
  Tap(CentreOf("Accept"));
  EXPECT_EQ(world.Store().GetInt(Manager::COPPA_ALREADY_SHOWED, -1), CoppaPanel::ACCEPTED);
  EXPECT_EQ(gameServices->calls, (std::vector<std::string>{"initialize", "debug", "activate"}));
  EXPECT_EQ(social->authentications, 1);
  EXPECT_EQ(ads->Count("initialize:" + AdsController::appKey), 1);
  EXPECT_EQ(analytics->starts, 1);
  Step();
  EXPECT_FALSE(Shows("Consent"));
  EXPECT_EQ(world.FindFirst<CoppaPanel>(), nullptr);
  // A later visit to the menu finds the answer and shows no panel.
  OpenMenu();
  EXPECT_FALSE(Shows("Consent"));
}

TEST_F(ConsentPanel, TheLinksOpenThePolicyAndTheTermsAndExitQuitsWithoutAnAnswer) {
  Start(std::nullopt);
  Tap(CentreOf("Policy"));
  Tap(CentreOf("Terms"));
  EXPECT_EQ(Links(), (std::vector<std::string>{CoppaPanel::policyUrl, CoppaPanel::termsUrl}));
  EXPECT_EQ(eng::LinkOpener::Of(world).Opened(), Links());
  Tap(CentreOf("ExitApp"));
  EXPECT_TRUE(world.QuitRequested());
  EXPECT_FALSE(world.Store().HasKey(Manager::COPPA_ALREADY_SHOWED));
}

TEST_F(ConsentPanel, ThePanelTakesEveryTouchBeforeTheMenuBehindIt) {
  world.RegisterScene(Manager::SCENE_GAME, [](eng::World&) {});
  Start(std::nullopt);
  Tap(CentreOf("Play"));  // under the panel
  Step();
  EXPECT_EQ(world.CurrentScene(), Manager::SCENE_MENU);
}

// The first launch: the rate prompt waits behind the consent panel.
TEST_F(ConsentPanel, TheBackKeyActsOnNothingBehindThePanel) {
  Start(std::nullopt);
  ASSERT_TRUE(Shows("Consent"));
  ASSERT_TRUE(Shows("Rate"));
  for (int press = 1; press <= 3; ++press) {
    Back();
    EXPECT_TRUE(Shows("Consent")) << "press " << press << ": the panel is never dismissed by the key";
    EXPECT_TRUE(Shows("Rate")) << "press " << press;
    EXPECT_TRUE(Shows("Menu")) << "press " << press;
    EXPECT_FALSE(Shows("Exit")) << "press " << press;
  }
  EXPECT_FALSE(world.QuitRequested());
  EXPECT_FALSE(world.Store().HasKey(Manager::COPPA_ALREADY_SHOWED));
  // Answered, the panel is gone and the key walks the menu's panels again.
  Tap(CentreOf("Accept"));
  Step();
  EXPECT_TRUE(Shows("Rate"));
  Back();
  EXPECT_FALSE(Shows("Rate"));
  EXPECT_TRUE(Shows("Menu"));
  Back();
  EXPECT_TRUE(Shows("Exit"));
}

}  // namespace
