# Text rendering for the picture pass (Pictures.cpp itself is listed by the engine's CMakeLists).
holdout_system_library(HOLDOUT_SDL2_TTF SDL2_ttf)
set(HOLDOUT_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Text.cpp
)
set(HOLDOUT_UI_LIBS PkgConfig::HOLDOUT_SDL2_TTF)
