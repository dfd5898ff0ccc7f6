/*
 * Loads libcurl at run time and fills a table of its functions, so the program can start without
 * the library. Get does the work on its first call and afterwards returns the same pointer. Null
 * means going online is not possible, and callers must check for it.
 */
#include "sdk/net/CurlLibrary.h"

#include <dlfcn.h>

#include <string>

#include "engine/core/Log.h"

namespace sdk {
namespace {

template <class Fn>
bool Bind(void* library, const char* name, Fn& fn) {
  // The type comes from the field being filled, so its declaration must match libcurl's function.
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  return fn != nullptr;
}

const CurlLibrary* Load() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    eng::Log::Error(std::string("[Net] - libcurl does not load (") + (why ? why : "unknown") + "); nothing goes online");
    return nullptr;
  }
  static CurlLibrary curl;
  CURLcode (*globalInit)(long) = nullptr;
  // Stops at the first missing name; a partly filled table is never returned.
  bool bound = Bind(library, "curl_global_init", globalInit) && Bind(library, "curl_easy_init", curl.easyInit) &&
               Bind(library, "curl_easy_cleanup", curl.easyCleanup) && Bind(library, "curl_easy_reset", curl.easyReset) &&
               Bind(library, "curl_easy_setopt", curl.easySetopt) && Bind(library, "curl_easy_perform", curl.easyPerform) &&
               Bind(library, "curl_easy_getinfo", curl.easyGetinfo) &&
               Bind(library, "curl_easy_strerror", curl.easyStrerror) &&
               Bind(library, "curl_slist_append", curl.slistAppend) && Bind(library, "curl_slist_free_all", curl.slistFreeAll);
  if (!bound) {
    eng::Log::Error("[Net] - libcurl lacks a function the game needs; nothing goes online");
    return nullptr;
  }
  // Must succeed before the table is handed out, ahead of any easy handle.
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    eng::Log::Error("[Net] - libcurl does not initialise; nothing goes online");
    return nullptr;
  }
  // Kept loaded for the rest of the run: handles and callbacks may still refer to it.
  return &curl;
}

}  // namespace

const CurlLibrary* CurlLibrary::Get() {
  // Initialised once even when threads race here. A null result is kept too, so a failed load is
  // not retried.
  static const CurlLibrary* library = Load();
  return library;
}

}  // namespace sdk
