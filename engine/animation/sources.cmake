# Pose clips and animator parameters.
set(HOLDOUT_ANIMATION_SOURCES ${CMAKE_CURRENT_LIST_DIR}/PoseAnimation.cpp)
set(HOLDOUT_ANIMATION_LIBS "")
