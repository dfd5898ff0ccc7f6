#include "content/screens/GameCanvas.h"

#include <string>

#include "actioncamera/AS_ActionCamera.h"
#include "app/Manager.h"
#include "content/art/HudPictures.h"
#include "content/screens/CanvasBuilder.h"
#include "content/screens/SettingsCanvas.h"
#include "content/sounds/Sounds.h"
#include "gameplay/GameLogic.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "player/FPSController.h"
#include "ui/game/BannerClearance.h"
#include "ui/game/BreathMeter.h"
#include "ui/game/EnemyDotController.h"
#include "ui/game/GUIGameButton.h"
#include "ui/game/GUIGameLogic.h"
#include "ui/game/GameOverReport.h"
#include "ui/game/HitMarker.h"
#include "ui/game/MapController.h"
#include "ui/game/ScoreHighlightManager.h"
#include "ui/game/StateButton.h"
#include "ui/game/ThreatWarning.h"
#include "ui/menu/AndroidBackButton.h"
#include "ui/settings/SettingsPanel.h"
#include "weapons/Gun.h"
#include "weapons/GunHandle.h"

namespace content {

using namespace holdout;
using eng::Vec4;
using Fn = GUIGameButton::ButtonGameFunction;
using Align = UiLabel::Align;

namespace {

// The canvas builder, its buttons bound to the game screen's controller.
struct Builder : CanvasBuilder {
  using CanvasBuilder::Button;
  // Makes the shared button, then puts a GUIGameButton carrying `function` on the same object. The
  // using-declaration above keeps the base overload callable, which a method of the same name
  // would otherwise hide.
  UiButton* Button(Object* parent, const std::string& name, Vec2 anchor, Vec2 at, Vec2 size, Fn function,
                   Vec4 face, bool round, std::shared_ptr<const eng::Picture> icon, const std::string& text = "") {
    UiButton* button = CanvasBuilder::Button(parent, name, anchor, at, size, face, round, std::move(icon), text);
    button->Owner().Add<GUIGameButton>()->function = function;
    return button;
  }
};

// The HUD's box for what sits along the bottom edge: the HUD, less the advert banner's strip.
Object* BottomRow(Object* hud) {
  // The first call creates the row and later calls find it by name, so the radar and the thumb
  // controls share one box whichever is built first.
  if (Object* row = hud->FindChild(kHudBottomRow)) return row;
  Object* row = hud->GetWorld().CreateObject(kHudBottomRow, hud);
  row->Add<UiRect>()->Fill();
  row->Add<BannerClearance>();
  return row;
}

// Fills the HUD and stores the labels, the aim zone and the zoom slider in the controller. Offsets
// run from the anchor, so at the top right corner a negative x goes left and a negative y goes
// down.
void BuildHud(Builder& b, Object* hud, GUIGameLogic* screen) {
  // Along the top: the wave, the kills and time in the middle, the score and pause on the right.
  screen->lbNumWaves = b.Stat(hud, "Wave", Vec2(0, 1), Vec2(20, -16), "WAVE", "WAVE 0");
  // The wave's text already contains the word, so its caption is switched off below and the value
  // is centred in the chip, in a smaller size than Stat's 31.
  screen->lbNumWaves->fontSize = 27;
  screen->lbNumWaves->Box()->position.y = 4;
  // The result is used without a null check, which relies on Stat naming the caption's object
  // exactly so.
  screen->lbNumWaves->Owner().Parent()->FindChild("Caption")->SetActive(false);
  screen->lbNumWaves->vertical = Align::Centre;
  // The two middle chips are 170 wide and centred 92 units either side of the middle, which leaves
  // 14 units between them.
  screen->lbNumKills = b.Stat(hud, "Kills", Vec2(0.5f, 1), Vec2(-92, -16), "KILLS", "0");
  screen->lbTimeSurvived = b.Stat(hud, "Time", Vec2(0.5f, 1), Vec2(92, -16), "TIME", "00.00");
  // The offset of 100 clears the pause button, which takes the 86 units next to the edge (20 of
  // margin and 66 of width).
  screen->lbScore = b.Stat(hud, "Score", Vec2(1, 1), Vec2(-100, -16), "SCORE", "0");
  b.Button(hud, "PauseButton", Vec2(1, 1), Vec2(-20, -16), Vec2(66, 66), Fn::Pause, kGlass, false, PauseIconPicture());

  UiRect* leftBox = b.Box(hud, "ZombiesLeft", Vec2(0.5f, 1), Vec2(0, -96), Vec2(320, 40));
  UiLabel* left = b.Label(&leftBox->Owner(), "Label", "0 LEFT", 27, kEmber);
  left->effect = UiLabel::Effect::Outline;
  left->Owner().SetActive(false);  // shown between a wave's last spawn and the next wave
  screen->lbNumLeft = left;

  UiRect* bannerBox = b.Box(hud, "WaveBanner", Vec2(0.5f), Vec2(0, 130), Vec2(900, 150));
  UiLabel* banner = b.Label(&bannerBox->Owner(), "Label", "WAVE 1", 104, kCream);
  banner->effect = UiLabel::Effect::Outline;
  banner->effectColor = Vec4(0.45f, 0.08f, 0.04f, 0.9f);
  banner->effectSize = 4;
  banner->Owner().SetActive(false);
  screen->lbInfoWave = banner;

  // The aim hint over the left half, blinking for the first seconds.
  UiRect* zone = b.Box(hud, "AimZone", Vec2(0.25f, 0.5f), Vec2(0, 0), Vec2(0, 240));
  // Spreading the anchors from 0 to 0.5 makes the zone follow the left half of the HUD. Its width
  // then counts relative to that span, so on a canvas 1280 wide it is 640 - 120 = 520 units.
  zone->anchorMin = Vec2(0, 0.5f);
  zone->anchorMax = Vec2(0.5f, 0.5f);
  zone->size.x = -120;
  UiImage* outline = b.Image(zone, PanelOutlinePicture(), Vec4(kCream.r, kCream.g, kCream.b, 0.45f));
  // The outline is added with Image, not Panel, so the slicing that Panel would set is given by
  // hand.
  outline->slicePixels = kPanelBorder;
  outline->sliceUnits = 24;
  b.Label(&zone->Owner(), "Hint", "DRAG HERE TO AIM", 30, Vec4(kCream.r, kCream.g, kCream.b, 0.8f));
  screen->spAimZone = &zone->Owner();

  // Fire, scope and the zoom slider under the right thumb, above any advert banner.
  Object* bottom = BottomRow(hud);
  // The fire button covers 40 to 196 units from the right edge. The scope button starts at 218,
  // leaving 22 between them, and the zoom slider stands above, from 230 up, while the fire
  // button's top is at 196.
  b.Button(bottom, "FireButton", Vec2(1, 0), Vec2(-40, 40), Vec2(156, 156), Fn::Shoot,
           Vec4(kBlood.r, kBlood.g, kBlood.b, 0.72f), true, FireIconPicture());
  b.Button(bottom, "ScopeButton", Vec2(1, 0), Vec2(-218, 52), Vec2(104, 104), Fn::Scope, kGlass, true,
           ScopeIconPicture());
  UiSlider* zoom = b.Slider(bottom, "ZoomSlider", Vec2(1, 0), Vec2(-96, 230), Vec2(46, 280), true);
  b.Label(&b.Box(&zoom->Owner(), "Caption", Vec2(0.5f, 1), Vec2(0, 30), Vec2(120, 30))->Owner(), "Text", "ZOOM", 16,
          kCaption);
  // The caption is a child of the slider, so it is hidden and shown along with it.
  zoom->Owner().SetActive(false);
  screen->slZoom = zoom;
}

void BuildRadar(Builder& b, Object* hud, Object* player) {
  constexpr int kRadarSide = 192;
  UiRect* radar = b.Box(BottomRow(hud), "Radar", Vec2(0, 0), Vec2(20, 20), Vec2(kRadarSide, kRadarSide));
  b.Image(radar, DiscPicture(kRadarSide), kGlass);
  b.Image(b.Fill(&radar->Owner(), "Marks"), RadarPicture(kRadarSide), Vec4(kEmber.r, kEmber.g, kEmber.b, 0.8f));
  UiRect* holder = b.Fill(&radar->Owner(), "MapHolder");
  UiRect* me = b.Box(&radar->Owner(), "Player", Vec2(0.5f), Vec2(0), Vec2(12, 12));
  b.Image(me, DiscPicture(), kCream);
  eng::Object* dot = b.world.CreateTemplate("EnemyDot");
  dot->Add<UiRect>()->Place(Vec2(0.5f), Vec2(0), Vec2(11, 11));
  dot->Add<UiImage>()->picture = DiscPicture();
  dot->Get<UiImage>()->color = Vec4(1.0f, 0.36f, 0.18f, 1);
  dot->Add<EnemyDotController>();
  MapController* map = radar->Owner().Add<MapController>();
  map->player = player;
  map->mapHolder = holder;
  map->enemyDistanceRange = 100;
  map->enemyDotTemplate = dot;
  map->pulseRange = ThreatWarning::kWarningRange;
}

// Edge markers for zombies close by and out of sight, over the HUD's other elements.
void BuildThreatWarning(Builder& b, Object* hud, Object* player, FPSController* aim, GameLogic* game) {
  UiRect* layer = b.Fill(hud, "ThreatMarkers");
  eng::Object* marker = b.world.CreateTemplate("ThreatMarker");
  marker->Add<UiRect>()->Place(Vec2(0.5f), Vec2(0), Vec2(72, 72));
  UiImage* dart = marker->Add<UiImage>();
  dart->picture = ThreatMarkerPicture();
  dart->color = Vec4(1.0f, 0.22f, 0.12f, 1);
  ThreatWarning* warning = layer->Owner().Add<ThreatWarning>();
  warning->player = player;
  warning->viewCamera = aim ? aim->FPSCamera : Ref<eng::Camera>();
  warning->markerLayer = layer;
  warning->markerTemplate = marker;
  warning->gameLogic = game;
  warning->heartbeatClip = Sounds().heartbeat;
  // The radar and the HUD's controls (built before): a marker never covers one.
  Object* row = BottomRow(hud);
  for (const char* control : {"Radar", "FireButton", "ScopeButton", "ZoomSlider"})
    if (Object* o = row->FindChild(control)) warning->keepClear.push_back(o->Get<UiRect>());
  if (Object* pause = hud->FindChild("PauseButton")) warning->keepClear.push_back(pause->Get<UiRect>());
}

void BuildHitScores(Builder& b, Object* canvas, FPSController* aim, AS_ActionCamera* action) {
  eng::Object* label = b.world.CreateTemplate("HitScore");
  label->Add<UiRect>()->Place(Vec2(0), Vec2(0), Vec2(340, 60));  // room for a headshot's text
  label->Get<UiRect>()->pivot = Vec2(0.5f);
  UiLabel* text = label->Add<UiLabel>();
  text->fontSize = 36;
  text->bold = true;
  text->color = Vec4(1.0f, 0.86f, 0.36f, 1);
  text->effect = UiLabel::Effect::Outline;
  text->effectColor = Vec4(0.3f, 0.05f, 0.02f, 0.85f);
  text->effectSize = 2;
  ScoreHighlightManager* scores = b.Fill(canvas, "HitScores")->Owner().Add<ScoreHighlightManager>();
  scores->mainCamera = aim ? aim->FPSCamera : Ref<eng::Camera>();
  scores->actionCameraComponent = action;
  scores->hitScoreTemplate = label;
  scores->liftDistance = 0.8f;
  scores->liftTime = 1.2f;
  scores->enlargeTime = 0.25f;
}

// Over the crosshair, on the HUD (the bullet camera hides both): the hit
// marker, and under it the breath meter while the breath is held.
void BuildHitFeedback(Builder& b, Object* hud, Object* player, AS_ActionCamera* action) {
  UiRect* markerBox = b.Box(hud, "HitMarker", Vec2(0.5f), Vec2(0), Vec2(64, 64));
  HitMarker* marker = markerBox->Owner().Add<HitMarker>();
  marker->actionCameraComponent = action;
  marker->mark = b.Image(b.Fill(&markerBox->Owner(), "Mark"), HitMarkerPicture(), kCream);
  marker->hitColor = Vec4(kCream.r, kCream.g, kCream.b, 0.95f);
  marker->headshotColor = Vec4(kBlood.r, kBlood.g, kBlood.b, 1);

  UiRect* breathBox = b.Box(hud, "BreathMeter", Vec2(0.5f), Vec2(0, -120), Vec2(220, 30));
  BreathMeter* breath = breathBox->Owner().Add<BreathMeter>();
  breath->gunHandle = player ? player->Get<GunHandle>() : nullptr;
  UiRect* bar = b.Fill(&breathBox->Owner(), "Bar");
  b.Label(&b.Box(&bar->Owner(), "Caption", Vec2(0.5f, 1), Vec2(0, 2), Vec2(220, 22))->Owner(), "Text", "BREATH", 16,
          kCaption);
  UiRect* track = b.Box(&bar->Owner(), "Track", Vec2(0.5f, 0), Vec2(0, 4), Vec2(220, 8));
  b.Image(track, nullptr, Vec4(0, 0, 0, 0.45f));
  UiRect* fill = b.Fill(&track->Owner(), "Fill");
  fill->pivot = Vec2(0, 0.5f);
  b.Image(fill, nullptr, Vec4(kCream.r, kCream.g, kCream.b, 0.9f));
  breath->meter = &bar->Owner();
  breath->fill = fill;
}

void BuildPause(Builder& b, Object* canvas, GUIGameLogic* screen) {
  Object* pause = &b.Panel(canvas, "Pause")->Owner();
  b.Image(b.Fill(pause, "Dim"), nullptr, Vec4(0.05f, 0.02f, 0.06f, 0.62f))->catchesTouches = true;
  UiRect* card = b.Box(pause, "Card", Vec2(0.5f), Vec2(0, -40), Vec2(560, 520));  // RESUME and MENU where they were
  b.Panel(card, kGlass, 22);
  Object* c = &card->Owner();
  b.Label(&b.Box(c, "Title", Vec2(0.5f, 1), Vec2(0, -30), Vec2(500, 80))->Owner(), "Text", "PAUSED", 60, kCream);
  b.Button(c, "Resume", Vec2(0.5f, 1), Vec2(0, -128), Vec2(340, 76), Fn::Resume, kEmber, false, PlayIconPicture(),
           "RESUME");
  b.Label(&b.Box(c, "SensitivityCaption", Vec2(0.5f, 0), Vec2(0, 248), Vec2(460, 30))->Owner(), "Text",
          "LOOK SENSITIVITY", 18, kCaption);
  UiSlider* look = b.Slider(c, "Sensitivity", Vec2(0.5f, 0), Vec2(0, 210), Vec2(400, 40), false);
  screen->sensitivitySlider = look;
  b.Button(c, "Settings", Vec2(0.5f, 0), Vec2(0, 36), Vec2(260, 62), Fn::Settings, kGlass, false, nullptr, "SETTINGS");
  b.Button(c, "Menu", Vec2(0.5f, 0), Vec2(0, 116), Vec2(260, 62), Fn::MenuPause, kGlass, false, nullptr, "MENU");
  pause->SetActive(false);
  screen->pnPause = pause;
}

void BuildGameOver(Builder& b, Object* canvas, GUIGameLogic* screen) {
  Object* panel = &b.Panel(canvas, "GameOver")->Owner();
  b.Image(b.Fill(panel, "Dim"), nullptr, Vec4(0.10f, 0.0f, 0.0f, 0.6f))->catchesTouches = true;
  // The title, counts and buttons centre in what the advert banner leaves free.
  Object* over = b.world.CreateObject("AboveBanner", panel);
  over->Add<UiRect>()->Fill();
  over->Add<BannerClearance>();
  // From the top: what happened, this game's counts, and the best beside them.
  UiLabel* title = b.Label(&b.Box(over, "Title", Vec2(0.5f), Vec2(0, 250), Vec2(900, 120))->Owner(), "Text", "GAME OVER",
                           100, kBlood);
  title->effect = UiLabel::Effect::Outline;
  title->effectColor = Vec4(0, 0, 0, 0.8f);
  title->effectSize = 4;
  GameOverReport* report = screen->Owner().Add<GameOverReport>();  // listens while the panel is hidden
  report->gameLogic = screen->gameLogic;
  report->lbCause = b.Label(&b.Box(over, "Cause", Vec2(0.5f), Vec2(0, 170), Vec2(900, 36))->Owner(), "Text",
                            GameOverReport::CAUSE, 26, kCream, false);
  report->lbWaveTime = b.Label(&b.Box(over, "WaveTime", Vec2(0.5f), Vec2(0, 132), Vec2(900, 32))->Owner(), "Text",
                               GameOverReport::WaveAndTime(0, DateTime{}), 24, kCaption);
  screen->lbZombiesKilled =
      b.Label(&b.Box(over, "Kills", Vec2(0.5f), Vec2(0, 88), Vec2(520, 50))->Owner(), "Text", "0 ZOMBIES KILLED", 40, kCream);
  screen->lbFinalScore =
      b.Label(&b.Box(over, "Score", Vec2(0.5f), Vec2(0, 46), Vec2(600, 34))->Owner(), "Text", "Score 0", 28, kCaption);
  report->lbBest = b.Label(&b.Box(over, "Best", Vec2(0.5f), Vec2(0, 12), Vec2(600, 30))->Owner(), "Text",
                           GameOverReport::BestLine(0, 0), 22, kCaption, false);
  UiRect* badge = b.Box(over, "NewBest", Vec2(0.5f), Vec2(360, 88), Vec2(170, 44));
  b.Panel(badge, kEmber, 12);
  b.Label(&badge->Owner(), "Text", GameOverReport::NEW_BEST, 24, kCream);
  badge->Owner().SetActive(false);
  report->spNewBest = &badge->Owner();
  UiButton* cont = b.Button(over, "Continue", Vec2(0.5f), Vec2(0, -80), Vec2(420, 80), Fn::Continue, kEmber, false,
                            PlayIconPicture(), "CONTINUE");
  cont->Owner().Add<UiGroup>();
  StateButton* state = cont->Owner().Add<StateButton>();
  UiLabel* none = b.Label(&b.Box(&cont->Owner(), "Unavailable", Vec2(0.5f, 0), Vec2(0, -22), Vec2(420, 24))->Owner(),
                          "Text", "no video right now", 16, kCaption, false);
  state->graphics = none->Owner().Parent();
  state->graphics->SetActive(false);
  screen->btContinue = state;
  b.Button(over, "Retry", Vec2(0.5f), Vec2(-150, -190), Vec2(270, 70), Fn::Retry, kGlass, false, nullptr, "RETRY");
  b.Button(over, "Menu", Vec2(0.5f), Vec2(150, -190), Vec2(270, 70), Fn::Menu, kGlass, false, nullptr, "MENU");
  b.Button(over, "Leaderboard", Vec2(0.5f), Vec2(0, -280), Vec2(300, 56), Fn::PlayServices, kGlass, false, nullptr,
           "LEADERBOARD");
  panel->SetActive(false);
  screen->pnGameOver = panel;
}

void BuildLoading(Builder& b, Object* canvas, GUIGameLogic* screen) {
  Object* loading = &b.Panel(canvas, "Loading")->Owner();
  b.Image(b.Fill(loading, "Dim"), nullptr, Vec4(0.06f, 0.03f, 0.07f, 0.92f))->catchesTouches = true;
  b.Label(loading, "Text", "LOADING...", 44, kCream);
  // The panel is switched off only once its children exist; the controller keeps the reference to
  // show it later.
  loading->SetActive(false);
  screen->pnLoading = loading;
}

}  // namespace

GUIGameLogic* BuildGameCanvas(eng::World& world) {
  Builder b{{world}};
  Object* player = world.FindByTag(Manager::TAG_PLAYER);
  FPSController* aim = player ? player->Get<FPSController>() : nullptr;
  Object* actionObject = world.FindByName("AS_ActionCamera");
  AS_ActionCamera* action = actionObject ? actionObject->Get<AS_ActionCamera>() : nullptr;
  Object* logicObject = world.FindByName("GameLogic");

  Object* canvas = world.CreateObject("GameCanvas");
  canvas->Add<UiCanvas>();
  Object* interface = world.CreateObject("GameInterface");
  interface->Add<AndroidBackButton>()->androidBackFunction = AndroidBackButton::AndroidBackButtonFunction::Pause;
  GUIGameLogic* screen = interface->Add<GUIGameLogic>();
  screen->gameLogic = logicObject ? logicObject->Get<GameLogic>() : nullptr;
  screen->fpsController = aim;
  screen->gun = player ? player->GetInDescendants<Gun>(true) : nullptr;

  Object* hud = &b.Panel(canvas, "HUD")->Owner();
  screen->pnHUD = hud;
  if (action) action->pnHUD = hud;
  if (Object* crosshair = world.FindByName("MiniAim")) {
    crosshair->SetParent(hud, false);
    screen->spMiniAIM = crosshair;
  }
  screen->spRealScope = world.FindByName("Scope");
  BuildRadar(b, hud, player);
  BuildHud(b, hud, screen);
  BuildHitFeedback(b, hud, player, action);
  BuildThreatWarning(b, hud, player, aim, screen->gameLogic.Get());
  BuildHitScores(b, canvas, aim, action);
  BuildPause(b, canvas, screen);
  BuildGameOver(b, canvas, screen);
  BuildSettingsPanel(b, canvas)->linkedSensitivity = screen->sensitivitySlider;
  BuildPlayerNamePrompt(b, canvas);
  BuildLoading(b, canvas, screen);
  return screen;
}

}  // namespace content
