if(EMSCRIPTEN)
  # The browser's backend: the page's canvas, WebGL 2 and DOM events.
  set(HOLDOUT_BACKEND_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/WebCanvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Screenshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InputEvent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinkOpener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebGamepad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandardGamepad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PageKeys.cpp
  )
  set(HOLDOUT_BACKEND_LIBS PkgConfig::HOLDOUT_EPOXY nlohmann_json::nlohmann_json)
  return()
endif()
# The desktop backend: SDL2 window, GL context, event loop, screenshots.
holdout_system_library(HOLDOUT_SDL2 sdl2)
holdout_system_library(HOLDOUT_EPOXY epoxy)
set(HOLDOUT_BACKEND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlDriverPreload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InputEvent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gamepad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StandardGamepad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkOpener.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnmanagedX11.cpp
)
set(HOLDOUT_BACKEND_LIBS PkgConfig::HOLDOUT_SDL2 PkgConfig::HOLDOUT_EPOXY nlohmann_json::nlohmann_json)
# Xlib (which SDL's X11 driver loads anyway) places the window itself on an X
# server without a window manager, where nobody else carries out fullscreen.
pkg_check_modules(HOLDOUT_X11 IMPORTED_TARGET GLOBAL x11)
if(HOLDOUT_X11_FOUND)
  list(APPEND HOLDOUT_BACKEND_LIBS PkgConfig::HOLDOUT_X11)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/UnmanagedX11.cpp PROPERTIES COMPILE_DEFINITIONS HOLDOUT_HAVE_X11=1)
endif()
