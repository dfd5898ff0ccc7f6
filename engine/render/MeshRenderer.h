#pragma once
// Draws a mesh at its object's pose. `visible` hides it without disabling it.
// Renderers sharing one mesh are drawn together as one instanced call.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace eng {

struct Mesh;  // defined by the renderer (engine/render/Mesh.h)

class MeshRenderer : public Component<MeshRenderer> {
 public:
  /// The shape (see MeshBuilder.h); none draws nothing. Copies of a spawned template share it.
  std::shared_ptr<const Mesh> mesh;
  /// Multiplies the mesh's vertex colours. Alpha below 1 draws see-through
  /// (blended, sorted far to near, one call each); alpha 0 draws nothing.
  Vec4 color{1, 1, 1, 1};
  /// False hides the mesh while the behaviour stays enabled.
  bool visible = true;
};

}  // namespace eng
