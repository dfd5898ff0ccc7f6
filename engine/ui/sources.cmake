# Text rendering for the picture pass (Pictures.cpp itself is listed by the engine's CMakeLists).
if(NOT TARGET PkgConfig::HOLDOUT_SDL2_TTF)
  pkg_check_modules(HOLDOUT_SDL2_TTF REQUIRED IMPORTED_TARGET GLOBAL SDL2_ttf)
endif()
set(HOLDOUT_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Text.cpp
)
set(HOLDOUT_UI_LIBS PkgConfig::HOLDOUT_SDL2_TTF)
