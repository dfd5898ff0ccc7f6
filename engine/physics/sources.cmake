# Rigid-body physics on Bullet. Included by the engine's CMakeLists, which
# adds these sources and libraries to its own target.
holdout_system_library(BULLET bullet)
# Bullet's headers are third-party: include them as system headers so their
# warnings stay theirs (they are only included by the sources below).
target_include_directories(holdout_engine SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
set_target_properties(PkgConfig::BULLET PROPERTIES SYSTEM TRUE)
set(HOLDOUT_PHYSICS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Collider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RigidBody.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Joint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Terrain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestingSetBroadphase.cpp
)
set(HOLDOUT_PHYSICS_LIBS PkgConfig::BULLET)
