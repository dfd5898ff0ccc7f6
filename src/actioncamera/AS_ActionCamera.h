#pragma once
// The bullet-time camera. When a bullet's preset asks for it, this camera
// takes over the screen: every other camera and audio listener goes off, the
// HUD panel hides, the camera looks at a target and may trail a followed
// object, while the shared time scale eases towards the preset's slow-motion
// value. When the action's clock runs out (or ClearTarget is called) every
// camera and listener gets back the state it had when the action began.
//
// It also owns the link between the time scale and the physics step: every
// frame the physics step is set to the step read at start times the time
// scale, so physics slows down with the game.
//
// One per game scene, on the object named "AS_ActionCamera", which carries
// its own camera (and optionally an audio listener), both off in the scene.
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace holdout {

class AS_ActionPreset;
class Manager;

class AS_ActionCamera : public Component<AS_ActionCamera> {
 public:
  /// Units the showing view keeps above the ground.
  static constexpr float kGroundClearance = 0.3f;
  // ---- set by the scene -----------------------------------------------------
  /// The presets GetPresets chooses from; entries may be empty (destroyed).
  std::vector<Ref<AS_ActionPreset>> ActionPresets;

  // ---- written by presets, bullets and zombies ------------------------------
  /// What the camera turns towards each physics step; none keeps the last point.
  Ref<Object> ObjectTarget;
  /// What the camera moves with (the bullet); none leaves the camera where it is.
  Ref<Object> ObjectFollowing;
  /// Root object (the zombie) of the hit zone last detected or hit.
  Ref<Object> ObjectTargetRoot;
  /// Follow offset in world units; shrinks towards (0, 0.1, 0) while following.
  Vec3 PositionOffset{0};
  /// Constant follow offset in world units, added to the followed object's position.
  Vec3 PositionFollowOffset{0};
  /// World point the camera turns towards.
  Vec3 PositionLookAt{0};
  /// Length of the current action, game seconds.
  float TimeDuration = 2.0f;
  /// Length of the current slow motion, game seconds.
  float SlowTimeDuration = 2.0f;
  /// Follow rate of the camera position, per game second of physics step.
  float FollowingMult = 10.0f;
  /// Decay rate of PositionOffset, per game second of physics step.
  float FollowingReduceMult = 20.0f;
  /// -1: a random preset per bullet; 0 to count-1: always that one; anything else: random.
  int PresetIndex = -1;
  /// The action camera is showing. Read by the hit-score labels.
  bool InAction = false;
  /// A preset reported a detected target during this action.
  bool Detected = false;
  /// A preset reported a hit during this action.
  bool HitTarget = false;
  /// Rate at which the time scale eases to timeScaleTarget, per game second; a frame closes at most the whole gap.
  float TimeChangeSpeed = 10.0f;

  // ---- state ------------------------------------------------------------------
  /// The physics step at time scale 1, game seconds; shared by every action camera.
  static inline float initialFixedTimeStep = 1.0f;
  /// Game time, seconds, at which the current action was (re)started.
  double timeTemp = 0;
  /// Game time, seconds, at which the current slow motion was (re)started.
  double slowtimeTemp = 0;
  /// Captured on/off state of each camera in `cams`.
  std::vector<bool> cameraEnabledTemp;
  /// Captured on/off state of the listener beside each camera in `cams` (false where none).
  std::vector<bool> audiolistenerEnabledTemp;
  /// The time scale being eased towards.
  float timeScaleTarget = 1.0f;
  /// Camera states are captured and the other cameras are held off.
  bool cameraTemp = false;
  /// The HUD panel hidden during an action; may be none.
  Ref<Object> pnHUD;
  /// The cameras captured at the start of the action (kept after it ends).
  std::vector<Ref<eng::Camera>> cams;

  // ---- operations -------------------------------------------------------------
  /// Chooses the preset for a new bullet and logs its object's name. None when
  /// the list is empty or the chosen entry was destroyed. Called by bullets.
  AS_ActionPreset* GetPresets();
  /// Sets TimeDuration to `actionduration` (game seconds) and starts the action
  /// or restarts its clock. Called by presets.
  void ActionBullet(float actionduration);
  /// Eases the time scale towards `timescale` for `slowduration` game seconds,
  /// after which the target returns to 1. Called by presets.
  void Slowmotion(float timescale, float slowduration);
  /// Sets the time scale's target without touching the slow-motion clock.
  void TimeSet(float scale) { timeScaleTarget = scale; }
  /// Enters the action, or restarts its clock: captures the cameras once,
  /// shows this camera (and its listener) and hides the HUD panel.
  void setTarget();
  /// Once per action: records every camera's and listener's state and switches them off.
  void CameraActive();
  /// Gives every camera and listener its captured state; nothing when the set
  /// of cameras changed since the capture or nothing was captured.
  void CameraRestore();
  /// Ends the action: clears the flags and objects, restores the cameras,
  /// shows the HUD panel. Safe to call when no action is showing. Leaves the
  /// time scale alone.
  void ClearTarget();

  void OnBegin() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  /// Keeps the showing view at least kGroundClearance above the terrain.
  void OnAfterFrame() override;

 private:
  Ref<eng::Terrain> terrain;  // the ground the view keeps above, found once
  bool GamePaused();
  void EaseTimeScale();

  Ref<Manager> manager;
};

}  // namespace holdout
