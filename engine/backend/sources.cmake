# The desktop backend: SDL2 window, GL context, event loop, screenshots.
holdout_system_library(HOLDOUT_SDL2 sdl2)
holdout_system_library(HOLDOUT_EPOXY epoxy)
set(HOLDOUT_BACKEND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlDriverPreload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkOpener.cpp
)
set(HOLDOUT_BACKEND_LIBS PkgConfig::HOLDOUT_SDL2 PkgConfig::HOLDOUT_EPOXY nlohmann_json::nlohmann_json)
