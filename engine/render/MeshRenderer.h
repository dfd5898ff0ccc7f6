#pragma once
// Draws a mesh at its object's pose. `visible` hides it without disabling it.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace eng {

struct Mesh;  // defined by the renderer (engine/render/Mesh.h)

class MeshRenderer : public Component<MeshRenderer> {
 public:
  std::shared_ptr<const Mesh> mesh;
  Vec4 color{1, 1, 1, 1};  ///< multiplies the mesh's vertex colours
  bool visible = true;
};

}  // namespace eng
