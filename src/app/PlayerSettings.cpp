#include "app/PlayerSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/Manager.h"
#include "app/SettingsManager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/playername.h"
#include "platform/social.h"
#include "platform/render.h"

namespace holdout {
namespace {

// A stored fraction in [0, 1]; the fallback for an absent or unusable one.
float Fraction(const char* key, float fallback) {
  const float v = Store().GetFloat(key, fallback);
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
}

void StoreFraction(const char* key, float value) {
  if (std::isfinite(value)) Store().SetFloat(key, std::clamp(value, 0.0f, 1.0f));
}

}  // namespace

std::string PlayerSettings::PlayerName() {
  const std::string stored = Store().GetText(KEY_PLAYER_NAME, DEFAULT_PLAYER_NAME);
  return IsUsablePlayerName(stored) ? stored : DEFAULT_PLAYER_NAME;
}

bool PlayerSettings::SetPlayerName(const std::string& name) {
  Store().SetInt(KEY_PLAYER_NAME_ASKED, 1);
  if (!IsUsablePlayerName(name)) return false;
  Store().SetText(KEY_PLAYER_NAME, name);
  SocialPlatforms::Current().SetLocalUserName(name);
  return true;
}

bool PlayerSettings::PlayerNameAsked() { return Store().GetInt(KEY_PLAYER_NAME_ASKED, 0) == 1; }

void PlayerSettings::DismissPlayerNamePrompt() { Store().SetInt(KEY_PLAYER_NAME_ASKED, 1); }

float PlayerSettings::Volume() { return Fraction(KEY_VOLUME, 1.0f); }

void PlayerSettings::SetVolume(float volume) {
  StoreFraction(KEY_VOLUME, volume);
  ApplyAudio();
}

bool PlayerSettings::Muted() { return SettingsManager::GetBool(KEY_MUTED, false); }

void PlayerSettings::SetMuted(bool muted) {
  SettingsManager::SetBool(KEY_MUTED, muted);
  ApplyAudio();
}

bool PlayerSettings::InvertY() { return SettingsManager::GetBool(KEY_INVERT_Y, false); }
void PlayerSettings::SetInvertY(bool invert) { SettingsManager::SetBool(KEY_INVERT_Y, invert); }

bool PlayerSettings::BulletCamera() { return SettingsManager::GetBool(KEY_BULLET_CAMERA, true); }
void PlayerSettings::SetBulletCamera(bool on) { SettingsManager::SetBool(KEY_BULLET_CAMERA, on); }

PlayerSettings::Quality PlayerSettings::GetQuality() {
  const int v = Store().GetInt(KEY_QUALITY, 0);
  return v >= 0 && v <= 3 ? static_cast<Quality>(v) : Quality::Auto;
}

void PlayerSettings::SetQuality(Quality quality) {
  Store().SetInt(KEY_QUALITY, static_cast<int>(quality));
  ApplyQuality();
}

eng::SceneQuality PlayerSettings::FixedSceneQuality(Quality quality) {
  switch (quality) {
    case Quality::Low: return {0.5f, 2};
    case Quality::Medium: return {0.75f, 1};
    case Quality::High:
    case Quality::Auto: break;
  }
  return {1.0f, 0};
}

void PlayerSettings::ApplyQuality() {
  eng::Renderer* renderer = SceneRenderer();
  if (!renderer) return;
  const Quality quality = GetQuality();
  if (quality != Quality::Auto) {
    const eng::SceneQuality q = FixedSceneQuality(quality);
    if (renderer->AutoQuality() || renderer->CurrentSceneQuality().scale != q.scale ||
        renderer->CurrentSceneQuality().sceneryDetail != q.sceneryDetail)
      Log::Info("graphics quality: 3D view at " + std::to_string(static_cast<int>(q.scale * 100 + 0.5f)) +
                "% of the window, scenery detail " + std::to_string(q.sceneryDetail));
    renderer->SetSceneQuality(q);
    return;
  }
  if (renderer->AutoQuality()) return;  // already holding the budget: keep what it learnt
  // Start from the rung nearest what was drawn until now.
  const eng::SceneQuality before = renderer->CurrentSceneQuality();
  eng::QualityController controller;
  const auto& rungs = controller.GetSettings().rungs;
  int start = 0;
  for (int i = 0; i < controller.RungCount(); ++i)
    if (rungs[static_cast<size_t>(i)].scale >= before.scale && rungs[static_cast<size_t>(i)].sceneryDetail <= before.sceneryDetail)
      start = i;
  controller.Reset(start);
  renderer->SetAutoQuality(controller);
  Log::Info("graphics quality: automatic, holding a 16.6 ms frame");
}

float PlayerSettings::Sensitivity() { return Fraction(Manager::KEY_SENSITIVITY, 0.5f); }
void PlayerSettings::SetSensitivity(float value) { StoreFraction(Manager::KEY_SENSITIVITY, value); }

void PlayerSettings::ApplyAudio() { Audio().SetMasterVolume(Muted() ? 0.0f : Volume()); }

}  // namespace holdout
