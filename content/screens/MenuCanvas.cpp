#include "content/screens/MenuCanvas.h"

#include "content/art/HudPictures.h"
#include "content/art/MenuPictures.h"
#include "content/art/Pictures.h"
#include "content/screens/CanvasBuilder.h"
#include "content/screens/MenuLayout.h"
#include "content/screens/SettingsCanvas.h"
#include "ui/game/BannerClearance.h"
#include "ui/game/GameOverReport.h"
#include "ui/menu/AndroidBackButton.h"
#include "ui/menu/BannerMarginPatch.h"
#include "ui/menu/CoppaPanel.h"
#include "ui/menu/CrossPromoObject.h"
#include "ui/menu/GUIMenuButton.h"
#include "ui/menu/GUIMenuLogic.h"
#include "ui/menu/GamesServicesIcon.h"
#include "ui/menu/MenuBestLabel.h"
#include "ui/menu/MoreGames.h"
#include "ui/menu/RemoteConfigManager.h"

namespace content {

using namespace holdout;
using eng::Vec4;
using Fn = GUIMenuButton::ButtonMenuFunction;
using Align = UiLabel::Align;

namespace {

// Used by the modal panels; the loading and consent panels choose dims of their own.
constexpr Vec4 kDim(0.05f, 0.02f, 0.06f, 0.55f);

// Extends the shared builder with the shapes that only the menu needs: bound buttons, edge bands
// and modal cards.
struct Builder : CanvasBuilder {
  using CanvasBuilder::Button;
  // Passing a function after the size selects this overload, and passing a colour there selects
  // the base one, which binds nothing. The face here is always a panel, never a disc.
  UiButton* Button(Object* parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size, Fn function, Vec4 face,
                   std::shared_ptr<const eng::Picture> icon, const std::string& text) {
    UiButton* button = CanvasBuilder::Button(parent, name, anchor, at, size, face, false, std::move(icon), text);
    button->Owner().Add<GUIMenuButton>()->buttonFunction = function;
    return button;
  }
  // A band across the whole width at the top or bottom, `height` units tall.
  UiRect* Band(Object* parent, const std::string& name, bool top, float height) {
    // Fill spans the parent, and the anchors are then folded onto one edge vertically.
    // Horizontally they still span it, so a width of 0 means the full width while the height is
    // taken as given. The pivot on the same edge makes the band grow inwards.
    UiRect* r = Fill(parent, name);
    r->anchorMin = Vec2(0, top ? 1.0f : 0.0f);
    r->anchorMax = Vec2(1, top ? 1.0f : 0.0f);
    r->pivot = Vec2(0.5f, top ? 1.0f : 0.0f);
    r->size = Vec2(0, height);
    return r;
  }
  // A modal panel: a dim over everything and a glass card; returns the card.
  Object* Modal(Object* canvas, const std::string& name, Vec2 size, const std::string& title, const std::string& body) {
    // The card is returned because callers add their buttons to it. The panel itself, which is
    // what gets shown and hidden, is the card's parent.
    Object* panel = &Panel(canvas, name)->Owner();
    Image(Fill(panel, "Dim"), nullptr, kDim)->catchesTouches = true;
    UiRect* card = Box(panel, "Card", Vec2(0.5f), Vec2(0), size);
    Panel(card, Vec4(0.13f, 0.07f, 0.12f, 1.0f), 24);
    Object* c = &card->Owner();
    Label(&Box(c, "Title", Vec2(0.5f, 1), Vec2(0, -30), Vec2(size.x - 40, 70))->Owner(), "Text", title, 46, kCream);
    UiLabel* text = Label(&Box(c, "Body", Vec2(0.5f, 1), Vec2(0, -110), Vec2(size.x - 70, 90))->Owner(), "Text", body,
                          22, kCaption, false);
    text->effect = UiLabel::Effect::None;
    return c;
  }
};

void BuildTitle(Builder& b, Object* canvas) {
  Object* backdrop = b.world.CreateObject("Backdrop", canvas);
  backdrop->Add<UiRect>()->Fill();
  b.Image(b.Band(backdrop, "TopShade", true, 420), FadePicture(), Vec4(0.05f, 0.0f, 0.02f, 0.78f));
  b.Image(b.Band(backdrop, "BottomShade", false, 330), FadePicture(true), Vec4(0, 0, 0, 0.75f));
  UiLabel* title = b.Label(&b.Box(backdrop, "Title", Vec2(0.5f, 1), Vec2(0, -55), Vec2(900, 180))->Owner(), "Text",
                           "HOLDOUT", 150, Vec4(1.0f, 0.92f, 0.78f, 1));
  title->effect = UiLabel::Effect::Outline;
  title->effectColor = Vec4(0.35f, 0.03f, 0.02f, 0.85f);
  title->effectSize = 6;
  b.Label(&b.Box(backdrop, "Tagline", Vec2(0.5f, 1), Vec2(0, -236), Vec2(900, 40))->Owner(), "Text",
          "They come at dusk. Hold the line as long as you can.", 26, Vec4(1.0f, 0.85f, 0.7f, 0.9f), false);
}

void BuildMain(Builder& b, Object* canvas, GUIMenuLogic* menu) {
  Object* panel = &b.Panel(canvas, "Menu")->Owner();
  menu->pnMenu = panel;
  // Everything sits in what the advert banner leaves free at the bottom.
  Object* main = b.world.CreateObject("AboveBanner", panel);
  main->Add<UiRect>()->Fill();
  main->Add<BannerClearance>()->freeBelow = 70;  // the cards' bottom edges, less a margin
  UiButton* play = b.Button(main, "Play", Vec2(0.5f, 0), Vec2(0, 220), Vec2(380, 92), Fn::Play, kEmber, PlayIconPicture(), "PLAY");
  UiButton* board = b.Button(main, "Leaderboard", Vec2(0.5f, 0), Vec2(0, 146), Vec2(380, 64), Fn::PlayServices, kGlass,
                             TrophyIconPicture(), "LEADERBOARD");
  UiButton* settings =
      b.Button(main, "Settings", Vec2(0.5f, 0), Vec2(0, 80), Vec2(380, 56), Fn::Settings, kGlass, nullptr, "SETTINGS");
  UiLabel* best = b.Label(&b.Box(main, "Best", Vec2(0.5f, 0), Vec2(0, 296), Vec2(330, 34))->Owner(), "Text",
                          GameOverReport::BestLine(0, 0), 22, kCream, false);
  best->Owner().Add<MenuBestLabel>()->label = best;
  if (Object* icon = board->Owner().FindChild("Icon")) {
    icon->Get<UiImage>()->color = Vec4(1);
    icon->Get<UiImage>()->preserveAspect = true;
    icon->Add<GamesServicesIcon>();
  }

  // The publisher's other games, bottom left.
  Object* more = &b.Box(main, "MoreGames", Vec2(0, 0), Vec2(40, 80), Vec2(330, 300))->Owner();
  more->Get<UiRect>()->pivot = Vec2(0, 0);
  b.Panel(more->Get<UiRect>(), kGlass, 20);
  b.Label(&b.Box(more, "Caption", Vec2(0.5f, 1), Vec2(0, -16), Vec2(300, 30))->Owner(), "Text", "MORE FROM US", 19,
          kCaption);
  for (int i = 0; i < 3; ++i) {
    auto game = static_cast<MoreGames::Game>(i + 1);
    UiButton* sibling = b.Button(more, "Sibling" + std::to_string(i + 1), Vec2(0.5f, 1), Vec2(0, -58 - 52.0f * i),
                                 Vec2(290, 44), kGlass, false, nullptr, MoreGames::Entry(game)->name);
    MoreGames* link = sibling->Owner().Add<MoreGames>();
    link->game = game;
    sibling->onClick.Add(link, &MoreGames::OnClick);
  }
  b.Button(more, "AllGames", Vec2(0.5f, 0), Vec2(0, 22), Vec2(290, 48), Fn::MoreGames, Vec4(0.45f, 0.16f, 0.10f, 0.85f),
           GamesIconPicture(), "ALL OUR GAMES");

  // The cross-promotion card, right: the whole card is the button.
  Object* promoHolder = b.world.CreateObject("CrossPromo", main);
  promoHolder->Add<UiRect>()->Fill();
  UiButton* card = b.CanvasBuilder::Button(promoHolder, "PromoCard", Vec2(1, 0), Vec2(-40, 80), Vec2(340, 300),
                                           Vec4(0.13f, 0.07f, 0.12f, 0.85f), false, nullptr);
  card->Owner().Get<UiRect>()->pivot = Vec2(1, 0);
  b.Label(&b.Box(&card->Owner(), "Caption", Vec2(0.5f, 1), Vec2(0, -14), Vec2(300, 28))->Owner(), "Text",
          "ALSO BY US", 19, kCaption);
  UiImage* picture = b.Image(b.Box(&card->Owner(), "Picture", Vec2(0.5f, 1), Vec2(0, -48), Vec2(304, 171)), nullptr, Vec4(1));
  picture->preserveAspect = true;
  UiRect* get = b.Box(&card->Owner(), "Get", Vec2(0.5f, 0), Vec2(0, 20), Vec2(200, 44));
  b.Panel(get, kEmber, 12);
  b.Label(&get->Owner(), "Text", "PLAY FREE", 20, kCream);
  CrossPromoObject* promo = promoHolder->Add<CrossPromoObject>();
  promo->crossPromoButton = card;
  promo->crossPromoImage = picture;

  MenuLayout* fit = panel->Add<MenuLayout>();
  fit->play = play->Owner().Get<UiRect>();
  fit->leaderboard = board->Owner().Get<UiRect>();
  fit->settings = settings->Owner().Get<UiRect>();
  fit->leftCard = more->Get<UiRect>();
  fit->rightCard = card->Owner().Get<UiRect>();
}

// Builds the rating, exit and loading panels, which all start inactive and are reached through the
// controller's fields.
void BuildPrompts(Builder& b, Object* canvas, GUIMenuLogic* menu) {
  Object* rate = b.Modal(canvas, "Rate", Vec2(640, 400), "ENJOYING HOLDOUT?",
                         "A quick rating in the store helps us keep\nthe zombies coming.");
  // The stars stand at -120, -60, 0, 60 and 120, centred on the card with gaps of 8. They are
  // plain pictures; the answer comes from the two buttons.
  for (int i = 0; i < 5; ++i)
    b.Image(b.Box(rate, "Star" + std::to_string(i), Vec2(0.5f, 0), Vec2(-120 + 60.0f * i, 160), Vec2(52, 52)),
            StarIconPicture(), kEmber);
  b.Button(rate, "RateYes", Vec2(0.5f, 0), Vec2(-140, 62), Vec2(250, 70), Fn::Rate_Yes, kEmber, nullptr, "RATE NOW");
  b.Button(rate, "RateNo", Vec2(0.5f, 0), Vec2(140, 62), Vec2(250, 70), Fn::Rate_No, kGlass, nullptr, "NOT NOW");
  // Modal returned the card, so its parent is the panel to store and to hide.
  menu->pnRate = rate->Parent();
  rate->Parent()->SetActive(false);

  Object* exit = b.Modal(canvas, "Exit", Vec2(600, 340), "LEAVE THE LINE?",
                         "The horde will still be out there\nwhen you come back.");
  b.Button(exit, "ExitYes", Vec2(0.5f, 0), Vec2(-130, 62), Vec2(230, 70), Fn::Exit_Yes, kBlood, nullptr, "QUIT");
  b.Button(exit, "ExitNo", Vec2(0.5f, 0), Vec2(130, 62), Vec2(230, 70), Fn::Exit_No, kGlass, nullptr, "STAY");
  menu->pnExit = exit->Parent();
  exit->Parent()->SetActive(false);

  // This panel has no card, so it is put together by hand instead of with Modal, with a much
  // denser dim.
  Object* loading = &b.Panel(canvas, "Loading")->Owner();
  b.Image(b.Fill(loading, "Dim"), nullptr, Vec4(0.06f, 0.03f, 0.07f, 0.92f))->catchesTouches = true;
  b.Label(loading, "Text", "LOADING...", 44, kCream);
  loading->SetActive(false);
  menu->pnLoading = loading;
}

// A text link: the words underlined, opening `open` on the panel.
void Link(Builder& b, Object* parent, const std::string& name, Vec2 at, const std::string& text, CoppaPanel* panel,
          void (CoppaPanel::*open)()) {
  // The label fills the box, but the underline has a fixed width of 190 units and is not measured
  // from the words, so a much longer or shorter text needs another value.
  UiRect* box = b.Box(parent, name, Vec2(0.5f, 0), at, Vec2(230, 44));
  UiButton* button = box->Owner().Add<UiButton>();
  b.Image(box, nullptr, Vec4(1, 1, 1, 0.04f));
  UiLabel* label = b.Label(&box->Owner(), "Text", text, 24, kEmber);
  label->effect = UiLabel::Effect::None;
  b.Image(b.Box(&box->Owner(), "Underline", Vec2(0.5f, 0), Vec2(0, 6), Vec2(190, 2)), nullptr, kEmber);
  // `open` is a pointer to a method and is called on `panel` at the click. Both callers pass the
  // CoppaPanel on an ancestor of the link.
  button->onClick.Add(panel, open);
}

void BuildConsent(Builder& b, Object* canvas) {
  Object* consent = &b.Panel(canvas, "Consent")->Owner();
  CoppaPanel* panel = consent->Add<CoppaPanel>();
  Object* container = b.world.CreateObject("Container", consent);
  container->Add<UiRect>()->Fill();
  b.Image(b.Fill(container, "Dim"), nullptr, Vec4(0.04f, 0.02f, 0.05f, 0.5f))->catchesTouches = true;
  UiRect* card = b.Box(container, "Card", Vec2(0.5f), Vec2(0), Vec2(760, 480));
  b.Panel(card, Vec4(0.13f, 0.07f, 0.12f, 1.0f), 24);
  Object* c = &card->Owner();
  b.Label(&b.Box(c, "Title", Vec2(0.5f, 1), Vec2(0, -40), Vec2(700, 70))->Owner(), "Text", "BEFORE YOU PLAY", 46, kCream);
  UiLabel* body = b.Label(&b.Box(c, "Body", Vec2(0.5f, 1), Vec2(0, -120), Vec2(710, 130))->Owner(), "Text",
                          "Holdout keeps an online leaderboard, counts a few game\nevents and shows adverts. None of "
                          "these start until you\naccept our Privacy Policy and Terms of Use.",
                          23, kCaption, false);
  body->effect = UiLabel::Effect::None;
  Link(b, c, "Policy", Vec2(-150, 160), "Privacy Policy", panel, &CoppaPanel::OpenPolicy);
  Link(b, c, "Terms", Vec2(150, 160), "Terms of Use", panel, &CoppaPanel::OpenTerms);
  b.CanvasBuilder::Button(c, "Accept", Vec2(0.5f, 0), Vec2(-140, 50), Vec2(260, 76), kEmber, false, PlayIconPicture(),
                          "ACCEPT")
      ->onClick.Add(panel, &CoppaPanel::Accept);
  b.CanvasBuilder::Button(c, "ExitApp", Vec2(0.5f, 0), Vec2(160, 50), Vec2(220, 76), kGlass, false, nullptr, "EXIT")
      ->onClick.Add(panel, &CoppaPanel::ExitApp);
  container->SetActive(false);  // the panel shows it while no answer is stored
  panel->container = container;
}

// Builds a strip 50 units tall along the bottom edge that takes touches while it is active.
void BuildBannerStrip(Builder& b, Object* canvas) {
  Object* holder = b.world.CreateObject("BannerStrip", canvas);
  holder->Add<UiRect>()->Fill();
  UiRect* strip = b.Band(holder, "Strip", false, 50);
  UiImage* image = b.Image(strip, nullptr, Vec4(0.03f, 0.02f, 0.04f, 0.95f));
  image->catchesTouches = true;
  // Only the strip is switched off. The holder with its BannerMarginPatch stays active and keeps
  // the strip's image as its reference.
  strip->Owner().SetActive(false);
  holder->Add<BannerMarginPatch>()->spBannerPatch = image;
}

// Creates the remote configuration with built-in defaults for two stores, so the promotion card
// has entries to draw on without a download.
RemoteConfigManager* BuildRemoteConfig(eng::World& world) {
  RemoteConfigManager* remote = world.CreateObject("RemoteConfig")->Add<RemoteConfigManager>();
  remote->baseRemoteId = "CrossPromo";
  const char* pictures[] = {"deadcity.png", "nightraid.png", "lastconvoy.png"};
  for (int i = 0; i < 3; ++i) {
    // Pictures and games are paired by index, so the two lists must keep the same order; a fourth
    // game would need a fourth picture and a higher loop limit.
    const MoreGames::StoreIds& game = MoreGames::kGames[static_cast<size_t>(i)];
    remote->androidDefaultData.crossPromoItems.push_back(
        {game.name, pictures[i], std::string("market://details?id=") + game.android});
    // Both stores get the same name, picture and id; only the front of the link differs.
    remote->amazonDefaultData.crossPromoItems.push_back(
        {game.name, pictures[i], std::string("amzn://apps/android?p=") + game.android});
  }
  remote->androidDefaultData.enabled = remote->amazonDefaultData.enabled = true;
  return remote;
}

}  // namespace

// The loading scene gets the title alone, with no controller, buttons or back-key handling.
void BuildLoadingCanvas(eng::World& world) {
  Builder b{{world}};
  Object* canvas = world.CreateObject("LoadingCanvas");
  canvas->Add<UiCanvas>();
  BuildTitle(b, canvas);
}

GUIMenuLogic* BuildMenuCanvas(eng::World& world) {
  BuildRemoteConfig(world);
  Builder b{{world}};
  Object* canvas = world.CreateObject("MenuCanvas");
  canvas->Add<UiCanvas>();
  BuildTitle(b, canvas);
  Object* interface = world.CreateObject("MenuInterface");
  interface->Add<AndroidBackButton>()->androidBackFunction = AndroidBackButton::AndroidBackButtonFunction::ShowExitPanel;
  // The controller runs its rate check when created, once the whole scene is built.
  GUIMenuLogic* menu = interface->Add<GUIMenuLogic>();
  BuildMain(b, canvas, menu);
  BuildPrompts(b, canvas, menu);
  BuildSettingsPanel(b, canvas);
  BuildBannerStrip(b, canvas);
  BuildConsent(b, canvas);
  return menu;
}

}  // namespace content
