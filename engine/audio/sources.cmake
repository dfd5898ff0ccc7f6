# Sound through OpenAL Soft.
holdout_system_library(HOLDOUT_OPENAL openal)
set(HOLDOUT_AUDIO_SOURCES ${CMAKE_CURRENT_LIST_DIR}/AudioSystem.cpp ${CMAKE_CURRENT_LIST_DIR}/AudioSource.cpp)
set(HOLDOUT_AUDIO_LIBS PkgConfig::HOLDOUT_OPENAL)
