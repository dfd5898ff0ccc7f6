# The desktop backend: SDL2 window, GL context, event loop, screenshots.
if(NOT TARGET PkgConfig::HOLDOUT_SDL2)
  pkg_check_modules(HOLDOUT_SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
endif()
if(NOT TARGET PkgConfig::HOLDOUT_EPOXY)
  pkg_check_modules(HOLDOUT_EPOXY REQUIRED IMPORTED_TARGET GLOBAL epoxy)
endif()
set(HOLDOUT_BACKEND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputEvent.cpp
)
set(HOLDOUT_BACKEND_LIBS PkgConfig::HOLDOUT_SDL2 PkgConfig::HOLDOUT_EPOXY nlohmann_json::nlohmann_json)
