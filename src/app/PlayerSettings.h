#pragma once
// The player's settings in the persisted store, each with its default for a
// fresh store, read where they take effect (so a change applies at once):
// volume and mute, inverted look, the bullet camera, the graphics quality
// and the player's name on the leaderboard.
// The look sensitivity is Manager::KEY_SENSITIVITY, kept by the pause panel's
// slider. Main thread.

#include <string>

#include "platform/render.h"

namespace holdout {

class PlayerSettings {
 public:
  static constexpr const char* KEY_VOLUME = "keyVolume";            ///< float 0..1, default 1
  static constexpr const char* KEY_MUTED = "keyMuted";              ///< 0/1, default 0
  static constexpr const char* KEY_INVERT_Y = "keyInvertY";         ///< 0/1, default 0
  static constexpr const char* KEY_BULLET_CAMERA = "keyBulletCamera";  ///< 1 on (default), 0 off
  static constexpr const char* KEY_QUALITY = "keyQuality";          ///< a Quality, default Auto
  static constexpr const char* KEY_PLAYER_NAME = "keyPlayerName";    ///< text, default "Player"
  /// 1 once the player has answered the name prompt (chosen a name or dismissed it).
  static constexpr const char* KEY_PLAYER_NAME_ASKED = "keyPlayerNameAsked";

  enum class Quality { Auto = 0, Low = 1, Medium = 2, High = 3 };

  /// Volume in [0, 1]; an unusable stored value reads as 1.
  static float Volume();
  static void SetVolume(float volume);
  static bool Muted();
  static void SetMuted(bool muted);
  /// An upward drag or mouse move turns the view down.
  static bool InvertY();
  static void SetInvertY(bool invert);
  /// Off: shots never hand the view to the bullet camera nor slow the game down.
  static bool BulletCamera();
  static void SetBulletCamera(bool on);
  /// An unknown stored number reads as Auto.
  static Quality GetQuality();
  /// Stores `quality` and applies it (ApplyQuality).
  static void SetQuality(Quality quality);
  /// The look sensitivity slider's value in [0, 1] (default 0.5).
  static float Sensitivity();
  static void SetSensitivity(float value);

  /// The name on the leaderboard: the stored one when usable, else "Player".
  static std::string PlayerName();
  /// Stores `name` and hands it to the social platform, when it follows the
  /// name rules (platform/playername.h); false (nothing changes) otherwise.
  /// Marks the name prompt answered either way.
  static bool SetPlayerName(const std::string& name);
  /// True once the player has answered the name prompt.
  static bool PlayerNameAsked();
  /// The prompt was dismissed: the name stays as it is and is not asked again.
  static void DismissPlayerNamePrompt();

  /// Gives the audio listener the volume (0 while muted).
  static void ApplyAudio();
  /// Gives the renderer the stored graphics quality: high draws the 3D view
  /// at the window's resolution with all the scenery, medium at 0.75 of it
  /// with the scattered scenery reduced, low at 0.5 with it sparse; auto lets
  /// the renderer move between those to hold a 16.6 ms frame (a change to
  /// auto starts from the fixed quality before it). The interface is drawn at
  /// full resolution in every case. Nothing in a headless run, and nothing
  /// of the game's play changes. Main thread.
  static void ApplyQuality();
  /// The renderer's scene quality for a fixed (not auto) quality.
  static eng::SceneQuality FixedSceneQuality(Quality quality);
};

}  // namespace holdout
