// Scene 1: the main menu.
#include "content/scenes/Scenes.h"

namespace content {

void BuildMenuScene(eng::World& world) { world.CreateObject("Menu"); }

}  // namespace content
