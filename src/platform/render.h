#pragma once
// Cameras, mesh renderers and the immediate-mode picture pass as the game sees them.
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Pictures.h"
#include "platform/engine.h"

namespace holdout {

/// The renderer drawing the world; null in a headless run.
inline eng::Renderer* SceneRenderer() { return Engine().GetModule<eng::Renderer>(); }

}  // namespace holdout
