# Meshes, mesh builders and the OpenGL renderer (Camera.cpp is listed by the
# engine's CMakeLists). GL entry points come from libepoxy.
holdout_system_library(HOLDOUT_EPOXY epoxy)
set(HOLDOUT_RENDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Mesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshClusters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QualityController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderDemo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkyDome.cpp
)
set(HOLDOUT_RENDER_LIBS PkgConfig::HOLDOUT_EPOXY)
