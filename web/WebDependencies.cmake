# The browser build's libraries, in place of the desktop's system packages:
# Bullet, SDL2, FreeType, SDL2_ttf and SQLite built by tools/web/build-deps.sh
# into HOLDOUT_WEB_DEPS/prefix, OpenAL and WebGL 2 from emscripten, and the
# header-only GLM, nlohmann/json and stb from the host's Debian packages. Each
# gets the target name the desktop build's lookup would have made, so the
# engine's own CMake files stay as they are.
set(HOLDOUT_WEB_DEPS "" CACHE PATH "tools/web/build-deps.sh's output folder")
if(NOT EXISTS "${HOLDOUT_WEB_DEPS}/prefix/lib/libSDL2.a")
  message(FATAL_ERROR "HOLDOUT_WEB_DEPS must name the folder tools/web/build-deps.sh built")
endif()
set(prefix "${HOLDOUT_WEB_DEPS}/prefix")

# Only these host folders are seen, never /usr/include as a whole (its C
# library would shadow emscripten's).
set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}")
foreach(folder glm nlohmann stb)
  if(NOT EXISTS "${host_headers}/${folder}")
    file(CREATE_LINK "/usr/include/${folder}" "${host_headers}/${folder}" SYMBOLIC)
  endif()
endforeach()
# libcurl's header (the online mode's, which is not used in the page yet)
# sits in Debian's folder for the host's architecture.
file(GLOB curl_header /usr/include/curl/curl.h /usr/include/*/curl/curl.h)
list(GET curl_header 0 curl_header)
get_filename_component(curl_folder "${curl_header}" DIRECTORY)
if(NOT EXISTS "${host_headers}/curl")
  file(CREATE_LINK "${curl_folder}" "${host_headers}/curl" SYMBOLIC)
endif()
include_directories(SYSTEM "${host_headers}")

find_package(Threads REQUIRED)

# The code catches what nlohmann/json and the standard library throw. The
# browser's own exception instructions (-fwasm-exceptions) cost nothing until
# something throws; emscripten's default (-fexceptions) sends each call that
# may throw out to a JS wrapper and back, about a tenth of the crowd
# scenario's frame once the browser has compiled the code fully. (Nothing may then leave wasm frames by a JS throw, as
# emscripten's simulated infinite loop did: their destructors would run.)
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Coroutines come from the Coroutines TS here (web/include/coroutine).
add_compile_options(-Wno-deprecated-experimental-coroutine)
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/web/include")
# Link-time optimisation across the game's sources: inlining between files
# and one pass of dead-code removal over the whole module. The crowd
# scenario's frame, once the browser has compiled the hot code fully, took
# about 9% less.
add_compile_options(-flto)
add_link_options(-flto)
# -O2 rather than -O3: as fast once compiled, and less code for the browser
# to download (60 KB less gzipped) and to compile as it first runs.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

function(holdout_web_library name)
  cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${arg_LIBS}" INTERFACE_LINK_OPTIONS "${arg_OPTIONS}" SYSTEM TRUE)
endfunction()

holdout_web_library(SQLite::SQLite3 INCLUDES "${prefix}/include" LIBS "${prefix}/lib/libsqlite3.a")
holdout_web_library(nlohmann_json::nlohmann_json INCLUDES "${host_headers}")
holdout_web_library(PkgConfig::HOLDOUT_OPENAL OPTIONS "-lopenal")
holdout_web_library(PkgConfig::HOLDOUT_EPOXY INCLUDES "${PROJECT_SOURCE_DIR}/web/include"
  OPTIONS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")
holdout_web_library(PkgConfig::HOLDOUT_SDL2 INCLUDES "${prefix}/include/SDL2" LIBS "${prefix}/lib/libSDL2.a")
holdout_web_library(PkgConfig::HOLDOUT_SDL2_TTF INCLUDES "${prefix}/include/SDL2"
  LIBS "${prefix}/lib/libSDL2_ttf.a;${prefix}/lib/libfreetype.a;${prefix}/lib/libSDL2.a")
set(BULLET_INCLUDE_DIRS "${prefix}/include/bullet")
set(bullet_libs "")
foreach(lib BulletSoftBody BulletDynamics BulletCollision LinearMath)
  list(APPEND bullet_libs "${prefix}/lib/lib${lib}.a")
endforeach()
holdout_web_library(PkgConfig::BULLET INCLUDES "${BULLET_INCLUDE_DIRS}" LIBS "${bullet_libs}")
