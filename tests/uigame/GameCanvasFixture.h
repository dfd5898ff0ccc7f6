#pragma once
// A game-screen canvas on a 1280 x 720 screen (reference 1280 x 720, so one
// canvas unit is one pixel): a full-screen layer for the hit-score labels
// with a label template, a radar with a dot template, a main camera at the
// origin looking along +z and a bullet camera (its component switched off,
// so only its InAction flag matters).
#include "actioncamera/AS_ActionCamera.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/WorldFixture.h"
#include "ui/game/EnemyDotController.h"
#include "ui/game/MapController.h"
#include "ui/game/ScoreHighlightManager.h"

namespace testing_support {

class GameCanvasFixture : public WorldFixture {
 protected:
  GameCanvasFixture() {
    world.GetScreen().width = 1280;
    world.GetScreen().height = 720;
  }

  /// Builds the canvas with the label manager and the radar, as a scene.
  void Build(float radarRange = 100) {
    world.BuildNow([&] {
      eng::Object* canvasObject = world.CreateObject("Canvas");
      canvasObject->Add<eng::UiCanvas>();
      mainCamera = world.CreateObject("Main Camera")->Add<eng::Camera>();
      eng::Object* actionObject = world.CreateObject("AS_ActionCamera");
      actionCamera = actionObject->Add<eng::Camera>();
      actionCamera->SetEnabled(false);
      action = actionObject->Add<holdout::AS_ActionCamera>();
      action->SetEnabled(false);
      actionObject->SetPose(eng::Vec3(3, 1, -2), eng::LookRotation(eng::Vec3(0.2f, 0, 1)));

      eng::Object* label = world.CreateTemplate("HitScore");
      label->Add<eng::UiRect>()->Place(eng::Vec2(0), eng::Vec2(0), eng::Vec2(120, 40));
      label->Get<eng::UiRect>()->pivot = eng::Vec2(0.5f);
      label->Add<eng::UiLabel>();
      eng::Object* layer = world.CreateObject("HitScores", canvasObject);
      layer->Add<eng::UiRect>()->Fill();
      scores = layer->Add<holdout::ScoreHighlightManager>();
      scores->mainCamera = mainCamera;
      scores->actionCameraComponent = action;
      scores->hitScoreTemplate = label;
      scores->liftTime = 1.0f;
      scores->enlargeTime = 0.25f;
      scores->liftDistance = 2.0f;

      player = world.CreateObject("Player");
      eng::Object* dotTemplate = world.CreateTemplate("Dot");
      dotTemplate->Add<eng::UiRect>()->Place(eng::Vec2(0.5f), eng::Vec2(0), eng::Vec2(8, 8));
      dotTemplate->Add<eng::UiImage>();
      dotTemplate->Add<holdout::EnemyDotController>();
      eng::Object* radar = world.CreateObject("Radar", canvasObject);
      radar->Add<eng::UiRect>()->Place(eng::Vec2(0, 1), eng::Vec2(20, -20), eng::Vec2(190, 190));
      eng::Object* holder = world.CreateObject("MapHolder", radar);
      holder->Add<eng::UiRect>()->Fill();
      map = radar->Add<holdout::MapController>();
      map->player = player;
      map->mapHolder = holder->Get<eng::UiRect>();
      map->enemyDistanceRange = radarRange;
      map->enemyDotTemplate = dotTemplate;
    });
  }

  eng::Camera* mainCamera = nullptr;
  eng::Camera* actionCamera = nullptr;
  holdout::AS_ActionCamera* action = nullptr;
  holdout::ScoreHighlightManager* scores = nullptr;
  holdout::MapController* map = nullptr;
  eng::Object* player = nullptr;
};

}  // namespace testing_support
