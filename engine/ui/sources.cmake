# The interface: text rendering, pictures by path, the canvas and its widgets
# (Pictures.cpp itself is listed by the engine's CMakeLists).
holdout_system_library(HOLDOUT_SDL2_TTF SDL2_ttf)
set(HOLDOUT_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureAtlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiRect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiCanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiLabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiSlider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiTextField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiSystem.cpp
)
set(HOLDOUT_UI_LIBS PkgConfig::HOLDOUT_SDL2_TTF)
