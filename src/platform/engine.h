#pragma once
// The boundary between the game and the engine. Game code includes this
// header (and the service headers beside it) and nothing from engine/ or sdk/.
//
// What the game may use:
//  - scene objects (eng::Object) with their transform, hierarchy, tag, layer
//    and behaviours; behaviours derive from Component<T> and get lifecycle
//    hooks, timed calls and routines;
//  - the world: look-ups, spawning templates, destruction, scene loads;
//  - the clock and time scale, the physics step, the random source, the log,
//    input, the persisted store;
//  - physics, cameras, audio, animation and pictures through the headers
//    included below as they land.
#include "engine/animation/Animator.h"
#include "engine/backend/LinkOpener.h"
#include "engine/animation/PoseAnimation.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Notification.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/storage/KeyValueStore.h"

namespace holdout {

using eng::Animator;
using eng::PoseAnimation;
using eng::Behaviour;
using eng::Component;
using eng::LogLevel;
using eng::NextFrame;
using eng::Notification;
using eng::Object;
using eng::Quat;
using eng::Rect;
using eng::Ref;
using eng::Routine;
using eng::Vec2;
using eng::Vec3;
using eng::WaitSeconds;
namespace Log = eng::Log;

/// The world the game runs in.
inline eng::World& Engine() { return eng::World::Get(); }
/// Game seconds since start (scaled by the time scale).
inline double GameTime() { return Engine().GetClock().time; }
/// This frame's game delta (scaled).
inline float DeltaTime() { return Engine().GetClock().deltaTime; }
/// This frame's real delta (capped, not scaled by the time scale).
inline float RealDeltaTime() { return Engine().GetClock().unscaledDeltaTime; }
inline float TimeScale() { return Engine().GetClock().timeScale; }
inline void SetTimeScale(float scale) { Engine().SetTimeScale(scale); }
/// Game seconds per physics step; 0 runs no physics.
inline float PhysicsStep() { return Engine().GetClock().physicsStep; }
inline void SetPhysicsStep(float step) { Engine().GetClock().physicsStep = step < 0 ? 0 : step; }
/// Game time of the physics step being run.
inline double PhysicsTime() { return Engine().GetClock().physicsTime; }
inline eng::Random& Rng() { return Engine().GetRandom(); }
inline eng::KeyValueStore& Store() { return Engine().Store(); }
inline eng::Input& TouchInput() { return Engine().GetInput(); }
inline eng::Screen& ScreenInfo() { return Engine().GetScreen(); }
inline void SetTargetFrameRate(int fps) { Engine().GetClock().targetFrameRate = fps; }
/// Hands `url` to the operating system's opener without waiting for it; only
/// https, http, market and amzn links are opened, anything else is refused
/// and logged. Headless runs record the link instead. Returns false when refused.
inline bool OpenLink(const std::string& url) { return eng::LinkOpener::Of(Engine()).Open(url); }
/// Ends the application cleanly: the store's writes are committed and the
/// loop stops after this frame (a headless run then prints its summary). Main thread.
inline void QuitApplication() {
  Log::Info("quitting");
  Store().Commit();
  Engine().RequestQuit();
}

}  // namespace holdout
