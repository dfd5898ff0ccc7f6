#pragma once
// Cameras, mesh renderers and the immediate-mode picture pass as the game sees them.
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Pictures.h"
#include "platform/engine.h"
