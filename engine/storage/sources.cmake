# The persisted store and JSON helpers. Included by the engine's CMakeLists,
# which adds these sources and libraries to its own target.
set(HOLDOUT_STORAGE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SqliteStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Json.cpp
)
set(HOLDOUT_STORAGE_LIBS SQLite::SQLite3 nlohmann_json::nlohmann_json)
